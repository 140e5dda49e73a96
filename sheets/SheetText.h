#pragma once
// Comma- and tab-separated text, the form spreadsheets read and write, without knowing any table:
// the forms and how a file name chooses one, writing cells with the quoting a spreadsheet reads
// back unchanged, reading rows of cells back, and the errors a sheet can hold. Plain C++17.
//
// Both forms are written the same way, differing only in the delimiter: UTF-8 without a byte
// order mark, every row (the last included) ending with CR LF, and a cell in double quotes (its
// inner quotes doubled) when it holds the delimiter, a quote, CR or LF, or begins or ends with a
// blank, which a spreadsheet could otherwise split or trim. A cell of a table holds only the
// characters " " to "~", so a tab or a line break never occurs in one; a quote does.
//
// Reading takes what spreadsheets write: a byte order mark at the start, CR LF, LF or CR line
// ends, a last line with or without its line end, empty lines at the end, quoted cells in both
// forms (a quoted cell may run over lines), and a quote inside an unquoted cell as itself.
#include <cstddef>
#include <deque>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sheets {

enum class SheetForm { Csv, Tsv };

// The cell delimiter of a form: ',' or a tab.
char Delimiter(SheetForm form);
// The form a file name asks for by its extension (".csv" or ".tsv", case not significant).
std::optional<SheetForm> FormOfFileName(std::string_view path);

// Why a sheet cannot be read: the text is the message the user reads. Format: the file's shape
// (a missing or wrong header line, a short or long row, an unclosed quote, text after a closing
// quote, too many rows); Cell: a cell that does not convert or holds a character a cell cannot
// keep.
class SheetError : public std::runtime_error {
public:
    enum class Kind { Format, Cell };
    SheetError(Kind kind, const std::string& message, std::uint64_t line, std::int64_t row = -1, int column = -1)
        : std::runtime_error(message), kind_(kind), line_(line), row_(row), column_(column)
    {
    }
    Kind ErrorKind() const { return kind_; }
    // The line of the file (from 1) where the fault is.
    std::uint64_t Line() const { return line_; }
    // The data row as the grid numbers it (the first data row is 1; the header row is 0), -1
    // when the fault is not in one row.
    std::int64_t Row() const { return row_; }
    // The column (from 0) of the cell at fault, -1 when the fault is not in one cell.
    int Column() const { return column_; }

private:
    Kind kind_;
    std::uint64_t line_;
    std::int64_t row_;
    int column_;
};

// Where written bytes go, a piece at a time (a file being written, a buffer).
using ByteSink = std::function<void(const char* data, std::size_t size)>;

// Writes rows of cells in one form, handing the bytes to the sink in pieces of about a megabyte
// so an export of any size holds only one piece.
class SheetWriter {
public:
    SheetWriter(SheetForm form, ByteSink sink);
    // Writes rows into `text` (after what it holds, in its room) and hands nothing on: a block of
    // rows written apart, taken back with TakeText and added to another writer with Rows.
    SheetWriter(SheetForm form, std::string&& text);
    // Adds a cell to the row being written.
    void Cell(std::string_view text);
    // Adds a cell whose text append(std::string&) appends to the row itself, with no copy in
    // between: an export writes millions of cells. plain: the caller knows the text holds none
    // of the characters that call for quotes (a number whose decimal separator is not the
    // delimiter), so it is not looked at again.
    template <class AppendText>
    void CellMadeBy(AppendText append, bool plain = false)
    {
        if (rowStarted_) buffer_ += delimiter_;
        rowStarted_ = true;
        const std::size_t start = buffer_.size();
        append(buffer_);
        if (!plain) QuoteFrom(start);
    }
    char CellDelimiter() const { return delimiter_; }
    void EndRow();
    // Adds whole rows another writer of the same form wrote.
    void Rows(std::string_view text);
    SheetForm Form() const { return form_; }
    // The rows written into the text given (the writer without a sink).
    std::string TakeText() { return std::move(buffer_); }
    // Hands what is left to the sink; call once after the last row.
    void Finish();

private:
    void Flush();
    // Puts the cell that begins at buffer_[start] in quotes when it needs them.
    void QuoteFrom(std::size_t start);
    SheetForm form_;
    char delimiter_;
    bool special_[256] = {};  // the characters that put a cell in quotes
    ByteSink sink_;
    std::string buffer_;
    bool rowStarted_ = false;
};

// Reads rows of cells from a whole sheet held in memory.
class SheetReader {
public:
    // text: the whole file; a UTF-8 byte order mark at its start is skipped.
    SheetReader(std::string_view text, SheetForm form);
    // Reads the next row into cells (views into the text, or into the reader for a quoted cell
    // with doubled quotes; valid until the next call). False when only empty lines remain.
    // Throws SheetError (Format) for a quoted cell that is not closed or is followed by
    // anything but a delimiter or a line end.
    bool NextRow(std::vector<std::string_view>& cells);
    // The line (from 1) the row read last begins on.
    std::uint64_t Line() const { return rowLine_; }
    // How many bytes of the text are behind the reader.
    std::size_t Offset() const { return static_cast<std::size_t>(p_ - begin_); }
    // Whether every cell of the row read last is known to hold only characters from " " to "~"
    // (false means it may hold others; RefusedCellText tells).
    bool RowKept() const { return rowKept_; }

    // Moves past up to `most` rows as NextRow would read them, without keeping their cells;
    // returns how many. Stops at the end, and before a row NextRow would throw for, so reading
    // on from there meets the fault. A reader copied between rows reads on from where it was.
    std::int64_t SkipRows(std::int64_t most);

    // The number of rows NextRow would read (the header line included) before the end or the
    // first fault, without keeping any cell.
    static std::int64_t CountRows(std::string_view text, SheetForm form);

private:
    enum : unsigned char { kKept, kEnd, kOther };  // a byte: kept in a cell, ends a cell, other
    std::string_view QuotedCell(int column);
    const char* begin_;
    const char* p_;
    const char* end_;
    char delimiter_;
    std::uint64_t line_ = 1;
    std::uint64_t rowLine_ = 0;
    bool rowKept_ = true;
    unsigned char byteClass_[256];
    // Cells that held doubled quotes, by column; a deque, so growing it keeps the cells where
    // the views of the row point.
    std::deque<std::string> unquoted_;
    // Where SkipRows last found the next quote, CR and LF (null: not looked for yet). Looked for
    // again only once passed: a row without a quote ends at its first line end, and most rows
    // have none.
    const char* nextQuote_ = nullptr;
    const char* nextCr_ = nullptr;
    const char* nextLf_ = nullptr;
};

// Checks that a header line's cells are the names in order; the error names the first
// difference: its column, the name expected and what was found.
void CheckHeader(const std::vector<std::string_view>& cells, const std::vector<std::string>& names);

// Why a cell's text cannot be kept, or empty: a character outside " " to "~" (in the words of
// the cell editor's refusal, celltext::RefusedCharacterMessage), or bytes that are not UTF-8.
std::string RefusedCellText(std::string_view utf8);

// The message for a cell at fault: where it is and why.
std::string CellFaultMessage(std::int64_t row, int column, std::string_view columnName, std::uint64_t line,
                             const std::string& reason);

}  // namespace sheets
