// Cell text conversions: integers, float cell texts and the float conversion back.
#include "CellText.h"
#include "CellTextFixture.h"
#include "PrintableText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using celltext::ConversionError;
using celltextfixture::Bits;
using celltextfixture::FromBits;
using celltextfixture::kFloatTextCases;
using celltextfixture::kDenormMin;
using celltextfixture::kInf;
using celltextfixture::WithSeparator;

// The message a conversion throws, or "" when it does not throw.
template <typename Conversion>
std::string MessageOf(Conversion conversion)
{
    // Only ConversionError is caught, so any other exception escapes and fails the test; a
    // conversion that returns normally gives "", which no expected message equals.
    try {
        conversion();
    } catch (const ConversionError& error) {
        return error.what();
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// DecimalText

TEST(DecimalTextTest, WritesShortestDecimal)
{
    // INT32_MIN is included because its magnitude, 2147483648, does not fit in an int32.
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {-1, "-1"}, {1000, "1000"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(celltext::DecimalText(c.value), c.text) << c.value;
    }
}

// ---------------------------------------------------------------------------------------------
// Integer conversion

TEST(StrToIntTest, AcceptsDecimalAndHexadecimalForms)
{
    // Accepted: leading spaces, one sign, then decimal digits or a hexadecimal number after $, x,
    // X, 0x or 0X; hexadecimal reads a 32-bit pattern, so $FFFFFFFF is -1, 0x80000000 is
    // INT32_MIN, and a sign then negates that pattern.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"5", 5},
        {" 5", 5},
        {"   5", 5},
        {"+5", 5},
        {"-5", -5},
        {"05", 5},
        {"0", 0},
        {"-0", 0},
        {"000000000000042", 42},
        {"$1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$0", 0},
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", INT32_MAX},
        {"0x80000000", INT32_MIN},
        {"$000000001", 1},  // leading zeros do not count against the 32 bits
        {"-$1", -1},        // a sign negates the hexadecimal value
        {"-0x10", -16},
        {"-$FFFFFFFF", 1},  // the negated 32-bit pattern
        {"-$80000000", INT32_MIN},
        {" -$1F", -31},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"+2147483647", INT32_MAX},
        {"123456789", 123456789},
        {"1234567890", 1234567890},
    };
    for (const auto& c : cases) {
        // The output starts at 12345 so that a case whose expected value is 12345 could not pass
        // unwritten; the rejecting test relies on the same sentinel staying put.
        std::int32_t value = 12345;
        EXPECT_TRUE(celltext::TryStrToInt(c.text, value)) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        // StrToInt must give the same value as TryStrToInt for every accepted text.
        EXPECT_EQ(celltext::StrToInt(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(StrToIntTest, RejectsEverythingElseWithMessage)
{
    // Rejected: empty or blank text, trailing spaces, any tab, a space after a sign or prefix,
    // decimals past the int32 range, more than 32 significant hexadecimal bits, a sign after the
    // prefix, doubled signs, fractions, exponents, bad digits, misplaced prefixes and a non-ASCII
    // byte sequence.
    const char* const cases[] = {
        "",           " ",           "   ",  "5 ",   "3x",  "abc", "2147483648", "-2147483649", "99999999999999999999",
        "$100000000", "0x100000000", "0x",   "0X",   "$",   "x",   "+",          "-",           "- 5",
        "1 2",        "0x 1",        "$ 1",  "$-1",  "--5", "+-5", "\t5",        "5\t",         "1.0",
        "1e3",        "$1G",         "0x1g", "00x1", "0$1", "5-",  "\xD9\xA5",
    };
    for (const char* text : cases) {
        std::int32_t value = 12345;
        EXPECT_FALSE(celltext::TryStrToInt(text, value)) << '"' << text << '"';
        // A failed TryStrToInt leaves its output as it was.
        EXPECT_EQ(value, 12345) << '"' << text << '"';
        // The message quotes the text through PrintableText, so tabs and non-ASCII bytes appear in
        // whatever form PrintableText gives them.
        EXPECT_EQ(MessageOf([&] { celltext::StrToInt(text); }),
                  std::string("'") + celltext::PrintableText(text) + "' is not a valid integer value")
            << '"' << text << '"';
    }
    // Spelled out for a plain ASCII text, whose quoted form is the text itself, so the message
    // does not rest on PrintableText alone.
    EXPECT_EQ(MessageOf([] { celltext::StrToInt("abc"); }), "'abc' is not a valid integer value");
}

// ---------------------------------------------------------------------------------------------
// Float cell texts

TEST(FloatCellTextTest, WritesTableWithEitherSeparator)
{
    // Every table entry is checked with both separators: the table is written with '.', and
    // WithSeparator replaces only '.', leaving E, INF and NAN as they are.
    for (const char sep : {'.', ','}) {
        for (const auto& c : kFloatTextCases) {
            const std::string expected = WithSeparator(c.text, sep);
            EXPECT_EQ(celltext::FloatCellText(c.value, sep), expected) << c.text << " sep " << sep;
            char buffer[celltext::kFloatCellTextCapacity];
            // WriteFloatCellText fills a caller's buffer of kFloatCellTextCapacity chars and
            // returns the length; the text is read by that length, so no terminator is needed, and
            // it must equal FloatCellText.
            const std::size_t length = celltext::WriteFloatCellText(c.value, sep, buffer);
            EXPECT_EQ(std::string(buffer, length), expected) << c.text << " sep " << sep;
        }
    }
    // One comma case written out in full, independent of WithSeparator.
    EXPECT_EQ(celltext::FloatCellText(0.5f, ','), "0,50000000");
}

TEST(FloatCellTextTest, NanWithAnyPayloadShowsNan)
{
    // A quiet NaN of either sign, a signalling NaN with the least payload and a NaN with every
    // payload bit set: sign and payload never reach the cell text.
    for (const std::uint32_t bits : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0x7FFFFFFFu}) {
        EXPECT_EQ(celltext::FloatCellText(FromBits(bits), '.'), "NAN") << std::hex << bits;
    }
}

// ---------------------------------------------------------------------------------------------
// Float conversion

enum class Outcome { Value, Invalid, Overflow };

// One conversion case: the text, the separator it is read with, and whether it must give a value,
// an invalid-text error or an overflow error.
struct StrToFloatCase {
    std::string text;
    char sep;
    Outcome outcome;
    float value;  // for Outcome::Value; compared bit for bit
};

// 1 + 2^-24 lies exactly halfway between 1.0f and the next float, 1 + 2^-23, so any nonzero digit
// after it, however far out, must round up.
const std::string kMidpointAboveOne = "1.000000059604644775390625";  // exactly 1 + 2^-24

// Besides plain numbers: "." and "-." read as zero, an exponent with no digits is ignored, huge
// exponents give zero or overflow instead of failing, only spaces may surround the text, INF and
// NAN are uppercase only, and NAN(0x...) takes exactly eight hexadecimal digits whose bits are a
// NaN.
const std::vector<StrToFloatCase> kStrToFloatCases = {
    {"1e3", '.', Outcome::Value, 1000.0f},
    {"1e3", ',', Outcome::Value, 1000.0f},
    {"  2.5  ", '.', Outcome::Value, 2.5f},
    {"  2,5  ", ',', Outcome::Value, 2.5f},
    {"1,5", ',', Outcome::Value, 1.5f},
    {"1E10", '.', Outcome::Value, 1e10f},
    {"1.6E10", '.', Outcome::Value, 1.6e10f},
    {"-0", '.', Outcome::Value, -0.0f},
    {"+0", '.', Outcome::Value, 0.0f},
    {".5", '.', Outcome::Value, 0.5f},
    {",5", ',', Outcome::Value, 0.5f},
    {"-.5", '.', Outcome::Value, -0.5f},
    {"5.", '.', Outcome::Value, 5.0f},
    {".", '.', Outcome::Value, 0.0f},
    {"-.", '.', Outcome::Value, -0.0f},
    {".e5", '.', Outcome::Value, 0.0f},
    {"1e", '.', Outcome::Value, 1.0f},
    {"1e+", '.', Outcome::Value, 1.0f},
    {"1e-", '.', Outcome::Value, 1.0f},
    {"2.5e-1", '.', Outcome::Value, 0.25f},
    {"25E-1", '.', Outcome::Value, 2.5f},
    {"1.1", '.', Outcome::Value, 1.1f},
    {"0001.5000", '.', Outcome::Value, 1.5f},
    {"0.000000000000000000000000000000000000000000001", '.', Outcome::Value, kDenormMin},
    {"1.0000000000000000000000000000000000000000E-45", '.', Outcome::Value, kDenormMin},
    {"7.1e-46", '.', Outcome::Value, kDenormMin},  // above half the least float
    {"7e-46", '.', Outcome::Value, 0.0f},          // below half the least float
    {"1e-50", '.', Outcome::Value, 0.0f},
    {"-1e-50", '.', Outcome::Value, -0.0f},
    {"0e99999999999", '.', Outcome::Value, 0.0f},
    {"1e-99999999999", '.', Outcome::Value, 0.0f},
    {"1e-999999999999999999999999", '.', Outcome::Value, 0.0f},
    {"3.4028235e38", '.', Outcome::Value, FLT_MAX},
    {"-3.4028235e38", '.', Outcome::Value, -FLT_MAX},
    {"100000000000000000000000000000000000000000000e-10", '.', Outcome::Value, 1e34f},
    // Rounded straight from decimal to float: going through double would round these twice.
    {kMidpointAboveOne, '.', Outcome::Value, 1.0f},  // a tie goes to the even float
    {kMidpointAboveOne + "00000000001", '.', Outcome::Value, FromBits(0x3F800001)},
    {kMidpointAboveOne + std::string(250, '0') + "1", '.', Outcome::Value, FromBits(0x3F800001)},
    {kMidpointAboveOne + std::string(250, '0'), '.', Outcome::Value, 1.0f},
    {std::string(300, '1') + "e-290", '.', Outcome::Value, 1111111111.0f},
    {"INF", '.', Outcome::Value, kInf},
    {"+INF", '.', Outcome::Value, kInf},
    {"  INF ", ',', Outcome::Value, kInf},
    {"-INF", '.', Outcome::Value, -kInf},
    {"NAN", '.', Outcome::Value, std::numeric_limits<float>::quiet_NaN()},
    {" NAN ", ',', Outcome::Value, std::numeric_limits<float>::quiet_NaN()},
    // A not-a-number value by its bits, as a sheet writes one whose bits "NAN" would not give.
    {"NAN(0x7FA00001)", '.', Outcome::Value, FromBits(0x7FA00001)},
    {" NAN(0xffc00000) ", ',', Outcome::Value, FromBits(0xFFC00000)},
    {"NAN(0x7F800001)", '.', Outcome::Value, FromBits(0x7F800001)},
    {"NAN(0x7FC00000)", '.', Outcome::Value, std::numeric_limits<float>::quiet_NaN()},
    {"NAN(0x7F800000)", '.', Outcome::Invalid, 0.0f},  // an infinity's bits
    {"NAN(0x3F800000)", '.', Outcome::Invalid, 0.0f},  // 1.0's
    {"NAN(0x7FA0001)", '.', Outcome::Invalid, 0.0f},
    {"NAN(0x7FA000011)", '.', Outcome::Invalid, 0.0f},
    {"NAN(0x+7FA0001)", '.', Outcome::Invalid, 0.0f},
    {"NAN(0x7FA0000G)", '.', Outcome::Invalid, 0.0f},
    {"NAN(7FA00001)", '.', Outcome::Invalid, 0.0f},
    {"NAN(0x7FA00001", '.', Outcome::Invalid, 0.0f},
    {"nan(0x7FA00001)", '.', Outcome::Invalid, 0.0f},
    {"-NAN(0x7FA00001)", '.', Outcome::Invalid, 0.0f},
    {"1e39", '.', Outcome::Overflow, 0.0f},
    {"3.5e38", '.', Outcome::Overflow, 0.0f},
    {"3.40282357e38", '.', Outcome::Overflow, 0.0f},  // past the midpoint above FLT_MAX
    {"-1e300", '.', Outcome::Overflow, 0.0f},
    {"1e999999999999", '.', Outcome::Overflow, 0.0f},
    {"-1e999999999999999999999999", ',', Outcome::Overflow, 0.0f},
    {"0.00000000000000000000000000000000000000001e80", '.', Outcome::Overflow, 0.0f},
    {"2,5", '.', Outcome::Invalid, 0.0f},
    {"1.5", ',', Outcome::Invalid, 0.0f},
    {"", '.', Outcome::Invalid, 0.0f},
    {"   ", '.', Outcome::Invalid, 0.0f},
    {"abc", '.', Outcome::Invalid, 0.0f},
    {"1.2.3", '.', Outcome::Invalid, 0.0f},
    {"1,2,3", ',', Outcome::Invalid, 0.0f},
    {"1 000", '.', Outcome::Invalid, 0.0f},
    {"1,000.5", '.', Outcome::Invalid, 0.0f},
    {"+", '.', Outcome::Invalid, 0.0f},
    {"-", '.', Outcome::Invalid, 0.0f},
    {"- 1", '.', Outcome::Invalid, 0.0f},
    {"e5", '.', Outcome::Invalid, 0.0f},
    {"1e5x", '.', Outcome::Invalid, 0.0f},
    {"1e 5", '.', Outcome::Invalid, 0.0f},
    {"1e5.5", '.', Outcome::Invalid, 0.0f},
    {"1d5", '.', Outcome::Invalid, 0.0f},
    {"0x10", '.', Outcome::Invalid, 0.0f},
    {"$10", '.', Outcome::Invalid, 0.0f},
    {"\t1", '.', Outcome::Invalid, 0.0f},
    {"1\t", '.', Outcome::Invalid, 0.0f},
    {"++1", '.', Outcome::Invalid, 0.0f},
    {"inf", '.', Outcome::Invalid, 0.0f},
    {"Inf", '.', Outcome::Invalid, 0.0f},
    {"INFINITY", '.', Outcome::Invalid, 0.0f},
    {"NaN", '.', Outcome::Invalid, 0.0f},
    {"nan", '.', Outcome::Invalid, 0.0f},
    {"-NAN", '.', Outcome::Invalid, 0.0f},
    {"I NF", '.', Outcome::Invalid, 0.0f},
    {"1INF", '.', Outcome::Invalid, 0.0f},
};

TEST(StrToFloatTest, ConvertsTable)
{
    for (const auto& c : kStrToFloatCases) {
        // Several texts appear with both separators, so failures name the text and the separator.
        const std::string where = "\"" + c.text + "\" sep " + c.sep;
        switch (c.outcome) {
        case Outcome::Value: {
            float value = 0.0f;
            EXPECT_NO_THROW(value = celltext::StrToFloat(c.text, c.sep)) << where;
            // Compared bit for bit, so -0.0f differs from 0.0f and a NaN must carry the exact
            // payload; == would call every NaN unequal.
            EXPECT_EQ(Bits(value), Bits(c.value)) << where << " gave " << value;
            break;
        }
        case Outcome::Overflow:
            // An overflow message does not quote the text; an invalid text is quoted through
            // PrintableText.
            EXPECT_EQ(MessageOf([&] { celltext::StrToFloat(c.text, c.sep); }), "Floating point overflow") << where;
            break;
        case Outcome::Invalid:
            EXPECT_EQ(MessageOf([&] { celltext::StrToFloat(c.text, c.sep); }),
                      "'" + celltext::PrintableText(c.text) + "' is not a valid floating point value")
                << where;
            break;
        }
    }
}

// Numbers of up to eight significant digits with a power of ten up to 10^10 either way take a
// shorter road than longer ones; both must round as the C library does, halfway cases included.
TEST(StrToFloatTest, FewDigitNumbersRoundAsTheCLibraryDoes)
{
    // A fixed seed gives the same 20000 generated texts on every run.
    std::mt19937 rng(15);
    // Plain integers, a bare trailing point, zeros after the point or the integer, exponents with
    // e and with E+, an eight-digit fraction, and three decimals.
    const char* const forms[] = {"%u", "%u.", "%u.000", "%u0000", "%ue%d", "%uE+%d", "0.%08u", "%u.%03u"};
    std::vector<std::string> texts = {"16777216",  "16777217", "16777218", "16777219", "0.00000001", "1e-10",
                                      "9999999.5", "33554433", "1e10",     "1.5E+10",  "0.64999998", "1100.25"};
    // The fixed texts come first: 16777216 is 2^24, where floats become 2 apart, so 16777217 and
    // 16777219 fall exactly halfway.
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds draw mantissas of up to eight digits, even rounds values below 20000, so
        // short numbers are as common as long ones.
        const unsigned m = rng() % (i % 2 ? 100000000u : 20000u);
        // An exponent from -10 to 10; the forms print its magnitude, and the sign comes from the
        // extra text added below.
        const int e = static_cast<int>(rng() % 21) - 10;
        char text[64];
        const char* form = forms[rng() % std::size(forms)];
        // Exponent forms take the exponent's magnitude as their second argument; the rest take m %
        // 1000, which only "%u.%03u" prints, as a three-digit fraction.
        if (std::strchr(form, 'e') || std::strchr(form, 'E'))
            std::snprintf(text, sizeof text, form, m, std::abs(e));
        else
            std::snprintf(text, sizeof text, form, m, m % 1000);
        texts.push_back(text);
        // For a lowercase e form, a second text with '-' inserted after the e, so 5e3 also gives
        // 5e-3; the "E+" form stays positive.
        if (std::strchr(form, 'e')) texts.push_back(std::string(text).replace(std::string(text).find('e') + 1, 0, "-"));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // strtof gives the C library's rounding of the same text; ASSERT_EQ stops at the first
        // text that differs.
        const float expected = std::strtof(text.c_str(), nullptr);
        ASSERT_EQ(celltext::StrToFloat(text, '.'), expected);
        // A leading minus must give exactly the negated value, so both signs round alike.
        ASSERT_EQ(celltext::StrToFloat("-" + text, '.'), -expected);
    }
}

// The quoted text is the cell's own, spaces inside and around it included.
TEST(StrToFloatTest, MessagesQuoteTheCellText)
{
    EXPECT_EQ(MessageOf([] { celltext::StrToFloat("2,5", '.'); }), "'2,5' is not a valid floating point value");
    EXPECT_EQ(MessageOf([] { celltext::StrToFloat(" 1 000 ", '.'); }), "' 1 000 ' is not a valid floating point value");
    // Overflow is reported without the text.
    EXPECT_EQ(MessageOf([] { celltext::StrToFloat("1e39", '.'); }), "Floating point overflow");
}

}  // namespace
