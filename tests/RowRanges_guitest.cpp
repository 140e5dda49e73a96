// A change of several row ranges through the grid's model: what a view hears of the change, its
// undo and its redo keeps it in step with the rows. A mirror that learns the rows only from the
// model's signals must hold the model's rows after each, a table view's row count must be the
// model's, and an index that followed a row the change kept (as the view's current cell does)
// still shows that row, or is gone.
#include "GridModel.h"

#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using gridstore::RowRange;

// Every cell of a row, the header row as row -1, read from the model.
std::vector<std::string> ModelRow(const GridModel& m, int row)
{
    std::vector<std::string> cells;
    for (int c = 0; c < m.columnCount(); ++c) {
        const QVariant text =
            row < 0 ? m.headerData(c, Qt::Horizontal, Qt::DisplayRole) : m.index(row, c).data(Qt::DisplayRole);
        cells.push_back(text.toString().toStdString());
    }
    return cells;
}

// The model's rows, the header row first.
std::vector<std::vector<std::string>> ModelRows(const GridModel& m)
{
    std::vector<std::vector<std::string>> rows;
    for (int r = -1; r < m.rowCount(); ++r) rows.push_back(ModelRow(m, r));
    return rows;
}

// The rows as a view knows them: read once, then changed only as the model's signals say.
class SignalMirror {
public:
    explicit SignalMirror(const GridModel& m) : model_(m), rows_(ModelRows(m))
    {
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, &context_, [this](const QModelIndex&, int first, int last) {
            for (int r = first; r <= last; ++r) rows_.insert(rows_.begin() + 1 + r, ModelRow(model_, r));
        });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, &context_, [this](const QModelIndex&, int first, int last) {
            rows_.erase(rows_.begin() + 1 + first, rows_.begin() + 2 + last);
        });
        QObject::connect(&m, &QAbstractItemModel::dataChanged, &context_, [this](const QModelIndex& from, const QModelIndex& to) {
            for (int r = from.row(); r <= to.row(); ++r) rows_[static_cast<std::size_t>(1 + r)] = ModelRow(model_, r);
        });
        QObject::connect(&m, &QAbstractItemModel::headerDataChanged, &context_,
                         [this](Qt::Orientation o) {
                             if (o == Qt::Horizontal) rows_[0] = ModelRow(model_, -1);
                         });
        QObject::connect(&m, &QAbstractItemModel::modelReset, &context_, [this] { rows_ = ModelRows(model_); });
    }
    const std::vector<std::vector<std::string>>& Rows() const { return rows_; }

private:
    QObject context_;  // ends the connections with the mirror
    const GridModel& model_;
    std::vector<std::vector<std::string>> rows_;
};

// The first cell of every row, the header first.
std::vector<std::string> FirstCells(const GridModel& m)
{
    std::vector<std::string> cells;
    for (const auto& row : ModelRows(m)) cells.push_back(row[0]);
    return cells;
}

// Every data row's first cell, with an index that follows the row.
using Followed = std::vector<std::pair<QPersistentModelIndex, QString>>;
Followed Follow(const GridModel& m)
{
    Followed followed;
    for (int r = 0; r < m.rowCount(); ++r) followed.push_back({m.index(r, 0), m.index(r, 0).data().toString()});
    return followed;
}

// Each index still valid that followed a row which is still in the model shows that row (the
// texts of the rows are all different).
void ExpectKeptRowsFollowed(const GridModel& m, const Followed& followed)
{
    const std::vector<std::string> now = FirstCells(m);
    for (const auto& [index, text] : followed)
        if (index.isValid() && std::find(now.begin(), now.end(), text.toStdString()) != now.end()) {
            EXPECT_EQ(index.data().toString(), text) << "the index of row " << text.toStdString();
        }
}

struct Case {
    const char* what;
    std::vector<RowRange> ranges;  // in grid rows, the header row 0
    std::vector<std::string> after;
};

TEST(RowRanges, TheViewFollowsAChangeOfSeveralRangesItsUndoAndRedo)
{
    const std::vector<std::string> loaded = {"id", "1", "2", "3", "4", "5", "6", "7", "8"};
    const std::vector<Case> cases = {
        {"scattered rows in place", {{2, 1, 1}, {4, 1, 1}, {7, 1, 1}}, {"id", "1", "a", "3", "b", "5", "6", "c", "8"}},
        {"the last range removes rows", {{2, 1, 1}, {5, 2, 0}}, {"id", "1", "a", "3", "4", "7", "8"}},
        {"the last range inserts rows", {{1, 1, 1}, {6, 1, 3}}, {"id", "a", "2", "3", "4", "5", "b", "c", "d", "7", "8"}},
        {"rows between the ranges move",
         {{1, 2, 0}, {4, 0, 2}, {8, 1, 1}},
         {"id", "3", "a", "b", "4", "5", "6", "7", "c"}},
        {"the header row among them", {{0, 1, 1}, {3, 1, 1}}, {"a", "1", "2", "b", "4", "5", "6", "7", "8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridModel model(2);
        std::vector<std::string> content;
        for (const std::string& first : loaded) content.push_back(PackedRow::Pack({first, first + "'"}));
        model.SetContent(std::move(content), 1);
        QTableView view;
        view.setModel(&model);
        SignalMirror mirror(model);

        std::vector<std::string> rows;
        for (const RowRange& r : c.ranges)
            for (int k = 0; k < r.inserted; ++k) {
                const std::string text(1, static_cast<char>('a' + rows.size()));
                rows.push_back(PackedRow::Pack({text, text + "'"}));
            }
        Followed followed = Follow(model);
        {
            const GridModel::NamedStep step(model, "Replace");
            model.ChangeRowRanges(c.ranges, std::move(rows));
        }
        EXPECT_EQ(model.UndoText().toStdString(), "Undo Replace");
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(FirstCells(model), c.after);
            EXPECT_EQ(mirror.Rows(), ModelRows(model));
            EXPECT_EQ(view.verticalHeader()->count(), model.rowCount());
            ExpectKeptRowsFollowed(model, followed);
            followed = Follow(model);
            ASSERT_TRUE(model.Undo());
            EXPECT_EQ(FirstCells(model), loaded);
            EXPECT_EQ(mirror.Rows(), ModelRows(model));
            EXPECT_EQ(view.verticalHeader()->count(), model.rowCount());
            ExpectKeptRowsFollowed(model, followed);
            EXPECT_FALSE(model.CanUndo());  // one step
            followed = Follow(model);
            ASSERT_TRUE(model.Redo());
        }
    }
}

}  // namespace
