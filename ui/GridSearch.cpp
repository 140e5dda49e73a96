// Searching the grids by id and by words of a name.
#include "Unit1.h"

void TMainForm::SearchGrid(SearchDirection, SearchKind, const QString&, TStringGrid&) {}
void TMainForm::SearchKey(TStringGrid&, int, Qt::KeyboardModifiers) {}
