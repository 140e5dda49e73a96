// The float cell text conversions: a float's text, exact to the float, and the float a text
// reads as. Every conversion here runs once per cell when a table is loaded or saved, so the
// common cases avoid iostreams, locales and heap allocations.
#include "CellText.h"
#include "QuotedText.h"

#include "Uint128.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace celltext {
namespace {

// Exact integer arithmetic up to 2^128 (Uint128.h); every float magnitude is below 2^128, so a
// float's value and the powers of ten it is compared with all fit.

constexpr int kFractionDigits = 8;      // digits after the separator in the fixed form
constexpr int kSignificantDigits = 10;  // at most this many significant digits are shown

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "NAN(0x" and eight hexadecimal digits and ")": a not-a-number value by its bits.
constexpr std::size_t kNanBitsLength = 15;

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// 10^k for k = 0..38 (10^38 < 2^128 <= 10^39).
struct PowersOfTen {
    Uint128 value[39];
    constexpr PowersOfTen() : value()
    {
        Uint128 p = 1;
        for (int k = 0; k < 39; ++k) {
            value[k] = p;
            p *= 10;
        }
    }
};
constexpr PowersOfTen kPow10;

// Whether m * 2^e >= 10^k, exactly, for a float's significand m (< 2^24) and k >= 0.
bool AtLeastPowerOfTen(std::uint32_t m, int e, int k)
{
    if (k > 38) return false;  // every float is below 10^39
    if (e >= 0) return (Uint128(m) << e) >= kPow10.value[k];
    // m * 2^e >= 10^k  <=>  m >= 10^k * 2^-e; the right side exceeds any m once it reaches 2^24.
    if (k > 7 || -e > 24) return false;
    return Uint128(m) >= (kPow10.value[k] << -e);
}

// floor(log10(m * 2^e)) for a value >= 1 whose highest bit is bit `binaryExponent`
// (value in [2^binaryExponent, 2^(binaryExponent+1))).
int DecimalExponent(std::uint32_t m, int e, int binaryExponent)
{
    // floor(binaryExponent * log10(2)) is floor(log10(value)) or one less.
    int d = (binaryExponent * 78913) >> 18;
    if (AtLeastPowerOfTen(m, e, d + 1)) ++d;
    return d;
}

std::uint64_t RoundShiftRightHalfUp(std::uint64_t n, int shift)
{
    if (shift == 0) return n;
    if (shift >= 64) return 0;  // callers pass n < 2^52, far below half of 2^64
    const std::uint64_t half = std::uint64_t(1) << (shift - 1);
    const std::uint64_t rest = n & ((half << 1) - 1);
    return (n >> shift) + (rest >= half ? 1 : 0);
}

char* WriteUnsigned(char* out, std::uint64_t n) { return std::to_chars(out, out + 20, n).ptr; }

// Why the float parser rejected a text.
enum class FloatParse { Ok, Invalid, Overflow };

// The float conversion without messages. `begin`..`end` is the whole cell text.
FloatParse ParseFloat(const char* begin, const char* end, char sep, float& out)
{
    const char* p = begin;
    while (p != end && *p == ' ') ++p;
    while (end != p && end[-1] == ' ') --end;

    // The texts the editor shows for the non-finite values.
    const std::size_t length = static_cast<std::size_t>(end - p);
    if (length == 3 && std::memcmp(p, "NAN", 3) == 0) {
        out = std::numeric_limits<float>::quiet_NaN();
        return FloatParse::Ok;
    }
    // A not-a-number value by its bits, as an exact text writes one: "NAN(0x7FA00001)".
    if (length == kNanBitsLength && std::memcmp(p, "NAN(0x", 6) == 0 && p[length - 1] == ')') {
        std::uint32_t bits = 0;
        const auto [last, error] = std::from_chars(p + 6, p + length - 1, bits, 16);
        if (error != std::errc() || last != p + length - 1 || (bits & 0x7F800000u) != 0x7F800000u ||
            (bits & 0x7FFFFFu) == 0)
            return FloatParse::Invalid;
        std::memcpy(&out, &bits, sizeof out);
        return FloatParse::Ok;
    }
    if ((length == 3 && std::memcmp(p, "INF", 3) == 0) ||
        (length == 4 && (std::memcmp(p, "+INF", 4) == 0 || std::memcmp(p, "-INF", 4) == 0))) {
        const bool negativeInf = *p == '-';
        out = negativeInf ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return FloatParse::Ok;
    }

    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // The significant digits are collected without leading zeros; the value is
    // digits * 10^exponent. Digits past kMaxDigits are only remembered as "some nonzero digit
    // followed": a boundary between two floats never has more than about 115 significant
    // digits, so a trailing 1 in their place rounds exactly as the full digit string would.
    constexpr int kMaxDigits = 200;
    char buffer[1 + kMaxDigits + 1 + 1 + 24];
    char* digits = buffer + 1;  // buffer[0] is kept for the sign
    int digitCount = 0;
    bool droppedNonzero = false;
    std::int64_t exponent = 0;
    bool anyDigit = false;
    bool seenSeparator = false;
    for (; p != end; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            anyDigit = true;
            if (digitCount == 0 && c == '0') {
                if (seenSeparator) --exponent;
            } else if (digitCount < kMaxDigits) {
                digits[digitCount++] = c;
                if (seenSeparator) --exponent;
            } else {
                droppedNonzero |= c != '0';
                if (!seenSeparator) ++exponent;
            }
        } else if (c == sep && !seenSeparator) {
            seenSeparator = true;
        } else {
            break;
        }
    }
    if (!anyDigit && !seenSeparator) return FloatParse::Invalid;

    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        // An exponent without digits counts as 0. Long digit strings saturate: any exponent
        // past 10^9 already means overflow or zero.
        std::int64_t written = 0;
        for (; p != end && IsDigit(*p); ++p) {
            if (written < 1000000000) written = written * 10 + (*p - '0');
        }
        exponent += negativeExponent ? -written : written;
    }
    if (p != end) return FloatParse::Invalid;

    const float zero = negative ? -0.0f : 0.0f;
    if (digitCount == 0) {
        out = zero;
        return FloatParse::Ok;
    }
    if (!droppedNonzero) {
        // Most cells hold a few significant digits and a small power of ten ("1100.25000000"):
        // then the digits and the power are both exact floats, and one multiplication or
        // division rounds their exact quotient or product once, correctly.
        int significant = digitCount;
        std::int64_t scale = exponent;
        while (digits[significant - 1] == '0') {  // digits[0] is not a zero
            --significant;
            ++scale;
        }
        if (significant <= 8 && scale >= -10 && scale <= 10) {
            std::uint32_t m = 0;
            for (int i = 0; i < significant; ++i) m = m * 10 + static_cast<std::uint32_t>(digits[i] - '0');
            if (m <= (1u << 24)) {
                static constexpr float kExactPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                         1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
                const float digitsValue = static_cast<float>(m);
                const float value = scale < 0 ? digitsValue / kExactPowers[-scale] : digitsValue * kExactPowers[scale];
                out = negative ? -value : value;
                return FloatParse::Ok;
            }
        }
    }
    if (droppedNonzero) {
        digits[digitCount++] = '1';
        --exponent;
    }
    // The value lies in [10^(magnitude-1), 10^magnitude).
    const std::int64_t magnitude = digitCount + exponent;
    if (magnitude > 39) return FloatParse::Overflow;  // >= 10^39
    if (magnitude < -45) {                            // < 10^-46, under half the least float
        out = zero;
        return FloatParse::Ok;
    }

    // Round the decimal straight to float (never through double, which would round twice).
    char* first = digits;
    if (negative) *--first = '-';
    char* last = digits + digitCount;
    *last++ = 'e';
    last = std::to_chars(last, buffer + sizeof buffer, exponent).ptr;
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        if (magnitude > 0) return FloatParse::Overflow;
        out = zero;  // too small: the nearest float is zero
        return FloatParse::Ok;
    }
    if (result.ec != std::errc() || result.ptr != last) return FloatParse::Invalid;
    if (std::isinf(value)) return FloatParse::Overflow;
    out = value;
    return FloatParse::Ok;
}

// The nearest float to R * 10^-8, to check that a fixed text of a small value reads back.
float ReadBack(std::uint64_t scaled)
{
    char text[32];
    char* end = WriteUnsigned(text, scaled);
    std::memcpy(end, "e-8", 3);
    end += 3;
    float value = 0.0f;
    const std::from_chars_result result = std::from_chars(text, end, value);
    if (result.ec != std::errc()) return 0.0f;
    return value;
}

// The text for a nonzero finite value whose rounded text would not read back as the same
// float: the shortest digits that do read back (to_chars gives them). Values from 0.01 on are
// written in fixed notation with at least 8 digits after the separator ("0.0123456789"),
// smaller ones in scientific notation with a signed exponent ("1.234567E-3", "-1E-30").
// Only values below 0.125 get here, so the exponent is always negative.
std::size_t WriteShortestText(float value, char sep, char* out)
{
    char shortest[32];
    const char* const shortestEnd =
        std::to_chars(shortest, shortest + sizeof shortest, std::fabs(value), std::chars_format::scientific).ptr;
    // shortest is "d[.ddd]e-XX".
    char digits[16];
    int digitCount = 0;
    const char* p = shortest;
    for (; p != shortestEnd && *p != 'e'; ++p) {
        if (IsDigit(*p)) digits[digitCount++] = *p;
    }
    ++p;  // 'e'
    const bool negativeExponent = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int exponentDigits = 0;
    std::from_chars(p, shortestEnd, exponentDigits);
    const int exponent = negativeExponent ? -exponentDigits : exponentDigits;

    char* o = out;
    if (std::signbit(value)) *o++ = '-';
    if (exponent >= -2 && exponent < 0) {
        *o++ = '0';
        *o++ = sep;
        int written = 0;
        for (int i = exponent + 1; i < 0; ++i, ++written) *o++ = '0';
        for (int i = 0; i < digitCount; ++i, ++written) *o++ = digits[i];
        for (; written < kFractionDigits; ++written) *o++ = '0';
    } else {
        *o++ = digits[0];
        if (digitCount > 1) {
            *o++ = sep;
            std::memcpy(o, digits + 1, static_cast<std::size_t>(digitCount - 1));
            o += digitCount - 1;
        }
        *o++ = 'E';
        o = std::to_chars(o, o + 8, exponent).ptr;
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t WriteZeroText(char sep, char* out)
{
    out[0] = '0';
    out[1] = sep;
    std::memset(out + 2, '0', kFractionDigits);
    return 2 + kFractionDigits;
}

}  // namespace

std::size_t WriteFloatCellText(float value, char sep, char* out)
{
    const std::uint32_t bits = FloatBits(value);
    const bool negative = (bits >> 31) != 0;
    const int biasedExponent = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint32_t fraction = bits & 0x7FFFFF;

    if (biasedExponent == 0xFF) {
        if (fraction != 0) {
            std::memcpy(out, "NAN", 3);
            return 3;
        }
        if (negative) {
            std::memcpy(out, "-INF", 4);
            return 4;
        }
        std::memcpy(out, "INF", 3);
        return 3;
    }
    // Zero of either sign shows "0.00000000", which reads back as +0.0: the sign of a zero is
    // not kept.
    if (biasedExponent == 0 && fraction == 0) return WriteZeroText(sep, out);

    // |value| = m * 2^e exactly.
    const std::uint32_t m = biasedExponent == 0 ? fraction : (fraction | 0x800000u);
    const int e = (biasedExponent == 0 ? 1 : biasedExponent) - 150;

    // Keep digits down to the 10^cut place: at most 10 significant digits and at most 8
    // after the separator, whichever keeps fewer. Below 8 (binary exponent < 3) the value is
    // below 10, so the 8 fraction digits are the tighter limit.
    int cut = -kFractionDigits;
    if (biasedExponent >= 130) {
        const int d = DecimalExponent(m, e, biasedExponent - 127);
        cut = std::max(d - (kSignificantDigits - 1), -kFractionDigits);
    }

    // rounded = |value| / 10^cut rounded once, half away from zero, on the exact value. It has
    // at most 11 digits (10^10 after a carry).
    std::uint64_t rounded;
    if (cut < 0) {
        // Here |value| < 10^9, so m * 2^e * 10^8 stays below 2^57.
        const std::uint64_t scale = static_cast<std::uint64_t>(kPow10.value[-cut]);
        if (e >= 0) {
            rounded = (std::uint64_t(m) << e) * scale;
        } else {
            rounded = RoundShiftRightHalfUp(std::uint64_t(m) * scale, -e);
        }
    } else {
        const Uint128 n = Uint128(m) << e;
        const Uint128 divisor = kPow10.value[cut];
        const Uint128 quotient = n / divisor;
        const Uint128 remainder = n - quotient * divisor;
        rounded = static_cast<std::uint64_t>(quotient) + (remainder >= divisor - remainder ? 1 : 0);
    }

    // A value below 0.125 can lose digits to the 8-digit limit, so its text might read back as
    // a different float (or as zero); such a value shows its shortest exact text instead. From
    // 0.125 on at least 8 significant digits remain, which is always enough to read back.
    if (biasedExponent < 124) {
        if (rounded == 0 || FloatBits(ReadBack(rounded)) != (bits & 0x7FFFFFFFu)) {
            return WriteShortestText(value, sep, out);
        }
    }

    char digits[24];
    const int digitCount = static_cast<int>(WriteUnsigned(digits, rounded) - digits);
    char* o = out;
    if (negative) *o++ = '-';
    if (cut < 0) {
        const int fractionDigits = -cut;
        const int integerDigits = digitCount - fractionDigits;
        if (integerDigits <= 0) {
            *o++ = '0';
            *o++ = sep;
            for (int i = integerDigits; i < 0; ++i) *o++ = '0';
            std::memcpy(o, digits, static_cast<std::size_t>(digitCount));
            o += digitCount;
        } else {
            std::memcpy(o, digits, static_cast<std::size_t>(integerDigits));
            o += integerDigits;
            *o++ = sep;
            std::memcpy(o, digits + integerDigits, static_cast<std::size_t>(fractionDigits));
            o += fractionDigits;
        }
        for (int i = fractionDigits; i < kFractionDigits; ++i) *o++ = '0';
    } else if (digitCount + cut <= kSignificantDigits) {
        std::memcpy(o, digits, static_cast<std::size_t>(digitCount));
        o += digitCount;
        std::memset(o, '0', static_cast<std::size_t>(cut));
        o += cut;
        *o++ = sep;
        std::memset(o, '0', kFractionDigits);
        o += kFractionDigits;
    } else {
        // From 1E10 on: scientific notation without trailing zeros, "1.6E10".
        int significant = digitCount;
        while (significant > 1 && digits[significant - 1] == '0') --significant;
        *o++ = digits[0];
        if (significant > 1) {
            *o++ = sep;
            std::memcpy(o, digits + 1, static_cast<std::size_t>(significant - 1));
            o += significant - 1;
        }
        *o++ = 'E';
        o = WriteUnsigned(o, static_cast<std::uint64_t>(digitCount - 1 + cut));
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t WriteFloatExactText(float value, char sep, char* out)
{
    const std::uint32_t bits = FloatBits(value);
    // The two kinds of float whose cell text reads back as other bits.
    if (bits == 0x80000000u) {
        out[0] = '-';
        return 1 + WriteZeroText(sep, out + 1);
    }
    if (std::isnan(value) && bits != FloatBits(std::numeric_limits<float>::quiet_NaN())) {
        static const char kHex[] = "0123456789ABCDEF";
        std::memcpy(out, "NAN(0x", 6);
        for (int k = 0; k < 8; ++k) out[6 + k] = kHex[(bits >> (28 - 4 * k)) & 0xF];
        out[kNanBitsLength - 1] = ')';
        return kNanBitsLength;
    }
    return WriteFloatCellText(value, sep, out);
}

std::string FloatExactText(float value, char decimalSeparator)
{
    char text[kFloatCellTextCapacity];
    return std::string(text, WriteFloatExactText(value, decimalSeparator, text));
}

std::string FloatCellText(float value, char decimalSeparator)
{
    char text[kFloatCellTextCapacity];
    return std::string(text, WriteFloatCellText(value, decimalSeparator, text));
}

float StrToFloat(std::string_view text, char decimalSeparator)
{
    float value = 0.0f;
    switch (ParseFloat(text.data(), text.data() + text.size(), decimalSeparator, value)) {
    case FloatParse::Ok: return value;
    case FloatParse::Overflow: throw ConversionError("Floating point overflow");
    case FloatParse::Invalid: break;
    }
    throw ConversionError(QuotedText(text, '\'') + " is not a valid floating point value");
}

}  // namespace celltext
