#pragma once
// The commands of the grids, each declared once (kGridCommands in GridCommands.cpp): its entry in
// the context menu, its keys, when it is enabled and what it runs. The key dispatch and the
// context menu are both built from that table; a new command is one entry there (its rule lives
// in the grid's RowCommands or the window's GridSearch).
#include <QKeyCombination>
#include <QString>

#include <functional>
#include <memory>

class FindReplace;
class GridSearch;
class QMenu;
class RowCommands;
class TStringGrid;

// What a command acts on: one grid, its row commands, the window's searches, and where a command
// reports a status text.
struct GridCommandTarget {
    TStringGrid& grid;
    RowCommands& rows;
    GridSearch& search;
    FindReplace& replace;
    bool hasNames;         // the skill name page: its name searches apply
    bool showsSkillNames;  // a page that shows skill names beside its ids
    std::function<void(const QString&)> setStatus;
    // Goes to the current row's skill (its id and level) on the next page that has it.
    std::function<void()> goToSameSkill;
    // Asks for a SkillName file whose names the pages show beside their ids, and reads it.
    std::function<void()> loadSkillNames;
    // Lists the kept versions of the page's file and puts the one chosen in the grid.
    std::function<void()> restoreVersion;
};

// Runs the command of a key pressed on the grid (only Shift, Ctrl and Alt count as modifiers);
// false when the key has none.
bool RunGridKey(const GridCommandTarget& target, int key, Qt::KeyboardModifiers modifiers);

// The grid's context menu: every command of the grid with its key, enabled only where it would
// act. Choosing one presses its key on the grid, so an entry does exactly what its key does.
std::unique_ptr<QMenu> GridCommandMenu(const GridCommandTarget& target);
