// What replacing a user's file and making a temporary file do to whatever is on disk at the
// names involved: plain files of every mode, links, dangling links, pipes, folders, devices and
// names already taken. Nothing is changed but the file a successful replacement targets, and
// nothing is removed that the program did not make.
#include "FileReplacement.h"
#include "FolderSnapshot.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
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
        {"a file with another hard link is refused",
         [](const TempDir& d) {
             Put(d.File("t.dat"), kOld, 0644);
             fs::create_hard_link(d.File("t.dat"), d.File("other.dat"));
         },
         "t.dat", "The file has other hard links, which a new version would not reach", nullptr},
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
// old file, and the staging folder goes either way, with any file of its own the program left
// there (a tool stopped midway leaves its temporary file).
TEST(FileReplacement, AStagingFolderForAnotherProgram)
{
    const struct {
        bool written, leftover;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& [written, leftover] : cases) {
        SCOPED_TRACE(testing::Message() << "written " << written << " leftover " << leftover);
        TempDir dir;
        Put(dir.File("t.dat"), kOld, 0600);
        Snapshot expected = Take(dir.Path());
        {
            files::FileReplacement r(dir.File("t.dat"), files::FileReplacement::Staging::EmptyFolder);
            EXPECT_EQ(fs::path(r.NewPath()).filename(), "t.dat");
            EXPECT_FALSE(testfiles::Exists(r.NewPath()));
            EXPECT_FALSE(r.Written());
            if (leftover) testfiles::WriteAll((fs::path(r.NewPath()).parent_path() / ".l2encdec-Ab12Cd").string(), kNew);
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

// The extended attributes of a file, by name (links followed); empty where the file system has
// none.
std::map<std::string, std::string> Attributes(const std::string& path)
{
    std::map<std::string, std::string> attributes;
    char names[4096];
    const ssize_t size = ::listxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t n = ::getxattr(path.c_str(), names + at, value, sizeof value);
        if (n >= 0) attributes[names + at] = std::string(value, static_cast<std::size_t>(n));
    }
    return attributes;
}

// A replaced file keeps its access control list (an extra user who may read it) and its other
// extended attributes, with the new version and through a staging folder alike.
TEST(FileReplacement, KeepsTheAccessControlListAndExtendedAttributes)
{
    // An access control list in the system's binary form: version 2, then (tag, permissions, id)
    // entries: the owner rw, user 65534 r, the group r, the mask r, others nothing.
    const auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        std::string e(8, '\0');
        std::memcpy(&e[0], &tag, 2);
        std::memcpy(&e[2], &perm, 2);
        std::memcpy(&e[4], &id, 4);
        return e;
    };
    const std::uint32_t version = 2;
    const std::string acl = std::string(reinterpret_cast<const char*>(&version), 4) + entry(0x01, 6, ~0u) +
                            entry(0x02, 4, 65534) + entry(0x04, 4, ~0u) + entry(0x10, 4, ~0u) + entry(0x20, 0, ~0u);
    for (const auto staging : {files::FileReplacement::Staging::NewFile, files::FileReplacement::Staging::EmptyFolder}) {
        TempDir dir;
        const std::string file = dir.File("t.dat");
        Put(file, kOld, 0640);
        if (::setxattr(file.c_str(), "user.skilleditor.note", "kept", 4, 0) != 0 ||
            ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no extended attributes or access control lists";
        const auto before = Attributes(file);
        ASSERT_EQ(before.count("system.posix_acl_access"), 1u);
        struct stat old {};
        ::stat(file.c_str(), &old);
        {
            files::FileReplacement r(file, staging);
            if (staging == files::FileReplacement::Staging::NewFile)
                r.Write(kNew.data(), kNew.size());
            else
                testfiles::WriteAll(r.NewPath(), kNew);
            r.Commit();
        }
        EXPECT_EQ(testfiles::ReadAll(file), kNew);
        EXPECT_EQ(Attributes(file), before);
        struct stat now {};
        ::stat(file.c_str(), &now);
        EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777);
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
