// Fuzz target: the float conversion of cell texts, StrToFloat, on any bytes as the text, with
// '.' and with ',' as the decimal separator.
//
// - Swapping '.' and ',' in the text and the separator gives the same answer.
// - A text of the accepted number form is compared with the C library's strtof, which rounds
//   correctly: the same float (bit for bit, zeros keep their sign), or an overflow exactly when
//   strtof gives an infinity. "INF", "+INF", "-INF" and "NAN" give what they name, and
//   "NAN(0x" eight hexadecimal digits ")" the not-a-number value of those bits. Any other text is
//   refused with the message that names it.
#include "FuzzCheck.h"

#include "CellText.h"
#include "QuotedText.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace celltext;

namespace {

enum class Outcome { Number, Invalid, Overflow };

struct Answer {
    Outcome outcome;
    std::uint32_t bits = 0;  // of the number, a NaN's included
};

bool SameAnswer(const Answer& a, const Answer& b) { return a.outcome == b.outcome && a.bits == b.bits; }

Answer Convert(const std::string& text, char sep)
{
    try {
        const float f = StrToFloat(text, sep);
        return {Outcome::Number, fuzzcheck::FloatBits(f)};
    } catch (const ConversionError& e) {
        const std::string message = e.what();
        if (message == "Floating point overflow") return {Outcome::Overflow};
        // The message quotes the text with its control characters escaped, a zero byte included.
        const std::string invalid = celltext::QuotedText(text, '\'') + " is not a valid floating point value";
        FUZZ_CHECK(message == invalid);
        return {Outcome::Invalid};
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The expected answer, from the form described in CellText.h: blanks, a sign, digits with at
// most one separator (at least one digit or the separator), an exponent letter with an
// optional sign and digits (none counts as 0), blanks.
Answer Expected(const std::string& text, char sep)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {Outcome::Invalid};
    const std::string t = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    if (t == "NAN") return {Outcome::Number, 0x7FC00000u};
    if (t.size() == 15 && t.compare(0, 6, "NAN(0x") == 0 && t.back() == ')') {
        std::uint32_t bits = 0;
        for (std::size_t k = 6; k < 14; ++k) {
            const char c = t[k];
            const int digit = IsDigit(c)              ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return {Outcome::Invalid};
            bits = bits << 4 | static_cast<std::uint32_t>(digit);
        }
        const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x7FFFFFu) != 0;
        return nan ? Answer{Outcome::Number, bits} : Answer{Outcome::Invalid};
    }
    if (t == "INF" || t == "+INF") return {Outcome::Number, 0x7F800000u};
    if (t == "-INF") return {Outcome::Number, 0xFF800000u};

    std::string c;  // the same number in the C library's form
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') c += t[i++];
    bool anyDigit = false, separator = false;
    for (; i < t.size(); ++i) {
        if (IsDigit(t[i])) {
            anyDigit = true;
            c += t[i];
        } else if (t[i] == sep && !separator) {
            separator = true;
            c += '.';
        } else {
            break;
        }
    }
    if (!anyDigit && !separator) return {Outcome::Invalid};
    if (!anyDigit) c += '0';  // a lone separator is zero
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        c += 'e';
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) c += t[i++];
        if (i == t.size() || !IsDigit(t[i])) c += '0';
        while (i < t.size() && IsDigit(t[i])) c += t[i++];
    }
    if (i != t.size()) return {Outcome::Invalid};

    errno = 0;
    char* end = nullptr;
    const float f = std::strtof(c.c_str(), &end);
    FUZZ_CHECK(end == c.c_str() + c.size());
    if (std::isinf(f)) return {Outcome::Overflow};
    return {Outcome::Number, fuzzcheck::FloatBits(f)};
}

std::string Swapped(std::string text)
{
    for (char& ch : text) {
        if (ch == '.')
            ch = ',';
        else if (ch == ',')
            ch = '.';
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Answer point = Convert(text, '.');
    const Answer comma = Convert(text, ',');
    FUZZ_CHECK(SameAnswer(point, Expected(text, '.')));
    FUZZ_CHECK(SameAnswer(comma, Expected(text, ',')));
    FUZZ_CHECK(SameAnswer(Convert(Swapped(text), ','), point));
    return 0;
}
