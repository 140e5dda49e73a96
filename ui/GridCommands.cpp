#include "GridCommands.h"

#include "FindReplace.h"
#include "GridModel.h"
#include "GridSearch.h"
#include "RowCommands.h"
#include "TStringGrid.h"
#include "TableKinds.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

namespace {

// A key of a command: its key and modifiers, or any modifiers (the function keys).
struct CommandKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool anyModifiers = false;

    bool Matches(int k, Qt::KeyboardModifiers m) const
    {
        return key != Qt::Key(0) && k == key && (anyModifiers || m == modifiers);
    }
};

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

CommandKey Ctrl(Qt::Key key) { return {key, kCtrl}; }
CommandKey Plain(Qt::Key key) { return {key, Qt::NoModifier, true}; }

// The pages a command is on.
enum CommandPages { kEveryPage, kNamePage, kPagesShowingNames };

struct GridCommand {
    const char* menuText;
    QString (*menuTextOf)(const GridCommandTarget&);  // when set, the entry's text of the moment
    CommandKey keys[2];  // the first is the one the menu shows and presses; a second may be unset; a
                         // command with no key is the menu's only, run by its entry
    CommandPages pages;
    bool separatorBefore;                    // a new group in the menu
    bool (*enabled)(const GridCommandTarget&);
    void (*run)(const GridCommandTarget&);
    // Why the command does nothing while it is not enabled, said in the status bar when its key
    // is pressed then; none says nothing.
    const char* notEnabled = nullptr;
};

bool Always(const GridCommandTarget&) { return true; }
bool HasRows(const GridCommandTarget& t) { return t.grid.Model().rowCount() > 0; }
bool HasSelectedRows(const GridCommandTarget& t) { return t.rows.HasSelectedRows(); }
bool HasCopiedRows(const GridCommandTarget& t) { return !t.rows.BufferEmpty(); }

void FindName(const GridCommandTarget& t, GridSearch::Direction direction, bool ask)
{
    t.search.FindName(t.grid, direction, ask);
}

// Every command of the grids, in the order of the context menu. Ctrl+G and Ctrl+F always ask;
// F1 asks for the id, and F2 (from the top), F3 (down from the current row) and F4 (up from
// the end) for the name, only when none is remembered.
const GridCommand kGridCommands[] = {
    {"Undo", [](const GridCommandTarget& t) { return t.grid.Model().UndoText(); }, {Ctrl(Qt::Key_Z)}, kEveryPage, false,
     [](const GridCommandTarget& t) { return t.grid.Model().CanUndo(); },
     [](const GridCommandTarget& t) { t.grid.Undo(); }},
    {"Redo", [](const GridCommandTarget& t) { return t.grid.Model().RedoText(); },
     {Ctrl(Qt::Key_Y), {Qt::Key_Z, kCtrl | Qt::ShiftModifier}}, kEveryPage, false,
     [](const GridCommandTarget& t) { return t.grid.Model().CanRedo(); },
     [](const GridCommandTarget& t) { t.grid.Redo(); }},
    {"Copy cells", nullptr, {Ctrl(Qt::Key_C)}, kEveryPage, true, HasRows, [](const GridCommandTarget& t) { t.rows.CopyCells(); },
     "Nothing was copied: the grid has no data rows, only its header."},
    {"Paste cells", nullptr, {Ctrl(Qt::Key_V)}, kEveryPage, false,
     [](const GridCommandTarget& t) { return HasRows(t) && !QGuiApplication::clipboard()->text().isEmpty(); },
     [](const GridCommandTarget& t) {
         // Until the paste reports, the status bar no longer tells of an earlier one: a paste
         // refused or failed changed nothing.
         t.setStatus(QStringLiteral("Nothing was pasted."));
         const QString status = t.rows.PasteCells();
         if (!status.isEmpty()) t.setStatus(status);
     }},
    {"Clear cells", nullptr, {{Qt::Key_Delete, Qt::NoModifier}}, kEveryPage, false, HasRows,
     [](const GridCommandTarget& t) { t.rows.ClearCells(); }},
    {"Copy selected rows", nullptr, {Ctrl(Qt::Key_S)}, kEveryPage, false, HasSelectedRows,
     [](const GridCommandTarget& t) { t.rows.Copy(); }},
    {"Paste copied rows", nullptr, {Ctrl(Qt::Key_D)}, kEveryPage, false, HasCopiedRows,
     [](const GridCommandTarget& t) { t.rows.Paste(); }},
    {"Insert copied rows", nullptr, {{Qt::Key_I, kCtrl | Qt::ShiftModifier}}, kEveryPage, false, HasCopiedRows,
     [](const GridCommandTarget& t) { t.rows.InsertCopied(); }},
    {"Delete selected rows...", nullptr, {Ctrl(Qt::Key_Q)}, kEveryPage, false, HasSelectedRows,
     [](const GridCommandTarget& t) { t.rows.DeleteSelected(); },
     "Nothing was deleted: the grid has no data rows, and its header row stays."},
    {"Add rows...", nullptr, {Ctrl(Qt::Key_N)}, kEveryPage, false, Always, [](const GridCommandTarget& t) { t.rows.Append(); }},
    {"Insert rows...", nullptr, {Ctrl(Qt::Key_I)}, kEveryPage, false, Always,
     [](const GridCommandTarget& t) { t.rows.InsertRows(); }},
    {"Filter rows by the current column...", nullptr, {{Qt::Key_L, kCtrl | Qt::ShiftModifier}}, kEveryPage, true, Always,
     [](const GridCommandTarget& t) {
         const QString status = t.search.Filter(t.grid);
         if (!status.isEmpty()) t.setStatus(status);
     }},
    {"Find id...", nullptr, {Ctrl(Qt::Key_G)}, kEveryPage, true, Always,
     [](const GridCommandTarget& t) { t.search.FindId(t.grid, true); }},
    {"Find id from the start", nullptr, {Plain(Qt::Key_F1)}, kEveryPage, false, Always,
     [](const GridCommandTarget& t) { t.search.FindId(t.grid, false); }},
    {"Find name...", nullptr, {Ctrl(Qt::Key_F)}, kNamePage, false, Always,
     [](const GridCommandTarget& t) { FindName(t, GridSearch::Direction::FromStart, true); }},
    {"Find name from the start", nullptr, {Plain(Qt::Key_F2)}, kNamePage, false, Always,
     [](const GridCommandTarget& t) { FindName(t, GridSearch::Direction::FromStart, false); }},
    {"Find name from the current row", nullptr, {Plain(Qt::Key_F3)}, kNamePage, false, Always,
     [](const GridCommandTarget& t) { FindName(t, GridSearch::Direction::FromCurrent, false); }},
    {"Find name from the end", nullptr, {Plain(Qt::Key_F4)}, kNamePage, false, Always,
     [](const GridCommandTarget& t) { FindName(t, GridSearch::Direction::FromEnd, false); }},
    {"Find and replace...", nullptr, {Ctrl(Qt::Key_H)}, kEveryPage, true, Always,
     [](const GridCommandTarget& t) { t.replace.Run(t.grid, t.setStatus); }},
    {"Same skill on the next page", nullptr, {Ctrl(Qt::Key_J)}, kEveryPage, false, HasRows,
     [](const GridCommandTarget& t) { t.goToSameSkill(); }},
    {"Freeze id columns",
     [](const GridCommandTarget& t) {
         return t.grid.FrozenColumns() ? QStringLiteral("Unfreeze id columns") : QStringLiteral("Freeze id columns");
     },
     {}, kEveryPage, true, Always,
     [](const GridCommandTarget& t) { t.grid.SetFrozenColumns(t.grid.FrozenColumns() ? 0 : tables::kIdColumns); }},
    {"Restore a previous version...", nullptr, {}, kEveryPage, true, Always,
     [](const GridCommandTarget& t) { t.restoreVersion(); }},
};

bool Applies(const GridCommand& command, const GridCommandTarget& target)
{
    switch (command.pages) {
    case kEveryPage: break;
    case kNamePage: return target.hasNames;
    case kPagesShowingNames: return target.showsSkillNames;
    }
    return true;
}

// Presses and releases a key on the grid, as the keyboard would.
void PressKey(TStringGrid& grid, const CommandKey& key)
{
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers);
    QCoreApplication::sendEvent(&grid, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers);
    QCoreApplication::sendEvent(&grid, &release);
}

}  // namespace

bool RunGridKey(const GridCommandTarget& target, int key, Qt::KeyboardModifiers modifiers)
{
    for (const GridCommand& command : kGridCommands) {
        if (!Applies(command, target)) continue;
        for (const CommandKey& k : command.keys) {
            if (!k.Matches(key, modifiers)) continue;
            // A key does what its menu entry would: nothing while the entry is not enabled.
            if (command.enabled(target))
                command.run(target);
            else if (command.notEnabled)
                target.setStatus(QString::fromUtf8(command.notEnabled));
            return true;
        }
    }
    return false;
}

std::unique_ptr<QMenu> GridCommandMenu(const GridCommandTarget& target)
{
    auto menu = std::make_unique<QMenu>(&target.grid);
    for (const GridCommand& command : kGridCommands) {
        if (!Applies(command, target)) continue;
        if (command.separatorBefore) menu->addSeparator();
        const CommandKey key = command.keys[0];
        const QString text = command.menuTextOf ? command.menuTextOf(target) : QString::fromLatin1(command.menuText);
        TStringGrid* grid = &target.grid;
        if (key.key == Qt::Key(0)) {
            QAction* action = menu->addAction(text);
            action->setEnabled(command.enabled(target));
            QObject::connect(action, &QAction::triggered, grid, [target, &command] { command.run(target); });
            continue;
        }
        // The key is shown after a tab, where a menu shows shortcuts; the entry itself holds no
        // shortcut of its own, so the key keeps going to the grid's key handling only.
        const QString keyText = QKeySequence(QKeyCombination(key.modifiers, key.key)).toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(text + QLatin1Char('\t') + keyText);
        action->setEnabled(command.enabled(target));
        QObject::connect(action, &QAction::triggered, grid, [grid, key] { PressKey(*grid, key); });
    }
    return menu;
}
