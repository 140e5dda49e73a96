// What a save through the window does to whatever is at the chosen target and at the temporary
// names beside it, and what a load does to the names beside its source: only the target of a
// successful save changes (a link's file, not the link; its mode kept), refused targets are
// left alone with one error box, and files of the user's at the temporary names are neither
// written through, truncated nor removed.
#include "FolderSnapshot.h"
#include "PageFixture.h"

#include "SkillNameUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testfiles::Bytes;

const Bytes kOld{'o', 'l', 'd'};

using foldersnapshot::Entry;
using foldersnapshot::Snapshot;
using foldersnapshot::Take;

void Put(const std::string& path, const Bytes& bytes, unsigned mode)
{
    ASSERT_TRUE(foldersnapshot::Put(path, bytes, mode));
}

struct SaveTargets : PageTest {
    tables::TSkillName_e table = Table();
    Bytes plain = PlainBytes(table);

    static tables::TSkillName_e Table()
    {
        tables::TSkillName_e t(2);
        t.Items[0] = {1, 1, "Power Strike", "Hits hard", "", ""};
        t.Items[1] = {2, 3, "Mortal Blow", "", "a", "b"};
        return t;
    }
    void SetUp() override
    {
        PageTest::SetUp();
        EncodeTo(File("in.dat"), plain);
        Choose(File("in.dat"));
        f.LoadSkillNameDatButton->click();
        ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    }
    std::vector<std::string> Grid() const
    {
        std::vector<std::string> rows;
        for (int r = 0; r < f.StringGrid1->RowCount(); ++r) rows.push_back(Row(*f.StringGrid1, r));
        return rows;
    }
    void Save(const std::string& path)
    {
        // A file there is replaced without the question whether to.
        if (w.dialogs.yesTo.isEmpty()) w.dialogs.yesTo << QStringLiteral(" already exists. Replace it?");
        Choose(path);
        f.SaveSkillNameDatButton->click();
    }
};

struct TargetCase {
    const char* name;
    std::function<void(const testfiles::TempDir&)> make;
    std::string target;   // in the test's folder, or absolute
    std::string refusal;  // the reason in "Cannot create file "<target>". <reason>.", or ""
    std::string written;  // on success: the file that receives the table
    unsigned mode;        // ... and the mode it must have
};

TEST_F(SaveTargets, OnlyAPlainFileIsReplacedAndItKeepsWhatItIs)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const TargetCase cases[] = {
        {"a new file", [](const testfiles::TempDir&) {}, "t.dat", "", "t.dat", 0666u & ~mask},
        {"a private 0600 file", [](const testfiles::TempDir& d) { Put(d.File("t.dat"), kOld, 0600); }, "t.dat", "",
         "t.dat", 0600},
        {"a 0664 file", [](const testfiles::TempDir& d) { Put(d.File("t.dat"), kOld, 0664); }, "t.dat", "", "t.dat",
         0664},
        {"a read-only file", [](const testfiles::TempDir& d) { Put(d.File("t.dat"), kOld, 0444); }, "t.dat",
         "The file is read-only", "", 0},
        {"a link to a file",
         [](const testfiles::TempDir& d) {
             Put(d.File("real.dat"), kOld, 0640);
             fs::create_symlink("real.dat", d.File("t.dat"));
         },
         "t.dat", "", "real.dat", 0640},
        {"a dangling link", [](const testfiles::TempDir& d) { fs::create_symlink("made.dat", d.File("t.dat")); },
         "t.dat", "", "made.dat", 0666u & ~mask},
        {"a FIFO", [](const testfiles::TempDir& d) { ASSERT_EQ(::mkfifo(d.File("t.dat").c_str(), 0644), 0); }, "t.dat",
         "It is not a plain file but a device, a pipe or a socket", "", 0},
        {"a folder",
         [](const testfiles::TempDir& d) {
             fs::create_directory(d.File("t.dat"));
             Put(d.File("t.dat/inside"), kOld, 0644);
         },
         "t.dat", "Is a directory", "", 0},
        {"a device", [](const testfiles::TempDir&) {}, "/dev/null",
         "It is not a plain file but a device, a pipe or a socket", "", 0},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TempDir folder;
        c.make(folder);
        const std::string target = c.target.front() == '/' ? c.target : folder.File(c.target);
        Snapshot expected = Take(folder.Path());
        const auto gridBefore = Grid();
        w.dialogs.errors.clear();
        Save(target);
        EXPECT_EQ(Grid(), gridBefore);
        if (c.refusal.empty()) {
            EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
            const Snapshot after = Take(folder.Path());
            ASSERT_EQ(after.count(c.written), 1u);
            EXPECT_EQ(after.at(c.written).kind, "file");
            EXPECT_EQ(after.at(c.written).mode, c.mode);
            EXPECT_EQ(ByteDifference(DecodeFile(folder.File(c.written)), plain), "");
            expected[c.written] = after.at(c.written);
        } else {
            EXPECT_EQ(w.dialogs.errors,
                      QStringList{QString::fromLatin1(ApplicationTitle) + QStringLiteral("|Cannot create file \"") +
                                  Q(target) + QStringLiteral("\". ") + Q(c.refusal) + QLatin1Char('.')});
        }
        EXPECT_EQ(Take(folder.Path()), expected);
        EXPECT_EQ(f.StatusText(), QStringLiteral("Idle."));
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

struct NameCase {
    const char* name;
    std::function<void(const testfiles::TempDir&)> make;
};

// Links and files of the user's at the save's ".ses" name and at the ".tmp" name a load once
// decoded into: the save uses a free name beside them, and both leave every one as it was.
TEST_F(SaveTargets, TemporaryNamesThatAreTakenAreLeftAlone)
{
    const NameCase cases[] = {
        {"links at both names",
         [](const testfiles::TempDir& d) {
             Put(d.File("victim"), kOld, 0644);
             fs::create_symlink("victim", d.File("t.ses"));
             fs::create_symlink("victim", d.File("t.tmp"));
         }},
        {"dangling links at both names",
         [](const testfiles::TempDir& d) {
             fs::create_symlink("nowhere1", d.File("t.ses"));
             fs::create_symlink("nowhere2", d.File("t.tmp"));
         }},
        {"the user's own files",
         [](const testfiles::TempDir& d) {
             Put(d.File("t.ses"), kOld, 0600);
             Put(d.File("t.tmp"), kOld, 0600);
         }},
        {"the usual and the first numbered names taken",
         [](const testfiles::TempDir& d) {
             for (const char* n : {"t.ses", "t.1.ses", "t.tmp", "t.1.tmp"}) Put(d.File(n), kOld, 0644);
         }},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TempDir folder;
        c.make(folder);
        Snapshot expected = Take(folder.Path());
        w.dialogs.errors.clear();
        Save(folder.File("t.dat"));
        EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ByteDifference(DecodeFile(folder.File("t.dat")), plain), "");
        expected["t.dat"] = Take(folder.Path())["t.dat"];
        EXPECT_EQ(Take(folder.Path()), expected);

        // Load it back: the load makes nothing beside its source, and removes nothing there.
        f.StringGrid1->SetCells(2, 1, "changed");
        w.dialogs.presses.push_back(ScriptedDialogs::Press::Discard);  // the change is discarded
        Choose(folder.File("t.dat"));
        f.LoadSkillNameDatButton->click();
        EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(f.StringGrid1->Cells(2, 1), "Power Strike");
        EXPECT_EQ(Take(folder.Path()), expected);
    }
}

}  // namespace
