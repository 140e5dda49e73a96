#pragma once
// Searching the grids by id and by words of a name, with the texts the user last looked for,
// and the word match of the name search on cell texts in any script.
#include "GridRules.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class Dialogs;
class QWidget;
class TStringGrid;

// The search of the window: one object for the three grids, which share the remembered id and
// name. The prompt offers the remembered text; OK replaces it (even with an empty text).
class GridSearch {
public:
    using Direction = gridstore::SearchDirection;
    enum class Kind { ById, ByName };

    // Prompts go through dialogs, as children of dialogParent.
    GridSearch(Dialogs& dialogs, QWidget* dialogParent);
    GridSearch(const GridSearch&) = delete;
    GridSearch& operator=(const GridSearch&) = delete;

    // Looks for query in grid and makes the row found the current row; nothing changes when no
    // data row matches. By id: the first row whose column 0 is query, from the top. By name:
    // the first row whose column 2 holds every word of query (see WordQuery), from the top,
    // from the row below the current one, or upwards from the last row to the one below the
    // current one. A fixed row is never searched.
    void Find(Direction direction, Kind kind, const QString& query, TStringGrid& grid);

    // Looks for the remembered id from the top; asks for it first when ask is true or no id
    // is remembered. Cancel at the prompt searches nothing.
    void FindId(TStringGrid& grid, bool ask);
    // Looks for the remembered name in the direction given; asks for it first when ask is true
    // or no name is remembered. A name just entered is looked for from the top, or by FromEnd
    // from the end.
    void FindName(TStringGrid& grid, Direction direction, bool ask);

    // Asks for the filter of the grid's current column and shows the rows it passes (see
    // ViewCommands.h: FilterColumn); returns the status text.
    QString Filter(TStringGrid& grid);

    // The texts last looked for.
    const QString& Id() const { return id_; }
    const QString& Name() const { return name_; }
    void SetId(const QString& id) { id_ = id; }
    void SetName(const QString& name) { name_ = name; }

private:
    // The search prompt with the label given, offering remembered; OK replaces it.
    bool Ask(const QString& label, QString& remembered);

    Dialogs& dialogs_;
    QWidget* dialogParent_;
    QString id_;
    QString name_;
};

// A name query cut into words. Each blank ends a word, so two blanks in a row or a leading blank
// give an empty word, which never occurs; the text after the last blank is a word only when it
// is not empty. Only the blank separates words. Words match without regard to case in every
// script (Unicode case folding: "удар" finds "Удар силы"). Texts are UTF-8.
class WordQuery {
public:
    explicit WordQuery(std::string_view query);
    // True when every word occurs somewhere in the cell (always for a query without words).
    bool Matches(std::string_view cell) const;

private:
    std::vector<QString> words_;         // case-folded
    std::vector<std::string> utf8Words_;  // the same, as UTF-8, for ASCII cells
    bool allAscii_ = true;               // every folded word is ASCII
    bool hasEmptyWord_ = false;
};

// True when every word of query occurs in cell; see WordQuery.
bool ContainsAllWords(std::string_view query, std::string_view cell);
