// Whose journals are read: a journal's writer that ended but is not yet reaped no longer runs
// (its journal is offered); the journals' folder and every journal in it are the user's own,
// else nothing there is read or written, and a folder that is a link is never followed.
#include "AppendOnlyFile.h"
#include "FileReplacement.h"
#include "JournalFile.h"
#include "JournalFixture.h"
#include "PageJournal.h"
#include "Processes.h"
#include "RecoveryFolder.h"
#include "RecoveryList.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The state of a process as /proc tells it ('Z': ended, not yet reaped).
char StateOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? 0 : line[end + 2];
}

TEST(JournalWriter, AnEditorThatEndedButIsNotYetReapedIsNotRunning)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // Not waited for: it stays a zombie until it is reaped below.
    for (int i = 0; i < 500 && StateOf(child) != 'Z'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(StateOf(child), 'Z');
    const auto pid = static_cast<std::uint64_t>(child);
    EXPECT_FALSE(journal::ProcessRunning({pid, 0}));
    EXPECT_EQ(::kill(child, 0), 0) << "a zombie still answers kill";
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(journal::ProcessRunning({pid, 0}));
    // A process that runs does.
    EXPECT_TRUE(journal::ProcessRunning(journal::ThisProcess()));
}

// A user id no one has: the tests run as root, which may give files to it.
constexpr uid_t kOtherUser = 12345;

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A journal naming the user's file, as another user would leave one: written by the journal's
// own writer, with a change.
void WriteJournal(const std::string& path, const std::string& source)
{
    journal::JournalHeader h;
    h.id = 77;
    h.tableKind = "SkillGrp.dat";
    h.sourcePath = source;
    journal::JournalWriter writer(path, h);
    journal::Record r;
    r.change.fixedAfter = 1;
    r.change.append = true;
    r.change.appendCount = 3;
    r.change.appendText = gridstore::PackedRow::Filled(65, "0");
    writer.Write({r});
}

struct OwnerTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(::geteuid(), 0u) << "giving files to another user needs root";
        journalfixture::WritePlainTable(dir.File("SkillGrp.tmp"), 3);
        testfiles::WriteAll(dir.File("SkillGrp.dat"), testfiles::Hex("01 02 03"));
    }
    // A page's journal started by a load into the folder: throws when it may not be written.
    void Load(const std::string& into)
    {
        const auto doc = document::MakeTableDocument(1);
        journal::PageJournal page(into, *doc);
        doc->PutLoaded(doc->ReadPlainFile(dir.File("SkillGrp.tmp"), nullptr));
        page.CatchUp();
        page.Loaded(dir.File("SkillGrp.tmp"), dir.File("SkillGrp.dat"));
    }
    testfiles::TempDir dir;
    const std::string folder = dir.File("state/skilleditor/recovery");
};

// Another user's recovery folder (0777) with a journal naming the user's file: nothing in it is
// read, nothing is written into it, and why is said, naming the folder.
TEST_F(OwnerTest, AnotherUsersRecoveryFolderIsNeitherReadNorWritten)
{
    ASSERT_EQ(::mkdir(dir.File("state").c_str(), 0755), 0);
    for (const std::string& f : {dir.File("state/skilleditor"), folder}) {
        ASSERT_EQ(::mkdir(f.c_str(), 0777), 0) << f;
        ASSERT_EQ(::chmod(f.c_str(), 0777), 0);
        ASSERT_EQ(::chown(f.c_str(), kOtherUser, kOtherUser), 0);
    }
    WriteJournal(folder + "/1-theirs.journal", dir.File("SkillGrp.dat"));
    ASSERT_EQ(::chown((folder + "/1-theirs.journal").c_str(), kOtherUser, kOtherUser), 0);
    // A kept table no journal names, of a process that does not run: the clean-up of the
    // user's own folder would remove it.
    testfiles::WriteAll(folder + "/2147483646-0000000000000001.plain", testfiles::Hex("00"));
    const std::vector<std::string> before = Names(folder);

    const std::string fault = journal::RecoveryFolderFault(folder);
    EXPECT_NE(fault.find("The folder \"" + dir.File("state/skilleditor") + "\" of the recovery folder \"" + folder +
                         "\" belongs to another user (user id 12345)"),
              std::string::npos)
        << fault;
    EXPECT_EQ(journal::FindJournals(folder).size(), 0u);
    journal::RemoveOrphanedKeptFiles(folder, journal::FindJournals(folder));
    EXPECT_THROW(Load(folder), files::FileError);
    EXPECT_EQ(Names(folder), before);
    EXPECT_EQ(ModeOf(folder), 0777u);
    // The folder itself another user's, its parent the user's own: the same.
    ASSERT_EQ(::chown(dir.File("state/skilleditor").c_str(), 0, 0), 0);
    EXPECT_NE(journal::RecoveryFolderFault(folder).find("The recovery folder \"" + folder +
                                                        "\" belongs to another user (user id 12345), not to you "
                                                        "(user id 0): changes are not kept for recovery."),
              std::string::npos)
        << journal::RecoveryFolderFault(folder);
    EXPECT_EQ(journal::FindJournals(folder).size(), 0u);
    journal::RemoveOrphanedKeptFiles(folder, journal::FindJournals(folder));
    EXPECT_THROW(Load(folder), files::FileError);
    EXPECT_EQ(Names(folder), before);
    EXPECT_EQ(ModeOf(folder), 0777u);
}

// In the user's own folder, a journal of another user's, or one others may read or write, is
// not read: it is named as a journal that cannot be read, and why.
TEST_F(OwnerTest, AJournalNotTheUsersOwnAndPrivateIsNotRead)
{
    files::MakePrivateFolders(folder);
    WriteJournal(folder + "/1-theirs.journal", dir.File("SkillGrp.dat"));
    ASSERT_EQ(::chown((folder + "/1-theirs.journal").c_str(), kOtherUser, kOtherUser), 0);
    WriteJournal(folder + "/2-open.journal", dir.File("SkillGrp.dat"));
    ASSERT_EQ(::chmod((folder + "/2-open.journal").c_str(), 0644), 0);
    WriteJournal(folder + "/3-ours.journal", dir.File("SkillGrp.dat"));
    const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_FALSE(found[0].contents.has_value());
    EXPECT_NE(found[0].error.find("It belongs to another user (user id 12345)"), std::string::npos) << found[0].error;
    EXPECT_FALSE(found[1].contents.has_value());
    EXPECT_NE(found[1].error.find("Other users may read or write it (mode 0644)"), std::string::npos) << found[1].error;
    EXPECT_TRUE(found[2].contents.has_value()) << found[2].error;
    // A folder of the user's own with a wider mode is made private before anything is read.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(journal::RecoveryFolderFault(folder), "");
    EXPECT_EQ(ModeOf(folder), 0700u);
}

// A recovery folder that is a symbolic link (to a folder of the user's, 0775) is never
// followed: its target keeps its mode and what it holds, and nothing in it is read.
TEST_F(OwnerTest, ARecoveryFolderThatIsALinkIsNeverFollowed)
{
    const std::string shared = dir.File("Shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0775), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0775), 0);
    testfiles::WriteAll(shared + "/notes.txt", testfiles::Hex("41 42"));
    WriteJournal(shared + "/1-there.journal", dir.File("SkillGrp.dat"));
    testfiles::WriteAll(shared + "/2147483646-0000000000000001.plain", testfiles::Hex("00"));
    files::MakePrivateFolders(dir.File("state/skilleditor"));
    ASSERT_EQ(::symlink(shared.c_str(), folder.c_str()), 0);
    const std::vector<std::string> before = Names(shared);

    EXPECT_NE(journal::RecoveryFolderFault(folder).find("The recovery folder \"" + folder +
                                                        "\" is a symbolic link, which is not followed"),
              std::string::npos);
    EXPECT_EQ(journal::FindJournals(folder).size(), 0u);
    journal::RemoveOrphanedKeptFiles(folder, journal::FindJournals(folder));
    try {
        files::MakePrivateFolders(folder);
        ADD_FAILURE() << "made";
    } catch (const files::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("It is a symbolic link, which is not followed."), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(Load(folder), files::FileError);
    EXPECT_EQ(ModeOf(shared), 0775u);
    EXPECT_EQ(Names(shared), before);
    EXPECT_EQ(testfiles::ReadAll(shared + "/notes.txt"), testfiles::Hex("41 42"));
}

}  // namespace

