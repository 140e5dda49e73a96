// The previous versions a replacement keeps (files/FileBackups.h): byte for byte, private, a
// hard link on the same disk, the last 5 of each file and a cap on them all, and never a link
// left on a file that is not replaced.
#include "FileBackups.h"
#include "FileReplacement.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using testfiles::Bytes;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct stat Stat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Replaces the file's content through a replacement that keeps backups.
void Replace(const std::string& file, const std::string& content, const files::FileBackups& backups,
             std::int64_t oldRows = -1)
{
    files::FileReplacement r(file, files::FileReplacement::Staging::NewFile, &backups);
    r.SetOldRows(oldRows);
    r.Write(content.data(), content.size());
    r.Commit();
    EXPECT_EQ(r.NoBackupReason(), "");
}

std::vector<std::string> Contents(const std::vector<files::KeptVersion>& versions)
{
    std::vector<std::string> out;
    for (const files::KeptVersion& v : versions) {
        const Bytes b = testfiles::ReadAll(v.path);
        out.emplace_back(b.begin(), b.end());
    }
    return out;
}

struct FileBackupsTest : ::testing::Test {
    testfiles::TempDir dir;
    std::string folder = dir.File("state/skilleditor/backups");
    files::FileBackups backups{folder};
};

}  // namespace

TEST_F(FileBackupsTest, EachReplacementKeepsThePreviousVersionPrivatelyAsAHardLink)
{
    const std::string file = dir.File("SkillGrp.dat");
    testfiles::WriteAll(file, Text("first"));
    ::chmod(file.c_str(), 0644);
    const struct stat first = Stat(file);
    Replace(file, "second", backups, 3000);
    Replace(file, "third", backups);
    const std::vector<files::KeptVersion> versions = backups.Versions(file);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(Contents(versions), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(testfiles::ReadAll(file), Text("third"));
    // The first version is the old file itself, which the replacement left to the link alone.
    const struct stat kept = Stat(versions[0].path);
    EXPECT_EQ(kept.st_ino, first.st_ino);
    EXPECT_EQ(kept.st_nlink, 1u);
    EXPECT_EQ(Stat(file).st_nlink, 1u);
    // Private: the folders 0700, the versions 0600 (a link made so once nothing else names it).
    for (const std::string& f : {folder, versions[0].path.substr(0, versions[0].path.rfind('/'))})
        EXPECT_EQ(Stat(f).st_mode & 07777, 0700u) << f;
    for (const files::KeptVersion& v : versions) EXPECT_EQ(Stat(v.path).st_mode & 07777, 0600u) << v.path;
    // The user's file keeps its own mode.
    EXPECT_EQ(Stat(file).st_mode & 07777, 0644u);
    // What is known of each version: its size, its rows when the caller knew them, its time.
    EXPECT_EQ(versions[0].size, 5u);
    EXPECT_EQ(versions[0].rows, 3000);
    EXPECT_EQ(versions[1].rows, -1);
    EXPECT_LE(versions[0].keptNanoseconds, versions[1].keptNanoseconds);
    EXPECT_NE(files::VersionText(versions[0]).find("5 bytes, 3,000 rows, replaced "), std::string::npos)
        << files::VersionText(versions[0]);
    // The index names the file the versions are of.
    const std::string index = versions[0].path.substr(0, versions[0].path.rfind('/')) + "/original";
    const Bytes named = testfiles::ReadAll(index);
    EXPECT_EQ(std::string(named.begin(), named.end()), file + "\n");
}

TEST_F(FileBackupsTest, TheLastFiveVersionsOfAFileAreKept)
{
    const std::string file = dir.File("SkillName-e.dat");
    testfiles::WriteAll(file, Text("v0"));
    for (int i = 1; i <= 7; ++i) Replace(file, "v" + std::to_string(i), backups);
    EXPECT_EQ(Contents(backups.Versions(file)), (std::vector<std::string>{"v2", "v3", "v4", "v5", "v6"}));
    // Another file's versions are its own.
    const std::string other = dir.File("SkillGrp.dat");
    testfiles::WriteAll(other, Text("g0"));
    Replace(other, "g1", backups);
    EXPECT_EQ(Contents(backups.Versions(other)), (std::vector<std::string>{"g0"}));
    EXPECT_EQ(backups.Versions(file).size(), 5u);
}

TEST_F(FileBackupsTest, TheOldestVersionsGoWhenAllTogetherPassTheCap)
{
    // A cap of 25 bytes over two files of 10-byte versions: the oldest go, whichever file's.
    const files::FileBackups capped(folder, files::BackupLimits{5, 25});
    const std::string a = dir.File("a.dat"), b = dir.File("b.dat");
    testfiles::WriteAll(a, Text("a-0-------"));
    testfiles::WriteAll(b, Text("b-0-------"));
    Replace(a, "a-1-------", capped);  // kept: a-0
    Replace(b, "b-1-------", capped);  // kept: a-0 b-0
    Replace(a, "a-2-------", capped);  // a-0 b-0 a-1 is 30 bytes: a-0 goes
    EXPECT_EQ(Contents(capped.Versions(a)), (std::vector<std::string>{"a-1-------"}));
    EXPECT_EQ(Contents(capped.Versions(b)), (std::vector<std::string>{"b-0-------"}));
    // A version larger than the whole cap is still kept: the newest always is.
    testfiles::WriteAll(b, Text(std::string(40, 'x')));
    Replace(b, "small", capped);
    EXPECT_EQ(Contents(capped.Versions(b)), (std::vector<std::string>{std::string(40, 'x')}));
    EXPECT_TRUE(capped.Versions(a).empty());
}

TEST_F(FileBackupsTest, AVersionThatCannotBeMadeRefusesTheReplacementAndLeavesNoLink)
{
    const std::string file = dir.File("SkillGrp.dat");
    testfiles::WriteAll(file, Text("old"));
    // Every version fails as it is made (the creation seam throws for files of the backups folder).
    static std::string failIn;
    failIn = folder + "/";
    files::SetCreationHook([](const std::string& path) {
        if (path.rfind(failIn, 0) == 0 && path.find("Z.") != std::string::npos)
            throw files::FileError("Cannot create file \"" + path + "\". No space left on device");
    });
    try {
        Replace(file, "new", backups);
        ADD_FAILURE() << "replaced without a backup";
    } catch (const files::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("was not replaced: no backup of its previous version could be kept"),
                  std::string::npos)
            << e.what();
    }
    files::SetCreationHook(nullptr);
    EXPECT_EQ(testfiles::ReadAll(file), Text("old"));
    EXPECT_EQ(Stat(file).st_nlink, 1u);
    EXPECT_TRUE(backups.Versions(file).empty());
}

TEST_F(FileBackupsTest, AFolderThatCannotBeUsedKeepsNoVersionAndSaysWhy)
{
    // The backups folder is a link to elsewhere: nothing is kept there, and the file is replaced.
    testfiles::TempDir elsewhere;
    ASSERT_EQ(::mkdir(dir.File("state").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("state/skilleditor").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), folder.c_str()), 0);
    const std::string file = dir.File("SkillGrp.dat");
    testfiles::WriteAll(file, Text("old"));
    files::FileReplacement r(file, files::FileReplacement::Staging::NewFile, &backups);
    r.Write("new", 3);
    r.Commit();
    EXPECT_NE(r.NoBackupReason().find("is a link"), std::string::npos) << r.NoBackupReason();
    EXPECT_EQ(testfiles::ReadAll(file), Text("new"));
    EXPECT_TRUE(testfiles::ReadAll(file).size() == 3);
    EXPECT_EQ(::rmdir(elsewhere.Path().c_str()), 0) << "something was kept in the linked folder";
    ::mkdir(elsewhere.Path().c_str(), 0700);
}

TEST_F(FileBackupsTest, AVersionLeftLinkedToTheFileIsMadeACopyBeforeTheNextReplacement)
{
    // A replacement that never ended (a crash between the link and the move) left a version that
    // is the user's file under a second name: the next save would be refused for its other hard
    // link, and a write in place would change the version.
    const std::string file = dir.File("SkillGrp.dat");
    testfiles::WriteAll(file, Text("old"));
    const files::FileBackups::Kept kept = backups.Keep(file);
    ASSERT_TRUE(kept.linked);
    ASSERT_EQ(Stat(file).st_nlink, 2u);
    Replace(file, "new", backups);
    EXPECT_EQ(testfiles::ReadAll(file), Text("new"));
    const std::vector<files::KeptVersion> versions = backups.Versions(file);
    EXPECT_EQ(Contents(versions), (std::vector<std::string>{"old", "old"}));
    for (const files::KeptVersion& v : versions) {
        EXPECT_EQ(Stat(v.path).st_nlink, 1u) << v.path;
        EXPECT_EQ(Stat(v.path).st_mode & 07777, 0600u) << v.path;
    }
    // Without backups the other hard link is refused, as before.
    const std::string linked = dir.File("linked.dat");
    testfiles::WriteAll(linked, Text("x"));
    ASSERT_EQ(::link(linked.c_str(), dir.File("other-name").c_str()), 0);
    EXPECT_THROW(Replace(linked, "y", backups), files::FileError);
}

TEST_F(FileBackupsTest, AFileOnAnotherDiskIsKeptAsAPrivateCopy)
{
    // /dev/shm is a memory file system on most systems, the temporary folder often is not.
    testfiles::TempDir shared;  // in TMPDIR
    char pattern[] = "/dev/shm/skilleditor-backups-XXXXXX";
    if (!::mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
    const std::string other = pattern;
    if (Stat(other).st_dev == Stat(dir.Path()).st_dev) {
        ::rmdir(other.c_str());
        GTEST_SKIP() << "/dev/shm is on the same disk as the temporary folder";
    }
    const std::string file = other + "/SkillGrp.dat";
    testfiles::WriteAll(file, Text("old"));
    ::chmod(file.c_str(), 0644);
    Replace(file, "new", backups);
    const std::vector<files::KeptVersion> versions = backups.Versions(file);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(Contents(versions), std::vector<std::string>{"old"});
    EXPECT_EQ(Stat(versions[0].path).st_mode & 07777, 0600u);
    ::unlink(file.c_str());
    ::rmdir(other.c_str());
}
