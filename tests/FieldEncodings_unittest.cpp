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

// The written length counts the closing zero, so 62 characters give 63 = 0x3F in one byte. 63
// characters give 64, written as 0x40 | (64 AND 0x3F) = 0x40 followed by 64 >> 6 = 1. 16382
// characters give 16383, written as 0x7F, 0xFF, the largest two-byte form.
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
        // Length bytes, then the body, then the closing zero: for 63 characters that is 2 + 63 + 1
        // = 66 bytes.
        ASSERT_EQ(out.size(), c.lengthBytes.size() + c.length + 1);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.lengthBytes.size())), c.lengthBytes);
        EXPECT_EQ(out.back(), 0);
        // And it reads back as the same text.
        TMemoryStream s = StreamOf(out);
        EXPECT_EQ(ReadCompactText(s), text);
        // The position must reach the whole size, so the reader also consumes the closing zero and
        // leaves the stream at the next field.
        EXPECT_EQ(s.Position(), out.size());
    }
}

TEST(CompactText, RefusesTextsBeyondTheLimitAndWritesNothing)
{
    TMemoryStream s;
    try {
        // 16383 characters plus the zero make 16384, one more than the largest two-byte length
        // 0x7F, 0xFF can hold.
        WriteCompactText(s, std::string(16383, 'x'));
        FAIL() << "expected an error";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("16382"), std::string::npos) << e.what();
    }
    // The size is still 0 after the throw, so the limit is checked before any byte reaches the
    // stream.
    EXPECT_EQ(s.Size(), 0u);
}

// Texts are UTF-8 in memory. A text of ASCII characters is written as 8-bit characters, exactly
// as it always was; any other as UTF-16 code units with a closing zero unit, the length counting
// both: 0x80 + n below 64 units, else 0xC0 OR (n AND 0x3F), n >> 6.
TEST(CompactText, WritesTextsBeyondAsciiAsSixteenBitAndReadsThemBack)
{
    std::string cyrillic107;
    // 107 units of Ж plus the closing zero unit make 108. Since 108 AND 0x3F = 44, the first byte
    // is 0xC0 | 44 = 0xEC, and 108 >> 6 = 1 is the second byte.
    Bytes cyrillic107Bytes = Hex("EC 01");  // 108 units: 0xC0 | 44, 1
    // Each Ж takes two UTF-8 bytes in memory but one little-endian code unit, 16 04, in the file.
    for (int i = 0; i < 107; ++i) {
        cyrillic107 += "\xD0\x96";  // Ж, U+0416
        cyrillic107Bytes.push_back(0x16);
        cyrillic107Bytes.push_back(0x04);
    }
    cyrillic107Bytes.push_back(0);
    cyrillic107Bytes.push_back(0);
    std::string cyrillic62;
    Bytes cyrillic62Bytes = Hex("BF");  // 63 units, the longest one-byte form
    for (int i = 0; i < 62; ++i) {
        cyrillic62 += "\xD0\x96";
        cyrillic62Bytes.push_back(0x16);
        cyrillic62Bytes.push_back(0x04);
    }
    cyrillic62Bytes.push_back(0);
    cyrillic62Bytes.push_back(0);
    struct Case {
        const char* name;
        std::string text;
        Bytes bytes;
    };
    // A single non-ASCII character turns the whole text into 16-bit units, even its ASCII letters.
    // For example, "aé" is 2 units plus the zero unit = 3, written as 0x83. The emoji needs two
    // units for its surrogate pair, so it is also 0x83.
    const Case cases[] = {
        {"ASCII stays 8-bit", "Ab", Hex("03 41 62 00")},
        {"Latin-1 letter", "a\xC3\xA9", Hex("83 61 00 E9 00 00 00")},
        {"Cyrillic", "\xD0\xA3\xD0\xB4", Hex("83 23 04 34 04 00 00")},
        {"Hangul", "\xED\x95\x9C", Hex("82 5C D5 00 00")},
        {"emoji is a surrogate pair", "\xF0\x9F\x98\x80", Hex("83 3D D8 00 DE 00 00")},
        {"62 characters, one-byte length", cyrillic62, cyrillic62Bytes},
        {"107 characters, two-byte length", cyrillic107, cyrillic107Bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes out = CompactBytes(c.text);
        EXPECT_EQ(out, c.bytes);
        TMemoryStream s = StreamOf(out);
        EXPECT_EQ(ReadCompactText(s), c.text);
        EXPECT_EQ(s.Position(), out.size());
    }
}

TEST(CompactText, RefusesSixteenBitTextsBeyondTheLimitAndBytesThatAreNotUtf8)
{
    std::string fits, tooLong;
    // 16382 units plus the zero make 16383, written as 0xC0 | 0x3F = 0xFF and 16383 >> 6 = 0xFF,
    // the largest 16-bit length. One more Ж goes past it.
    for (int i = 0; i < 16382; ++i) fits += "\xD0\x96";
    tooLong = fits + "\xD0\x96";
    TMemoryStream ok;
    WriteCompactText(ok, fits);
    EXPECT_EQ(ok.Bytes()[0], 0xFF);
    EXPECT_EQ(ok.Bytes()[1], 0xFF);
    // The second text holds a lone 0xE9 byte, which is not valid UTF-8. Both texts must throw
    // before anything is written.
    for (const std::string& text : {tooLong, std::string("a\xE9")}) {
        TMemoryStream s;
        EXPECT_THROW(WriteCompactText(s, text), TableError);
        EXPECT_EQ(s.Size(), 0u) << "nothing is written";
    }
}

TEST(CompactText, ReadsEightAndSixteenBitBodies)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;
        std::size_t consumed;
    };
    // 45 01 means 5 + 1 × 64 = 69. The 16-bit body is 138 bytes, so 140 are consumed with the
    // length. The 8-bit body spends its last byte on the zero, leaving 68 'B' and 71 bytes
    // consumed.
    Bytes long16 = Hex("45 01");  // 69 characters of 16 bits: a 138-byte body
    Bytes long8 = Hex("45 01");   // 69 bytes of 8 bits
    for (int i = 0; i < 69; ++i) {
        long16.push_back('A');
        long16.push_back(0);
        long8.push_back(i == 68 ? 0 : 'B');
    }
    // Reading keeps only what a cell shows. An 8-bit body is read as Latin-1, and 0x19 becomes an
    // apostrophe. Controls, zeros and unpaired surrogates are dropped. A body shorter than its
    // length returns what is there without an error.
    const Case cases[] = {
        {"empty", Hex("00"), "", 1},
        {"16-bit one-byte length", Hex("85 41 00 42 00 43 00 44 00 45 00"), "ABCDE", 11},
        {"8-bit with zero", Hex("04 41 62 63 00"), "Abc", 5},
        {"0x19 is an apostrophe", Hex("03 19 20 00"), "' ", 4},
        {"two-byte 16-bit", long16, std::string(69, 'A'), 140},
        {"two-byte 8-bit", long8, std::string(68, 'B'), 71},
        {"two-byte form with bit 7 set is 16-bit", Hex("C3 00 41 00 42 00 00 00"), "AB", 8},
        // The first character's high byte is not zero: the form alone says 16-bit.
        {"two-byte 16-bit Cyrillic", Hex("C3 00 23 04 34 04 00 00"), "\xD0\xA3\xD0\xB4", 8},
        {"two-byte 0x40 form, 16-bit by its zero second byte", Hex("43 00 41 00 42 00 00 00"), "AB", 8},
        {"8-bit body is Latin-1", Hex("07 52 E1 70 69 64 6F 00"), "R\xC3\xA1pido", 8},
        {"controls and zero not shown", Hex("06 41 85 01 7F 42 00"), "AB", 7},
        {"16-bit controls, zero, unpaired surrogates not shown",
         Hex("87 41 00 85 00 3D D8 42 00 00 DE 00 00 43 00"), "ABC", 15},
        {"16-bit surrogate pair", Hex("83 3D D8 00 DE 00 00"), "\xF0\x9F\x98\x80", 7},
        {"16-bit 0x19 is an apostrophe", Hex("82 19 00 00 00"), "'", 5},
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
    // The four-byte little-endian size counts bytes, not characters, and no closing zero is
    // written. "У" plus the emoji is 3 units, so the size is 6.
    const Case cases[] = {
        {"", Hex("00 00 00 00")},
        {"Ab", Hex("04 00 00 00 41 00 62 00")},
        {"\xC3\xA9", Hex("02 00 00 00 E9 00")},
        {"\xD0\xA3\xF0\x9F\x98\x80", Hex("06 00 00 00 23 04 3D D8 00 DE")},
    };
    for (const Case& c : cases) {
        TMemoryStream s;
        WriteWideText(s, c.text);
        EXPECT_EQ(s.Bytes(), c.bytes);
    }
}

TEST(WideText, ReadsUtf16CharactersACellShows)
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
    // The size 0x258 = 600 bytes is 300 units, so 604 bytes are consumed. An odd size reads its
    // last byte but drops it as half a unit. A size larger than the body stops at the end of the
    // stream instead of throwing.
    const Case cases[] = {
        {"size 0 reads only the size", Hex("00 00 00 00 41 00"), "", 4},
        {"odd size: the last byte is half a character", Hex("03 00 00 00 41 00 42"), "A", 7},
        {"0x19 dropped", Hex("04 00 00 00 19 00 41 00"), "A", 8},
        {"a code unit is one character", Hex("02 00 00 00 41 42"), "\xE4\x89\x81", 6},
        {"Cyrillic", Hex("04 00 00 00 23 04 34 04"), "\xD0\xA3\xD0\xB4", 8},
        {"surrogate pair; unpaired ones not shown", Hex("0A 00 00 00 3D D8 00 DE 00 DC 41 00 00 D8"),
         "\xF0\x9F\x98\x80" "A", 14},
        {"300 characters", a300, std::string(300, 'A'), 604},
        {"body cut short", Hex("08 00 00 00 41 00 42"), "A", 7},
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
    // FF FF FF FF as a signed 32-bit size is -1. Unlike an oversized positive size, a negative one
    // throws a range error.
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
    // FE FF FF FF is -2 little-endian, and 00 00 C0 3F is the float 1.5. That leaves two bytes,
    // too few for a third integer.
    TMemoryStream s = StreamOf(Hex("FE FF FF FF 00 00 C0 3F 01 02"));
    EXPECT_EQ(ReadInt32(s), -2);
    EXPECT_EQ(ReadFloat32(s), 1.5f);
    try {
        ReadInt32(s);
        FAIL() << "expected a truncation error";
    } catch (const TableError& e) {
        // The truncation message names the stream's file, here the "test.dat" that StreamOf gives.
        EXPECT_NE(std::string(e.what()).find("\"test.dat\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
    }
    // A text size cut short is truncation too, as is a compact length with its second byte missing.
    TMemoryStream w = StreamOf(Hex("04 00"));
    EXPECT_THROW(ReadWideText(w), TableError);
    // 0x45 has bit 6 set, so a second length byte must follow; its absence counts as truncation.
    TMemoryStream c = StreamOf(Hex("45"));
    EXPECT_THROW(ReadCompactText(c), TableError);
}

TEST(Trailer, IsTheCompactTextSafePackage)
{
    TMemoryStream s;
    WriteTrailer(s);
    // The trailer is in the 8-bit compact form: 0x0C = 12 is the 11 letters plus the closing zero.
    EXPECT_EQ(s.Bytes(), Hex("0C 53 61 66 65 50 61 63 6B 61 67 65 00"));
}

TEST(EncodeCompactLength, SplitsIntoSixAndEightBits)
{
    // EncodeCompactLength returns the pair of length bytes. Values up to 63 fit in six bits with a
    // zero second byte. 64 sets the two-byte flag 0x40 and puts 64 >> 6 = 1 in the second byte.
    EXPECT_EQ(EncodeCompactLength(63).first, 0x3F);
    EXPECT_EQ(EncodeCompactLength(63).second, 0);
    EXPECT_EQ(EncodeCompactLength(64).first, 0x40);
    EXPECT_EQ(EncodeCompactLength(64).second, 1);
    EXPECT_EQ(EncodeCompactLength(16383).first, 0x7F);
    EXPECT_EQ(EncodeCompactLength(16383).second, 0xFF);
    // TextToBytes gives the 8-bit body with its closing zero but no length prefix.
    EXPECT_EQ(TextToBytes("Ab"), Hex("41 62 00"));
}
