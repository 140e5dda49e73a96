#pragma once
// The grid's cell editor: a line editor that holds a text of any length (a QLineEdit cuts its
// text to 32,767 characters by default, which would cut a long text opened and committed
// unchanged), and a commit through the grid's CommitEdit.
#include <QStyledItemDelegate>

class TStringGrid;

class CellEditDelegate : public QStyledItemDelegate {
public:
    explicit CellEditDelegate(TStringGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Typed over, a long text is not put in the editor first: what is typed replaces it (as it
    // replaces the whole text selected in the editor), and the editor opens at once.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

    // The editor's keys: Enter commits the text, then Qt closes the editor. Once the text is
    // stored, a failure of that closing is not the edit's: the view is set right later (its
    // reset closes the editor).
    bool eventFilter(QObject* editor, QEvent* event) override;

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TStringGrid* grid_;
};
