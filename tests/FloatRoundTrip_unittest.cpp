// Load and save without edits keeps every float: the cell text of each float reads back as the
// same float, checked against a slow model of the rounding rule and over every finite float.
#include "CellText.h"
#include "CellTextFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using celltextfixture::Bits;
using celltextfixture::FromBits;
using celltextfixture::kFloatTextCases;
using celltextfixture::kDenormMin;
using celltextfixture::kInf;
using celltextfixture::WithSeparator;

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
