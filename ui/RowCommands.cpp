// Row commands of the grids: delete, append, copy and paste rows.
#include "Unit1.h"

void TMainForm::DeleteSelectedRows(TStringGrid&) {}
void TMainForm::DeleteGridRow(TStringGrid&, int) {}
void TMainForm::AppendRows(TStringGrid&) {}
void TMainForm::CopyRows(TStringGrid&) {}
void TMainForm::PasteRows(TStringGrid&) {}
