#include "SheetCheck.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sheets {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as a spreadsheet reads it, exactly: digits × 10^exponent, the digits without leading
// or trailing zeros (none: zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;
    std::int64_t lastShown = 0;  // the place of the last digit written (1.50E+3: 1)
    bool exponentForm = false;
    bool leadingZeros = false;  // the whole part written with a zero before other digits (007, 00.5)
};

// Strips leading and trailing zeros, keeping the value.
void Normalize(Decimal& d)
{
    const std::size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    d.digits.erase(0, first);
    const std::size_t last = d.digits.find_last_not_of('0');
    d.exponent += static_cast<std::int64_t>(d.digits.size() - 1 - last);
    d.digits.erase(last + 1);
}

// Exponents beyond this are not read as numbers (no spreadsheet holds them), so the places
// computed from them stay far from overflowing.
constexpr std::int64_t kLargestExponent = 100000;

// Reads [+-] whole [. fraction] [(E|e) [+-] digits], the whole part plain digits or digits in
// groups of three after "," (1,000,000), at least one digit before or after the point.
std::optional<Decimal> ReadNumber(std::string_view text)
{
    Decimal d;
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    std::size_t wholeDigits = 0;
    std::size_t group = 0;  // digits since the last "," (or the start)
    bool grouped = false;
    for (; i < n; ++i) {
        if (IsDigit(text[i])) {
            d.digits += text[i];
            ++wholeDigits;
            ++group;
        } else if (text[i] == ',' && group >= 1 && (grouped ? group == 3 : group <= 3) && i + 1 < n &&
                   IsDigit(text[i + 1])) {
            grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    if (grouped && group != 3) return std::nullopt;
    d.leadingZeros = wholeDigits > 1 && d.digits[0] == '0';
    std::size_t fractionDigits = 0;
    if (i < n && text[i] == '.') {
        for (++i; i < n && IsDigit(text[i]); ++i, ++fractionDigits) d.digits += text[i];
    }
    if (wholeDigits + fractionDigits == 0) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        d.exponentForm = true;
        ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == n) return std::nullopt;
        for (; i < n && IsDigit(text[i]); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > kLargestExponent) return std::nullopt;
        }
        if (negative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    d.exponent = exponent - static_cast<std::int64_t>(fractionDigits);
    d.lastShown = d.exponent;
    Normalize(d);
    return d;
}

bool SameValue(const Decimal& a, const Decimal& b)
{
    if (a.digits.empty() || b.digits.empty()) return a.digits.empty() && b.digits.empty();
    return a.negative == b.negative && a.digits == b.digits && a.exponent == b.exponent;
}

// Adds one to a string of decimal digits.
std::string PlusOne(std::string digits)
{
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return "1" + digits;
}

// Whether `shown` is `exact` rounded to the last place `shown` writes: within half a unit of
// it (rounding half up or half to even, as spreadsheets do).
bool RoundsTo(const Decimal& exact, const Decimal& shown)
{
    if (exact.digits.empty() || exact.exponent >= shown.lastShown) return false;  // no digit rounded away
    if (!shown.digits.empty() && exact.negative != shown.negative) return false;
    const std::size_t dropped = static_cast<std::size_t>(shown.lastShown - exact.exponent);
    std::string digits = exact.digits;
    if (digits.size() <= dropped) {
        // Every digit goes: only the first dropped place (a zero unless it is the first digit)
        // can round up.
        if (dropped - digits.size() > 0) digits.clear();
        else digits.insert(0, "0");
    }
    if (digits.empty()) return shown.digits.empty();
    const std::string kept = digits.substr(0, digits.size() - dropped);
    const std::string_view rest = std::string_view(digits).substr(digits.size() - dropped);
    const bool half = rest.size() == 1 && rest[0] == '5';  // exact has no trailing zeros
    const bool up = rest[0] >= '5';
    const auto matches = [&](const std::string& candidate) {
        Decimal d;
        d.negative = exact.negative;
        d.digits = candidate;
        d.exponent = shown.lastShown;
        Normalize(d);
        return SameValue(d, shown);
    };
    return ((up || half) && matches(PlusOne(kept))) || ((!up || half) && matches(kept));
}

// A text a spreadsheet runs as a formula: "=" or "@" and anything after it, "+" or "-" and
// anything after it but a number (-5 is a number).
bool IsFormula(std::string_view text)
{
    if (text.size() < 2) return false;
    if (text[0] == '=' || text[0] == '@') return true;
    return (text[0] == '+' || text[0] == '-') && !ReadNumber(text);
}

}  // namespace

SheetChange SpreadsheetChange(std::string_view original, std::string_view edited)
{
    if (original == edited) return SheetChange::None;
    if (IsFormula(original)) return SheetChange::FormulaEvaluated;
    const std::optional<Decimal> before = ReadNumber(original);
    if (!before) return SheetChange::None;
    const std::optional<Decimal> after = ReadNumber(edited);
    if (!after) return SheetChange::None;
    if (SameValue(*before, *after))
        return before->leadingZeros && !after->leadingZeros ? SheetChange::LeadingZerosDropped
                                                            : SheetChange::NumberReformatted;
    if (after->exponentForm && RoundsTo(*before, *after)) return SheetChange::NumberReformatted;
    return SheetChange::None;
}

const char* SheetChangeText(SheetChange change)
{
    switch (change) {
    case SheetChange::None: return "";
    case SheetChange::NumberReformatted: return "number reformatted";
    case SheetChange::LeadingZerosDropped: return "leading zeros dropped";
    case SheetChange::FormulaEvaluated: return "formula evaluated";
    }
    return "";
}

}  // namespace sheets
