/*
 * Reads number columns' cells as numbers and turns what a user types into a row filter that tests
 * cells, for a view's sort and filter. Parse tells apart three forms: a quoted text, a number
 * range (an operator or "a..b") and a plain text. It keeps either the folded text to look for or
 * the two bounds, while Matching wraps a search match instead. Matches tries a search first, then
 * a range through CellNumber, then a folded substring search. That last step has an ASCII path
 * that folds cell bytes while it searches.
 */
#include "ViewRules.h"

#include "ReplaceRule.h"

#include "CellText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace gridstore {

namespace {

// Only A to Z change; UTF-8 bytes of other letters are all 0x80 or above and pass unchanged.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Only spaces are trimmed; tabs and other blanks stay part of the text.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

const char* const kRangeForms = "a range is written >= 1000, <= 5, > 3, < 3, = 7 or 1..200";

// A bound of a range the user typed: a finite number with "." or the column's separator.
double BoundOf(std::string_view text, char separator, std::string_view typed)
{
    std::string number(Trimmed(text));
    if (number.empty())
        throw std::invalid_argument("The filter '" + std::string(typed) + "' is not a number range: a number is missing (" +
                                    kRangeForms + ").");
    // from_chars takes no leading plus, so it is dropped here; a lone "+" leaves an empty text,
    // refused below.
    if (number.front() == '+') number.erase(0, 1);
    // Example with separator ',': " +2,5" trims to "+2,5", loses the plus, becomes "2.5" and reads
    // 2.5.
    std::replace(number.begin(), number.end(), separator, '.');
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole text must be read, so "12abc" stops at 'a' and is refused, as are infinite and
    // out-of-range values.
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        throw std::invalid_argument("The filter '" + std::string(typed) + "' is not a number range: '" +
                                    std::string(Trimmed(text)) + "' is not a number (" + kRangeForms + ").");
    return value;
}

}  // namespace

void FoldAsciiCase(std::string_view text, std::string& out)
{
    out.resize(text.size());
    std::transform(text.begin(), text.end(), out.begin(), FoldAscii);
}

std::optional<double> CellNumber(std::string_view cell, const ColumnReading& reading)
{
    switch (reading.kind) {
    case ColumnKind::Integer: {
        std::int32_t value = 0;
        if (!celltext::TryStrToInt(std::string(cell), value)) return std::nullopt;
        return value;
    }
    case ColumnKind::Float: {
        try {
            const float value = celltext::StrToFloat(cell, reading.decimalSeparator);
            // A NaN cell counts as no number, so it sorts with the texts and falls in no range.
            if (std::isnan(value)) return std::nullopt;
            return value;
        } catch (const celltext::ConversionError&) {
            return std::nullopt;  // a text a save would refuse is no number
        }
    }
    case ColumnKind::Text: break;
    }
    return std::nullopt;
}

RowFilter RowFilter::Parse(std::string_view typed, const ColumnReading& reading)
{
    RowFilter f;
    f.reading_ = reading;
    const std::string_view text = Trimmed(typed);
    f.typed_ = std::string(text);
    if (text.empty()) throw std::invalid_argument("Type the text to show rows of, or a number range (" + std::string(kRangeForms) + ").");
    // A text in double quotes is looked for as it is, whatever it looks like.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        // The quotes come off only when both ends have one; the inner text is folded without
        // looking for operators.
        reading.fold(text.substr(1, text.size() - 2), f.folded_);
        f.foldedAscii_ = IsAscii(f.folded_);
        return f;
    }
    const bool number = reading.kind != ColumnKind::Text;
    std::string_view op;
    // The two-character operators are tried first, so ">= 5" takes ">=" rather than ">" with a
    // bound of "= 5".
    for (const std::string_view o : {">=", "<=", ">", "<", "="})
        if (text.substr(0, o.size()) == o) {
            op = o;
            break;
        }
    const std::size_t dots = text.find("..");
    // In a text column ".." is plain text to look for, while an operator there throws below.
    const bool looksRange = !op.empty() || (dots != std::string_view::npos && number);
    if (looksRange && !number)
        throw std::invalid_argument("The filter '" + f.typed_ +
                                    "' compares numbers, and this column holds texts: put a text in double quotes "
                                    "(\"" + f.typed_ + "\") to show the rows that hold it.");
    if (!looksRange) {
        reading.fold(text, f.folded_);
        f.foldedAscii_ = IsAscii(f.folded_);
        return f;
    }
    f.range_ = true;
    constexpr double inf = HUGE_VAL;
    if (!op.empty()) {
        const double bound = BoundOf(text.substr(op.size()), reading.decimalSeparator, f.typed_);
        // "> 3" gives low 3 excluded and high infinity; "= 7" gives low and high 7, both included.
        f.low_ = op[0] == '<' ? -inf : bound;
        f.high_ = op[0] == '>' ? inf : bound;
        f.lowIncluded_ = op != ">";
        f.highIncluded_ = op != "<";
        return f;
    }
    // The bounds lie on either side of the first ".."; "5..5" passes only 5, and "..5" throws for
    // its missing number.
    f.low_ = BoundOf(text.substr(0, dots), reading.decimalSeparator, f.typed_);
    f.high_ = BoundOf(text.substr(dots + 2), reading.decimalSeparator, f.typed_);
    if (f.low_ > f.high_)
        throw std::invalid_argument("The range '" + f.typed_ + "' is empty: its first number is above its last.");
    return f;
}

std::optional<std::string> RowFilter::SearchForm(std::string_view typed)
{
    const std::string_view text = Trimmed(typed);
    if (text.size() < 2 || text.front() != '/' || text.back() != '/') return std::nullopt;
    return std::string(text.substr(1, text.size() - 2));
}

RowFilter RowFilter::Matching(std::string_view typed, std::shared_ptr<const CellMatch> match)
{
    RowFilter f;
    f.typed_ = std::string(Trimmed(typed));
    f.match_ = std::move(match);
    return f;
}

bool RowFilter::Matches(std::string_view cell, CommandWork& work) const
{
    // A filter made by Matching has no range and no folded text, so the search decides alone.
    if (match_) return match_->Matches(cell, work);
    if (range_) {
        const std::optional<double> n = CellNumber(cell, reading_);
        if (!n) return false;
        return (lowIncluded_ ? *n >= low_ : *n > low_) && (highIncluded_ ? *n <= high_ : *n < high_);
    }
    // Most cells are ASCII: compared in place, folding A to Z. A folded text beyond ASCII is in
    // no ASCII cell, whose folded form is ASCII too.
    if (IsAscii(cell)) {
        // A folded needle with a byte of 0x80 or above cannot occur in an all-ASCII cell.
        if (!foldedAscii_) return false;
        return std::search(cell.begin(), cell.end(), folded_.begin(), folded_.end(),
                           [](char c, char w) { return FoldAscii(c) == w; }) != cell.end();
    }
    // scratch_ is mutable so the const Matches can reuse one buffer across cells instead of
    // allocating each time.
    reading_.fold(cell, scratch_);
    return scratch_.find(folded_) != std::string::npos;
}

}  // namespace gridstore
