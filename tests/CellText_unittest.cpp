// Cell text conversions: integers, float cell texts and the float conversion back.
#include "CellText.h"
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

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string WithSeparator(std::string text, char sep)
{
    for (char& c : text) {
        if (c == '.') c = sep;
    }
    return text;
}

// The message a conversion throws, or "" when it does not throw.
template <typename Conversion>
std::string MessageOf(Conversion conversion)
{
    try {
        conversion();
    } catch (const ConversionError& error) {
        return error.what();
    }
    return "";
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();

// ---------------------------------------------------------------------------------------------
// DecimalText

TEST(DecimalTextTest, WritesShortestDecimal)
{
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
        std::int32_t value = 12345;
        EXPECT_TRUE(celltext::TryStrToInt(c.text, value)) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(celltext::StrToInt(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(StrToIntTest, RejectsEverythingElseWithMessage)
{
    const char* const cases[] = {
        "",           " ",           "   ",  "5 ",   "3x",  "abc", "2147483648", "-2147483649", "99999999999999999999",
        "$100000000", "0x100000000", "0x",   "0X",   "$",   "x",   "+",          "-",           "- 5",
        "1 2",        "0x 1",        "$ 1",  "$-1",  "--5", "+-5", "\t5",        "5\t",         "1.0",
        "1e3",        "$1G",         "0x1g", "00x1", "0$1", "5-",  "\xD9\xA5",
    };
    for (const char* text : cases) {
        std::int32_t value = 12345;
        EXPECT_FALSE(celltext::TryStrToInt(text, value)) << '"' << text << '"';
        EXPECT_EQ(value, 12345) << '"' << text << '"';
        EXPECT_EQ(MessageOf([&] { celltext::StrToInt(text); }),
                  std::string("'") + celltext::PrintableText(text) + "' is not a valid integer value")
            << '"' << text << '"';
    }
    EXPECT_EQ(MessageOf([] { celltext::StrToInt("abc"); }), "'abc' is not a valid integer value");
}

// ---------------------------------------------------------------------------------------------
// Float cell texts

struct FloatTextCase {
    float value;
    const char* text;  // with '.' as separator
};

const FloatTextCase kFloatTextCases[] = {
    {0.5f, "0.50000000"},
    {1.1f, "1.10000002"},
    {1234.5678f, "1234.56774900"},  // 1234.5677490234375 cut to ten significant digits
    {12345.6789f, "12345.67871000"},
    {-2.5f, "-2.50000000"},
    {0.0f, "0.00000000"},
    {-0.0f, "0.00000000"},
    {1.0f, "1.00000000"},
    {1500.0f, "1500.00000000"},
    {0.125f, "0.12500000"},
    {0.1f, "0.10000000"},
    {0.01f, "0.01000000"},  // 0.0099999997764825820922852 rounds up with a carry
    {1e-5f, "0.00001000"},
    // Ties are rounded away from zero on the exact value.
    {1.001953125f, "1.00195313"},
    {-1.001953125f, "-1.00195313"},
    {100.00390625f, "100.00390630"},
    {123456789.0f, "123456792.00000000"},
    {9999998976.0f, "9999998976.00000000"},  // the largest float below 1E10
    // From 1E10 on: scientific notation.
    {1e10f, "1E10"},
    {1.6e10f, "1.6E10"},
    {-1.6e10f, "-1.6E10"},
    {1.2345678e20f, "1.234567808E20"},
    {FLT_MAX, "3.402823466E38"},
    {-FLT_MAX, "-3.402823466E38"},
    {kInf, "INF"},
    {-kInf, "-INF"},
    {std::numeric_limits<float>::quiet_NaN(), "NAN"},
    // Values whose rounded text would read back as another float show their shortest exact
    // digits: fixed from 0.01 on, scientific below.
    {0.0101000005f, "0.010100001"},
    {0.001234567f, "1.234567E-3"},
    {-0.001234567f, "-1.234567E-3"},
    {1e-9f, "1E-9"},
    {-1e-30f, "-1E-30"},
    {FLT_MIN, "1.1754944E-38"},
    {kDenormMin, "1E-45"},
    {-kDenormMin, "-1E-45"},
};

TEST(FloatCellTextTest, WritesTableWithEitherSeparator)
{
    for (const char sep : {'.', ','}) {
        for (const auto& c : kFloatTextCases) {
            const std::string expected = WithSeparator(c.text, sep);
            EXPECT_EQ(celltext::FloatCellText(c.value, sep), expected) << c.text << " sep " << sep;
            char buffer[celltext::kFloatCellTextCapacity];
            const std::size_t length = celltext::WriteFloatCellText(c.value, sep, buffer);
            EXPECT_EQ(std::string(buffer, length), expected) << c.text << " sep " << sep;
        }
    }
    EXPECT_EQ(celltext::FloatCellText(0.5f, ','), "0,50000000");
}

TEST(FloatCellTextTest, NanWithAnyPayloadShowsNan)
{
    for (const std::uint32_t bits : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0x7FFFFFFFu}) {
        EXPECT_EQ(celltext::FloatCellText(FromBits(bits), '.'), "NAN") << std::hex << bits;
    }
}

// ---------------------------------------------------------------------------------------------
// Float conversion

enum class Outcome { Value, Invalid, Overflow };

struct StrToFloatCase {
    std::string text;
    char sep;
    Outcome outcome;
    float value;  // for Outcome::Value; compared bit for bit
};

const std::string kMidpointAboveOne = "1.000000059604644775390625";  // exactly 1 + 2^-24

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
        const std::string where = "\"" + c.text + "\" sep " + c.sep;
        switch (c.outcome) {
        case Outcome::Value: {
            float value = 0.0f;
            EXPECT_NO_THROW(value = celltext::StrToFloat(c.text, c.sep)) << where;
            EXPECT_EQ(Bits(value), Bits(c.value)) << where << " gave " << value;
            break;
        }
        case Outcome::Overflow:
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
    std::mt19937 rng(15);
    const char* const forms[] = {"%u", "%u.", "%u.000", "%u0000", "%ue%d", "%uE+%d", "0.%08u", "%u.%03u"};
    std::vector<std::string> texts = {"16777216",  "16777217", "16777218", "16777219", "0.00000001", "1e-10",
                                      "9999999.5", "33554433", "1e10",     "1.5E+10",  "0.64999998", "1100.25"};
    for (int i = 0; i < 20000; ++i) {
        const unsigned m = rng() % (i % 2 ? 100000000u : 20000u);
        const int e = static_cast<int>(rng() % 21) - 10;
        char text[64];
        const char* form = forms[rng() % std::size(forms)];
        if (std::strchr(form, 'e') || std::strchr(form, 'E'))
            std::snprintf(text, sizeof text, form, m, std::abs(e));
        else
            std::snprintf(text, sizeof text, form, m, m % 1000);
        texts.push_back(text);
        if (std::strchr(form, 'e')) texts.push_back(std::string(text).replace(std::string(text).find('e') + 1, 0, "-"));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const float expected = std::strtof(text.c_str(), nullptr);
        ASSERT_EQ(celltext::StrToFloat(text, '.'), expected);
        ASSERT_EQ(celltext::StrToFloat("-" + text, '.'), -expected);
    }
}

TEST(StrToFloatTest, MessagesQuoteTheCellText)
{
    EXPECT_EQ(MessageOf([] { celltext::StrToFloat("2,5", '.'); }), "'2,5' is not a valid floating point value");
    EXPECT_EQ(MessageOf([] { celltext::StrToFloat(" 1 000 ", '.'); }), "' 1 000 ' is not a valid floating point value");
    EXPECT_EQ(MessageOf([] { celltext::StrToFloat("1e39", '.'); }), "Floating point overflow");
}

// ---------------------------------------------------------------------------------------------
// Load and save without edits keeps every float.

// An independent slow model of the rounding rule: glibc prints a double's exact decimal
// expansion, which is rounded here as a digit string, half away from zero.
std::string ReferenceText(float value, char sep)
{
    char exact[512];
    std::snprintf(exact, sizeof exact, "%.170f", std::fabs(static_cast<double>(value)));
    std::string digits(exact);
    const std::size_t point = digits.find('.');
    digits.erase(point, 1);
    int integerDigits = static_cast<int>(point);  // digits[0..integerDigits) are the integer

    const std::size_t firstNonzero = digits.find_first_not_of('0');
    if (firstNonzero == std::string::npos) return WithSeparator("0.00000000", sep);
    const int leadingPower = integerDigits - 1 - static_cast<int>(firstNonzero);
    const int cut = std::max(leadingPower - 9, -8);  // power of ten of the last kept digit
    int last = integerDigits - 1 - cut;              // index of the last kept digit
    const bool roundUp = digits[last + 1] >= '5';
    digits.resize(last + 1);
    if (roundUp) {
        int i = last;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            ++integerDigits;
            ++last;
        }
    }
    if (cut > 0) digits.append(static_cast<std::size_t>(cut), '0');
    std::string integer = digits.substr(0, integerDigits);
    std::string fraction = digits.substr(integerDigits);
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
    if (digits.find_first_not_of('0') == std::string::npos) return WithSeparator("0.00000000", sep);

    std::string text = value < 0 ? "-" : "";
    if (integer.size() <= 10) {
        fraction.resize(8, '0');
        return text + integer + sep + fraction;
    }
    std::string significant = integer + fraction;
    significant.erase(significant.find_last_not_of('0') + 1);
    text += significant[0];
    if (significant.size() > 1) text += sep + significant.substr(1);
    return text + "E" + std::to_string(integer.size() - 1);
}

TEST(FloatRoundTripTest, ReferenceModelAgreesOnHandPickedValues)
{
    // The model itself, checked on the table's rounded cases.
    for (const auto& c : kFloatTextCases) {
        if (std::isfinite(c.value) && std::fabs(c.value) >= 0.125f) {
            EXPECT_EQ(ReferenceText(c.value, '.'), c.text);
        }
    }
}

TEST(FloatRoundTripTest, TextFromEighthUpIsTheRoundingRule)
{
    std::mt19937 random(20240607);
    std::vector<float> values = {0.125f,      0.1250000075f, 1.0f,          9.99999905f, 10.0f,
                                 99.9999924f, 1e9f,          9999998976.0f, 1e10f,       FLT_MAX};
    // Random floats from 0.125 (binary exponent -3) to FLT_MAX, either sign.
    while (values.size() < 3000) {
        const std::uint32_t exponentField = 124 + random() % (254 - 124 + 1);
        const std::uint32_t bits = (random() & 0x807FFFFFu) | (exponentField << 23);
        values.push_back(FromBits(bits));
    }
    for (const float value : values) {
        for (const char sep : {'.', ','}) {
            EXPECT_EQ(celltext::FloatCellText(value, sep), ReferenceText(value, sep)) << std::hexfloat << value;
        }
    }
}

void ExpectRoundTrip(float value, std::vector<float>* shortened)
{
    const std::string dotText = celltext::FloatCellText(value, '.');
    const std::string commaText = celltext::FloatCellText(value, ',');
    EXPECT_EQ(commaText, WithSeparator(dotText, ','));
    for (const auto& [text, sep] : {std::pair{dotText, '.'}, std::pair{commaText, ','}}) {
        float back = 0.0f;
        EXPECT_NO_THROW(back = celltext::StrToFloat(text, sep)) << text;
        if (value == 0.0f) {
            EXPECT_EQ(back, 0.0f) << text;  // the sign of a zero is not kept
        } else {
            EXPECT_EQ(Bits(back), Bits(value)) << std::hexfloat << value << " " << text;
        }
    }
    // Wherever the rounded text reads back, it is the text shown.
    const std::string rounded = ReferenceText(value, '.');
    if (value == 0.0f || Bits(celltext::StrToFloat(rounded, '.')) == Bits(value)) {
        EXPECT_EQ(dotText, rounded) << std::hexfloat << value;
    } else {
        EXPECT_LT(std::fabs(value), 0.125f) << dotText;
        shortened->push_back(value);
    }
}

TEST(FloatRoundTripTest, EveryFiniteFloatComesBack)
{
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 kDenormMin,
                                 -kDenormMin,
                                 FromBits(0x007FFFFF),  // largest denormal
                                 FLT_MIN,
                                 -FLT_MIN,
                                 FLT_MAX,
                                 -FLT_MAX,
                                 FromBits(0x3DFFFFFF),  // just below 0.125
                                 0.001234567f,
                                 1e-9f,
                                 -1e-30f,
                                 0.0625f,
                                 1e-8f,
                                 5e-9f,
                                 4.9999999e-9f};
    for (int k = -45; k <= 38; ++k) values.push_back(std::pow(10.0f, static_cast<float>(k)));
    for (int k = -149; k <= 127; ++k) values.push_back(std::ldexp(1.0f, k));

    std::mt19937 random(12345);
    while (values.size() < 200000) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        if ((bits & 0x7F800000u) == 0x7F800000u) continue;  // infinities and NaNs
        values.push_back(FromBits(bits));
    }
    // Denormals are rare among random patterns; add a run of them.
    for (int i = 0; i < 2000; ++i) {
        values.push_back(FromBits(static_cast<std::uint32_t>(random()) & 0x807FFFFFu));
    }

    std::vector<float> shortened;
    for (const float value : values) ExpectRoundTrip(value, &shortened);
    // The random patterns include many values below 0.125 that need the shortest form.
    EXPECT_GT(shortened.size(), 1000u);
}

// The exact text, what a sheet writes: the cell text, but for the floats whose cell text reads
// back as other bits; every one reads back as its bits.
TEST(FloatExactTextTest, ReadsBackAsTheSameBits)
{
    const struct {
        std::uint32_t bits;
        const char* text;  // with '.'; nullptr: the cell text
    } cases[] = {
        {0x80000000u, "-0.00000000"},     {0x7FA00001u, "NAN(0x7FA00001)"}, {0xFFC00000u, "NAN(0xFFC00000)"},
        {0x7F800001u, "NAN(0x7F800001)"}, {0xFFFFFFFFu, "NAN(0xFFFFFFFF)"}, {0x7FFFFFFFu, "NAN(0x7FFFFFFF)"},
        {0x7FC00000u, nullptr},           {0x00000000u, nullptr},           {0x00000001u, nullptr},
        {0x80000001u, nullptr},           {0x3F800000u, nullptr},           {0xBF8CCCCDu, nullptr},
        {0x7F800000u, nullptr},           {0xFF800000u, nullptr},           {0x7F7FFFFFu, nullptr},
        {0x3A01DEC7u, nullptr},
    };
    for (const auto& c : cases) {
        for (const char sep : {'.', ','}) {
            SCOPED_TRACE(::testing::Message() << std::hex << c.bits << " sep " << sep);
            const float value = FromBits(c.bits);
            const std::string expected =
                c.text ? WithSeparator(c.text, sep) : celltext::FloatCellText(value, sep);
            EXPECT_EQ(celltext::FloatExactText(value, sep), expected);
            char buffer[celltext::kFloatCellTextCapacity];
            EXPECT_EQ(std::string(buffer, celltext::WriteFloatExactText(value, sep, buffer)), expected);
            EXPECT_EQ(Bits(celltext::StrToFloat(expected, sep)), c.bits);
        }
    }
}

TEST(FloatRoundTripTest, NonFiniteValuesComeBack)
{
    for (const char sep : {'.', ','}) {
        EXPECT_EQ(celltext::StrToFloat(celltext::FloatCellText(kInf, sep), sep), kInf);
        EXPECT_EQ(celltext::StrToFloat(celltext::FloatCellText(-kInf, sep), sep), -kInf);
        EXPECT_TRUE(std::isnan(
            celltext::StrToFloat(celltext::FloatCellText(std::numeric_limits<float>::quiet_NaN(), sep), sep)));
    }
}

}  // namespace
