// The codec tool on large inputs: one standard zlib stream that zlib itself inflates, and a
// damaged zlib header or checksum that fails and leaves the target alone.
#include "CodecToolFixture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>
#include <zlib.h>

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
}  // namespace
