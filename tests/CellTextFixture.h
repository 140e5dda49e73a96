#pragma once
// What the cell text tests share: a float's bits and back, a text with another decimal
// separator, the float limits they name, and the table of float cell texts.
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace celltextfixture {

inline std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float FromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline std::string WithSeparator(std::string text, char sep)
{
    for (char& c : text) {
        if (c == '.') c = sep;
    }
    return text;
}

inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();

// A float and its cell text.
struct FloatTextCase {
    float value;
    const char* text;  // with '.' as separator
};

inline const FloatTextCase kFloatTextCases[] = {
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

}  // namespace celltextfixture
