// Installed versus portable: where Options.ini lies and where the codec tool is looked for,
// decided by whether the program's folder (AppDir) is writable and not a system program folder.
#include "PageFixture.h"

#include "AppFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points the user's configuration and data folders (XDG_CONFIG_HOME, XDG_DATA_HOME) at fresh
// temporary folders for one test, and back after it.
class UserFolders {
public:
    UserFolders() : config_(qgetenv("XDG_CONFIG_HOME")), data_(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", Q(home.File("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", Q(home.File("data")).toLocal8Bit());
    }
    ~UserFolders()
    {
        qputenv("XDG_CONFIG_HOME", config_);
        qputenv("XDG_DATA_HOME", data_);
    }
    testfiles::TempDir home;
    // The program's folders in them, as the application name "skilleditor" gives them.
    std::string Config() const { return home.File("config/skilleditor"); }
    std::string Data() const { return home.File("data/skilleditor"); }

private:
    QByteArray config_;
    QByteArray data_;
};

QString Folder(const std::string& path) { return Q(path) + QLatin1Char('/'); }

// The window with AppDir in appDir, told whether that folder is writable.
std::unique_ptr<TMainForm> Open(ScriptedDialogs& dialogs, const std::string& appDir, bool writable)
{
    MainFormOptions o;
    o.appDir = Q(appDir);
    o.dialogs = &dialogs;
    o.appDirWritable = [writable](const QString&) { return writable; };
    auto form = std::make_unique<TMainForm>(o);
    ExpectSettingsInATemporaryFolder(*form);
    form->show();
    return form;
}

// A codec tool that fails with its own exit code, so the details tell which one ran.
void PutTool(const std::string& folder, int exitCode)
{
    std::filesystem::create_directories(folder);
    const std::string text = "#!/bin/sh\nexit " + std::to_string(exitCode) + "\n";
    const std::string path = folder + "/l2encdec.exe";
    testfiles::WriteAll(path, testfiles::Bytes(text.begin(), text.end()));
    QFile::setPermissions(Q(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

TEST(AppFolders, PortableKeepsEverythingInAppDirAndInstalledUsesTheUsersFolders)
{
    UserFolders user;
    testfiles::TempDir app;
    const AppFolders portable = DecideAppFolders(Folder(app.Path()), [](const QString&) { return true; });
    EXPECT_TRUE(portable.portable);
    EXPECT_EQ(portable.SettingsFolder(), Folder(app.Path()));
    EXPECT_EQ(portable.CodecToolPaths(), QStringList{Q(app.File("l2encdec.exe"))});

    const AppFolders installed = DecideAppFolders(Folder(app.Path()), [](const QString&) { return false; });
    EXPECT_FALSE(installed.portable);
    EXPECT_EQ(installed.SettingsFolder(), Folder(user.Config()));
    EXPECT_EQ(installed.CodecToolPaths(),
              (QStringList{Q(user.Data() + "/l2encdec.exe"), Q(app.File("l2encdec.exe"))}));
}

// A relative XDG_CONFIG_HOME or XDG_DATA_HOME would name a folder below wherever the program was
// started, perhaps another user's: it is ignored for the default below the home folder.
TEST(AppFolders, RelativeUserFoldersAreIgnored)
{
    UserFolders user;
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", Q(user.home.Path()).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", "config");
    qputenv("XDG_DATA_HOME", "data");
    testfiles::TempDir app;
    const AppFolders installed = DecideAppFolders(Folder(app.Path()), [](const QString&) { return false; });
    const QString settings = installed.SettingsFolder();
    const QStringList toolPaths = installed.CodecToolPaths();
    qputenv("HOME", home);
    EXPECT_EQ(settings, Folder(user.home.File(".config/skilleditor")));
    EXPECT_EQ(toolPaths,
              (QStringList{Q(user.home.File(".local/share/skilleditor/l2encdec.exe")), Q(app.File("l2encdec.exe"))}));
}

// Root can write every folder, the system's own too: a program in one of the system's program
// folders is installed whatever the writability check says, and a build folder stays portable.
// The system is a fake tree here (a link bin -> usr/bin as on merged-/usr systems); the check
// answers yes to every folder, as it does for root.
TEST(AppFolders, RunAsRootAProgramInTheSystemsFoldersIsInstalled)
{
    UserFolders user;
    testfiles::TempDir system;
    for (const char* folder : {"usr/bin", "usr/binaries", "opt/skilleditor/bin", "home/me/build/bin"})
        std::filesystem::create_directories(system.File(folder));
    std::filesystem::create_directory_symlink("usr/bin", system.File("bin"));
    const QStringList programFolders = {Folder(system.File("usr/bin")), Folder(system.File("opt"))};
    const auto asRoot = [](const QString&) { return true; };
    const struct {
        const char* appDir;
        bool portable;
    } cases[] = {
        {"usr/bin", false},
        {"bin", false},  // the link to usr/bin
        {"opt/skilleditor/bin", false},
        {"usr/binaries", true},  // a name that only begins like a program folder
        {"home/me/build/bin", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appDir);
        const QString appDir = Folder(system.File(c.appDir));
        const AppFolders folders = DecideAppFolders(appDir, asRoot, programFolders);
        EXPECT_EQ(folders.portable, c.portable);
        EXPECT_EQ(folders.SettingsFolder(), c.portable ? appDir : Folder(user.Config()));
    }
    // Not writable (another user) is installed wherever it lies.
    EXPECT_FALSE(DecideAppFolders(Folder(system.File("home/me/build/bin")), [](const QString&) { return false; },
                                  programFolders)
                     .portable);
}

// The package's program, /usr/bin/skilleditor, run as root keeps its settings in root's
// configuration folder ($XDG_CONFIG_HOME/skilleditor, else ~/.config/skilleditor), never in
// /usr/bin. Nothing is written: the decision only names the folders.
TEST(AppFolders, TheInstalledProgramRunAsRootKeepsItsSettingsInRootsConfigurationFolder)
{
    const QStringList system = SystemProgramFolders();
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/", "/opt/"}) EXPECT_TRUE(system.contains(Q(folder))) << folder;
    UserFolders user;
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", Q(user.home.File("root")).toLocal8Bit());
    const AppFolders withXdg = DecideAppFolders(QStringLiteral("/usr/bin/"), [](const QString&) { return true; });
    const QString settingsWithXdg = withXdg.SettingsFolder();
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    const AppFolders withHome = DecideAppFolders(QStringLiteral("/usr/bin/"), [](const QString&) { return true; });
    const QString settingsWithHome = withHome.SettingsFolder();
    const QStringList toolPathsWithHome = withHome.CodecToolPaths();
    qputenv("HOME", home);  // the XDG variables come back with user
    EXPECT_FALSE(withXdg.portable);
    EXPECT_EQ(settingsWithXdg, Folder(user.Config()));
    EXPECT_FALSE(withHome.portable);
    EXPECT_EQ(settingsWithHome, Folder(user.home.File("root/.config/skilleditor")));
    EXPECT_EQ(toolPathsWithHome, (QStringList{Q(user.home.File("root/.local/share/skilleditor/l2encdec.exe")),
                                                      QStringLiteral("/usr/bin/l2encdec.exe")}));
}

// Options.ini is read from and written to AppDir when it is writable, otherwise the user's
// configuration folder (made when the file is written); the other place is never looked at.
TEST(AppFolders, OptionsIniLiesInAppDirOrInTheUsersConfigurationFolder)
{
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "AppDir writable" : "AppDir not writable");
        UserFolders user;
        testfiles::TempDir app;
        const std::string used = writable ? app.File("Options.ini") : user.Config() + "/Options.ini";
        const std::string other = writable ? user.Config() + "/Options.ini" : app.File("Options.ini");
        ScriptedDialogs dialogs;
        {
            auto f = Open(dialogs, app.Path(), writable);
            EXPECT_EQ(f->Folders().portable, writable);
            f->StringGrid2->SetColWidth(3, 50);
            EXPECT_TRUE(f->close());
        }
        EXPECT_TRUE(testfiles::Exists(used));
        EXPECT_FALSE(testfiles::Exists(other));
        EXPECT_EQ(writable, !testfiles::Exists(user.Config())) << "the configuration folder is made only when used";

        // The other place's file is not read.
        std::filesystem::create_directories(std::filesystem::path(other).parent_path());
        const std::string otherText = "[StringGrid2]\nwidth3=77\nwidth4=88\n";
        testfiles::WriteAll(other, testfiles::Bytes(otherText.begin(), otherText.end()));
        {
            auto f = Open(dialogs, app.Path(), writable);
            EXPECT_EQ(f->StringGrid2->ColWidth(3), 50);
            EXPECT_EQ(f->StringGrid2->ColWidth(4), 200);
        }
        EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('\n')).toStdString();
    }
}

// The codec tool: AppDir only when it is writable; otherwise the user's data folder, then AppDir,
// and never PATH. A missing tool's details name every place looked.
TEST(AppFolders, TheCodecToolIsLookedForInTheUsersDataFolderThenAppDir)
{
    struct Case {
        const char* name;
        bool writable;
        bool inData;
        bool inAppDir;
        std::optional<int> ran;  // the exit code of the tool that ran (7 data folder, 9 AppDir)
    };
    const Case cases[] = {
        {"portable, tools in both", true, true, true, 9},
        {"portable, tool in the data folder only", true, true, false, std::nullopt},
        {"installed, tools in both", false, true, true, 7},
        {"installed, tool in the data folder only", false, true, false, 7},
        {"installed, tool in AppDir only", false, false, true, 9},
        {"installed, no tool but one on PATH", false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserFolders user;
        testfiles::TempDir app;
        testfiles::TempDir onPath;
        testfiles::TempDir files;
        if (c.inData) PutTool(user.Data(), 7);
        if (c.inAppDir) PutTool(app.Path(), 9);
        PutTool(onPath.Path(), 11);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", Q(onPath.Path()).toLocal8Bit() + ':' + path);

        ScriptedDialogs dialogs;
        auto f = Open(dialogs, app.Path(), c.writable);
        const std::string source = files.File("SkillName-e.dat");
        testfiles::WriteAll(source, testfiles::Bytes{1, 2, 3});
        dialogs.files.push_back(Q(source));
        f->LoadSkillNameDatButton->click();
        qputenv("PATH", path);

        ASSERT_EQ(dialogs.errors.size(), 1);
        const QStringList details = dialogs.details.value(0).split(QLatin1Char('\n'));
        if (c.ran) {
            EXPECT_EQ(dialogs.errors[0], QStringLiteral("Error - SkillName-e.dat|The codec tool failed with exit code %1.").arg(*c.ran));
            const std::string folder = *c.ran == 7 ? user.Data() : app.Path();
            EXPECT_EQ(details.value(0), QStringLiteral("Program: ") + Q(folder + "/l2encdec.exe"));
            continue;
        }
        EXPECT_EQ(dialogs.errors[0], QStringLiteral("Error - SkillName-e.dat|Unable to open file."));
        QStringList expected;
        if (c.writable) {
            // As before: the one place, AppDir.
            expected << QStringLiteral("Program: ") + Q(app.File("l2encdec.exe"));
        } else {
            expected << QStringLiteral("Program: l2encdec.exe")
                     << QStringLiteral("Looked at: ") + Q(user.Data() + "/l2encdec.exe")
                     << QStringLiteral("Looked at: ") + Q(app.File("l2encdec.exe"));
        }
        ASSERT_GE(details.size(), expected.size() + 2);
        EXPECT_EQ(details.mid(0, expected.size()), expected);
        EXPECT_TRUE(details[expected.size()].startsWith(QStringLiteral("Arguments: -d "))) << details.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(details.back().startsWith(QStringLiteral("Not started: there is no file at "))) << details.back().toStdString();
    }
}

// The real check: a folder is writable when a file can be made in it. As root every folder is,
// so the read-only case runs only for another user.
TEST(AppFolders, AReadOnlyAppDirMakesTheProgramAnInstalledOne)
{
    UserFolders user;
    testfiles::TempDir app;
    EXPECT_TRUE(FolderIsWritable(Q(app.Path())));
    EXPECT_TRUE(DecideAppFolders(Folder(app.Path())).portable);
    EXPECT_TRUE(QDir(Q(app.Path())).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "the check leaves nothing behind";
    if (::geteuid() == 0) GTEST_SKIP() << "as root every folder is writable";
    ASSERT_EQ(::chmod(app.Path().c_str(), 0555), 0);
    EXPECT_FALSE(FolderIsWritable(Q(app.Path())));
    MainFormOptions o;
    o.appDir = Q(app.Path());
    ScriptedDialogs dialogs;
    o.dialogs = &dialogs;
    {
        TMainForm f(o);
        ExpectSettingsInATemporaryFolder(f);
        EXPECT_FALSE(f.Folders().portable);
        f.show();
        EXPECT_TRUE(f.close());
    }
    ::chmod(app.Path().c_str(), 0755);
    EXPECT_TRUE(testfiles::Exists(user.Config() + "/Options.ini"));
    EXPECT_FALSE(testfiles::Exists(app.File("Options.ini")));
}
