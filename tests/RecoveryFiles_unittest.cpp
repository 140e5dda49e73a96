// Where the recovery keeps its files: the folder in the user's state folder, and a kept file
// copied whole and private when it cannot be moved.
#include "AppendOnlyFile.h"
#include "FileReplacement.h"
#include "RecoveryFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// A kept file copied when it cannot be moved (another disk): the same bytes, private, and never
// over a file that is there, which stays as it was.
TEST(KeptFileCopy, IsWholePrivateAndNeverOverAFile)
{
    const testfiles::TempDir dir;
    testfiles::Bytes bytes(3 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
    testfiles::WriteAll(dir.File("decoded.tmp"), bytes);
    files::CopyToPrivateFile(dir.File("decoded.tmp"), dir.File("kept.plain"));
    EXPECT_EQ(testfiles::ReadAll(dir.File("kept.plain")), bytes);
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("kept.plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    testfiles::WriteAll(dir.File("theirs.plain"), testfiles::Hex("01 02"));
    EXPECT_THROW(files::CopyToPrivateFile(dir.File("decoded.tmp"), dir.File("theirs.plain")), files::FileError);
    EXPECT_EQ(testfiles::ReadAll(dir.File("theirs.plain")), testfiles::Hex("01 02"));
    EXPECT_THROW(files::CopyToPrivateFile(dir.File("missing.tmp"), dir.File("other.plain")), files::FileError);
    EXPECT_FALSE(testfiles::Exists(dir.File("other.plain")));
}

#ifndef _WIN32
TEST(RecoveryFolder, IsInTheUsersStateFolder)
{
    struct Case {
        const char* xdgStateHome;  // null: not set
        const char* home;
        const char* folder;
    } cases[] = {
        {"/data/state", "/home/u", "/data/state/skilleditor/recovery"},
        {nullptr, "/home/u", "/home/u/.local/state/skilleditor/recovery"},
        {"", "/home/u", "/home/u/.local/state/skilleditor/recovery"},
        {"relative/state", "/home/u", "/home/u/.local/state/skilleditor/recovery"},  // ignored, as XDG says
        {nullptr, "relative", ""},
    };
    const std::string xdgBefore = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    const bool xdgWasSet = std::getenv("XDG_STATE_HOME") != nullptr;
    const std::string homeBefore = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        if (c.xdgStateHome)
            ::setenv("XDG_STATE_HOME", c.xdgStateHome, 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(journal::RecoveryFolder(), c.folder) << (c.xdgStateHome ? c.xdgStateHome : "(unset)");
    }
    ::setenv("HOME", homeBefore.c_str(), 1);
    if (xdgWasSet)
        ::setenv("XDG_STATE_HOME", xdgBefore.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}
#endif

}  // namespace
