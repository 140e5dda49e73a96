#pragma once
// What the Find and Replace window asks (the text to find, its replacement, where and how to
// look) and the button pressed. Qt Core only.
#include <QString>

struct FindReplaceQuery {
    // Where to look: the current column, the cells selected when the window opened, or every
    // column; a column's every data row.
    enum class Scope { CurrentColumn, Selection, EveryColumn };
    QString findWhat, replaceWith;
    Scope scope = Scope::CurrentColumn;
    bool matchCase = false;
    // The cell's whole text must match, and the whole text is replaced.
    bool wholeCell = false;
    // Find what is a regular expression; \1 or $1 in the replacement is the text of its group 1.
    bool regularExpression = false;
};

// The window's buttons: Find Next (the default, Enter), Replace, Replace All, and Close (also
// Escape and the title bar's close).
enum class FindReplaceAction { FindNext, Replace, ReplaceAll, Close };
