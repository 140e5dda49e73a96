// The row commands of a grid: delete, append, copy and paste rows. Each works on whole rows of
// the model, so it stays quick on a grid of a million rows.
#include "RowCommands.h"

#include "CellText.h"
#include "Dialogs.h"
#include "TStringGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The most rows one Add command appends.
constexpr int kMaxAppendedRows = 1000000;

// The answer to the Add prompt is not a whole number.
const char* const kNotANumber = "This is not a number.";

// The rows of the selection that exist and are not fixed, as first and last (last < first when
// there are none).
void DataRows(const TStringGrid& grid, int& first, int& last)
{
    const TGridRect s = grid.Selection();
    first = std::max(s.Top, grid.FixedRows());
    last = std::min(s.Bottom, grid.RowCount() - 1);
}

}  // namespace

RowCommands::RowCommands(Dialogs& dialogs, TStringGrid& grid, QWidget* dialogParent)
    : dialogs_(dialogs), grid_(grid), dialogParent_(dialogParent)
{
}

bool RowCommands::HasSelectedRows() const
{
    int first, last;
    DataRows(grid_, first, last);
    return first <= last;
}

void RowCommands::DeleteSelected()
{
    if (!dialogs_.Confirm(dialogParent_, QStringLiteral("Delete selected row/s ?"))) return;
    // The header row is never deleted: losing it would move the first record into its place,
    // and the next save would drop that record.
    int first, last;
    DataRows(grid_, first, last);
    if (first > last) return;
    // The grid keeps at least one data row: when every one goes, a header row and one row of
    // zeros remain. Whatever the case, the deletion is one change of the grid (one undo step).
    const int count = last - first + 1;
    const int fixed = grid_.FixedRows();
    std::string zeros = PackedRow::Filled(grid_.ColCount(), "0");
    if (fixed > 0 && first == fixed && last == grid_.RowCount() - 1) {
        grid_.Model().ChangeRows(first, count, {std::move(zeros)}, fixed);
    } else if (fixed == 0 && grid_.RowCount() - count <= 1) {
        // A grid without a header row that keeps one row or none: that row (or an empty one)
        // becomes the header, with a row of zeros below it.
        const int kept = count == grid_.RowCount() ? -1 : (first == 0 ? grid_.RowCount() - 1 : 0);
        std::string header =
            kept < 0 ? PackedRow::Filled(grid_.ColCount(), std::string()) : grid_.Model().PackedRowAt(kept);
        grid_.Model().ChangeRows(0, grid_.RowCount(), {std::move(header), std::move(zeros)}, 1);
    } else {
        grid_.Model().RemoveRows(first, count);
    }
}

void RowCommands::Append()
{
    QString answer;
    if (!dialogs_.InputQuery(dialogParent_, QStringLiteral("Add"), QStringLiteral("Number:"), answer)) return;
    std::int32_t count = 0;
    if (!celltext::TryStrToInt(answer.toLatin1().toStdString(), count)) throw std::runtime_error(kNotANumber);
    if (count <= 0) return;
    if (count > kMaxAppendedRows)
        throw std::runtime_error("At most " + std::to_string(kMaxAppendedRows) + " rows can be added at a time.");
    grid_.Model().AppendFilledRows(count, "0");
}

void RowCommands::Copy()
{
    int first, last;
    DataRows(grid_, first, last);
    // A selection on no row (a table with a header only) leaves the buffer as it was.
    if (first > last) return;
    QStringList rows;
    rows.reserve(last - first + 1);
    std::vector<std::string_view> cells;
    std::string text;
    for (int r = first; r <= last; ++r) {
        grid_.Model().RowCellViews(r, cells);
        text.clear();
        for (const std::string_view cell : cells) {
            text.append(cell);
            text.append("\r\n");
        }
        rows.append(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }
    buffer_ = std::move(rows);
}

void RowCommands::Paste()
{
    const QStringList& rows = buffer_;
    const int cols = grid_.ColCount();
    const int current = grid_.Row();
    // Every pasted row is made before the first is written: a paste that runs out of memory
    // changes nothing.
    std::vector<std::string> packed;
    std::vector<std::string> cells;
    for (int k = 0; k < rows.size() && current + k < grid_.RowCount(); ++k) {
        // Lines end at CR LF, CR or LF; text after the last line end is a line when not empty.
        // Line j goes into column j; an empty line is kept as a single blank.
        const std::string text = rows[k].toLatin1().toStdString();
        cells.assign(static_cast<std::size_t>(cols), std::string());
        std::size_t pos = 0;
        for (int col = 0; col < cols && pos < text.size(); ++col) {
            const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
            std::string& cell = cells[static_cast<std::size_t>(col)];
            cell.assign(text, pos, end - pos);
            if (cell.empty()) cell = " ";
            pos = end;
            if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
        }
        packed.push_back(PackedRow::Pack(cells));
    }
    grid_.Model().SetPackedRows(current, std::move(packed));
}

void RowCommands::CopyCells()
{
    const TGridRect s = grid_.Selection();
    const int fixed = grid_.FixedRows();
    const int last = std::min(s.Bottom, grid_.RowCount() - 1);
    int first = std::max(s.Top, 0);
    // Whole columns (every data row) come with their header, as a spreadsheet's columns do.
    if (fixed > 0 && first == fixed && last == grid_.RowCount() - 1) first = 0;
    const int left = std::max(s.Left, 0), right = std::min(s.Right, grid_.ColCount() - 1);
    std::string text;
    std::vector<std::string_view> cells;
    for (int r = first; r <= last; ++r) {
        grid_.Model().RowCellViews(r, cells);
        for (int c = left; c <= right; ++c) {
            if (c > left) text += '\t';
            text.append(cells[static_cast<std::size_t>(c)]);
        }
        text += '\n';
    }
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

namespace {

// Tab-separated text split into lines and cells: each line ends at CR LF, CR or LF, and a line
// break at the very end ends the last line rather than starting an empty one.
std::vector<std::vector<std::string_view>> SplitTabSeparated(std::string_view text)
{
    std::vector<std::vector<std::string_view>> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        std::vector<std::string_view>& cells = lines.emplace_back();
        const std::string_view line = text.substr(pos, end - pos);
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            cells.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        pos = end;
        if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    }
    return lines;
}

}  // namespace

QString RowCommands::PasteCells()
{
    const QString clipboard = QGuiApplication::clipboard()->text();
    if (clipboard.isEmpty() || grid_.Model().rowCount() == 0) return QString();
    const int row0 = grid_.Row(), col0 = grid_.Col();
    const int room = grid_.ColCount() - col0;
    const auto refusal = [&](int col, const QString& cell) {
        return grid_.refusedEdit ? grid_.refusedEdit(col, cell) : RefusedCellCharacters(cell);
    };
    const auto refuse = [&](int line, int col, const QString& why) {
        const QString column =
            grid_.FixedRows() > 0 ? QString::fromLatin1(grid_.Cells(col, 0)) : QString::number(col + 1);
        throw std::runtime_error(QStringLiteral("Nothing was pasted: the text for row %1, column %2 cannot be kept. %3")
                                     .arg(row0 + line)
                                     .arg(column, why)
                                     .toStdString());
    };
    // A character no cell keeps refuses the paste: it is found in one pass over the text, and
    // the cell it lies in is named.
    bool accepted = true;
    for (const QChar ch : clipboard) {
        const char16_t u = ch.unicode();
        if ((u < 0x20 || u > 0x7E) && u != u'\t' && u != u'\r' && u != u'\n') {
            accepted = false;
            break;
        }
    }
    const std::string text = clipboard.toLatin1().toStdString();
    const auto lines = SplitTabSeparated(text);
    const int rows = std::min(static_cast<int>(lines.size()), grid_.RowCount() - row0);
    if (!accepted) {
        const QStringList textLines = clipboard.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (int i = 0; i < rows; ++i) {
            const QStringList cells = textLines[i].split(QLatin1Char('\t'));
            for (int j = 0; j < std::min(static_cast<int>(cells.size()), room); ++j)
                if (const QString why = refusal(col0 + j, cells[j]); !why.isEmpty()) refuse(i, col0 + j, why);
        }
    }
    // What else a column refuses is a length: its longest pasted text is asked first, and only
    // when that is refused are its texts asked in order, to name the first.
    std::vector<std::size_t> longest(static_cast<std::size_t>(std::max(room, 0)), 0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < std::min(static_cast<int>(lines[i].size()), room); ++j)
            longest[j] = std::max(longest[j], lines[i][j].size());
    for (int j = 0; j < room; ++j) {
        if (longest[j] == 0 ||
            refusal(col0 + j, QString(static_cast<qsizetype>(longest[j]), QLatin1Char('x'))).isEmpty())
            continue;
        for (int i = 0; i < rows; ++i)
            if (j < static_cast<int>(lines[i].size())) {
                const std::string_view cell = lines[i][j];
                const QString why =
                    refusal(col0 + j, QString::fromLatin1(cell.data(), static_cast<qsizetype>(cell.size())));
                if (!why.isEmpty()) refuse(i, col0 + j, why);
            }
    }
    // Every pasted row is made before any is replaced: the paste is one change of the grid.
    int colsLeftOut = 0;
    std::vector<std::string> packed;
    packed.reserve(static_cast<std::size_t>(rows));
    std::vector<std::string_view> views;
    for (int i = 0; i < rows; ++i) {
        const auto& cells = lines[i];
        colsLeftOut = std::max(colsLeftOut, static_cast<int>(cells.size()) - room);
        // The row's own cells are read only when some of them stay.
        if (col0 > 0 || static_cast<int>(cells.size()) < grid_.ColCount()) grid_.Model().RowCellViews(row0 + i, views);
        std::string row;
        for (int c = 0; c < grid_.ColCount(); ++c) {
            const int j = c - col0;
            const std::string_view cell = j >= 0 && j < static_cast<int>(cells.size()) ? cells[j] : views[c];
            PackedRow::Append(row, cell.data(), cell.size());
        }
        packed.push_back(std::move(row));
    }
    grid_.Model().ChangeRows(row0, rows, std::move(packed), grid_.FixedRows());
    const int rowsLeftOut = static_cast<int>(lines.size()) - rows;
    QString status = QStringLiteral("Pasted %1 row(s).").arg(rows);
    if (rowsLeftOut > 0 || colsLeftOut > 0)
        status +=
            QStringLiteral(" Left out, beyond the grid: %1 row(s) and %2 column(s).").arg(rowsLeftOut).arg(colsLeftOut);
    return status;
}
