#pragma once
// Find and Replace (Ctrl+H): the window's questions and the grid's changes. The window is modal
// and asked through Dialogs::FindReplace again after each Find Next, Replace and Replace All,
// until Close; what each does to the rows is the store's rule (gridstore/ReplaceRule.h), with
// the matchers of ui/CellMatchers.h.
#include "FindReplaceQuery.h"
#include "ReplaceRule.h"

#include <QString>

#include <functional>

class Dialogs;
class QWidget;
class TStringGrid;

// One object for the window's three grids, which share the query last used: the window offers
// it again.
class FindReplace {
public:
    // Questions go through dialogs, as children of dialogParent.
    FindReplace(Dialogs& dialogs, QWidget* dialogParent);
    FindReplace(const FindReplace&) = delete;
    FindReplace& operator=(const FindReplace&) = delete;

    // Shows the window over grid until Close. The selection the window opened on is the scope
    // "the selection" for as long as it stays open (Find Next moves the current cell). Each
    // action's failure (a query that cannot run, a replacement a cell cannot keep) is shown in
    // an error box, changing nothing, and the window comes back. What the last action did goes
    // to the window's line of news and to setStatus.
    void Run(TStringGrid& grid, const std::function<void(const QString&)>& setStatus);

    // The actions, as the window's buttons run them, over the cells of scope (grid rows).
    // Each returns its news. A search that goes over many cells shows its progress and may be
    // cancelled (tables::WorkCancelled, nothing changed); its expression's steps are one budget
    // for the whole action (QueryError when it is spent, nothing changed). Find Next: the next cell after the current one that matches, in
    // reading order, round the scope, becomes the current cell.
    QString FindNext(TStringGrid& grid, const gridstore::CellRect& scope) const;
    // The current cell's matches replaced (one step, "Replace") when it is in the scope and
    // matches, then Find Next.
    QString Replace(TStringGrid& grid, const gridstore::CellRect& scope) const;
    // Every match of the scope replaced, as one step "Replace All (N cells)"; a cell that cannot
    // keep its new text refuses the whole step, naming its row and column.
    QString ReplaceAll(TStringGrid& grid, const gridstore::CellRect& scope) const;

    // The cells the query's scope covers on grid: the current column, the selection given, or
    // every column; all rows for a column.
    gridstore::CellRect ScopeOf(const TStringGrid& grid, const gridstore::CellRect& selection) const;

    const FindReplaceQuery& Query() const { return query_; }
    void SetQuery(const FindReplaceQuery& query) { query_ = query; }

private:
    Dialogs& dialogs_;
    QWidget* dialogParent_;
    FindReplaceQuery query_;
};
