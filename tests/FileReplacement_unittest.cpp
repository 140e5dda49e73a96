// What replacing a user's file and making a temporary file do to whatever is on disk at the
// names involved: plain files of every mode, links, dangling links, pipes, folders, devices and
// names already taken. Nothing is changed but the file a successful replacement targets, and
// nothing is removed that the program did not make.
#include "FileReplacement.h"
#include "FolderSnapshot.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testfiles::Bytes;
using testfiles::TempDir;

const Bytes kOld{'o', 'l', 'd'};
const Bytes kNew{'n', 'e', 'w', '!', 0, 0xFF};

using foldersnapshot::Entry;
using foldersnapshot::Snapshot;
using foldersnapshot::Take;

void Put(const std::string& path, const Bytes& bytes, unsigned mode)
{
    ASSERT_TRUE(foldersnapshot::Put(path, bytes, mode));
}

struct ReplaceCase {
    const char* name;
    // Makes what is at the target (and beside it) before the replacement.
    std::function<void(const TempDir&)> setup;
    // The target given, relative to the folder, or an absolute path.
    std::string target;
    // The reason of a refusal ("Cannot create file "<target>". <reason>"), or "" for success.
    std::string refusal;
    // For a success: how the folder looks afterwards, as a change of the folder before.
    std::function<void(Snapshot&, const TempDir&)> expected;
};

TEST(FileReplacement, ReplacesOnlyPlainFilesAndKeepsWhatTheyAre)
{
    const ReplaceCase cases[] = {
        {"a new file", [](const TempDir&) {}, "t.dat", "",
         [](Snapshot& s, const TempDir&) {
             const mode_t mask = ::umask(0);
             ::umask(mask);
             s["t.dat"] = Entry{"file", 0666u & ~mask, kNew, {}};
         }},
        {"a 0644 file", [](const TempDir& d) { Put(d.File("t.dat"), kOld, 0644); }, "t.dat", "",
         [](Snapshot& s, const TempDir&) { s["t.dat"].bytes = kNew; }},
        {"a private 0600 file keeps its mode", [](const TempDir& d) { Put(d.File("t.dat"), kOld, 0600); }, "t.dat", "",
         [](Snapshot& s, const TempDir&) { s["t.dat"].bytes = kNew; }},
        {"a 0755 file keeps its mode", [](const TempDir& d) { Put(d.File("t.dat"), kOld, 0755); }, "t.dat", "",
         [](Snapshot& s, const TempDir&) { s["t.dat"].bytes = kNew; }},
        {"a read-only file is refused", [](const TempDir& d) { Put(d.File("t.dat"), kOld, 0444); }, "t.dat",
         "The file is read-only", nullptr},
        {"a link to a file writes the file and keeps the link",
         [](const TempDir& d) {
             Put(d.File("real.dat"), kOld, 0640);
             fs::create_symlink("real.dat", d.File("t.dat"));
         },
         "t.dat", "", [](Snapshot& s, const TempDir&) { s["real.dat"].bytes = kNew; }},
        {"a link to a link to a file",
         [](const TempDir& d) {
             fs::create_directory(d.File("sub"));
             Put(d.File("sub/real.dat"), kOld, 0600);
             fs::create_symlink(d.File("sub/real.dat"), d.File("mid"));
             fs::create_symlink("mid", d.File("t.dat"));
         },
         "t.dat", "",
         [](Snapshot&, const TempDir& d) {
             EXPECT_EQ(testfiles::ReadAll(d.File("sub/real.dat")), kNew);
             struct stat st {};
             ::stat(d.File("sub/real.dat").c_str(), &st);
             EXPECT_EQ(st.st_mode & 07777, 0600u);
             EXPECT_EQ(Take(d.File("sub")).size(), 1u) << "something was left beside the file";
         }},
        {"a dangling link makes the file it names",
         [](const TempDir& d) { fs::create_symlink("missing.dat", d.File("t.dat")); }, "t.dat", "",
         [](Snapshot& s, const TempDir&) {
             const mode_t mask = ::umask(0);
             ::umask(mask);
             s["missing.dat"] = Entry{"file", 0666u & ~mask, kNew, {}};
         }},
        {"a link to a read-only file is refused",
         [](const TempDir& d) {
             Put(d.File("real.dat"), kOld, 0444);
             fs::create_symlink("real.dat", d.File("t.dat"));
         },
         "t.dat", "The file is read-only", nullptr},
        {"a FIFO is refused", [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.File("t.dat").c_str(), 0644), 0); }, "t.dat",
         "It is not a plain file but a device, a pipe or a socket", nullptr},
        {"a link to a FIFO is refused",
         [](const TempDir& d) {
             ASSERT_EQ(::mkfifo(d.File("fifo").c_str(), 0644), 0);
             fs::create_symlink("fifo", d.File("t.dat"));
         },
         "t.dat", "It is not a plain file but a device, a pipe or a socket", nullptr},
        {"a folder is refused",
         [](const TempDir& d) {
             fs::create_directory(d.File("t.dat"));
             Put(d.File("t.dat/inside"), kOld, 0644);
         },
         "t.dat", "Is a directory", nullptr},
        {"a device is refused", [](const TempDir&) {}, "/dev/null",
         "It is not a plain file but a device, a pipe or a socket", nullptr},
        {"a missing folder", [](const TempDir&) {}, "no/such/t.dat", "No such file or directory", nullptr},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.setup(dir);
        const std::string target = c.target.front() == '/' ? c.target : dir.File(c.target);
        Snapshot expected = Take(dir.Path());
        struct stat devBefore {};
        ::stat("/dev/null", &devBefore);
        try {
            files::ReplaceFileContents(target, kNew.data(), kNew.size());
            EXPECT_EQ(c.refusal, "") << "replaced, but should be refused";
            c.expected(expected, dir);
        } catch (const files::FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + target + "\". " + c.refusal);
        }
        EXPECT_EQ(Take(dir.Path()), expected);
        struct stat devAfter {};
        ASSERT_EQ(::stat("/dev/null", &devAfter), 0);
        EXPECT_TRUE(S_ISCHR(devAfter.st_mode));
        EXPECT_EQ(devAfter.st_rdev, devBefore.st_rdev);
    }
}

TEST(FileReplacement, AFileInAReadOnlyFolderIsLeftAsItWas)
{
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not stop root";
    TempDir dir;
    Put(dir.File("t.dat"), kOld, 0644);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    const Snapshot before = Take(dir.Path());
    try {
        files::ReplaceFileContents(dir.File("t.dat"), kNew.data(), kNew.size());
        ADD_FAILURE() << "a file in a read-only folder was replaced";
    } catch (const files::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + dir.File("t.dat") + "\". Permission denied");
    }
    EXPECT_EQ(Take(dir.Path()), before);
    ::chmod(dir.Path().c_str(), 0755);
}

// Another program writes the new version (the codec tool); one that writes nothing leaves the
// old file, and the staging folder goes either way.
TEST(FileReplacement, AStagingFolderForAnotherProgram)
{
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written);
        TempDir dir;
        Put(dir.File("t.dat"), kOld, 0600);
        Snapshot expected = Take(dir.Path());
        {
            files::FileReplacement r(dir.File("t.dat"), files::FileReplacement::Staging::EmptyFolder);
            EXPECT_EQ(fs::path(r.NewPath()).filename(), "t.dat");
            EXPECT_FALSE(testfiles::Exists(r.NewPath()));
            EXPECT_FALSE(r.Written());
            if (written) {
                testfiles::WriteAll(r.NewPath(), kNew);
                ::chmod(r.NewPath().c_str(), 0644);
                ASSERT_TRUE(r.Written());
                r.Commit();
                expected["t.dat"].bytes = kNew;
            } else {
                EXPECT_THROW(r.Commit(), files::FileError);
            }
        }
        EXPECT_EQ(Take(dir.Path()), expected);
    }
}

struct TemporaryCase {
    const char* name;
    std::function<void(const TempDir&)> setup;
    const char* expectedName;  // the name the temporary file gets
};

TEST(TemporaryFile, TakesAFreeNameAndRemovesOnlyItsOwnFile)
{
    const TemporaryCase cases[] = {
        {"the usual name is free", [](const TempDir&) {}, "t.ses"},
        {"a user's own file has the name", [](const TempDir& d) { Put(d.File("t.ses"), kOld, 0644); }, "t.1.ses"},
        {"a link to a user's file has the name",
         [](const TempDir& d) {
             Put(d.File("victim"), kOld, 0644);
             fs::create_symlink("victim", d.File("t.ses"));
         },
         "t.1.ses"},
        {"a dangling link has the name", [](const TempDir& d) { fs::create_symlink("made-by-link", d.File("t.ses")); },
         "t.1.ses"},
        {"a folder has the name", [](const TempDir& d) { fs::create_directory(d.File("t.ses")); }, "t.1.ses"},
        {"both the usual and the first numbered name are taken",
         [](const TempDir& d) {
             Put(d.File("t.ses"), kOld, 0644);
             fs::create_symlink("victim", d.File("t.1.ses"));
         },
         "t.2.ses"},
    };
    for (const TemporaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.setup(dir);
        const Snapshot before = Take(dir.Path());
        {
            files::TemporaryFile t(dir.File("t.ses"));
            EXPECT_EQ(t.Path(), dir.File(c.expectedName));
            t.Write(kNew.data(), kNew.size());
            EXPECT_EQ(testfiles::ReadAll(t.Path()), kNew);
            Snapshot during = before;
            during.erase(c.expectedName);
            Snapshot now = Take(dir.Path());
            now.erase(c.expectedName);
            EXPECT_EQ(now, during) << "something beside the temporary file changed";
        }
        EXPECT_EQ(Take(dir.Path()), before);
    }
}

// A file written in pieces whose leading bytes are known only at its end (a record count): the
// bytes written over land where they are meant to, past the part already on its way to the disk,
// and the appending goes on at the end.
TEST(FileReplacement, BytesWrittenOverAFileInPiecesLandWhereMeant)
{
    Bytes expected(4, 0);
    for (int i = 0; i < (9 << 20); ++i) expected.push_back(static_cast<unsigned char>(i * 7));
    const auto writeInPieces = [&](auto& file) {
        for (std::size_t done = 0; done < expected.size(); done += 100000)
            file.Append(expected.data() + done, std::min<std::size_t>(100000, expected.size() - done));
        file.WriteAt(0, "\x01\x02\x03\x04", 4);
        file.WriteAt(5u << 20, "zz", 2);
        file.Append("end", 3);
    };
    Bytes wanted = expected;
    std::copy_n("\x01\x02\x03\x04", 4, wanted.begin());
    std::copy_n("zz", 2, wanted.begin() + (5 << 20));
    wanted.insert(wanted.end(), {'e', 'n', 'd'});

    TempDir dir;
    Put(dir.File("target"), kOld, 0640);
    {
        files::FileReplacement replacement(dir.File("target"), files::FileReplacement::Staging::NewFile);
        writeInPieces(replacement);
        replacement.Commit();
    }
    EXPECT_EQ(testfiles::ReadAll(dir.File("target")), wanted);
    files::TemporaryFile temporary(dir.File("pieces.tmp"));
    writeInPieces(temporary);
    temporary.Write(nullptr, 0);
    EXPECT_EQ(testfiles::ReadAll(temporary.Path()), wanted);
}

TEST(TemporaryFile, ANameWithoutExtensionGetsTheNumberAtItsEnd)
{
    EXPECT_EQ(files::NumberedName("/a.b/names", 0), "/a.b/names");
    EXPECT_EQ(files::NumberedName("/a.b/names", 3), "/a.b/names.3");
    EXPECT_EQ(files::NumberedName("/a/SkillGrp.tmp", 1), "/a/SkillGrp.1.tmp");
}

}  // namespace
