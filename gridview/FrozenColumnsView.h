#pragma once
// The first columns of a grid kept in view while the others scroll sideways (the skill id and
// its level on a table of 65 columns). A second view over the grid's own model and selection
// lies over the grid's left edge, only while the grid is scrolled sideways: at the left edge the
// grid's own columns are where the frozen ones would be, so nothing lies over them.
//
// The view is over the grid's model only while it is shown: hidden, it keeps nothing per row and
// is told of no change, and its scrolling up and down is not the grid's (letting the model go
// puts its scroll bar back at the top, the grid staying where it was).
//
// The frozen view only shows and points: it never has the keyboard focus and never opens an
// editor. A click in it makes the grid's cell current and gives the grid the focus; a
// double-click, like any key that edits, opens the grid's own editor, the grid first scrolled
// back to its left edge so that the editor is the one every other cell has. The grid keeps the
// current cell right of the frozen columns when it scrolls to one (TStringGrid::scrollTo).
#include <QTableView>

class TStringGrid;

class FrozenColumnsView : public QTableView {
    Q_OBJECT
public:
    // Freezes no column until SetCount; a child of the grid, which it follows.
    explicit FrozenColumnsView(TStringGrid& grid);

    // How many of the first columns, as the grid shows them (its header's visual order), stay in
    // view (0: none).
    int Count() const { return count_; }
    void SetCount(int count);
    // The width the frozen columns take at the grid's left edge (0 when none is frozen).
    int FrozenWidth() const;
    // Puts the view over the grid's frozen columns, shows it while the grid is scrolled sideways
    // and hides it at the grid's left edge; after any change of the grid's size, header, column
    // widths or scrolling.
    void Follow();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    // Hides every column but the frozen ones, in the grid's order and at the grid's widths, then
    // follows the grid.
    void ShowFrozenColumnsOnly();
    void MirrorColumns();
    // Takes the grid's model and selection (on) or lets them go. A view over a model keeps a
    // header section for every row and is told of every change of rows: only a shown view
    // needs that, so the view holds the model only while it is shown.
    void Attach(bool on);
    // Scrolls this view up and down to where the grid is, over its range; while attached only.
    void FollowRows();
    TStringGrid& grid_;
    int count_ = 0;
    bool columnsChanging_ = false;  // the model is inserting or removing columns
    bool attached_ = false;         // the view is over the grid's model
};
