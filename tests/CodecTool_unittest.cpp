// Runs the built codec tool, l2encdec.exe, as a child process with an argument vector and
// checks its output files, exit codes and messages.
#include "SkillGrpUnit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

using testfiles::Bytes;
using testfiles::TempDir;

struct RunResult {
    int exitCode = -1;
    std::string errorText;  // what the tool wrote to stderr
};

// Runs the tool with these arguments in folder cwd (no shell anywhere) and waits for it.
RunResult RunTool(const std::vector<std::string>& args, const std::string& cwd)
{
    const std::string program = testfiles::BuiltProgram("l2encdec.exe");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) ADD_FAILURE() << "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    RunResult result;
    char buf[512];
    for (;;) {
        const ssize_t got = read(pipeFds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.errorText.append(buf, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    EXPECT_TRUE(WIFEXITED(status)) << "the tool did not exit normally";
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> Encode(const std::string& src, const std::string& dst) { return {"-e", "413", src, dst}; }
std::vector<std::string> Decode(const std::string& src, const std::string& dst) { return {"-d", src, dst}; }

// The names in a folder, so a test sees any file the tool left behind.
std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

void ExpectOneLineMessage(const RunResult& r)
{
    EXPECT_FALSE(r.errorText.empty()) << "a failure must say why";
    EXPECT_EQ(std::count(r.errorText.begin(), r.errorText.end(), '\n'), 1) << r.errorText;
}

Bytes RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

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

std::uint64_t LE(const Bytes& b, std::size_t at, int n)
{
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

const Bytes kMagicAndVersion = testfiles::Hex("53 4B 4C 45 4E 43 30 31  9D 01 00 00");

// An encoded "abc" written by hand: a zlib stream with one stored block, so the decoder is
// checked against the documented layout rather than only against our own encoder.
const Bytes kEncodedAbc = testfiles::Hex(
    "53 4B 4C 45 4E 43 30 31  9D 01 00 00"         // magic, version 413
    "03 00 00 00 00 00 00 00"                      // plain size 3
    "0E 00 00 00 00 00 00 00"                      // compressed size 14
    "78 01  01 03 00 FC FF 61 62 63  02 4D 01 27"  // zlib: header, stored "abc", Adler-32
    "C2 41 24 35");                                // CRC-32 of "abc"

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
    for (const auto& [label, plain] : cases) {
        SCOPED_TRACE(label);
        testfiles::WriteAll(dir.File("in.plain"), plain);
        RunResult r = RunTool(Encode("in.plain", "enc.dat"), dir.Path());
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        EXPECT_EQ(r.errorText, "");
        const Bytes encoded = testfiles::ReadAll(dir.File("enc.dat"));
        ASSERT_GE(encoded.size(), 32u);
        EXPECT_TRUE(std::equal(kMagicAndVersion.begin(), kMagicAndVersion.end(), encoded.begin()));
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

TEST(CodecTool, ReplacesAnExistingTarget)
{
    TempDir dir;
    testfiles::WriteAll(dir.File("abc.dat"), kEncodedAbc);
    testfiles::WriteAll(dir.File("abc.plain"), RandomBytes(5000, 1));
    const RunResult r = RunTool(Decode("abc.dat", "abc.plain"), dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.errorText;
    EXPECT_EQ(testfiles::ReadAll(dir.File("abc.plain")), testfiles::Hex("61 62 63"));
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"abc.dat", "abc.plain"}));
}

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
    EXPECT_NE(r.errorText.find("413"), std::string::npos) << r.errorText;
}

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
    if (geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not stop root";
    TempDir dir;
    testfiles::WriteAll(dir.File("secret.plain"), {1, 2, 3});
    std::filesystem::permissions(dir.File("secret.plain"), std::filesystem::perms::none);
    testfiles::WriteAll(dir.File("in.plain"), {1, 2, 3});
    std::filesystem::create_directory(dir.File("locked"));
    testfiles::WriteAll(dir.File("locked/old.dat"), {9, 9});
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
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"in.plain", "locked", "readonly.dat", "secret.plain"}));
    EXPECT_EQ(Listing(dir.File("locked")), std::set<std::string>{"old.dat"});
    EXPECT_EQ(testfiles::ReadAll(dir.File("locked/old.dat")), (Bytes{9, 9}));
    EXPECT_EQ(testfiles::ReadAll(dir.File("readonly.dat")), (Bytes{7, 7}));
}

void PutLE(Bytes& b, std::size_t at, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(CodecTool, CorruptInputFailsAndLeavesTheTargetAlone)
{
    TempDir dir;
    testfiles::WriteAll(dir.File("in.plain"), RandomBytes(20000, 3));
    ASSERT_EQ(RunTool(Encode("in.plain", "good.dat"), dir.Path()).exitCode, 0);
    const Bytes good = testfiles::ReadAll(dir.File("good.dat"));
    const std::size_t payload = 28, crcAt = good.size() - 4;

    struct Case {
        const char* label;
        Bytes bytes;
    };
    auto changed = [&](auto edit) {
        Bytes b = good;
        edit(b);
        return b;
    };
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
        const RunResult fresh = RunTool(Decode("bad.dat", "fresh.plain"), dir.Path());
        EXPECT_EQ(fresh.exitCode, 1);
        ExpectOneLineMessage(fresh);
        EXPECT_FALSE(testfiles::Exists(dir.File("fresh.plain")));

        testfiles::WriteAll(dir.File("old.plain"), oldTarget);
        const RunResult over = RunTool(Decode("bad.dat", "old.plain"), dir.Path());
        EXPECT_EQ(over.exitCode, 1);
        EXPECT_EQ(testfiles::ReadAll(dir.File("old.plain")), oldTarget);
        EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"bad.dat", "good.dat", "in.plain", "old.plain"}));
    }
}

// Text that compresses well, like a table's rows: ids, levels and names that repeat with changes.
Bytes TableLikeText(std::size_t n)
{
    Bytes b;
    b.reserve(n + 100);
    for (unsigned row = 0; b.size() < n; ++row) {
        const std::string line = "skill_id=" + std::to_string(1000 + row / 7) + "\tlevel=" + std::to_string(row % 7 + 1) +
                                 "\tsound=skill" + std::to_string(row % 97) + ".ogg\tvolume=" +
                                 std::to_string(row % 13 * 5) + "\n";
        b.insert(b.end(), line.begin(), line.end());
    }
    b.resize(n);
    return b;
}

// Alternating stretches of compressible and random bytes, of sizes that fall across any block
// boundary.
Bytes MixedBytes(std::size_t n)
{
    Bytes b;
    for (unsigned part = 0; b.size() < n; ++part) {
        const Bytes piece = part % 2 ? RandomBytes(150001 + part * 977, part) : TableLikeText(300007 + part * 1231);
        b.insert(b.end(), piece.begin(), piece.end());
    }
    b.resize(n);
    return b;
}

Bytes Repeated(const Bytes& piece, int times)
{
    Bytes b;
    for (int i = 0; i < times; ++i) b.insert(b.end(), piece.begin(), piece.end());
    return b;
}

// The encoded file's compressed data, inflated by zlib itself as one zlib stream that must fill
// exactly the compressed size.
Bytes InflateWithZlib(const Bytes& encoded, std::size_t plainSize)
{
    Bytes plain(plainSize + 1);  // one spare byte: a stream that gives more shows as a longer result
    uLongf plainLength = static_cast<uLongf>(plain.size());
    uLong streamLength = static_cast<uLong>(encoded.size() - 32);
    const int rc = uncompress2(plain.data(), &plainLength, encoded.data() + 28, &streamLength);
    EXPECT_EQ(rc, Z_OK) << "zlib refuses the stream";
    EXPECT_EQ(streamLength, encoded.size() - 32) << "the zlib stream does not fill the compressed size";
    plain.resize(rc == Z_OK ? plainLength : 0);
    return plain;
}

TEST(CodecTool, LargeInputsEncodeIntoOneStandardZlibStream)
{
    TempDir dir;
    constexpr std::size_t MB = 1024 * 1024;
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"6 MB of table-like text", TableLikeText(6 * MB + 12345)},
        {"3 MB of random bytes", RandomBytes(3 * MB + 7, 11)},
        {"8 MB of mixed stretches", MixedBytes(8 * MB)},
        {"exactly 4 MB of text", TableLikeText(4 * MB)},
        {"4 MB and one byte of text", TableLikeText(4 * MB + 1)},
        {"4 MB less one byte of random bytes", RandomBytes(4 * MB - 1, 12)},
        // Compresses well only when each part of the data may refer back to the 20 KB before it,
        // wherever the data is cut.
        {"20 KB of random bytes 300 times", Repeated(RandomBytes(20 * 1024, 13), 300)},
    };
    for (const auto& [label, plain] : cases) {
        SCOPED_TRACE(label);
        testfiles::WriteAll(dir.File("in.plain"), plain);
        RunResult r = RunTool(Encode("in.plain", "enc.dat"), dir.Path());
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        const Bytes encoded = testfiles::ReadAll(dir.File("enc.dat"));
        ASSERT_GE(encoded.size(), 32u);
        EXPECT_EQ(LE(encoded, 12, 8), plain.size());
        EXPECT_EQ(LE(encoded, 20, 8), encoded.size() - 32);
        EXPECT_EQ(encoded[28], 0x78) << "zlib header: deflate with a 32 KB window";
        EXPECT_TRUE(InflateWithZlib(encoded, plain.size()) == plain) << "zlib inflates to other bytes";
        EXPECT_EQ(LE(encoded, encoded.size() - 4, 4), crc32(0L, plain.data(), static_cast<uInt>(plain.size())));
        // Cutting the data into blocks costs little: within 1% (and 64 bytes) of zlib's own
        // level 1 in one go.
        uLongf oneGo = compressBound(static_cast<uLong>(plain.size()));
        Bytes reference(oneGo);
        ASSERT_EQ(compress2(reference.data(), &oneGo, plain.data(), static_cast<uLong>(plain.size()), 1), Z_OK);
        EXPECT_LE(encoded.size() - 32, oneGo + oneGo / 100 + 64);

        r = RunTool(Decode("enc.dat", "out.plain"), dir.Path());
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        EXPECT_EQ(r.errorText, "");
        EXPECT_TRUE(testfiles::ReadAll(dir.File("out.plain")) == plain) << "decoding gives other bytes";
    }
}

TEST(CodecTool, DamagedZlibHeaderOrChecksumsFailAndLeaveTheTargetAlone)
{
    TempDir dir;
    const Bytes plain = MixedBytes(3 * 1024 * 1024 + 333);
    testfiles::WriteAll(dir.File("in.plain"), plain);
    ASSERT_EQ(RunTool(Encode("in.plain", "good.dat"), dir.Path()).exitCode, 0);
    const Bytes good = testfiles::ReadAll(dir.File("good.dat"));
    const std::size_t adlerAt = good.size() - 8, crcAt = good.size() - 4;

    // A zlib header with this first byte and these flag bits, its check bits made right, so
    // only the field under test is wrong.
    auto zlibHeader = [](std::uint8_t cmf, std::uint8_t flagBits) {
        return [=](Bytes& b) {
            b[28] = cmf;
            b[29] = static_cast<std::uint8_t>(flagBits + (31 - (cmf * 256 + flagBits) % 31) % 31);
        };
    };
    struct Case {
        const char* label;
        std::function<void(Bytes&)> edit;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"header check bits wrong", [](Bytes& b) { b[29] ^= 0x01; }, "damaged compressed data"},
        {"compression method 7", zlibHeader(0x77, 0x00), "damaged compressed data"},
        {"compression method 15", zlibHeader(0x7F, 0x00), "damaged compressed data"},
        {"window of 64 KB", zlibHeader(0x88, 0x00), "damaged compressed data"},
        {"preset dictionary", zlibHeader(0x78, 0x20), "damaged compressed data"},
        {"Adler-32 first byte", [&](Bytes& b) { b[adlerAt] ^= 0x80; }, "damaged compressed data"},
        {"Adler-32 last byte", [&](Bytes& b) { b[adlerAt + 3] ^= 0x01; }, "damaged compressed data"},
        {"CRC-32 high byte", [&](Bytes& b) { b[crcAt + 3] ^= 0x40; }, "CRC-32 mismatch"},
    };
    const Bytes oldTarget = {'k', 'e', 'e', 'p'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes bad = good;
        c.edit(bad);
        ASSERT_NE(bad, good);
        testfiles::WriteAll(dir.File("bad.dat"), bad);
        testfiles::WriteAll(dir.File("old.plain"), oldTarget);
        const RunResult r = RunTool(Decode("bad.dat", "old.plain"), dir.Path());
        EXPECT_EQ(r.exitCode, 1);
        ExpectOneLineMessage(r);
        EXPECT_NE(r.errorText.find(c.message), std::string::npos) << r.errorText;
        EXPECT_EQ(testfiles::ReadAll(dir.File("old.plain")), oldTarget);
        EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"bad.dat", "good.dat", "in.plain", "old.plain"}));
    }
    // Headers zlib accepts are accepted: any level flags, and windows smaller than 32 KB for
    // data that reaches back no further.
    for (const char* header : {"78 9C", "78 DA", "08 1D", "48 0D"}) {
        SCOPED_TRACE(header);
        Bytes abc = kEncodedAbc;
        const Bytes h = testfiles::Hex(header);
        std::copy(h.begin(), h.end(), abc.begin() + 28);
        testfiles::WriteAll(dir.File("abc.dat"), abc);
        const RunResult r = RunTool(Decode("abc.dat", "abc.plain"), dir.Path());
        EXPECT_EQ(r.exitCode, 0) << r.errorText;
        EXPECT_EQ(testfiles::ReadAll(dir.File("abc.plain")), testfiles::Hex("61 62 63"));
    }
}

TEST(CodecTool, UnusualPathsWork)
{
    TempDir dir;
    const Bytes plain = RandomBytes(3000, 5);
    // Relative names that begin with a dash, names that look like the flags, blanks, quotes,
    // non-ASCII letters, and a folder with all of these.
    std::filesystem::create_directory(dir.File("my \"quoted\" 'folder' äöü"));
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
        const std::string plainPath = plainName[0] == '/' ? plainName : dir.File(plainName);
        const std::string encodedPath = encodedName[0] == '/' ? encodedName : dir.File(encodedName);
        testfiles::WriteAll(plainPath, plain);
        RunResult r = RunTool(Encode(plainName, encodedName), dir.Path());
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        std::filesystem::remove(plainPath);
        r = RunTool(Decode(encodedName, plainName), dir.Path());
        ASSERT_EQ(r.exitCode, 0) << r.errorText;
        EXPECT_EQ(testfiles::ReadAll(plainPath), plain);
    }
}

}  // namespace
