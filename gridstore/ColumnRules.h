#pragma once
// What each column of a table's data rows can hold: the one question every way into a cell asks
// (the cell editor, a paste, a sheet of the user's), answered from the table's field list
// without trying the text.
#include <cstddef>
#include <string>
#include <string_view>

namespace gridstore {

// What a column's cells hold, as a sorted view and a filter read them: whole numbers, floats, or
// texts.
enum class ColumnKind { Text, Integer, Float };

class ColumnRules {
public:
    virtual ~ColumnRules() = default;
    // Why column col of a data row cannot keep text (UTF-16, as editors and the clipboard hold
    // it), as the message the user reads (UTF-8); empty when it can. No cell keeps a control
    // character or an unpaired surrogate, and a text column holds at most MaxTextLength(col) in
    // the form its text will be written in. A number column's texts are CheckNumber's.
    virtual std::string RefusedText(int col, std::u16string_view text) const = 0;
    // The most a text column holds (characters for a text of ASCII characters, UTF-16 code
    // units for any other); 0 for a number column or a column past the last.
    virtual std::size_t MaxTextLength(int col) const = 0;
    // Why number column col cannot keep text (UTF-8) in a save: the message of the number's
    // conversion ("'abc' is not a valid integer value"); empty when it converts, and for a text
    // column. A text that converts is then put in the form the save writes back, which its cell
    // keeps and shows ("x12" and " 18" become "18", "1.5" becomes "1.50000000"; see
    // celltext::CheckNumberText). Every way into a cell asks it: the cell editor, a paste, a
    // replace.
    virtual std::string CheckNumber(int col, std::string& text) const = 0;
    // CheckNumber's answer alone.
    std::string RefusedNumber(int col, std::string_view text) const
    {
        std::string kept(text);
        return CheckNumber(col, kept);
    }
    // What column col holds (a column past the last holds texts), and the decimal separator its
    // float cells are shown with.
    virtual ColumnKind KindOf(int col) const = 0;
    virtual char DecimalSeparator() const = 0;
};

}  // namespace gridstore
