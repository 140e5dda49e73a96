#pragma once
// How record fields become cell texts and back. Plain C++, no Qt: the decimal separator of the
// user's locale is passed in by the window.
#include "RecordFields.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace celltext {

// A cell text that does not convert; the text is the message the user reads.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shortest decimal form, "-" before a negative number.
std::string DecimalText(std::int32_t value);
// The same text written to out (room for 11 chars, no terminator added); returns its length.
std::size_t WriteDecimalText(std::int32_t value, char* out);

// The integer conversion: leading blanks (' ' only), optional "+" or "-", then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". Decimal values must lie in the signed
// 32-bit range; hexadecimal ones must fit in 32 bits and are taken as a bit pattern
// ("$FFFFFFFF" is -1), and a sign negates that pattern ("-$1" is -1). Nothing may follow, not
// even a blank. On failure `value` is left as it was.
bool TryStrToInt(const std::string& text, std::int32_t& value);
// As TryStrToInt; throws ConversionError "'<text>' is not a valid integer value" on failure.
std::int32_t StrToInt(const std::string& text);

// The float cell text of a 32-bit float, with the given decimal separator:
// - the value rounded once, half away from zero, to at most 10 significant digits and at most
//   8 after the separator, written with exactly 8 after the separator ("1.10000002");
// - from 1E10 on, scientific notation without trailing zeros ("1.6E10", "3.402823466E38");
// - "INF", "-INF", "NAN"; zero of either sign is "0.00000000";
// - a nonzero value whose rounded text would read back as another float (only values below
//   0.125: 0.001234567 would show 0.00123457; 1e-9 would show 0.00000000) shows the shortest
//   digits that read back exactly instead: fixed notation with at least 8 digits after the
//   separator from 0.01 on ("0.010100001"), below that scientific with a signed exponent
//   ("1.234567E-3", "-1E-30").
// StrToFloat reads every text back as the same float, except that -0.0 comes back as +0.0.
std::string FloatCellText(float value, char decimalSeparator);
// The same text written to `out` (room for kFloatCellTextCapacity chars, no terminator added),
// for callers that fill many cells without a string per cell; returns the text's length.
constexpr std::size_t kFloatCellTextCapacity = 32;
std::size_t WriteFloatCellText(float value, char decimalSeparator, char* out);

// The text of a float that reads back as exactly its bits: its cell text, but for the two kinds
// of float whose cell text reads back as other bits: -0.0 is "-0.00000000" (with the separator
// given), and a not-a-number value other than the quiet NaN "NAN" reads as is "NAN(0x" and its
// 32 bits in eight hexadecimal digits and ")" ("NAN(0x7FA00001)", "NAN(0xFFC00000)"). What a
// sheet writes, so that a table goes through a sheet and back bit for bit.
std::size_t WriteFloatExactText(float value, char decimalSeparator, char* out);
std::string FloatExactText(float value, char decimalSeparator);

// The float conversion: optional blanks, optional "+" or "-", digits with at most one
// `decimalSeparator` (at least a digit or the separator), optional exponent "E"/"e" with
// optional sign and digits (no digits counts as 0), optional blanks. The number is rounded
// correctly to the nearest float; one too small becomes the nearest float, possibly a zero
// that keeps the sign ("-0" and "-1e-50" give -0.0). "INF", "+INF", "-INF" and "NAN" (exactly
// so, blanks around allowed) give infinities and a quiet NaN; "NAN(0xHHHHHHHH)", eight
// hexadecimal digits (either case) that are the bits of a not-a-number value, gives that value,
// bit for bit (FloatExactText writes it). Throws ConversionError
// "'<text>' is not a valid floating point value" for any other text, and
// "Floating point overflow" for a number beyond the float range.
float StrToFloat(std::string_view text, char decimalSeparator);

// Why a number field of the kind cannot keep `text` in a save, in the words of the save's own
// conversion ("'abc' is not a valid integer value"; a float beyond the float range "Floating
// point overflow: '1e39' is beyond the largest float, 3.402823466E38"); empty when it converts,
// and for a text field. A text that converts is then put in the form the save writes back, the
// form its cell shows once loaded: an integer's DecimalText ("x12", "$12", "0x12" and " 18" all
// become "18"), a float's FloatCellText with the separator given ("1.5" becomes "1.50000000").
// A float whose cell text would read back as another float keeps the text it was given (a
// negative zero, "-0", whose cell text "0.00000000" is a positive zero).
std::string CheckNumberText(tables::FieldKind kind, std::string& text, char decimalSeparator);

// What a cell can keep: any character but a control character (below U+0020, U+007F to
// U+009F) and an unpaired surrogate, the characters the table readers show
// (tables::IsCellCharacter).

// Why a cell cannot keep an edited text, naming the first character it cannot hold and its
// position (in characters, from 1): 'The character U+0009 (tab) at position 4 cannot be kept
// in a cell: a cell holds no control characters and no unpaired surrogates.' A character that
// shows nothing is named by its code only, with its common name when it has one. The text is
// UTF-16, as the window's editors hold it; a surrogate pair counts as one character. The message
// is UTF-8. Empty when every character can be kept.
std::string RefusedCharacterMessage(std::u16string_view text);

// Why a text of `length` characters cannot be kept in the field of column `column`, which holds
// at most maxLength: 'This text has 16383 characters; a text in column "name" can hold at most
// 16382.' Empty when the text fits.
std::string RefusedLengthMessage(std::size_t length, std::size_t maxLength, std::string_view column);

// Why a cell text (UTF-8) cannot be kept in a field of the kind in column `column`, by the form
// it will be written in: a text of characters below 0x80 counts characters (today's message
// above); any other text is saved as UTF-16 and counts code units, which the message says.
// Empty when the text fits, and for a number's field.
std::string RefusedTextLength(std::string_view text, tables::FieldKind kind, std::string_view column);
// The same for a text as editors hold it (UTF-16), without converting it.
std::string RefusedTextLength(std::u16string_view text, tables::FieldKind kind, std::string_view column);
// The most a text field of the kind holds, in the units RefusedTextLength counts; 0 for a number.
std::size_t MaxTextLength(tables::FieldKind kind);

}  // namespace celltext
