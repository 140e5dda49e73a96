#pragma once
// The Qt model over a grid's store (gridstore::RowStore): it shows row 0 as the view's header when
// it is fixed and tells the view of every change, around the step of the change that allocates
// nothing. The rows themselves, and how they are kept, are the store's.
//
// The view may show the rows in an order of its own (gridstore/ViewOrder.h: a sort, a filter):
// grid rows are then the view's rows (the header is grid row 0, then the rows shown, in order),
// store rows the file's. Cell, PackedRowAt, RowCellViews, SetCell, GridRowCount and the view's
// rows are in grid rows; the changes of whole rows (ChangeRows, ChangeRowRanges, RemoveRows,
// LoadedRow, FindEqual) in store rows. The history keeps where the user was in store rows, so
// undo and redo return to the same cells whatever the view shows meanwhile.
#include "RowStore.h"
#include "ViewOrder.h"

#include <QAbstractTableModel>

class QTimer;

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using gridstore::GridPlace;
using gridstore::PackedRow;
using gridstore::RecordSource;

// Why a cell cannot keep an edited text: the first character outside " " to "~", named with its
// position (see celltext::RefusedCharacterMessage); empty when every character can be kept.
QString RefusedCellCharacters(const QString& text);

// What a cell shows of its text (drawn, elided, in its tooltip): at most kShownTextLength UTF-16
// code units, with "…" after a text cut there, so that a text of megabytes costs a repaint no
// more than a short one. The cell, its editor, every command and the save keep the whole text.
constexpr int kShownTextLength = 1000;
QString ShownText(QString text);

// A read-only column the view shows beside the store's columns, its texts looked up from each
// row's cells (a skill's name beside its id). It is never one of the rows: no command, search,
// copy, sort, journal or save sees it, and none of its cells can be current, selected or edited.
// The model shows it after the store's columns (TStringGrid moves it where it is shown).
class LookupColumn {
public:
    virtual ~LookupColumn() = default;
    virtual QString Header() const = 0;
    // The text of the column for grid row `row` of rows, and its tooltip (empty for none).
    virtual QString Text(const gridstore::GridRows& rows, int row) const = 0;
    virtual QString ToolTip(const gridstore::GridRows& rows, int row) const = 0;
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A model over the store given, which outlives it (a table document's rows).
    explicit GridModel(gridstore::RowStore& store, QObject* parent = nullptr);
    // A model over a store of its own, one empty row of colCount columns.
    explicit GridModel(int colCount, QObject* parent = nullptr);
    ~GridModel() override;

    // The rows, for what reads them without the view (the save).
    const gridstore::RowStore& Store() const { return store_; }
    // The most memory the history keeps (see gridstore::RowStore::SetHistoryBudget).
    void SetHistoryBudget(std::size_t bytes) noexcept { store_.SetHistoryBudget(bytes); }

    int ColCount() const { return store_.ColCount(); }
    // Every grid row, the header included (rowCount() is the view's: the data rows only).
    int GridRowCount() const { return Shown().Count(); }
    int FixedRows() const { return store_.FixedRows(); }
    std::string Cell(int col, int row) const { return Shown().Cell(col, row); }
    // The row's cells packed.
    std::string PackedRowAt(int row) const { return Shown().PackedRowAt(row); }

    // ---- The view's order (see gridstore/ViewOrder.h).
    // The rows the view shows, in grid rows.
    gridstore::GridRows Shown() const { return gridstore::GridRows(store_, &order_); }
    // The store row (the file's) a grid row shows, and the grid row showing a store row (-1 when
    // it is not shown).
    int StoreRow(int gridRow) const { return Shown().StoreRow(gridRow); }
    int GridRowOf(int storeRow) const { return Shown().GridRowOf(storeRow); }
    // What the view shows: its sort and filter.
    const gridstore::ViewRule& Rule() const { return rule_; }
    // Shows what rule says (a rule of neither: every row in file order). The new order is made
    // first: running out of memory changes nothing. A grid without a fixed header row has no
    // order. The view starts anew (its current cell and selection go). The order is made as the
    // work of a command (work: its progress and step budget; none: a budget of its own), which
    // may stop it, changing nothing.
    void SetViewRule(gridstore::ViewRule rule, gridstore::CommandWork* work = nullptr);
    // The memory the view's order takes (none without one).
    std::size_t OrderBytes() const { return order_.Bytes(); }
    // Grid rows of a place into store rows (kept where no row is there), and back (a store row
    // not shown becomes the first data row).
    GridPlace StorePlace(const GridPlace& gridPlace) const;
    GridPlace ViewPlace(const GridPlace& storePlace) const;
    // ---- The lookup column (see LookupColumn): shown while set, after the store's columns (model
    // column ColCount()). Setting one where there was none inserts the column, clearing it removes
    // it (and a sort by it: the view shows the file's order again, or its filter); the view is
    // told.
    void SetLookupColumn(std::shared_ptr<const LookupColumn> column);
    const LookupColumn* Lookup() const { return lookup_.get(); }
    const std::shared_ptr<const LookupColumn>& SharedLookup() const { return lookup_; }
    // The model column of the lookup column, or -1 when none is shown.
    int LookupColumnIndex() const { return lookup_ ? ColCount() : -1; }
    // What the lookup column looks its texts up in changed: the view shows them again.
    void LookupChanged();

    // Replaces the grid rows first .. first + packedRows.size() - 1 (data rows of the view, in
    // its order) in place, as one change: a paste over the rows shown.
    void ChangeShownRows(int first, std::vector<std::string> packedRows);

    // The changes. Each is one step of the grid's history (see RowStore); nothing changes when
    // an allocation fails.
    void SetCell(int col, int row, const std::string& text);
    // Replaces rows first .. first + count - 1 with the packed rows given, and leaves fixedRows
    // fixed rows.
    void ChangeRows(int first, int count, std::vector<std::string> packedRows, int fixedRows);
    // Replaces several ranges of rows, each by its own packed rows (see
    // RowStore::MakeRangesChange), in one change: one step to undo. The fixed rows stay.
    void ChangeRowRanges(const std::vector<gridstore::RowRange>& ranges, std::vector<std::string> packedRows);
    void SetRowCount(int count);
    void RemoveRows(int first, int count);
    void AppendRows(int count, const std::string& packedRow);
    // Commits a change made by the store or by its rules (gridstore/GridRules.h); none changes
    // nothing.
    void Apply(std::optional<gridstore::RowStore::Change> change)
    {
        if (change) Commit(std::move(*change));
    }
    // Makes a change with one of the store's rules, rule(store) (which may throw, changing
    // nothing), and commits it.
    template <class Rule>
    void ApplyRule(Rule&& rule)
    {
        Apply(rule(store_));
    }

    // Replaces the whole content and starts a new history, as a load does; fixedRows is 0 or 1
    // and may equal the row count (a header with no data rows). Nothing changes when an
    // allocation fails.
    void SetContent(std::vector<std::string> packedRows, int fixedRows);
    // Tells the view that putInPlace (which may not fail) replaced every row and started a new
    // history, as a load does: made before, put in place here.
    void ReplaceContent(const std::function<void()>& putInPlace) { TellReplaced(putInPlace); }

    // Undoes or redoes one step; the place the user was at before it (undo) or after it (redo),
    // or nothing when there is no step to undo or redo. Nothing changes when an allocation fails.
    std::optional<GridPlace> Undo();
    std::optional<GridPlace> Redo();
    bool CanUndo() const { return store_.CanUndo(); }
    bool CanRedo() const { return store_.CanRedo(); }
    // "Undo" and "Redo", with the name of the step when it has one: "Undo Paste".
    QString UndoText() const { return ActionText("Undo", store_.UndoName()); }
    QString RedoText() const { return ActionText("Redo", store_.RedoName()); }

    // Names the step of each change made while it lives, as undo and redo offer it.
    class NamedStep {
    public:
        NamedStep(GridModel& model, const char* name) : model_(model), before_(model.stepName_)
        {
            model.stepName_ = name;
        }
        ~NamedStep() { model_.stepName_ = before_; }
        NamedStep(const NamedStep&) = delete;
        NamedStep& operator=(const NamedStep&) = delete;

    private:
        GridModel& model_;
        const char* before_;
    };
    // Whether the rows differ from what was last loaded or saved, and the mark of a save.
    bool Modified() const { return store_.Modified(); }
    // The content as it was after step (see RowStore::LastStep) was saved.
    void MarkSaved(std::uint64_t step);
    // Where the user was once the command of step (still the last step) was over, in grid rows.
    void SetPlaceAfter(std::uint64_t step, const GridPlace& after) { store_.SetPlaceAfter(step, StorePlace(after)); }

    // The view missed (part of) a change, or Qt's handling that followed it failed: it starts
    // anew from the event loop, and historyChanged is emitted again, so marks and status texts
    // catch up.
    void RepairViewLater() noexcept;
    // RepairViewLater for the model that completed the last change.
    static void RepairLastChangedLater() noexcept;

    // Asked at every change for where the user is (the view's current cell and selection).
    void SetCurrentPlaceSource(std::function<GridPlace()> place) { currentPlace_ = std::move(place); }

    // Whole-row access for the row commands and the search, in one change of the model each.
    // The first store row of first..last whose cell in column col holds exactly text, or -1.
    int FindEqual(int col, int first, int last, std::string_view text) const
    {
        return store_.FindEqual(col, first, last, text);
    }
    // Views of every cell of a grid row, in column order; valid until the next call on the model.
    void RowCellViews(int row, std::vector<std::string_view>& views) const { Shown().RowCellViews(row, views); }
    // Appends count rows whose cells all hold text.
    void AppendFilledRows(int count, const std::string& text);

    // For the save: the source of the loaded rows, and whether a row is still a loaded record
    // (then record receives its number).
    const RecordSource* Source() const { return store_.Source(); }
    bool LoadedRow(int row, std::uint64_t& record) const { return store_.LoadedRow(row, record); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Stores an edited text. A text with a character a cell cannot keep (RefusedCellCharacters)
    // is refused; the cell's own text changes nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Whether the cells can be edited (not in row-selection mode).
    bool Editable() const { return editable_; }
    void SetEditable(bool on) { editable_ = on; }

signals:
    // A step was done, undone or redone, the history started anew, or the content was saved.
    void historyChanged();
    // The view's rule changed (a sort, a filter, set or cleared; a load clears them).
    void viewRuleChanged();

private:
    GridModel(std::unique_ptr<gridstore::RowStore> own, QObject* parent);
    // Commits a change made by the store, telling the view around the step that allocates
    // nothing.
    void Commit(gridstore::RowStore::Change change);
    // Undoes (or redoes) one step, telling the view; see Undo and Redo.
    std::optional<GridPlace> Retrace(bool undo);
    // The view's order after a change of the store's rows (ranges numbered as the rows are
    // before it), made before the change; put in place with it (PutOrder).
    struct FollowedOrder {
        bool follows = false;  // the view has an order, which changes with this change
        bool drop = false;     // the change reaches the header row: the view goes back to file order
        gridstore::ViewOrder order;
        gridstore::ViewChange told;
    };
    FollowedOrder Follow(const gridstore::RowChange& shape, const gridstore::RowRangeList& ranges) const;
    void PutOrder(FollowedOrder& next) noexcept;
    // Tells the view of a change of this shape around putInPlace (which may not fail). What
    // comes before putInPlace may fail and changes nothing; what comes after does not fail:
    // a view that cannot be told (out of memory) is set right later (MarkViewStale). With an
    // order, the view is told of the order's change (next) instead of the store's.
    void Tell(const gridstore::RowChange& change, const std::function<void()>& putInPlace,
              const FollowedOrder* next = nullptr);
    // Tells the view that every row and the header were replaced by putInPlace.
    void TellReplaced(const std::function<void()>& putInPlace);
    // Emits historyChanged after a completed change; handlers that fail are run again later.
    void TellHistory();
    void RepairView();

    static QString ActionText(const char* action, const char* step);

    std::function<GridPlace()> currentPlace_;
    bool editable_ = true;
    const char* stepName_ = nullptr;
    QTimer* repairTimer_;
    bool viewStale_ = false;
    std::unique_ptr<gridstore::RowStore> ownStore_;  // when the model was made without a store
    gridstore::RowStore& store_;
    gridstore::ViewRule rule_;
    gridstore::ViewOrder order_;
    std::shared_ptr<const LookupColumn> lookup_;
};
