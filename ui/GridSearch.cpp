// Searching the grids by id and by words of a name, and the search keys that ask for the text.
#include "GridSearch.h"

#include "Unit1.h"

#include <algorithm>

namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContainsFolded(std::string_view cell, const std::string& foldedWord)
{
    return std::search(cell.begin(), cell.end(), foldedWord.begin(), foldedWord.end(),
                       [](char c, char w) { return Fold(c) == w; }) != cell.end();
}

// The grid texts are 8-bit: a query character beyond Latin-1 occurs in no cell.
bool ToCellText(const QString& query, std::string& text)
{
    for (const QChar c : query)
        if (c.unicode() > 0xFF) return false;
    text = query.toLatin1().toStdString();
    return true;
}

// The search prompt, offering the remembered text; OK replaces it (even with an empty text).
bool Ask(TMainForm& form, const QString& label, QString& remembered)
{
    QString value = remembered;
    if (!form.dialogs().InputQuery(&form, QStringLiteral("Search"), label, value)) return false;
    remembered = value;
    return true;
}

}  // namespace

WordQuery::WordQuery(std::string_view query)
{
    std::string word;
    for (const char c : query) {
        if (c == ' ') {
            hasEmptyWord_ = hasEmptyWord_ || word.empty();
            words_.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(Fold(c));
        }
    }
    if (!word.empty()) words_.push_back(std::move(word));
}

bool WordQuery::Matches(std::string_view cell) const
{
    if (hasEmptyWord_) return false;
    return std::all_of(words_.begin(), words_.end(), [cell](const std::string& w) { return ContainsFolded(cell, w); });
}

bool ContainsAllWords(std::string_view query, std::string_view cell) { return WordQuery(query).Matches(cell); }

void TMainForm::SearchGrid(SearchDirection direction, SearchKind kind, const QString& query, TStringGrid& grid)
{
    std::string text;
    if (!ToCellText(query, text)) return;
    const GridModel& model = grid.Model();
    // A fixed row is never searched, so the header never becomes the current row.
    const int first = grid.FixedRows();
    const int last = grid.RowCount() - 1;
    int found = -1;
    if (kind == SearchKind::ById) {
        found = model.FindEqual(0, first, last, text);
    } else {
        const int nameCol = 2;
        if (grid.ColCount() <= nameCol) return;
        const WordQuery words(text);
        const int below = std::max(grid.Row() + 1, first);
        if (direction == SearchDirection::FromEnd) {
            for (int r = last; r >= below && found < 0; --r)
                if (words.Matches(model.CellView(nameCol, r))) found = r;
        } else {
            for (int r = direction == SearchDirection::FromStart ? first : below; r <= last && found < 0; ++r)
                if (words.Matches(model.CellView(nameCol, r))) found = r;
        }
    }
    if (found >= 0) grid.SetRow(found);
}

void TMainForm::SearchKey(TStringGrid& grid, int key, Qt::KeyboardModifiers shift)
{
    const bool ctrlOnly = shift == Qt::ControlModifier;
    if ((key == Qt::Key_G && ctrlOnly) || key == Qt::Key_F1) {
        // Ctrl+G always asks; F1 asks only when no id is remembered.
        if ((key == Qt::Key_G || SearchId.isEmpty()) && !Ask(*this, QStringLiteral("id:"), SearchId)) return;
        SearchGrid(SearchDirection::FromStart, SearchKind::ById, SearchId, grid);
        return;
    }
    // The name searches are on the skill name page only.
    if (&grid != StringGrid1) return;
    SearchDirection direction;
    bool alwaysAsk = false;
    if (key == Qt::Key_F && ctrlOnly) {
        direction = SearchDirection::FromStart;
        alwaysAsk = true;
    } else if (key == Qt::Key_F2) {
        direction = SearchDirection::FromStart;
    } else if (key == Qt::Key_F3) {
        direction = SearchDirection::FromCurrent;
    } else if (key == Qt::Key_F4) {
        direction = SearchDirection::FromEnd;
    } else {
        return;
    }
    if (alwaysAsk || SearchName.isEmpty()) {
        if (!Ask(*this, QStringLiteral("Name:"), SearchName)) return;
        // A name just entered is looked for from the top, except by F4, which looks from the end.
        if (direction == SearchDirection::FromCurrent) direction = SearchDirection::FromStart;
    }
    SearchGrid(direction, SearchKind::ByName, SearchName, grid);
}
