#pragma once
// How record fields become cell texts and back. Plain C++, no Qt: the decimal separator of the
// user's locale is passed in by the window.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace celltext {

// A cell text that does not convert; the text is the message the user reads.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shortest decimal form, "-" before a negative number.
std::string DecimalText(std::int32_t value);

// The integer conversion: leading blanks, optional sign, decimal digits or hexadecimal digits
// after "$", "x", "X", "0x" or "0X". Decimal values must lie in the signed 32-bit range;
// hexadecimal ones must fit in 32 bits and are taken as a bit pattern. Nothing may follow.
bool TryStrToInt(const std::string& text, std::int32_t& value);
// As TryStrToInt; throws ConversionError "'<text>' is not a valid integer value" on failure.
std::int32_t StrToInt(const std::string& text);

// The float cell text of a 32-bit float, with the given decimal separator.
std::string FloatCellText(float value, char decimalSeparator);
// The same text written to `out` (room for kFloatCellTextCapacity chars, no terminator added),
// for callers that fill many cells without a string per cell; returns the text's length.
constexpr std::size_t kFloatCellTextCapacity = 32;
std::size_t WriteFloatCellText(float value, char decimalSeparator, char* out);
// The float conversion; throws ConversionError "'<text>' is not a valid floating point value"
// or "Floating point overflow".
float StrToFloat(const std::string& text, char decimalSeparator);

}  // namespace celltext
