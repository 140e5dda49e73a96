// Fuzz target: the integer conversion of cell texts, TryStrToInt and StrToInt, on any bytes as
// the text. Each answer is compared with a reference reading of the accepted form written
// straight from its description in CellText.h, by other means (whole digit strings, no
// running overflow check): blanks, a sign, decimal digits or hexadecimal digits after "$",
// "x", "X", "0x" or "0X", nothing after.
#include "FuzzCheck.h"

#include "CellText.h"
#include "QuotedText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

using namespace celltext;

namespace {

bool IsDigitOf(char c, int base)
{
    if (c >= '0' && c <= '9') return true;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

std::optional<std::int32_t> Reference(const std::string& text)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    int base = 10;
    if (text.compare(i, 1, "$") == 0 || text.compare(i, 1, "x") == 0 || text.compare(i, 1, "X") == 0) {
        base = 16;
        i += 1;
    } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    }
    std::string digits = text.substr(i);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (!IsDigitOf(c, base)) return std::nullopt;
    digits.erase(0, digits.find_first_not_of('0'));
    // 8 hexadecimal digits fill 32 bits; 10 decimal digits cover 2^31.
    if (digits.size() > (base == 16 ? 8u : 10u)) return std::nullopt;
    const std::uint64_t magnitude = digits.empty() ? 0 : std::stoull(digits, nullptr, base);
    if (base == 16) {
        // A 32-bit pattern; a sign negates the pattern.
        const std::uint32_t bits =
            negative ? 0u - static_cast<std::uint32_t>(magnitude) : static_cast<std::uint32_t>(magnitude);
        return static_cast<std::int32_t>(static_cast<std::int64_t>(bits) - (bits >> 31 ? 0x100000000LL : 0));
    }
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = Reference(text);

    constexpr std::int32_t kUntouched = 0x5A5A5A5A;
    std::int32_t value = kUntouched;
    const bool ok = TryStrToInt(text, value);
    FUZZ_CHECK(ok == expected.has_value());
    FUZZ_CHECK(value == (ok ? *expected : kUntouched));

    try {
        const std::int32_t thrown = StrToInt(text);
        FUZZ_CHECK(ok && thrown == value);
    } catch (const ConversionError& e) {
        // The message quotes the text with its control characters escaped, a zero byte included.
        const std::string message = celltext::QuotedText(text, '\'') + " is not a valid integer value";
        FUZZ_CHECK(!ok && std::string(e.what()) == message);
    }

    if (ok) {
        std::int32_t again = 0;
        FUZZ_CHECK(TryStrToInt(DecimalText(value), again) && again == value);
    }
    return 0;
}
