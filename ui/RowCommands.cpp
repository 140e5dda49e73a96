// The row commands of a grid: delete, append, copy and paste rows. Each works on whole rows of
// the model, so it stays quick on a grid of a million rows.
#include "RowCommands.h"

#include "CellPaste.h"
#include "GridRules.h"
#include "CellText.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "TStringGrid.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <functional>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The data rows of the grid's selection, in grid rows (the rows the view shows).
gridstore::RowSpan DataRows(const TStringGrid& grid)
{
    const TGridRect s = grid.Selection();
    return {std::max(s.Top, grid.FixedRows()), std::min(s.Bottom, grid.RowCount() - 1)};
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

bool RowCommands::HasSelectedRows() const { return !DataRows(grid_).Empty(); }

void RowCommands::DeleteSelected()
{
    if (!dialogs_.Confirm(dialogParent_, QStringLiteral("Delete selected row/s ?"))) return;
    const GridModel::NamedStep step(grid_.Model(), "Delete Rows");
    // One change of the grid (one undo step), by the store's rule of what a delete keeps.
    // The file rows the view shows there, wherever they lie in the file.
    const gridstore::RowSpan rows = DataRows(grid_);
    const gridstore::GridRows shown = grid_.Model().Shown();
    grid_.Model().ApplyRule(
        [rows, &shown](gridstore::RowStore& store) { return gridstore::MakeDeleteRows(store, shown, rows); });
}

void RowCommands::Append()
{
    QString answer;
    if (!dialogs_.InputQuery(dialogParent_, QStringLiteral("Add"), QStringLiteral("Number:"), answer)) return;
    const int count = gridstore::AppendCountOf(answer.toUtf8().toStdString());
    if (count <= 0) return;
    const GridModel::NamedStep step(grid_.Model(), "Add Rows");
    grid_.Model().AppendFilledRows(count, "0");
}

void RowCommands::InsertRows()
{
    QString answer;
    if (!dialogs_.InputQuery(dialogParent_, QStringLiteral("Insert"), QStringLiteral("Number:"), answer)) return;
    const int count = gridstore::AppendCountOf(answer.toUtf8().toStdString());
    if (count <= 0) return;
    const GridModel::NamedStep step(grid_.Model(), "Insert Rows");
    const std::uint64_t before = grid_.Model().Store().LastStep();
    const int at = grid_.Row(), col = grid_.Col();
    const gridstore::GridRows shown = grid_.Model().Shown();
    grid_.Model().ApplyRule([&](gridstore::RowStore& store) {
        return gridstore::MakeInsertRows(store, shown, at, count, col);
    });
    GoAfter(before);
}

void RowCommands::Copy()
{
    // A selection on no row (a table with a header only) leaves the buffer as it was.
    gridstore::CopiedRows copied = gridstore::CopyRows(grid_.Model().Shown(), DataRows(grid_));
    if (copied.Empty()) return;
    buffer_ = std::move(copied);
}

void RowCommands::Paste()
{
    const GridModel::NamedStep step(grid_.Model(), "Paste Rows");
    // Over the rows the view shows, from the current one down.
    const int first = grid_.Row();
    const gridstore::GridRows shown = grid_.Model().Shown();
    grid_.Model().ApplyRule([&](gridstore::RowStore& store) {
        return gridstore::MakePasteRows(store, shown, first, buffer_);
    });
}

void RowCommands::InsertCopied()
{
    const GridModel::NamedStep step(grid_.Model(), "Insert Copied Rows");
    const std::uint64_t before = grid_.Model().Store().LastStep();
    const int at = grid_.Row(), col = grid_.Col();
    const gridstore::GridRows shown = grid_.Model().Shown();
    grid_.Model().ApplyRule([&](gridstore::RowStore& store) {
        return gridstore::MakeInsertCopiedRows(store, shown, at, col, buffer_);
    });
    GoAfter(before);
}

void RowCommands::ClearCells()
{
    const GridModel::NamedStep step(grid_.Model(), "Clear Cells");
    const TGridRect s = grid_.Selection();
    const gridstore::GridPlace area{grid_.Col(), grid_.Row(), s.Left, s.Top, s.Right, s.Bottom};
    const gridstore::GridRows shown = grid_.Model().Shown();
    const gridstore::ColumnRules* rules = grid_.Rules();
    grid_.Model().ApplyRule([&](gridstore::RowStore& store) {
        return gridstore::MakeClearCells(store, shown, area, rules);
    });
}

void RowCommands::GoAfter(std::uint64_t stepBefore)
{
    const gridstore::RowStore& store = grid_.Model().Store();
    if (store.LastStep() == stepBefore) return;
    const std::optional<gridstore::RowStore::DoneStep> done = store.LastDoneStep();
    if (!done) return;
    // The step is made: going where it leaves the user may not fail it.
    AfterCommit([&] { grid_.SetPlace(grid_.Model().ViewPlace(done->after)); });
}

QStringList RowCommands::Buffer() const
{
    QStringList rows;
    for (const std::string& text : buffer_.texts)
        rows.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return rows;
}

void RowCommands::SetBuffer(const QStringList& rows)
{
    gridstore::CopiedRows copied;
    for (const QString& row : rows) copied.texts.push_back(row.toUtf8().toStdString());
    buffer_ = std::move(copied);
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
    // Whole rows copied keep the records they came from, for a paste of this very text.
    const bool wholeRows = left == 0 && right == grid_.ColCount() - 1;
    gridstore::CopiedRows copied;
    const gridstore::RowStore& store = grid_.Model().Store();
    for (int r = first; r <= last; ++r) {
        grid_.Model().RowCellViews(r, cells);
        for (int c = left; c <= right; ++c) {
            if (c > left) text += '\t';
            text.append(cells[static_cast<std::size_t>(c)]);
        }
        text += '\n';
        if (wholeRows) copied.origins.push_back(r < fixed ? std::nullopt : store.HandleAt(grid_.Model().StoreRow(r)).Origin());
    }
    copied.source = store.SharedSource();
    const QString clip = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    clipboardRows_ = {};
    QGuiApplication::clipboard()->setText(clip);
    if (wholeRows) clipboardRows_ = {std::hash<std::string>()(text), text.size(), std::move(copied)};
}

QString RowCommands::PasteCells()
{
    const QString clipboard = QGuiApplication::clipboard()->text();
    if (clipboard.isEmpty() || grid_.Model().rowCount() == 0) return QString();
    const GridModel::NamedStep step(grid_.Model(), "Paste");
    const std::string text = clipboard.toUtf8().toStdString();
    // Each pasted cell is asked of the page's own rule, as the cell editor's commit asks it.
    // Down the rows the view shows.
    gridstore::PastePlan plan =
        gridstore::PlanPaste(grid_.Model().Shown(), grid_.Col(), grid_.Row(), text,
                             [&](int col, std::string& cell) { return grid_.RefusedCell(col, cell); });
    if (plan.refused)
        throw std::runtime_error(QStringLiteral("Nothing was pasted: the text for %1 cannot be kept. %2")
                                     .arg(grid_.CellName(plan.refusedCol, plan.refusedRow), QString::fromUtf8(plan.reason))
                                     .toUtf8()
                                     .toStdString());
    if (plan.unchanged) return QStringLiteral("Nothing changed: the cells already held the pasted texts.");
    const int rows = static_cast<int>(plan.rows.size());
    // The status is made before the change: once the rows are pasted, nothing may fail.
    QString status = QStringLiteral("Pasted %1 row(s).").arg(rows);
    if (plan.headerSkipped) status += QStringLiteral(" The first line, the field names, was left out.");
    if (plan.rowsLeftOut > 0 || plan.colsLeftOut > 0)
        status += QStringLiteral(" Left out, beyond the grid: %1 row(s) and %2 column(s).")
                      .arg(plan.rowsLeftOut)
                      .arg(plan.colsLeftOut);
    QString withDropped = status + QLatin1Char(' ') + HistoryDroppedText(grid_.Model().Store().HistoryBudget());
    // Whole rows this grid copied, pasted back whole: each keeps the record it came from.
    gridstore::CopiedRows copied;
    if (grid_.Col() == 0 && clipboardRows_.size == text.size() && clipboardRows_.hash == std::hash<std::string>()(text)) {
        copied = clipboardRows_.rows;
        const std::size_t skip = plan.headerSkipped ? 1 : 0;
        copied.origins.erase(copied.origins.begin(),
                             copied.origins.begin() + static_cast<std::ptrdiff_t>(std::min(skip, copied.origins.size())));
    }
    const std::uint64_t dropped = grid_.Model().Store().DroppedSteps();
    if (rows > 0) {
        const gridstore::GridRows shown = grid_.Model().Shown();
        grid_.Model().ApplyRule([&](gridstore::RowStore& store) {
            return gridstore::MakeShownRowsOver(store, shown, plan.first, std::move(plan.rows), copied);
        });
    }
    if (grid_.Model().Store().DroppedSteps() != dropped) status.swap(withDropped);
    return status;
}
