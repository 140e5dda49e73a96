// The integer cell text conversions: an int32's shortest decimal text, and the int32 a text
// reads as (decimal, or a hexadecimal bit pattern). They run once per cell when a table is
// loaded or saved, so the common cases avoid iostreams, locales and heap allocations.
#include "CellText.h"
#include "QuotedText.h"

#include <charconv>

namespace celltext {
namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A 32-bit pattern read as a two's-complement signed value (spelled out: before C++20 the plain
// cast is implementation-defined).
std::int32_t FromBitPattern(std::uint32_t bits)
{
    if (bits <= 0x7FFFFFFFu) return static_cast<std::int32_t>(bits);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(bits) - 0x100000000LL);
}

}  // namespace

std::size_t WriteDecimalText(std::int32_t value, char* out)
{
    return static_cast<std::size_t>(std::to_chars(out, out + 11, value).ptr - out);
}

std::string DecimalText(std::int32_t value)
{
    char text[12];
    return std::string(text, WriteDecimalText(value, text));
}

bool TryStrToInt(const std::string& text, std::int32_t& value)
{
    // Most cells hold a short plain decimal number.
    if (!text.empty() && text.size() <= 9) {
        std::uint32_t n = 0;
        std::size_t i = 0;
        for (; i < text.size(); ++i) {
            const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned('0');
            if (digit > 9) break;
            n = n * 10 + digit;
        }
        if (i == text.size()) {
            value = static_cast<std::int32_t>(n);
            return true;
        }
    }

    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    bool hex = false;
    if (p != end && (*p == '$' || *p == 'x' || *p == 'X')) {
        hex = true;
        ++p;
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        hex = true;
        p += 2;
    }
    if (p == end) return false;  // no digits

    std::uint64_t magnitude = 0;
    if (hex) {
        for (; p != end; ++p) {
            const int digit = HexDigitValue(*p);
            if (digit < 0) return false;
            magnitude = magnitude * 16 + static_cast<unsigned>(digit);
            if (magnitude > 0xFFFFFFFFu) return false;
        }
        // A hexadecimal number is a 32-bit pattern; a sign before it negates that pattern
        // ("-$1" is -1, "-$FFFFFFFF" is 1).
        std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        if (negative) bits = 0u - bits;
        value = FromBitPattern(bits);
        return true;
    }
    const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
        if (digit > 9) return false;
        magnitude = magnitude * 10 + digit;
        if (magnitude > limit) return false;
    }
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
}

std::int32_t StrToInt(const std::string& text)
{
    std::int32_t value = 0;
    if (!TryStrToInt(text, value)) throw ConversionError(QuotedText(text, '\'') + " is not a valid integer value");
    return value;
}

}  // namespace celltext
