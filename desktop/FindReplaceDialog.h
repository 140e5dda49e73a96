#pragma once
// The Find and Replace window of the desktop (QtDialogs::FindReplace shows it).
#include "FindReplaceQuery.h"

class QWidget;

// Shows the window modally with the query offered and news (what the last action did, empty
// when none) on its last line; returns the button pressed, and the query as the user left it
// (Close too: the texts typed are offered again next time).
FindReplaceAction RunFindReplaceDialog(QWidget* parent, FindReplaceQuery& query, const QString& news);
