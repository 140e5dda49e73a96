// Where a load decodes its table: into a new folder of the editor's own that only the user can
// open, in the journals' folder (so the journal keeps the decoded table by a rename) or, when no
// journals are kept, in the system's temporary folder; never beside the user's file, whose folder
// stays exactly as it was. And what a load refuses before the codec tool runs: a source that is
// a folder, a pipe or a device.
#include "CodecFixture.h"
#include "AppendOnlyFile.h"
#include "FolderSnapshot.h"
#include "Processes.h"
#include "RecoveryFolder.h"
#include "SkillNameUnit.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testfiles::Bytes;

// Shell text of a fake codec tool that notes in the folder `notes`, while it decodes, what the
// source's folder holds and the folder and mode of the file it is to write, then runs the
// stand-in tool and notes the decoded file's inode.
std::string WatchingTool(const std::string& notes)
{
    const std::string real = testfiles::BuiltProgram("l2encdec.exe");
    return "if [ \"$1\" = -d ]; then\n"
           "  ls -A \"$(dirname \"$2\")\" >'" + notes + "/during'\n"
           "  dirname \"$3\" >'" + notes + "/folder'\n"
           "  stat -c %a \"$(dirname \"$3\")\" >'" + notes + "/mode'\n"
           "fi\n"
           "'" + real + "' \"$@\" || exit $?\n"
           "[ \"$1\" != -d ] || stat -c %i \"$3\" >'" + notes + "/inode'\n";
}

// A note's lines.
std::vector<std::string> Lines(const std::string& path)
{
    const Bytes b = testfiles::ReadAll(path);
    std::istringstream in(std::string(b.begin(), b.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
std::string Note(const std::string& path)
{
    const std::vector<std::string> lines = Lines(path);
    return lines.empty() ? std::string() : lines.front();
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The plain file in folder whose inode is `inode`, or nothing.
std::optional<std::string> FileWithInode(const std::string& folder, const std::string& inode)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && std::to_string(st.st_ino) == inode)
            return e.path().string();
    }
    return std::nullopt;
}

// Environment variables unset (or set) for the life of the object.
class Environment {
public:
    void Set(const char* name, const std::string& value)
    {
        Keep(name);
        ::setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name)
    {
        Keep(name);
        ::unsetenv(name);
    }
    ~Environment()
    {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    void Keep(const char* name)
    {
        const char* value = std::getenv(name);
        kept_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

tables::TSkillName_e TwoSkills()
{
    tables::TSkillName_e t(2);
    t.Items[0] = {1, 1, "Power Strike", "Hits hard.", "", ""};
    t.Items[1] = {2, 1, "Mortal Blow", "Hits harder.", "", ""};
    return t;
}

struct LoadDecodes : CodecRunTest {
    testfiles::TempDir notes;
    std::string source = data.File("SkillName-e.dat");

    void SetUp() override
    {
        tables::TSkillName_e table = TwoSkills();
        EncodeTo(source, PlainBytes(table));
        // Something of the user's beside it.
        testfiles::WriteAll(data.File("readme.txt"), Bytes{'m', 'i', 'n', 'e'});
    }
    std::string NotePath(const char* name) const { return notes.File(name); }

    // The two ways the window decodes a SkillName file: its page's Load, and the skill names
    // read from a file for the other pages.
    struct Way {
        const char* name;
        std::function<void(LoadDecodes&)> run;
        bool kept;  // the journal keeps the decoded table
    };
    static std::vector<Way> Ways()
    {
        return {{"the page's Load", [](LoadDecodes& t) { t.Load(t.source); }, true},
                {"skill names from a file", [](LoadDecodes& t) { t.w->form->LoadSkillNamesFile(Q(t.source)); }, false}};
    }
    void ExpectDecoded(const Way& way)
    {
        ASSERT_TRUE(w->dialogs.errors.isEmpty()) << w->dialogs.errors.join(QLatin1Char('\n')).toStdString();
        if (way.kept) {
            EXPECT_EQ(GridText(), "Power Strike");
        } else {
            EXPECT_TRUE(w->form->StatusText().startsWith(QStringLiteral("Skill names from SkillName-e.dat: 2 rows.")))
                << w->form->StatusText().toStdString();
        }
    }
};

}  // namespace

// The source's folder holds nothing new while the tool runs, and is exactly as it was after.
// The tool writes into a new 0700 folder in the journals' folder, which is gone after the load;
// the page's journal keeps the very file the tool wrote (the same inode: moved, not copied).
TEST_F(LoadDecodes, IntoAPrivateFolderInTheJournalsFolderNeverBesideTheSource)
{
    Start(WatchingTool(notes.Path()));
    const std::string recovery = journal::RecoveryFolder();
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const foldersnapshot::Snapshot before = foldersnapshot::Take(data.Path());
        way.run(*this);
        ExpectDecoded(way);
        EXPECT_EQ(foldersnapshot::Take(data.Path()), before);
        std::vector<std::string> during = Lines(NotePath("during"));
        std::sort(during.begin(), during.end());
        EXPECT_EQ(during, (std::vector<std::string>{"SkillName-e.dat", "readme.txt"}));
        const std::string folder = Note(NotePath("folder"));
        EXPECT_TRUE(StartsWith(folder, recovery + "/decoding-")) << folder;
        EXPECT_EQ(Note(NotePath("mode")), "700");
        EXPECT_FALSE(fs::exists(folder)) << "the decoding folder was left";
        const std::optional<std::string> kept = FileWithInode(recovery, Note(NotePath("inode")));
        EXPECT_EQ(kept.has_value(), way.kept) << kept.value_or("no kept file");
        if (kept) {
            EXPECT_EQ(fs::path(*kept).extension(), ".plain");
        }
    }
}

// Without journals (no state folder: HOME and XDG_STATE_HOME unset), the tool writes into a new
// 0700 folder in the system's temporary folder, which holds nothing after the load.
TEST_F(LoadDecodes, IntoThePrivateTemporaryFolderWithoutJournals)
{
    {
        Environment noState;
        noState.Unset("XDG_STATE_HOME");
        noState.Unset("HOME");
        ASSERT_EQ(journal::RecoveryFolder(), "");
        Start(WatchingTool(notes.Path()));
    }
    testfiles::TempDir system;
    for (const Way& way : Ways()) {
        SCOPED_TRACE(way.name);
        const foldersnapshot::Snapshot before = foldersnapshot::Take(data.Path());
        {
            Environment temporary;
            temporary.Set("TMPDIR", system.Path());
            way.run(*this);
        }
        ExpectDecoded(way);
        EXPECT_EQ(foldersnapshot::Take(data.Path()), before);
        const std::string folder = Note(NotePath("folder"));
        EXPECT_TRUE(StartsWith(folder, system.Path() + "/skilleditor-")) << folder;
        EXPECT_EQ(Note(NotePath("mode")), "700");
        EXPECT_TRUE(foldersnapshot::Take(system.Path()).empty()) << "the temporary folder holds something after";
    }
}

// A source that is a pipe, a folder or a device is refused with the words every input's
// refusal has, before anything is made or run: by the Load button, by files given on the
// command line or dropped (OpenFiles), and as the skill names file. Before, a pipe was handed
// to the codec tool, which waited for a writer.
TEST_F(LoadDecodes, ASourceThatIsNoPlainFileNeverReachesTheTool)
{
    Start("touch '" + notes.File("ran") + "'; exit 1");
    struct Kind {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Kind kinds[] = {
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "It is not a plain file but a device, a pipe or a socket"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, "It is not a plain file but a folder"},
        {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "It is not a plain file but a device, a pipe or a socket"},
    };
    struct Route {
        const char* name;
        std::function<void(LoadDecodes&, const std::string&)> open;
    };
    const Route routes[] = {
        {"Load", [](LoadDecodes& t, const std::string& p) { t.Load(p); }},
        {"opened or dropped",
         [](LoadDecodes& t, const std::string& p) {
             if (t.w->form->StringGrid1->Model().Modified())
                 t.w->dialogs.presses.push_back(ScriptedDialogs::Press::Discard);
             t.w->form->OpenFiles({Q(p)});
         }},
        {"skill names from a file", [](LoadDecodes& t, const std::string& p) { t.w->form->LoadSkillNamesFile(Q(p)); }},
    };
    for (const Kind& kind : kinds) {
        for (const Route& route : routes) {
            SCOPED_TRACE(std::string(kind.name) + ", " + route.name);
            testfiles::TempDir folder;
            const std::string path = folder.File("SkillName-e.dat");
            kind.make(path);
            const foldersnapshot::Snapshot before = foldersnapshot::Take(folder.Path());
            w->dialogs.errors.clear();
            route.open(*this, path);
            EXPECT_EQ(w->dialogs.errors, QStringList{QString::fromLatin1(ApplicationTitle) + QLatin1Char('|') +
                                                     Q("Cannot open file \"" + path + "\". " + kind.reason + ".")});
            EXPECT_FALSE(testfiles::Exists(notes.File("ran"))) << "the codec tool ran";
            EXPECT_EQ(GridText(), "unsaved work");
            EXPECT_EQ(foldersnapshot::Take(folder.Path()), before);
        }
    }
}

// A load removes what a load of an editor killed midway left in the journals' folder (a decoding
// folder naming an editor no longer running, with the table in it), and nothing else: not the
// folder of an editor still running, not a link named like a left folder (nor what it leads to),
// not a folder of another name.
TEST_F(LoadDecodes, ALoadRemovesWhatTheLoadOfAKilledEditorLeft)
{
    Start(WatchingTool(notes.Path()));
    const std::string recovery = journal::RecoveryFolder();
    files::MakePrivateFolders(recovery);
    const journal::ProcessIdentity self = journal::ThisProcess();
    const auto name = [](const journal::ProcessIdentity& p, const char* rest) {
        return "decoding-" + std::to_string(p.pid) + "-" + std::to_string(p.start) + "-" + rest;
    };
    // This process's id with another start time: an editor that ended, whose id was given again.
    const std::string ended = name({self.pid, self.start + 1}, "Ab12Cd");
    const std::string noProcess = name({0, 0}, "Ef34Gh");
    const std::string running = name(self, "Ij56Kl");
    const std::string link = name({0, 0}, "link");
    const std::string other = "decoding-folder";
    testfiles::TempDir linked;
    testfiles::WriteAll(linked.File("SkillName-e.tmp"), Bytes{'k', 'e', 'e', 'p'});
    for (const std::string& folder : {ended, noProcess, running, other}) {
        fs::create_directory(recovery + "/" + folder);
        fs::permissions(recovery + "/" + folder, fs::perms::owner_all);
        testfiles::WriteAll(recovery + "/" + folder + "/SkillName-e.tmp", Bytes(100, 0x41));
    }
    fs::create_directory_symlink(linked.Path(), recovery + "/" + link);

    Load(source);
    ASSERT_TRUE(w->dialogs.errors.isEmpty()) << w->dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(GridText(), "Power Strike");
    EXPECT_FALSE(fs::exists(recovery + "/" + ended));
    EXPECT_FALSE(fs::exists(recovery + "/" + noProcess));
    EXPECT_TRUE(fs::exists(recovery + "/" + running + "/SkillName-e.tmp"));
    EXPECT_TRUE(fs::exists(recovery + "/" + other + "/SkillName-e.tmp"));
    EXPECT_TRUE(fs::is_symlink(recovery + "/" + link));
    EXPECT_EQ(testfiles::ReadAll(linked.File("SkillName-e.tmp")), (Bytes{'k', 'e', 'e', 'p'}));
    // This editor's own folder was made with its name, and is gone.
    EXPECT_TRUE(StartsWith(Note(NotePath("folder")), recovery + "/" + name(self, ""))) << Note(NotePath("folder"));
    EXPECT_FALSE(fs::exists(Note(NotePath("folder"))));
    for (const std::string& left : {running, other, link}) fs::remove_all(recovery + "/" + left);
}
