// The context menu of a grid (right mouse button, or the Menu key): every command the grid's keys
// give, each shown with its key and enabled only where it would act. Choosing one presses that
// key on the grid, so a menu entry does exactly what its key does.
#include "Unit1.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

namespace {

// Presses and releases a key on the grid, as the keyboard would.
void PressKey(TStringGrid& grid, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&grid, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&grid, &release);
}

}  // namespace

std::unique_ptr<QMenu> TMainForm::GridMenu(TStringGrid& grid)
{
    auto menu = std::make_unique<QMenu>(&grid);
    const RowCommands& rows = Rows(grid);
    const auto add = [&](const QString& text, int key, Qt::KeyboardModifiers modifiers, bool enabled) {
        // The key is shown after a tab, where a menu shows shortcuts; the entry itself holds no
        // shortcut of its own, so the key keeps going to the grid's key handling only.
        const QString keyText =
            QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key))).toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(text + QLatin1Char('\t') + keyText);
        action->setEnabled(enabled);
        TStringGrid* target = &grid;
        QObject::connect(action, &QAction::triggered, target,
                         [target, key, modifiers] { PressKey(*target, key, modifiers); });
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    add(QStringLiteral("Undo"), Qt::Key_Z, ctrl, grid.Model().CanUndo());
    add(QStringLiteral("Redo"), Qt::Key_Y, ctrl, grid.Model().CanRedo());
    menu->addSeparator();
    add(QStringLiteral("Copy cells"), Qt::Key_C, ctrl, grid.Model().rowCount() > 0);
    add(QStringLiteral("Paste cells"), Qt::Key_V, ctrl,
        grid.Model().rowCount() > 0 && !QGuiApplication::clipboard()->text().isEmpty());
    add(QStringLiteral("Copy selected rows"), Qt::Key_S, ctrl, rows.HasSelectedRows());
    add(QStringLiteral("Paste copied rows"), Qt::Key_D, ctrl, !rows.Buffer().isEmpty());
    add(QStringLiteral("Delete selected rows..."), Qt::Key_Q, ctrl, rows.HasSelectedRows());
    add(QStringLiteral("Add rows..."), Qt::Key_N, ctrl, true);
    menu->addSeparator();
    add(QStringLiteral("Find id..."), Qt::Key_G, ctrl, true);
    add(QStringLiteral("Find id from the start"), Qt::Key_F1, none, true);
    if (&grid == StringGrid1) {
        add(QStringLiteral("Find name..."), Qt::Key_F, ctrl, true);
        add(QStringLiteral("Find name from the start"), Qt::Key_F2, none, true);
        add(QStringLiteral("Find name from the current row"), Qt::Key_F3, none, true);
        add(QStringLiteral("Find name from the end"), Qt::Key_F4, none, true);
    }
    return menu;
}
