/*
 * Writes and reads comma- or tab-separated sheets. SheetWriter appends each cell to one string
 * buffer, quotes it in place afterwards when QuoteFrom finds a reason, and hands the buffer to the
 * sink once a row or an added block takes it past kPieceSize. SheetReader moves one pointer over
 * the whole text and returns cells as views into it. The one exception is a quoted cell with
 * doubled quotes, which is rebuilt into a string kept for its column. SkipRows passes rows without
 * building cells, but hands any row holding a quote to NextRow, so both agree on where rows end.
 */
#include "SheetText.h"

#include "CellText.h"
#include "QuotedText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace sheets {

namespace {

// Bytes are handed to the sink once the buffer holds this many.
constexpr std::size_t kPieceSize = 1 << 20;

// CR or LF; the reader takes either, and the pair CR LF, as one line end.
bool EndsLine(char c) { return c == '\r' || c == '\n'; }

// A text the user gave, in double quotes; a long one by its beginning and its length.
std::string Quoted(std::string_view text) { return celltext::QuotedText(text); }

}  // namespace

char Delimiter(SheetForm form) { return form == SheetForm::Csv ? ',' : '\t'; }

std::optional<SheetForm> FormOfFileName(std::string_view path)
{
    // A name shorter than the four-byte extension cannot carry one; this also keeps the substr
    // below in range.
    if (path.size() < 4) return std::nullopt;
    const std::string_view ext = path.substr(path.size() - 4);
    auto is = [&](const char* wanted) {
        for (std::size_t i = 0; i < 4; ++i) {
            char c = ext[i];
            // Only ASCII letters are folded, so ".CSV" and ".Csv" match without depending on the
            // locale.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != wanted[i]) return false;
        }
        return true;
    };
    if (is(".csv")) return SheetForm::Csv;
    if (is(".tsv")) return SheetForm::Tsv;
    return std::nullopt;
}

// ---- Writing ----------------------------------------------------------------------------------

SheetWriter::SheetWriter(SheetForm form, ByteSink sink) : SheetWriter(form, std::string())
{
    // The delegated constructor has already built the buffer and the special-byte table; only this
    // constructor sets a sink, so a writer built on a string keeps everything for TakeText.
    sink_ = std::move(sink);
    buffer_.reserve(kPieceSize + (kPieceSize >> 2));
}

SheetWriter::SheetWriter(SheetForm form, std::string&& text)
    : form_(form), delimiter_(Delimiter(form)), buffer_(std::move(text))
{
    // Delimiter, quote, CR and LF force quotes anywhere in a cell; blanks force them only at the
    // ends, checked in QuoteFrom.
    for (const char c : {delimiter_, '"', '\r', '\n'}) special_[static_cast<unsigned char>(c)] = true;
}

void SheetWriter::Cell(std::string_view text)
{
    CellMadeBy([&](std::string& row) { row.append(text.data(), text.size()); });
}

void SheetWriter::QuoteFrom(std::size_t start)
{
    // The cell is everything appended since start, so an empty cell is never quoted.
    const std::size_t size = buffer_.size() - start;
    if (size == 0) return;
    const char* const text = buffer_.data() + start;
    bool quote = text[0] == ' ' || text[size - 1] == ' ';
    for (std::size_t i = 0; i < size && !quote; ++i) quote = special_[static_cast<unsigned char>(text[i])];
    if (!quote) return;
    // The cell is copied out before the buffer is cut back to start, because it is rewritten in
    // place with inner quotes doubled: a"b becomes "a""b".
    const std::string cell(text, size);
    buffer_.resize(start);
    buffer_ += '"';
    for (const char c : cell) {
        if (c == '"') buffer_ += '"';
        buffer_ += c;
    }
    buffer_ += '"';
}

void SheetWriter::EndRow()
{
    buffer_ += "\r\n";
    rowStarted_ = false;
    // Checked only at row ends, so the buffer is handed on only between rows, never in the middle
    // of one.
    if (buffer_.size() >= kPieceSize) Flush();
}

void SheetWriter::Rows(std::string_view text)
{
    // Large pieces go to the sink as they are, after what is buffered.
    if (text.size() >= kPieceSize) {
        // What is buffered goes out first, so rows keep their order.
        Flush();
        if (!text.empty()) sink_(text.data(), text.size());
        return;
    }
    buffer_.append(text.data(), text.size());
    if (buffer_.size() >= kPieceSize) Flush();
}

void SheetWriter::Finish() { Flush(); }

void SheetWriter::Flush()
{
    if (!sink_) return;  // the rows stay in the text for TakeText
    if (!buffer_.empty()) sink_(buffer_.data(), buffer_.size());
    buffer_.clear();
}

// ---- Reading ----------------------------------------------------------------------------------

SheetReader::SheetReader(std::string_view text, SheetForm form)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), delimiter_(Delimiter(form))
{
    // Spreadsheets often begin a UTF-8 file with a byte order mark.
    if (text.size() >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    // Printable ASCII is kept; the delimiter, CR and LF end a cell; every other byte, such as a
    // tab in CSV, a control byte or any byte of a multi-byte UTF-8 character, is other.
    for (int c = 0; c < 256; ++c) byteClass_[c] = c >= ' ' && c <= '~' ? kKept : kOther;
    byteClass_[static_cast<unsigned char>(delimiter_)] = kEnd;
    byteClass_['\r'] = byteClass_['\n'] = kEnd;
}

bool SheetReader::NextRow(std::vector<std::string_view>& cells)
{
    // Only line ends left: the sheet has ended (editors and spreadsheets leave empty lines).
    const char* rest = p_;
    while (rest != end_ && EndsLine(*rest)) ++rest;
    // Trailing empty lines are consumed, so later calls keep returning false.
    if (rest == end_) {
        p_ = end_;
        return false;
    }
    cells.clear();
    // The row's first line is taken before a quoted cell can move line_ on.
    rowLine_ = line_;
    rowKept_ = true;
    for (;;) {
        const int column = static_cast<int>(cells.size());
        // A quote opens a quoted cell only as a cell's first byte; anywhere else it is an ordinary
        // kept byte.
        if (p_ != end_ && *p_ == '"') {
            cells.push_back(QuotedCell(column));
            rowKept_ = false;  // not looked at here; RefusedCellText looks
        } else {
            const char* start = p_;
            // Most bytes are characters a cell keeps; one look-up tells them from the rest.
            unsigned char found = kKept;
            while (p_ != end_ && (found = byteClass_[static_cast<unsigned char>(*p_)]) == kKept) ++p_;
            // Bytes after the kept run, up to the next delimiter or line end, stay in the cell but
            // clear rowKept_.
            while (p_ != end_ && (found = byteClass_[static_cast<unsigned char>(*p_)]) != kEnd) {
                rowKept_ = false;
                ++p_;
            }
            // An empty line in the middle of the text comes out as a row of one empty cell.
            cells.emplace_back(start, static_cast<std::size_t>(p_ - start));
        }
        if (p_ == end_) return true;
        if (*p_ == delimiter_) {
            ++p_;
            continue;
        }
        // A line end: CR LF, LF or CR.
        if (*p_ == '\r' && p_ + 1 != end_ && p_[1] == '\n') ++p_;
        ++p_;
        ++line_;
        return true;
    }
}

std::string_view SheetReader::QuotedCell(int column)
{
    // An unclosed cell is reported at the line where it opened, while line_ moves on over the line
    // breaks inside it.
    const std::uint64_t opened = line_;
    ++p_;  // the opening quote
    const char* start = p_;
    std::string* unquoted = nullptr;  // made only when the cell holds a doubled quote
    for (;;) {
        const char* quote = static_cast<const char*>(std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_)));
        if (!quote)
            throw SheetError(SheetError::Kind::Format,
                             "Line " + std::to_string(opened) + ", column " + std::to_string(column + 1) +
                                 ": the quoted cell that begins here is not closed; the file ends inside it.",
                             opened, -1, column);
        // Counts each LF and each CR not followed by LF, so CR LF counts once, as NextRow counts
        // line ends.
        for (const char* c = p_; c != quote; ++c)
            if (*c == '\n' || (*c == '\r' && (c + 1 == quote || c[1] != '\n'))) ++line_;
        if (quote + 1 != end_ && quote[1] == '"') {
            // A doubled quote stands for one quote: the cell is copied without the second.
            if (!unquoted) {
                // One string per column, reused row after row; clear drops the last row's text but
                // keeps its room.
                if (unquoted_.size() <= static_cast<std::size_t>(column)) unquoted_.resize(column + 1);
                unquoted = &unquoted_[static_cast<std::size_t>(column)];
                unquoted->clear();
            }
            // For a""b the first pass appends a and one quote and skips the second; the next
            // closing quote appends b, giving a"b.
            unquoted->append(p_, quote + 1);  // the text and one quote
            p_ = quote + 2;
            continue;
        }
        std::string_view cell;
        if (unquoted) {
            unquoted->append(p_, quote);
            cell = *unquoted;
        } else {
            cell = std::string_view(start, static_cast<std::size_t>(quote - start));
        }
        p_ = quote + 1;
        if (p_ != end_ && *p_ != delimiter_ && !EndsLine(*p_)) {
            // At most 20 bytes of what follows are shown, cut at the first line end, so the
            // message stays on one line.
            const std::size_t shown = std::min<std::size_t>(20, static_cast<std::size_t>(end_ - p_));
            std::string after(p_, shown);
            const std::size_t lineEnd = after.find_first_of("\r\n");
            if (lineEnd != std::string::npos) after.resize(lineEnd);
            throw SheetError(SheetError::Kind::Format,
                             "Line " + std::to_string(line_) + ", column " + std::to_string(column + 1) +
                                 ": a quoted cell must end at its closing quote, but " + Quoted(after) +
                                 " follows it (a quote inside a quoted cell is written twice).",
                             line_, -1, column);
        }
        return cell;
    }
}

std::int64_t SheetReader::SkipRows(std::int64_t most)
{
    // Returns the cached position of the next c while it is still ahead of p_, and searches again
    // otherwise; end_ stands for none found.
    const auto next = [&](const char*& found, char c) {
        if (!found || found < p_) {
            found = static_cast<const char*>(std::memchr(p_, c, static_cast<std::size_t>(end_ - p_)));
            if (!found) found = end_;
        }
        return found;
    };
    std::vector<std::string_view> cells;  // for the rows with a quote, read by NextRow
    std::int64_t passed = 0;
    while (passed < most && p_ != end_) {
        if (EndsLine(*p_)) {
            // Only line ends left: the sheet has ended, as NextRow says.
            const char* rest = p_;
            while (rest != end_ && EndsLine(*rest)) ++rest;
            if (rest == end_) {
                p_ = end_;
                break;
            }
        }
        // A row without a quote ends at its first CR or LF, whichever comes first.
        const char* const rowEnd = std::min(next(nextCr_, '\r'), next(nextLf_, '\n'));
        // A quote before that line end may open a quoted cell that runs over lines, so NextRow
        // reads such a row and keeps line_ right.
        if (next(nextQuote_, '"') < rowEnd) {
            const char* const from = p_;
            const std::uint64_t line = line_;
            try {
                if (!NextRow(cells)) break;
            } catch (const SheetError&) {
                p_ = from;  // the row at fault is read again, and its fault thrown, by NextRow
                line_ = line;
                break;
            }
            ++passed;
            continue;
        }
        // A row passed quickly still sets rowLine_, so Line() tells where the last passed row
        // began.
        rowLine_ = line_;
        p_ = rowEnd;
        // A last line without a line end counts as a row, but line_ stays where it was.
        if (p_ != end_) {
            if (*p_ == '\r' && p_ + 1 != end_ && p_[1] == '\n') ++p_;
            ++p_;
            ++line_;
        }
        ++passed;
    }
    return passed;
}

std::int64_t SheetReader::CountRows(std::string_view text, SheetForm form)
{
    // A fresh reader starts at the top, so the header line counts as a row; a fault stops the
    // count before the row at fault.
    return SheetReader(text, form).SkipRows(std::numeric_limits<std::int64_t>::max());
}

void CheckHeader(const std::vector<std::string_view>& cells, const std::vector<std::string>& names)
{
    const std::string where = "Line 1 must be the field names of the table";
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string column = ", column " + std::to_string(k + 1);
        // With fewer cells than names, the first missing name is reported along with the count
        // found; two cells against three names reports column 3.
        if (k >= cells.size())
            throw SheetError(SheetError::Kind::Format,
                             where + column + ": expected " + Quoted(names[k]) + ", but the line ends after " +
                                 std::to_string(cells.size()) + (cells.size() == 1 ? " name." : " names."),
                             1, 0, static_cast<int>(k));
        if (cells[k] != names[k])
            throw SheetError(SheetError::Kind::Format,
                             where + column + ": expected " + Quoted(names[k]) + ", found " + Quoted(cells[k]) + ".", 1,
                             0, static_cast<int>(k));
    }
    // Extra cells are reported only after every name matched, naming the first cell past the last
    // name.
    if (cells.size() > names.size()) {
        const std::size_t k = names.size();
        throw SheetError(SheetError::Kind::Format,
                         where + ", column " + std::to_string(k + 1) + ": expected the line to end after " +
                             Quoted(names.back()) + ", found " + Quoted(cells[k]) + ".",
                         1, 0, static_cast<int>(k));
    }
}

// ---- Cell texts -------------------------------------------------------------------------------

std::string RefusedCellText(std::string_view utf8)
{
    // The common case, all printable ASCII, returns empty without decoding.
    std::size_t i = 0;
    while (i < utf8.size() && utf8[i] >= ' ' && utf8[i] <= '~') ++i;
    if (i == utf8.size()) return {};
    // Something a cell cannot keep: the cell editor's words name it, so the text is decoded
    // into the characters the editor would have held.
    std::u16string text(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(i));
    while (i < utf8.size()) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the count of continuation bytes. Bytes 0x80 to 0xC1 (a continuation
        // byte, or the lead of an overlong two-byte form) and 0xF5 up get -1 and are refused.
        int extra = b < 0x80                ? 0
                    : b >= 0xC2 && b < 0xE0 ? 1
                    : b >= 0xE0 && b < 0xF0 ? 2
                    : b >= 0xF0 && b < 0xF5 ? 3
                                            : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // Keeps the continuation bytes inside the text, so a character cut off at the end is
        // refused.
        bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        valid = valid && !(extra == 2 && c < 0x800) && !(extra == 3 && (c < 0x10000 || c > 0x10FFFF)) &&
                !(c >= 0xD800 && c <= 0xDFFF);
        if (!valid) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", b);
            // The position is one past the UTF-16 characters decoded so far: for "ab" then 0xFF it
            // is 3.
            return "The byte " + std::string(hex) + " at position " + std::to_string(text.size() + 1) +
                   " is not UTF-8 text: save the file as UTF-8.";
        }
        if (c >= 0x10000) {
            // Past U+FFFF a character becomes a surrogate pair: U+1F600 gives 0xD83D, then 0xDE00.
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return celltext::RefusedCharacterMessage(text);
}

std::string CellFaultMessage(std::int64_t row, int column, std::string_view columnName, std::uint64_t line,
                             const std::string& reason)
{
    // The column is shown from 1, and the row as given.
    return "Row " + std::to_string(row) + ", column " + std::to_string(column + 1) + " (" + Quoted(columnName) +
           "), line " + std::to_string(line) + ": " + reason;
}

}  // namespace sheets
