/*
 * Editing for the grid's cells: the stock line editor loses its length cap, opens empty when a
 * long text is typed over, and commits through the grid's CommitEdit instead of the model's
 * setData. Any other editor, or a model other than the grid's, gets the base delegate's behaviour.
 */
#include "CellEditDelegate.h"

#include "ErrorGuard.h"
#include "LongTextEditor.h"
#include "TStringGrid.h"

#include <QLineEdit>

#include <limits>

CellEditDelegate::CellEditDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QWidget* CellEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(std::numeric_limits<int>::max());
    return editor;
}

void CellEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Only a line editor over a text longer than kLongTextLength opens empty. A shorter text, or
    // any edit not typed over, is loaded as usual.
    if (line && grid_->typingOver_ && index.data(Qt::EditRole).toString().size() > kLongTextLength)
        return line->clear();
    QStyledItemDelegate::setEditorData(editor, index);
}

bool CellEditDelegate::eventFilter(QObject* editor, QEvent* event)
{
    // Starts true, so that if the wrapped call does not finish, the event counts as handled.
    bool handled = true;
    KeepingCompletedChange([&] { handled = QStyledItemDelegate::eventFilter(editor, event); });
    return handled;
}

void CellEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || model != grid_->model()) return QStyledItemDelegate::setModelData(editor, model, index);
    grid_->CommitEdit(index, line->text());
}
