// Runs the built codec tool, l2encdec.exe, as a child process with an argument vector and
// checks its output files, exit codes and messages: round trips, arguments, versions, missing
// and denied files, corrupt input and unusual paths.
#include "CodecToolFixture.h"
#include "SkillGrpUnit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using codectoolfixture::Decode;
using codectoolfixture::Encode;
using codectoolfixture::ExpectOneLineMessage;
using codectoolfixture::kEncodedAbc;
using codectoolfixture::LE;
using codectoolfixture::Listing;
using codectoolfixture::RandomBytes;
using codectoolfixture::RunResult;
using codectoolfixture::RunTool;
using testfiles::Bytes;
using testfiles::TempDir;

// Builds a two-item skill table, saves it into the given folder as "table.plain" and returns the
// saved bytes, so a round trip also covers real table output and not just synthetic data.
Bytes SmallTableFile(const TempDir& dir)
{
    tables::TSkillGrp t(2);
    t.Items[0].skill_id = 3;
    t.Items[0].hit_time = 1.5f;
    t.Items[0].icon_name = "icon.skill0003";
    t.Items[1].skill_id = 3;
    t.Items[1].skill_level = 2;
    t.Items[1].UNK_3 = -1;
    const std::string path = dir.File("table.plain");
    t.Save(path, nullptr);
    return testfiles::ReadAll(path);
}

// The first 12 bytes every encoded file must start with; the last four are the version that "-e
// 413" asks for, least significant byte first, which is why the corrupt-input test turns it into
// 414 by setting byte 8 to 0x9E.
const Bytes kMagicAndVersion = testfiles::Hex("53 4B 4C 45 4E 43 30 31  9D 01 00 00");

TEST(CodecTool, RoundTripGivesBackTheSameBytes)
{
    TempDir dir;
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"one byte", {0x00}},
        {"table file", SmallTableFile(dir)},
        {"100 KB of random bytes", RandomBytes(100 * 1024, 7)},
        // Compresses close to deflate's best ratio: the decoder's size bound must allow it.
        {"4 MB of zeros", Bytes(4 * 1024 * 1024, 0)},
    };
    // Each case reuses the same three file names, so every run overwrites the previous case's
    // files rather than adding new ones.
    for (const auto& [label, plain] : cases) {
        SCOPED_TRACE(label);
        testfiles::WriteAll(dir.File("in.plain"), plain);
        RunResult r = RunTool(Encode("in.plain", "enc.dat"), dir.Path());
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        EXPECT_EQ(r.errorText, "");
        const Bytes encoded = testfiles::ReadAll(dir.File("enc.dat"));
        // The header is 28 bytes (magic and version, the plain size at offset 12, the compressed
        // size at offset 20) and a 4-byte CRC ends the file, so even an empty input must encode to
        // at least 32 bytes.
        ASSERT_GE(encoded.size(), 32u);
        EXPECT_TRUE(std::equal(kMagicAndVersion.begin(), kMagicAndVersion.end(), encoded.begin()));
        // The 8-byte plain size must equal the input length, and the compressed size must count
        // only the bytes between header and CRC: a 1,000-byte file holds 1,000 - 28 - 4 = 968.
        EXPECT_EQ(LE(encoded, 12, 8), plain.size());
        EXPECT_EQ(LE(encoded, 20, 8), encoded.size() - 32);

        r = RunTool(Decode("enc.dat", "out.plain"), dir.Path());
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        EXPECT_EQ(r.errorText, "");
        EXPECT_EQ(testfiles::ReadAll(dir.File("out.plain")), plain);
    }
}

TEST(CodecTool, DecodesAHandWrittenFile)
{
    TempDir dir;
    testfiles::WriteAll(dir.File("abc.dat"), kEncodedAbc);
    const RunResult r = RunTool(Decode("abc.dat", "abc.plain"), dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    EXPECT_EQ(testfiles::ReadAll(dir.File("abc.plain")), testfiles::Hex("61 62 63"));
}

// The old target is 5000 random bytes, far longer than the 3 decoded ones, so a target that was
// written over but not truncated would fail the content check.
TEST(CodecTool, ReplacesAnExistingTarget)
{
    TempDir dir;
    testfiles::WriteAll(dir.File("abc.dat"), kEncodedAbc);
    testfiles::WriteAll(dir.File("abc.plain"), RandomBytes(5000, 1));
    const RunResult r = RunTool(Decode("abc.dat", "abc.plain"), dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    EXPECT_EQ(testfiles::ReadAll(dir.File("abc.plain")), testfiles::Hex("61 62 63"));
    // Only the input and the target may remain: no temporary or backup file may be left beside
    // them.
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"abc.dat", "abc.plain"}));
}

// Every malformed command line must exit with 1, print one line, and create no file, so the folder
// still holds only "in". "413" is the one version the tool accepts, so the cases with 414, "abc",
// an empty version or no version fail on the version, while "413" with an extra argument fails on
// the count.
TEST(CodecTool, BadArgumentsFailWithCodeOneAndAUsageLine)
{
    TempDir dir;
    testfiles::WriteAll(dir.File("in"), {1, 2, 3});
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-d"},
        {"-d", "in"},
        {"-d", "in", "out", "extra"},
        {"-e", "in", "out"},
        {"-e", "414", "in", "out"},
        {"-e", "abc", "in", "out"},
        {"-e", "", "in", "out"},
        {"-e", "413", "in", "out", "extra"},
        {"-x", "in", "out"},
        {"in", "out"},
        {"-d", "", "out"},
        {"-e", "413", "in", ""},
    };
    for (const auto& args : cases) {
        std::string shown;
        // Brackets make empty arguments visible in the failure trace.
        for (const auto& a : args) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        const RunResult r = RunTool(args, dir.Path());
        EXPECT_EQ(r.exitCode, 1);
        ExpectOneLineMessage(r);
        EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"in"});
    }
}

TEST(CodecTool, WrongVersionIsNamedInTheMessage)
{
    TempDir dir;
    testfiles::WriteAll(dir.File("in"), {1});
    const RunResult r = RunTool({"-e", "412", "in", "out"}, dir.Path());
    EXPECT_EQ(r.exitCode, 1);
    // The message must name the version the tool accepts, not just report that the given one is
    // wrong.
    EXPECT_NE(r.errorText.find("413"), std::string::npos) << r.errorText;
}

// Exit code 2 means the input cannot be found, 3 means the output's folder is missing or is a
// file, and 1 covers a folder given where a file is expected; in every case the folder's listing
// must stay unchanged.
TEST(CodecTool, MissingInputAndMissingOutputFolder)
{
    TempDir dir;
    testfiles::WriteAll(dir.File("in.plain"), {1, 2, 3});
    testfiles::WriteAll(dir.File("a-file"), {1});
    struct Case {
        const char* label;
        std::vector<std::string> args;
        int expected;
    };
    const std::vector<Case> cases = {
        {"encode, no input", Encode("missing.plain", "out.dat"), 2},
        {"decode, no input", Decode("missing.dat", "out.plain"), 2},
        {"input under a missing folder", Decode("nowhere/in.dat", "out.plain"), 2},
        {"no output folder", Encode("in.plain", "nowhere/out.dat"), 3},
        {"output folder is a file", Encode("in.plain", "a-file/out.dat"), 3},
        {"output is a folder", Encode("in.plain", "."), 1},
        {"input is a folder", Encode(".", "out.dat"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult r = RunTool(c.args, dir.Path());
        EXPECT_EQ(r.exitCode, c.expected);
        ExpectOneLineMessage(r);
        EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"a-file", "in.plain"}));
    }
}

TEST(CodecTool, AccessDeniedIsCodeFive)
{
    // Root ignores these permission bits, so the cases below would succeed and the test would fail
    // for the wrong reason.
    if (geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not stop root";
    TempDir dir;
    testfiles::WriteAll(dir.File("secret.plain"), {1, 2, 3});
    std::filesystem::permissions(dir.File("secret.plain"), std::filesystem::perms::none);
    testfiles::WriteAll(dir.File("in.plain"), {1, 2, 3});
    std::filesystem::create_directory(dir.File("locked"));
    testfiles::WriteAll(dir.File("locked/old.dat"), {9, 9});
    // Read and execute but no write on the folder: new files cannot be created in it and existing
    // entries cannot be replaced, yet "old.dat" can still be listed and read back for the checks
    // at the end.
    std::filesystem::permissions(dir.File("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    testfiles::WriteAll(dir.File("readonly.dat"), {7, 7});
    std::filesystem::permissions(dir.File("readonly.dat"), std::filesystem::perms::owner_read);

    struct Case {
        const char* label;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"unreadable input", Encode("secret.plain", "out.dat")},
        {"read-only output folder", Encode("in.plain", "locked/new.dat")},
        {"read-only output folder, existing target", Encode("in.plain", "locked/old.dat")},
        {"read-only target file", Encode("in.plain", "readonly.dat")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult r = RunTool(c.args, dir.Path());
        EXPECT_EQ(r.exitCode, 5);
        ExpectOneLineMessage(r);
    }
    // After all four refusals nothing was added or changed, including inside the locked folder and
    // the read-only file.
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"in.plain", "locked", "readonly.dat", "secret.plain"}));
    EXPECT_EQ(Listing(dir.File("locked")), std::set<std::string>{"old.dat"});
    EXPECT_EQ(testfiles::ReadAll(dir.File("locked/old.dat")), (Bytes{9, 9}));
    EXPECT_EQ(testfiles::ReadAll(dir.File("readonly.dat")), (Bytes{7, 7}));
}

// Writes the low n bytes of v at offset at, least significant first; with v = 20001 (0x4E21) and n
// = 8 the bytes are 21 4E 00 00 00 00 00 00.
void PutLE(Bytes& b, std::size_t at, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(CodecTool, CorruptInputFailsAndLeavesTheTargetAlone)
{
    TempDir dir;
    testfiles::WriteAll(dir.File("in.plain"), RandomBytes(20000, 3));
    // A valid 20000-byte encoding from which every corrupt case is derived, so each case differs
    // from a decodable file by exactly one change.
    ASSERT_EQ(RunTool(Encode("in.plain", "good.dat"), dir.Path()).exitCode, 0);
    const Bytes good = testfiles::ReadAll(dir.File("good.dat"));
    // The compressed data starts after the 28-byte header, and the CRC is the last 4 bytes.
    const std::size_t payload = 28, crcAt = good.size() - 4;

    struct Case {
        const char* label;
        Bytes bytes;
    };
    // Copies the good file and applies one edit, so the cases never change the shared original.
    auto changed = [&](auto edit) {
        Bytes b = good;
        edit(b);
        return b;
    };
    // Header cuts, a truncated body, wrong sizes at offsets 12 and 20, a changed data byte and a
    // changed CRC must each be detected; sizes of 100 GB and 2^64-1 check that a stated size alone
    // does not make the decoder fail in some other way than exit code 1.
    const std::vector<Case> cases = {
        {"empty file", {}},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 20)},
        {"cut inside the data", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"last byte missing", Bytes(good.begin(), good.end() - 1)},
        {"byte added at the end", changed([](Bytes& b) { b.push_back(0); })},
        {"wrong magic", changed([](Bytes& b) { b[0] = 'X'; })},
        {"version 414", changed([](Bytes& b) { b[8] = 0x9E; })},
        {"flipped byte in the data", changed([&](Bytes& b) { b[payload + (crcAt - payload) / 2] ^= 0x55; })},
        {"flipped CRC", changed([&](Bytes& b) { b[crcAt] ^= 0x01; })},
        {"plain size one more", changed([](Bytes& b) { PutLE(b, 12, 20001, 8); })},
        {"plain size one less", changed([](Bytes& b) { PutLE(b, 12, 19999, 8); })},
        {"plain size 100 GB", changed([](Bytes& b) { PutLE(b, 12, 100ull << 30, 8); })},
        {"plain size 2^64-1", changed([](Bytes& b) { PutLE(b, 12, ~0ull, 8); })},
        {"compressed size too large", changed([](Bytes& b) { PutLE(b, 20, LE(b, 20, 8) + 1, 8); })},
        {"compressed size 2^64-1", changed([](Bytes& b) { PutLE(b, 20, ~0ull, 8); })},
    };
    const Bytes oldTarget = {'k', 'e', 'e', 'p'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testfiles::WriteAll(dir.File("bad.dat"), c.bytes);
        // First into a name that does not exist yet: a failed decode must not create it, not even
        // as an empty or partial file.
        const RunResult fresh = RunTool(Decode("bad.dat", "fresh.plain"), dir.Path());
        EXPECT_EQ(fresh.exitCode, 1);
        ExpectOneLineMessage(fresh);
        EXPECT_FALSE(testfiles::Exists(dir.File("fresh.plain")));

        // Then over an existing target, whose four bytes must survive a failed decode, and the
        // listing must show no leftover temporary file.
        testfiles::WriteAll(dir.File("old.plain"), oldTarget);
        const RunResult over = RunTool(Decode("bad.dat", "old.plain"), dir.Path());
        EXPECT_EQ(over.exitCode, 1);
        EXPECT_EQ(testfiles::ReadAll(dir.File("old.plain")), oldTarget);
        EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"bad.dat", "good.dat", "in.plain", "old.plain"}));
    }
}

TEST(CodecTool, UnusualPathsWork)
{
    TempDir dir;
    const Bytes plain = RandomBytes(3000, 5);
    // Relative names that begin with a dash, names that look like the flags, blanks, quotes,
    // non-ASCII letters, and a folder with all of these.
    std::filesystem::create_directory(dir.File("my \"quoted\" 'folder' äöü"));
    // Relative names are resolved against the folder passed to RunTool; the last pair is absolute,
    // and since the tool writes no file into the folder itself, a name such as "-d" or "413" still
    // has to be taken as a path.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-plain", "-encoded"},
        {"-d", "-e"},
        {"413", "-e 413"},
        {"with blanks .plain", "  both ends  "},
        {"\"double\" and 'single'", "a\\b`$x`;|&"},
        {"Fähigkeit-技能.plain", "Умение.dat"},
        {dir.File("my \"quoted\" 'folder' äöü/-x y.plain"), dir.File("my \"quoted\" 'folder' äöü/-x y.dat")},
    };
    for (const auto& [plainName, encodedName] : cases) {
        SCOPED_TRACE(plainName + " / " + encodedName);
        // A name beginning with '/' is already absolute and is used as it stands.
        const std::string plainPath = plainName[0] == '/' ? plainName : dir.File(plainName);
        const std::string encodedPath = encodedName[0] == '/' ? encodedName : dir.File(encodedName);
        testfiles::WriteAll(plainPath, plain);
        RunResult r = RunTool(Encode(plainName, encodedName), dir.Path());
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        // The plain file is removed before decoding, so the content check can only pass if the
        // decode really wrote it back.
        std::filesystem::remove(plainPath);
        r = RunTool(Decode(encodedName, plainName), dir.Path());
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        EXPECT_EQ(testfiles::ReadAll(plainPath), plain);
    }
}

}  // namespace
