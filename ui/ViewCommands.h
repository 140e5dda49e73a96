#pragma once
// What a grid's view shows: a click on a column's header sorts the view by that column
// (ascending, then descending, then back to the file's order), and the filter of a column shows
// only the rows whose cell holds a text or lies in a number range. The rules are the store's
// (gridstore/ViewRules.h, gridstore/ViewOrder.h), the order the grid model's; the file's rows
// and their order never change because of them.
#include "ViewRules.h"

#include <QString>

#include <functional>

class Dialogs;
class QWidget;
class TStringGrid;

// How column col of the grid reads in a sort and a filter: its kind and decimal separator from
// the grid's column rules (texts without them), texts folded without regard to case in every
// script.
gridstore::ColumnReading ColumnReadingOf(const TStringGrid& grid, int col);

// The next sort of a click on column col's header: ascending by a column not sorted by, then
// descending, then the file's order. The current cell stays on its file row. Returns the status
// text ("Sorted by skill_id, ascending."). A sort of many rows shows its progress in window
// (through dialogs) and may be cancelled: then it throws tables::WorkCancelled and the view is
// as it was. Without dialogs, no progress is shown.
QString SortByColumn(Dialogs& dialogs, QWidget* window, TStringGrid& grid, int col);
QString SortByColumn(TStringGrid& grid, int col);

// Asks for the filter of the grid's current column (Dialogs::AskFilter), offering the one it has:
// an answer sets it (one filter at a time: it replaces a filter of another column), an empty one
// clears it, Cancel changes nothing. A filter that is not one is refused with its reason, naming
// the column, and so is a search whose steps spend the command's budget (gridstore::StepBudget).
// The filter of many rows shows its progress and may be cancelled (tables::WorkCancelled: the
// view is as it was). Returns the status text ("Filter on skill_id: >= 1000. 12 of 3000 rows
// shown.").
QString FilterColumn(Dialogs& dialogs, QWidget* dialogParent, TStringGrid& grid);

// Shows the grid's sort on its header (the sort indicator, kept as the model's rule changes) and
// hands a click on a column's header to clicked, once the grid is not busy.
void InstallSortHeader(TStringGrid& grid, std::function<void(int col)> clicked);
