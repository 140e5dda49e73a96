// Find and Replace over one grid: the window asked again after each action, and each action as
// the store's rule.
#include "FindReplace.h"

#include "CellMatchers.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "LongCommand.h"
#include "RowCommands.h"
#include "StopSignals.h"
#include "TStringGrid.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using gridstore::CellPlace;
using gridstore::CellRect;

// Why column col cannot keep a new text: what the cell editor refuses (characters, length, and
// for a number column a text its save would not convert), a number kept as its save writes it.
gridstore::CellRefusal RefusalOf(const TStringGrid& grid)
{
    return [&grid](int col, std::string& text) { return grid.RefusedCell(col, text); };
}

// A column as messages name it: its field name, or its number in a grid without a header.
QString ColumnName(const TStringGrid& grid, int col)
{
    return grid.FixedRows() > 0 ? QString::fromUtf8(grid.Cells(col, 0)) : QString::number(col + 1);
}

[[noreturn]] void ThrowRefused(const TStringGrid& grid, const gridstore::ReplacePlan& plan)
{
    throw std::runtime_error(QStringLiteral("Nothing was replaced: the text for row %1, column %2 cannot be kept. %3")
                                 .arg(grid.Model().StoreRow(plan.refusedCell.row))
                                 .arg(ColumnName(grid, plan.refusedCell.col), QString::fromUtf8(plan.reason))
                                 .toUtf8()
                                 .toStdString());
}

QString CellsText(int cells) { return cells == 1 ? QStringLiteral("1 cell") : QStringLiteral("%1 cells").arg(cells); }

// Commits the replace rule(store) makes as one step named name (null: the name the rule gave
// it) and returns "Replaced N cells.", with the history's note when the step made it drop its
// oldest steps; an empty text when no cell changes. The texts are made before the change: once
// it is made, nothing may fail.
template <class Rule>
QString CommitReplace(TStringGrid& grid, const char* name, Rule&& rule)
{
    const GridModel::NamedStep step(grid.Model(), name);
    const std::uint64_t dropped = grid.Model().Store().DroppedSteps();
    QString news, withDropped;
    grid.Model().ApplyRule([&](gridstore::RowStore& store) {
        gridstore::ReplacePlan plan = rule(store);
        if (plan.refused) ThrowRefused(grid, plan);
        if (plan.change) {
            news = QStringLiteral("Replaced %1.").arg(CellsText(plan.cells));
            withDropped = news + QLatin1Char(' ') + HistoryDroppedText(store.HistoryBudget());
        }
        return std::move(plan.change);
    });
    if (grid.Model().Store().DroppedSteps() != dropped) news.swap(withDropped);
    return news;
}

}  // namespace

FindReplace::FindReplace(Dialogs& dialogs, QWidget* dialogParent) : dialogs_(dialogs), dialogParent_(dialogParent) {}

CellRect FindReplace::ScopeOf(const TStringGrid& grid, const CellRect& selection) const
{
    const int lastRow = grid.RowCount() - 1;
    switch (query_.scope) {
    case FindReplaceQuery::Scope::CurrentColumn: return {grid.Col(), 0, grid.Col(), lastRow};
    case FindReplaceQuery::Scope::Selection: return selection;
    case FindReplaceQuery::Scope::EveryColumn: break;
    }
    return {0, 0, grid.ColCount() - 1, lastRow};
}

QString FindReplace::FindNext(TStringGrid& grid, const CellRect& scope) const
{
    const auto match = MakeCellMatch(query_);
    std::optional<CellPlace> found;
    {
        // Round the whole table, maybe: one budget, the progress shown and Escape taken.
        LongCommand command(dialogs_, dialogParent_, grid, QStringLiteral("Finding the next match..."));
        // The rows the view shows, in its order; messages name the file's rows.
        found = gridstore::FindNextMatch(grid.Model().Shown(), scope, {grid.Col(), grid.Row()}, *match, command.Work());
    }
    if (!found) return QStringLiteral("No cell matches.");
    grid.SetCurrentCell(found->col, found->row);
    return QStringLiteral("Found in row %1, column %2.")
        .arg(grid.Model().StoreRow(found->row))
        .arg(ColumnName(grid, found->col));
}

QString FindReplace::Replace(TStringGrid& grid, const CellRect& scope) const
{
    const auto match = MakeCellMatch(query_);
    const CellPlace here{grid.Col(), grid.Row()};
    const gridstore::GridRows shown = grid.Model().Shown();
    gridstore::CommandWork work;  // one cell: its own budget
    const QString replaced = scope.Holds(here) ? CommitReplace(grid, "Replace", [&](gridstore::RowStore& store) {
        return gridstore::MakeReplaceCell(store, shown, here, *match, RefusalOf(grid), work);
    })
                                               : QString();
    const QString next = FindNext(grid, scope);
    return replaced.isEmpty() ? next : replaced + QLatin1Char(' ') + next;
}

QString FindReplace::ReplaceAll(TStringGrid& grid, const CellRect& scope) const
{
    const auto match = MakeCellMatch(query_);
    // Only the rows the view shows (a filter's), in its order.
    const gridstore::GridRows shown = grid.Model().Shown();
    // One budget for every cell, the progress shown, Escape taken: the change is made whole
    // before it is committed, so a cancel changes nothing.
    LongCommand command(dialogs_, dialogParent_, grid, QStringLiteral("Replacing..."));
    const QString news = CommitReplace(grid, nullptr, [&](gridstore::RowStore& store) {
        return gridstore::MakeReplaceAll(store, shown, scope, *match, RefusalOf(grid), command.Work());
    });
    return news.isEmpty() ? QStringLiteral("Nothing to replace: no cell matches.") : news;
}

void FindReplace::Run(TStringGrid& grid, const std::function<void(const QString&)>& setStatus)
{
    const TGridRect s = grid.Selection();
    const CellRect selection{s.Left, s.Top, s.Right, s.Bottom};
    QString news;
    bool ending = false;
    for (;;) {
        // A stop signal or a close of the main window during an action ends this window too.
        if (ending || codec::StopSignal()) return;
        const FindReplaceAction action = dialogs_.FindReplace(dialogParent_, query_, news);
        if (action == FindReplaceAction::Close) return;
        news.clear();
        // Each action is guarded on its own: its failure is shown, it changed nothing, and the
        // window comes back with the query as it was.
        Guarded(dialogs_, dialogParent_, [&] {
            const CellRect scope = ScopeOf(grid, selection);
            try {
                switch (action) {
                case FindReplaceAction::FindNext: news = FindNext(grid, scope); break;
                case FindReplaceAction::Replace: news = Replace(grid, scope); break;
                case FindReplaceAction::ReplaceAll: news = ReplaceAll(grid, scope); break;
                case FindReplaceAction::Close: break;
                }
            } catch (const tables::WorkCancelled& e) {
                news = CancelledText();
                ending = e.Ending();
            }
            setStatus(news);
        });
    }
}
