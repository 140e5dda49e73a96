// A save over a file asks when it may surprise, keeps the version it replaces in the backups
// folder, and "Restore a previous version..." brings a kept version back into the page as one
// change, writing no file; skilleditor --backups lists the versions.
#include "PageFixture.h"
#include "SkillNameUnit.h"

#include "FileBackups.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

using Press = ScriptedDialogs::Press;
using tables::TSkillName_e;
using testfiles::Bytes;

namespace {

TSkillName_e Names(int count, const std::string& name)
{
    TSkillName_e t(count);
    for (int i = 0; i < count; ++i) t.Items[static_cast<std::size_t>(i)] = {i + 1, 1, name, "Strikes hard.", "", ""};
    return t;
}

Bytes NamesBytes(int count, const std::string& name)
{
    TSkillName_e t = Names(count, name);
    return PlainBytes(t);
}

// Every file below a folder and its bytes, by path.
std::map<std::string, Bytes> Tree(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        files[e.path().string()] = e.is_regular_file() ? testfiles::ReadAll(e.path().string()) : Bytes();
    return files;
}

// A state folder of the test's own, set before the window is made (it finds its backups folder
// when made).
struct StateHome {
    testfiles::TempDir state;
    QByteArray before = qgetenv("XDG_STATE_HOME");
    StateHome() { qputenv("XDG_STATE_HOME", QByteArray::fromStdString(state.Path())); }
    ~StateHome() { qputenv("XDG_STATE_HOME", before); }
    std::string BackupsPath() const { return state.File("skilleditor/backups"); }
};

struct Backups : StateHome, PageTest {
    TStringGrid& g = *f.StringGrid1;

    void Load(const std::string& path)
    {
        Choose(path);
        f.LoadSkillNameDatButton->click();
    }
    void Save(const std::string& path)
    {
        Choose(path);
        f.SaveSkillNameDatButton->click();
    }
    // The page holds count rows named name.
    void Fill(int count, const std::string& name)
    {
        std::vector<std::string> rows = {PackedRow::Pack(f.Page(0).Header())};
        for (int i = 0; i < count; ++i)
            rows.push_back(PackedRow::Pack({std::to_string(i + 1), "1", name, "Strikes hard.", "", ""}));
        g.SetContent(std::move(rows), 1);
    }
    std::vector<files::KeptVersion> Versions(const std::string& file) const
    {
        return files::FileBackups(BackupsPath()).Versions(file);
    }
    void ExpectNoError() const { EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char(10)).toStdString(); }
    // Chooses "Restore a previous version..." in the grid's context menu.
    void Restore()
    {
        const std::unique_ptr<QMenu> menu = f.GridMenu(g);
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Restore a previous version...")) return a->trigger();
        ADD_FAILURE() << "no Restore entry in the menu";
    }
};

}  // namespace

TEST_F(Backups, ASaveOverAnotherExistingFileAsksAndNoKeepsIt)
{
    const std::string other = File("SkillName-other.dat");
    EncodeTo(other, NamesBytes(3, "Theirs"));
    const Bytes before = testfiles::ReadAll(other);
    Fill(2, "Mine");
    for (const Press press : {Press::Escape, Press::Enter, Press::No}) {
        w.dialogs.log.clear();
        w.dialogs.presses = {press};
        Save(other);
        EXPECT_EQ(w.dialogs.log, (QStringList{QStringLiteral("save:SkillName-e.dat"),
                                              QStringLiteral("confirm-no:SkillName-other.dat already exists. Replace it?")}));
        EXPECT_EQ(testfiles::ReadAll(other), before);
    }
    EXPECT_TRUE(Versions(other).empty());
    // Yes replaces it, and its old version is kept.
    w.dialogs.presses = {Press::Yes};
    Save(other);
    ExpectNoError();
    EXPECT_EQ(ByteDifference(DecodeFile(other), NamesBytes(2, "Mine")), "");
    const auto versions = Versions(other);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(testfiles::ReadAll(versions[0].path), before);
    // The file is now the page's own: saving over it again asks nothing.
    w.dialogs.log.clear();
    g.SetCells(2, 1, "Changed");
    Save(other);
    EXPECT_EQ(w.dialogs.log, QStringList{QStringLiteral("save:SkillName-e.dat")});
    ExpectNoError();
    EXPECT_EQ(Versions(other).size(), 2u);
}

TEST_F(Backups, AnEmptyTableOverAFileOfRowsAsksNamingBothCounts)
{
    // The page's own file, its rows known from the load.
    const std::string own = File("SkillName-e.dat");
    EncodeTo(own, NamesBytes(3, "Loaded"));
    Load(own);
    ExpectNoError();
    const Bytes before = testfiles::ReadAll(own);
    Fill(0, "");
    w.dialogs.log.clear();
    w.dialogs.presses = {Press::Escape};
    Save(own);
    EXPECT_EQ(w.dialogs.log, (QStringList{QStringLiteral("save:SkillName-e.dat"),
                                          QStringLiteral("confirm-no:SkillName-e.dat holds 3 rows. Replace it with a "
                                                         "table of 0 rows?")}));
    EXPECT_EQ(testfiles::ReadAll(own), before);
    // A sheet's rows are counted; one question only, though it is not the page's own either.
    const std::string sheet = File("SkillName-e.csv");
    const std::string text = "skill_id,skill_level,name,desc,desc_add1,desc_add2\r\n1,1,A,,,\r\n2,1,B,,,\r\n";
    testfiles::WriteAll(sheet, Bytes(text.begin(), text.end()));
    w.dialogs.log.clear();
    w.dialogs.presses = {Press::No};
    Save(sheet);
    EXPECT_EQ(w.dialogs.log, (QStringList{QStringLiteral("save:SkillName-e.dat"),
                                          QStringLiteral("confirm-no:SkillName-e.csv holds 2 rows. Replace it with a "
                                                         "table of 0 rows?")}));
    EXPECT_EQ(testfiles::ReadAll(sheet), Bytes(text.begin(), text.end()));
    // An encoded file whose rows are not known: asked as another existing file, saying so.
    const std::string unknown = File("SkillName-x.dat");
    EncodeTo(unknown, NamesBytes(4, "Other"));
    w.dialogs.log.clear();
    w.dialogs.presses = {Press::Escape};
    Save(unknown);
    EXPECT_EQ(w.dialogs.log.value(1),
              QStringLiteral("confirm-no:SkillName-x.dat already exists. Replace it with a table of 0 rows?"));
    ExpectNoError();
}

TEST_F(Backups, ASaveOverThePageOwnFileAsksNothingAndKeepsTheFirstVersionByteForByte)
{
    const std::string own = File("SkillName-e.dat");
    EncodeTo(own, NamesBytes(3, "Loaded"));
    const Bytes loaded = testfiles::ReadAll(own);
    const struct stat first = [&] {
        struct stat st {};
        ::stat(own.c_str(), &st);
        return st;
    }();
    Load(own);
    g.SetCells(2, 1, "One");
    Save(own);
    g.SetCells(2, 1, "Two");
    Save(own);
    EXPECT_EQ(w.dialogs.log, (QStringList{QStringLiteral("open:SkillName-e.dat"), QStringLiteral("save:SkillName-e.dat"),
                                          QStringLiteral("save:SkillName-e.dat")}));
    ExpectNoError();
    const auto versions = Versions(own);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(testfiles::ReadAll(versions[0].path), loaded);  // the file as loaded, byte for byte
    EXPECT_EQ(versions[0].rows, 3);
    struct stat st {};
    ASSERT_EQ(::stat(versions[0].path.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, first.st_ino) << "not the old file itself (a hard link)";
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(BackupsPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Only the target changed in the user's folder: no backup lies beside it.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("SkillName-e.dat")});
}

TEST_F(Backups, RestoreLoadsTheChosenVersionAsOneUndoableChangeAndWritesNoFile)
{
    const std::string own = File("SkillName-e.dat");
    EncodeTo(own, NamesBytes(3, "First"));
    Load(own);
    Fill(2, "Second");
    Save(own);
    Fill(1, "Third");
    Save(own);
    ExpectNoError();
    ASSERT_EQ(Versions(own).size(), 2u);
    const auto user = Tree(dir.Path()), kept = Tree(BackupsPath());
    const std::string third = Row(g, 1);
    w.dialogs.log.clear();
    w.dialogs.choices = {1};  // the newest first: 1 is the version as loaded
    Restore();
    ExpectNoError();
    ASSERT_GE(w.dialogs.log.size(), 3);
    EXPECT_TRUE(w.dialogs.log[0].startsWith(QStringLiteral("choose:Restore a previous version|"))) << w.dialogs.log[0].toStdString();
    EXPECT_TRUE(w.dialogs.log[1].contains(QStringLiteral(", 2 rows, replaced "))) << w.dialogs.log[1].toStdString();
    EXPECT_TRUE(w.dialogs.log[2].contains(QStringLiteral(", 3 rows, replaced "))) << w.dialogs.log[2].toStdString();
    ASSERT_EQ(g.RowCount(), 4);
    EXPECT_EQ(Row(g, 1), "1|1|First|Strikes hard.||");
    EXPECT_EQ(Row(g, 3), "3|1|First|Strikes hard.||");
    EXPECT_TRUE(g.Model().Modified());
    EXPECT_EQ(g.Model().UndoText(), QStringLiteral("Undo Restore Version"));
    EXPECT_TRUE(Tree(dir.Path()) == user) << "a file of the user's changed";
    EXPECT_TRUE(Tree(BackupsPath()) == kept) << "the backups changed";
    // One step: undo brings back the rows of before, unmarked as they were saved.
    g.Undo();
    ASSERT_EQ(g.RowCount(), 2);
    EXPECT_EQ(Row(g, 1), third);
    EXPECT_FALSE(g.Model().Modified());
    // Cancel changes nothing; a page with no kept versions says so.
    w.dialogs.choices = {-1};
    Restore();
    EXPECT_EQ(g.RowCount(), 2);
    const std::string fresh = File("SkillName-new.dat");
    Fill(1, "New");
    Save(fresh);
    Restore();
    EXPECT_EQ(f.StatusText(), QStringLiteral("No previous version of SkillName-new.dat is kept."));
}

TEST_F(Backups, SkilleditorBackupsListsTheKeptVersions)
{
    const std::string own = File("SkillName-e.dat");
    EncodeTo(own, NamesBytes(3, "First"));
    Load(own);
    g.SetCells(2, 1, "Changed");
    Save(own);
    ExpectNoError();
    const auto versions = Versions(own);
    ASSERT_EQ(versions.size(), 1u);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), Q(state.Path()));
    p.setProcessEnvironment(env);
    p.start(Q(testfiles::BuiltProgram("skilleditor")), {QStringLiteral("--backups"), Q(own)});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(out, files::VersionText(versions[0]) + ": " + versions[0].path + "\n");
    EXPECT_NE(out.find(", 3 rows, replaced "), std::string::npos) << out;
    // A file with none.
    p.start(Q(testfiles::BuiltProgram("skilleditor")), {QStringLiteral("--backups=") + Q(File("none.dat"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput().toStdString(),
              "No previous versions of " + File("none.dat") + " are kept in " + BackupsPath() + ".\n");
}
