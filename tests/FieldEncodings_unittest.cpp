// Byte-exact tests of the field encodings.
#include "FieldEncodings.h"
#include "TableError.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace tables;
using testfiles::Bytes;
using testfiles::Hex;

namespace {

TMemoryStream StreamOf(const Bytes& b) { return TMemoryStream(b, "test.dat"); }

Bytes CompactBytes(const std::string& text)
{
    TMemoryStream s;
    WriteCompactText(s, text);
    return s.Bytes();
}

}  // namespace

TEST(CompactText, WritesLengthBytesAtTheOneAndTwoByteBoundaries)
{
    struct Case {
        std::size_t length;
        Bytes lengthBytes;
    };
    const Case cases[] = {
        {0, Hex("01")}, {62, Hex("3F")}, {63, Hex("40 01")}, {64, Hex("41 01")}, {16382, Hex("7F FF")},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        const Bytes out = CompactBytes(text);
        SCOPED_TRACE(c.length);
        ASSERT_EQ(out.size(), c.lengthBytes.size() + c.length + 1);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.lengthBytes.size())), c.lengthBytes);
        EXPECT_EQ(out.back(), 0);
        // And it reads back as the same text.
        TMemoryStream s = StreamOf(out);
        EXPECT_EQ(ReadCompactText(s), text);
        EXPECT_EQ(s.Position(), out.size());
    }
}

TEST(CompactText, RefusesTextsBeyondTheLimitAndWritesNothing)
{
    TMemoryStream s;
    try {
        WriteCompactText(s, std::string(16383, 'x'));
        FAIL() << "expected an error";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("16382"), std::string::npos) << e.what();
    }
    EXPECT_EQ(s.Size(), 0u);
}

TEST(CompactText, WritesCharactersAbove7EUnchangedButReadsDropThem)
{
    const Bytes out = CompactBytes("a\xE9");
    EXPECT_EQ(out, Hex("03 61 E9 00"));
    TMemoryStream s = StreamOf(out);
    EXPECT_EQ(ReadCompactText(s), "a");
}

TEST(CompactText, ReadsEightAndSixteenBitBodies)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;
        std::size_t consumed;
    };
    Bytes long16 = Hex("45 01");  // 69 characters of 16 bits: a 138-byte body
    Bytes long8 = Hex("45 01");   // 69 bytes of 8 bits
    for (int i = 0; i < 69; ++i) {
        long16.push_back('A');
        long16.push_back(0);
        long8.push_back(i == 68 ? 0 : 'B');
    }
    const Case cases[] = {
        {"empty", Hex("00"), "", 1},
        {"16-bit one-byte length", Hex("85 41 00 42 00 43 00 44 00 45 00"), "ABCDE", 11},
        {"8-bit with zero", Hex("04 41 62 63 00"), "Abc", 5},
        {"0x19 is an apostrophe", Hex("03 19 20 00"), "' ", 4},
        {"two-byte 16-bit", long16, std::string(69, 'A'), 140},
        {"two-byte 8-bit", long8, std::string(68, 'B'), 71},
        {"two-byte form with bit 7 set", Hex("C3 00 41 42 00"), "AB", 5},
        {"body cut short keeps what was there", Hex("06 41 42"), "AB", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream s = StreamOf(c.bytes);
        EXPECT_EQ(ReadCompactText(s), c.text);
        EXPECT_EQ(s.Position(), c.consumed);
    }
}

TEST(WideText, WritesSixteenBitCodeUnits)
{
    struct Case {
        std::string text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"", Hex("00 00 00 00")},
        {"Ab", Hex("04 00 00 00 41 00 62 00")},
        {"\xE9", Hex("02 00 00 00 E9 00")},
    };
    for (const Case& c : cases) {
        TMemoryStream s;
        WriteWideText(s, c.text);
        EXPECT_EQ(s.Bytes(), c.bytes);
    }
}

TEST(WideText, ReadsPrintableBytesOnly)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;
        std::size_t consumed;
    };
    Bytes a300 = Hex("58 02 00 00");
    for (int i = 0; i < 300; ++i) {
        a300.push_back('A');
        a300.push_back(0);
    }
    const Case cases[] = {
        {"size 0 reads only the size", Hex("00 00 00 00 41 00"), "", 4},
        {"odd size", Hex("03 00 00 00 41 00 42"), "AB", 7},
        {"0x19 dropped", Hex("04 00 00 00 19 00 41 00"), "A", 8},
        {"high bytes in range are kept", Hex("02 00 00 00 41 42"), "AB", 6},
        {"300 characters", a300, std::string(300, 'A'), 604},
        {"body cut short", Hex("08 00 00 00 41 00 42"), "AB", 7},
        {"huge size on a short body", Hex("FF FF FF 7F 41 00"), "A", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream s = StreamOf(c.bytes);
        EXPECT_EQ(ReadWideText(s), c.text);
        EXPECT_EQ(s.Position(), c.consumed);
    }
}

TEST(WideText, NegativeSizeIsARangeError)
{
    TMemoryStream s = StreamOf(Hex("FF FF FF FF 41 00"));
    EXPECT_THROW(
        {
            try {
                ReadWideText(s);
            } catch (const TableError& e) {
                EXPECT_STREQ(e.what(), "Range check error");
                throw;
            }
        },
        TableError);
}

TEST(Numbers, ReadLittleEndianAndReportTruncation)
{
    TMemoryStream s = StreamOf(Hex("FE FF FF FF 00 00 C0 3F 01 02"));
    EXPECT_EQ(ReadInt32(s), -2);
    EXPECT_EQ(ReadFloat32(s), 1.5f);
    try {
        ReadInt32(s);
        FAIL() << "expected a truncation error";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("\"test.dat\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
    }
    // A text size cut short is truncation too, as is a compact length with its second byte missing.
    TMemoryStream w = StreamOf(Hex("04 00"));
    EXPECT_THROW(ReadWideText(w), TableError);
    TMemoryStream c = StreamOf(Hex("45"));
    EXPECT_THROW(ReadCompactText(c), TableError);
}

TEST(Trailer, IsTheCompactTextSafePackage)
{
    TMemoryStream s;
    WriteTrailer(s);
    EXPECT_EQ(s.Bytes(), Hex("0C 53 61 66 65 50 61 63 6B 61 67 65 00"));
}

TEST(EncodeCompactLength, SplitsIntoSixAndEightBits)
{
    EXPECT_EQ(EncodeCompactLength(63).first, 0x3F);
    EXPECT_EQ(EncodeCompactLength(63).second, 0);
    EXPECT_EQ(EncodeCompactLength(64).first, 0x40);
    EXPECT_EQ(EncodeCompactLength(64).second, 1);
    EXPECT_EQ(EncodeCompactLength(16383).first, 0x7F);
    EXPECT_EQ(EncodeCompactLength(16383).second, 0xFF);
    EXPECT_EQ(TextToBytes("Ab"), Hex("41 62 00"));
}
