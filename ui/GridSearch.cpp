// Searching the grids by id and by words of a name, and the prompts that ask for the text.
#include "GridSearch.h"

#include "Dialogs.h"
#include "TStringGrid.h"
#include "ViewCommands.h"

#include <algorithm>

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool ContainsAsciiFolded(std::string_view cell, const std::string& foldedWord)
{
    return std::search(cell.begin(), cell.end(), foldedWord.begin(), foldedWord.end(),
                       [](char c, char w) { return FoldAscii(c) == w; }) != cell.end();
}

}  // namespace

WordQuery::WordQuery(std::string_view query)
{
    const QString folded = QString::fromUtf8(query.data(), static_cast<qsizetype>(query.size())).toCaseFolded();
    const QStringList words = folded.split(QLatin1Char(' '));
    // Each blank ends a word: the text after the last blank is a word only when it is not empty.
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i].isEmpty()) {
            if (i + 1 < words.size()) hasEmptyWord_ = true;
            continue;
        }
        words_.push_back(words[i]);
        std::string utf8 = words[i].toUtf8().toStdString();
        allAscii_ = allAscii_ && IsAscii(utf8);
        utf8Words_.push_back(std::move(utf8));
    }
}

bool WordQuery::Matches(std::string_view cell) const
{
    if (hasEmptyWord_) return false;
    if (words_.empty()) return true;
    // Most cells of most tables are ASCII: compared in place, folding A to Z. A folded word
    // beyond ASCII never occurs in an ASCII cell, whose folded form is ASCII too.
    if (IsAscii(cell)) {
        return allAscii_ && std::all_of(utf8Words_.begin(), utf8Words_.end(), [cell](const std::string& w) {
                   return ContainsAsciiFolded(cell, w);
               });
    }
    const QString folded = QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())).toCaseFolded();
    return std::all_of(words_.begin(), words_.end(), [&folded](const QString& w) { return folded.contains(w); });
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
    const std::string text = query.toUtf8().toStdString();
    // The rows the view shows, in its order.
    const gridstore::GridRows shown = grid.Model().Shown();
    int found = -1;
    if (kind == Kind::ById) {
        found = gridstore::FindIdRow(shown, text);
    } else {
        const WordQuery words(text);
        found = gridstore::FindNameRow(shown, direction, grid.Row(),
                                       [&words](std::string_view cell) { return words.Matches(cell); });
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

QString GridSearch::Filter(TStringGrid& grid) { return FilterColumn(dialogs_, dialogParent_, grid); }
