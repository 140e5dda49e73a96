// Searching the grids by id and by words of a name, and the prompts that ask for the text.
#include "GridSearch.h"

#include "Dialogs.h"
#include "TStringGrid.h"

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

GridSearch::GridSearch(Dialogs& dialogs, QWidget* dialogParent) : dialogs_(dialogs), dialogParent_(dialogParent) {}

bool GridSearch::Ask(const QString& label, QString& remembered)
{
    QString value = remembered;
    if (!dialogs_.InputQuery(dialogParent_, QStringLiteral("Search"), label, value)) return false;
    remembered = value;
    return true;
}

void GridSearch::Find(Direction direction, Kind kind, const QString& query, TStringGrid& grid)
{
    std::string text;
    if (!ToCellText(query, text)) return;
    const GridModel& model = grid.Model();
    // A fixed row is never searched, so the header never becomes the current row.
    const int first = grid.FixedRows();
    const int last = grid.RowCount() - 1;
    int found = -1;
    if (kind == Kind::ById) {
        found = model.FindEqual(0, first, last, text);
    } else {
        const int nameCol = 2;
        if (grid.ColCount() <= nameCol) return;
        const WordQuery words(text);
        const int below = std::max(grid.Row() + 1, first);
        if (direction == Direction::FromEnd) {
            for (int r = last; r >= below && found < 0; --r)
                if (words.Matches(model.Cell(nameCol, r))) found = r;
        } else {
            for (int r = direction == Direction::FromStart ? first : below; r <= last && found < 0; ++r)
                if (words.Matches(model.Cell(nameCol, r))) found = r;
        }
    }
    if (found >= 0) grid.SetRow(found);
}

void GridSearch::FindId(TStringGrid& grid, bool ask)
{
    if ((ask || id_.isEmpty()) && !Ask(QStringLiteral("id:"), id_)) return;
    Find(Direction::FromStart, Kind::ById, id_, grid);
}

void GridSearch::FindName(TStringGrid& grid, Direction direction, bool ask)
{
    if (ask || name_.isEmpty()) {
        if (!Ask(QStringLiteral("Name:"), name_)) return;
        // A name just entered is looked for from the top, except by FromEnd, which looks from
        // the end.
        if (direction == Direction::FromCurrent) direction = Direction::FromStart;
    }
    Find(direction, Kind::ByName, name_, grid);
}
