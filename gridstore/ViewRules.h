#pragma once
// What a grid's view shows and in which order, without any window: a sort by one column and a
// filter on one column, and how a column's cells read for both (numbers as numbers, floats as
// floats, texts without regard to case). The order they make is ViewOrder.h. Plain C++17, no Qt.
#include "ColumnRules.h"
#include "CommandWork.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gridstore {

class CellMatch;  // ReplaceRule.h

// Folds a text (UTF-8) into out, so that texts that differ only in case fold alike.
using TextFold = std::function<void(std::string_view text, std::string& out)>;
// A to Z folded to a to z, every other byte as it is; the window folds every script.
void FoldAsciiCase(std::string_view text, std::string& out);

// How a column's cells read in a sort and a filter: the column's kind (from the column rules,
// the table's field list), the separator its float cells show, and the case folding of texts.
struct ColumnReading {
    ColumnKind kind = ColumnKind::Text;
    char decimalSeparator = '.';
    TextFold fold = FoldAsciiCase;
};

// A number column's cell as a number: a whole number as a save converts it, a float with the
// column's separator; none for a text that does not convert (a save would refuse it) and for
// NAN, and always none in a text column.
std::optional<double> CellNumber(std::string_view cell, const ColumnReading& reading);

// A filter on one column's cells, from what the user typed:
// - a text: the cells that hold it, without regard to case ("fire" finds "Fire Ball"); in double
//   quotes it is taken as it is ("\">= 5\"" finds the text >= 5);
// - in a number column, a number range: ">= 1000", "<= 5", "> 3", "< 3", "= 7", "1..200" (both
//   ends included); a cell that is no number is not in any range;
// - between slashes, a search: "/^Power .* II$/", the cells a match the window makes finds (a
//   regular expression; see SearchForm and Matching).
class RowFilter {
public:
    // Throws std::invalid_argument with the message the user reads for a range that is not one
    // (a bound that is no number, an empty range, a range on a text column) and for an empty text.
    // A search between slashes is the window's to make (SearchForm, Matching), not Parse's.
    static RowFilter Parse(std::string_view typed, const ColumnReading& reading);
    // What lies between the slashes of a search ("/fire|ice/": "fire|ice"), or none when typed
    // (without the blanks around it) is not one.
    static std::optional<std::string> SearchForm(std::string_view typed);
    // The cells match finds, shown as typed.
    static RowFilter Matching(std::string_view typed, std::shared_ptr<const CellMatch> match);
    // Whether the cell passes, a search taking its steps from the command's budget (work).
    bool Matches(std::string_view cell, CommandWork& work) const;
    // What the user typed, without the blanks around it.
    const std::string& Typed() const { return typed_; }

private:
    RowFilter() = default;
    ColumnReading reading_;
    std::string typed_;
    bool range_ = false;
    std::string folded_;  // the text looked for, folded
    bool foldedAscii_ = true;
    double low_ = 0, high_ = 0;
    bool lowIncluded_ = true, highIncluded_ = true;
    mutable std::string scratch_;
    std::shared_ptr<const CellMatch> match_;  // a search's, else null
};

// What a view shows: its sort (a column, ascending or descending) and its filter (a column and
// its test). Neither: every row in the file's order.
struct ViewRule {
    int sortCol = -1;
    bool descending = false;
    ColumnReading sortReading;
    // For a sort by a column beside the store's (a lookup column, sortCol past the store's): the
    // text it shows for a store row, sorted as a text column is.
    std::function<std::string(int storeRow)> sortText;
    int filterCol = -1;
    std::shared_ptr<const RowFilter> filter;

    bool Sorted() const { return sortCol >= 0; }
    bool Filtered() const { return filterCol >= 0 && filter; }
    bool Any() const { return Sorted() || Filtered(); }
};

}  // namespace gridstore
