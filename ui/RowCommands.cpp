// The row commands of a grid: delete, append, copy and paste rows. Each works on whole rows of
// the model, so it stays quick on a grid of a million rows.
#include "RowCommands.h"

#include "CellPaste.h"
#include "CellText.h"
#include "Dialogs.h"
#include "TStringGrid.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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

QString HistoryDroppedText(std::size_t budgetBytes)
{
    return QStringLiteral("The oldest changes can no longer be undone: the history keeps within %1 MB.")
        .arg(static_cast<qulonglong>(budgetBytes >> 20));
}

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
    const GridModel::NamedStep step(grid_.Model(), "Delete Rows");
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
    if (!celltext::TryStrToInt(answer.toUtf8().toStdString(), count)) throw std::runtime_error(kNotANumber);
    if (count <= 0) return;
    if (count > kMaxAppendedRows)
        throw std::runtime_error("At most " + std::to_string(kMaxAppendedRows) + " rows can be added at a time.");
    const GridModel::NamedStep step(grid_.Model(), "Add Rows");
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
        rows.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    buffer_ = std::move(rows);
}

void RowCommands::Paste()
{
    const GridModel::NamedStep step(grid_.Model(), "Paste Rows");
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
        const std::string text = rows[k].toUtf8().toStdString();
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
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QString RowCommands::PasteCells()
{
    const QString clipboard = QGuiApplication::clipboard()->text();
    if (clipboard.isEmpty() || grid_.Model().rowCount() == 0) return QString();
    const GridModel::NamedStep step(grid_.Model(), "Paste");
    const std::string text = clipboard.toUtf8().toStdString();
    // Each pasted cell is asked of the page's own rule, as the cell editor's commit asks it.
    gridstore::PastePlan plan = gridstore::PlanPaste(
        grid_.Model().Store(), grid_.Col(), grid_.Row(), text, [&](int col, std::string_view cell) {
            const QString qcell = QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
            return (grid_.refusedEdit ? grid_.refusedEdit(col, qcell) : RefusedCellCharacters(qcell))
                .toUtf8()
                .toStdString();
        });
    if (plan.refused) {
        const QString column = grid_.FixedRows() > 0 ? QString::fromUtf8(grid_.Cells(plan.refusedCol, 0))
                                                     : QString::number(plan.refusedCol + 1);
        throw std::runtime_error(QStringLiteral("Nothing was pasted: the text for row %1, column %2 cannot be kept. %3")
                                     .arg(plan.refusedRow)
                                     .arg(column, QString::fromUtf8(plan.reason))
                                     .toUtf8()
                                     .toStdString());
    }
    const int rows = static_cast<int>(plan.rows.size());
    // The status is made before the change: once the rows are pasted, nothing may fail.
    QString status = QStringLiteral("Pasted %1 row(s).").arg(rows);
    if (plan.headerSkipped) status += QStringLiteral(" The first line, the field names, was left out.");
    if (plan.rowsLeftOut > 0 || plan.colsLeftOut > 0)
        status += QStringLiteral(" Left out, beyond the grid: %1 row(s) and %2 column(s).")
                      .arg(plan.rowsLeftOut)
                      .arg(plan.colsLeftOut);
    QString withDropped = status + QLatin1Char(' ') + HistoryDroppedText(grid_.Model().Store().HistoryBudget());
    const std::uint64_t dropped = grid_.Model().Store().DroppedSteps();
    if (rows > 0) grid_.Model().ChangeRows(plan.first, rows, std::move(plan.rows), grid_.FixedRows());
    if (grid_.Model().Store().DroppedSteps() != dropped) status.swap(withDropped);
    return status;
}
