// A model-based test of the grid's store below the window: random sequences of the changes the
// row commands make (append, delete, paste over rows, edit a cell) run on a store loaded from a
// plain file, and after every step its cells are compared with a plain reference of rows of
// strings. After every step a random number of steps is undone and some of them redone, and the
// store compared with the reference's own history of states. Every few steps the rows are saved,
// and the file compared with what a save must write: each row still as loaded with its record's
// bytes, every other row as the table writes its cells.
#include "CellReference.h"
#include "FileReplacement.h"
#include "RowStore.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "TableDocument.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using gridstore::PackedRow;
using gridstore::RowStore;
using testfiles::Bytes;

template <class Table>
class StoreRun {
    using Info = typename Table::InfoArray::value_type;

public:
    explicit StoreRun(unsigned seed)
        : rng_(seed),
          cols_(static_cast<int>(Info::Fields().size())),
          doc_(document::MakeTableDocumentOf<Table>()),
          store_(doc_->Rows())
    {
    }

    void Run(int records, int steps)
    {
        Load(records);
        for (int step = 1; step <= steps && !::testing::Test::HasFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step) + ": " + what_);
            Step();
            Check();
            UndoAndRedo();
            if (step % 25 == 0) Save();
        }
        Save();
    }

private:
    int Uniform(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1)); }
    int DataRow() { return Uniform(1, static_cast<int>(rows_.size()) - 1); }

    // A table of random records, written, read and put in the store as a load does.
    void Load(int records)
    {
        Table t(records);
        for (auto& r : t.Items)
            for (const auto& f : Info::Fields()) {
                switch (f.kind) {
                case tables::FieldKind::Int32: r.*f.int32 = Uniform(-5, 100000); break;
                case tables::FieldKind::Float32: r.*f.float32 = static_cast<float>(Uniform(0, 4000)) / 8.0f; break;
                default: r.*f.text = "t" + std::to_string(Uniform(0, 999)); break;
                }
            }
        tables::TMemoryStream s;
        t.Write(s, nullptr);
        testfiles::WriteAll(dir_.File("in.tmp"), s.Bytes());
        for (const Info& r : t.Items) {
            tables::TMemoryStream one;
            tables::TTable<Info>::WriteRecord(one, r);
            records_.push_back(one.Bytes());
        }
        rows_ = {Header()};
        for (auto& cells : cellreference::RecordCellTexts(t, '.')) rows_.push_back(cells);
        loaded_.assign(1, -1);
        for (int i = 0; i < records; ++i) loaded_.push_back(i);
        history_ = {{rows_, loaded_}};
        done_ = 0;

        doc_->PutLoaded(doc_->ReadPlainFile(dir_.File("in.tmp"), nullptr));
    }
    std::vector<std::string> Header() const { return doc_->Header(); }

    std::vector<std::string> Filled(const std::string& text) const
    {
        return std::vector<std::string>(static_cast<std::size_t>(cols_), text);
    }

    void Step()
    {
        const int rows = static_cast<int>(rows_.size());
        switch (Uniform(0, 4)) {
        case 0: {  // append rows that share one text
            const int n = Uniform(1, 30);
            what_ = "append " + std::to_string(n);
            store_.Commit(store_.MakeAppend(n, PackedRow::Filled(cols_, "0")), {});
            for (int i = 0; i < n; ++i) {
                rows_.push_back(Filled("0"));
                loaded_.push_back(-1);
            }
            break;
        }
        case 1: {  // delete data rows, never the last one
            if (rows <= 2) return;
            const int first = DataRow();
            const int count = std::min(Uniform(1, 10), rows - first);
            if (count >= rows - 1) return;
            what_ = "remove " + std::to_string(count) + " at " + std::to_string(first);
            store_.Commit(store_.MakeRowsChange(first, count, {}, 1), {});
            rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
            loaded_.erase(loaded_.begin() + first, loaded_.begin() + first + count);
            break;
        }
        case 2: {  // paste copies of other rows over rows
            const int first = DataRow();
            const int count = std::min(Uniform(1, 5), rows - first);
            what_ = "paste " + std::to_string(count) + " at " + std::to_string(first);
            std::vector<std::string> packed;
            std::vector<std::vector<std::string>> cells;
            for (int k = 0; k < count; ++k) {
                cells.push_back(rows_[static_cast<std::size_t>(DataRow())]);
                packed.push_back(PackedRow::Pack(cells.back()));
            }
            store_.Commit(store_.MakeRowsChange(first, count, std::move(packed), 1), {});
            for (int k = 0; k < count; ++k) {
                rows_[static_cast<std::size_t>(first + k)] = cells[static_cast<std::size_t>(k)];
                loaded_[static_cast<std::size_t>(first + k)] = -1;
            }
            break;
        }
        default: {  // edit one cell with a text its column converts
            const int row = DataRow();
            const int col = Uniform(0, cols_ - 1);
            const bool isText = Info::Fields()[static_cast<std::size_t>(col)].IsText();
            const std::string cell = (isText ? "e" : "") + std::to_string(Uniform(0, 99));
            what_ = "edit (" + std::to_string(col) + ", " + std::to_string(row) + ") \"" + cell + '"';
            store_.Commit(store_.MakeCellChange(col, row, cell), {});
            rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = cell;
            loaded_[static_cast<std::size_t>(row)] = -1;
            break;
        }
        }
        // The reference's history: the state after each step done, the undone ones forgotten.
        history_.resize(done_ + 1);
        history_.push_back({rows_, loaded_});
        ++done_;
    }

    // Undoes up to a few steps and redoes some of them, checking each state on the way against
    // the reference's history; the reference then takes the state the store is left in.
    void UndoAndRedo()
    {
        const int undo = Uniform(0, std::min<int>(static_cast<int>(done_), 4));
        for (int i = 0; i < undo; ++i) {
            ASSERT_TRUE(store_.CanUndo());
            store_.PrepareUndo();
            store_.UndoPrepared();
            --done_;
            Restore();
            Check();
        }
        const int redo = Uniform(0, undo);
        for (int i = 0; i < redo; ++i) {
            ASSERT_TRUE(store_.CanRedo());
            store_.PrepareRedo();
            store_.RedoPrepared();
            ++done_;
            Restore();
            Check();
        }
        ASSERT_EQ(store_.CanUndo(), done_ > 0);
        ASSERT_EQ(store_.CanRedo(), done_ + 1 < history_.size());
    }

    void Restore()
    {
        rows_ = history_[done_].rows;
        loaded_ = history_[done_].loaded;
    }

    void Check()
    {
        ASSERT_EQ(store_.RowCount(), static_cast<int>(rows_.size()));
        ASSERT_EQ(store_.FixedRows(), 1);
        for (int r = 0; r < store_.RowCount(); ++r) {
            std::uint64_t record = 0;
            const bool loaded = store_.LoadedRow(r, record);
            ASSERT_EQ(loaded, loaded_[static_cast<std::size_t>(r)] >= 0) << "row " << r;
            if (loaded) {
                ASSERT_EQ(static_cast<int>(record), loaded_[static_cast<std::size_t>(r)]) << "row " << r;
            }
            for (int c = 0; c < cols_; ++c)
                ASSERT_EQ(store_.Cell(c, r), rows_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                    << "row " << r << " column " << c;
        }
    }

    // What a save must write: the count, each row as loaded with its record's bytes, each other
    // row as the table writes its cells, the trailer.
    Bytes Expected() const
    {
        tables::TMemoryStream s;
        tables::WriteInt32(s, static_cast<std::int32_t>(rows_.size()) - 1);
        for (std::size_t r = 1; r < rows_.size(); ++r) {
            if (loaded_[r] >= 0) {
                const Bytes& b = records_[static_cast<std::size_t>(loaded_[r])];
                s.Write(b.data(), b.size());
                continue;
            }
            Info rec;
            for (std::size_t k = 0; k < Info::Fields().size(); ++k)
                gridstore::SetFieldFromText(rec, Info::Fields()[k], rows_[r][k], '.');
            tables::TTable<Info>::WriteRecord(s, rec);
        }
        tables::WriteTrailer(s);
        return s.Bytes();
    }

    void Save()
    {
        Bytes saved;
        {
            files::TemporaryFile out(dir_.File("out.ses"));
            doc_->FormatPlainTable()->WriteTo(out, nullptr);
            saved = testfiles::ReadAll(out.Path());
        }
        EXPECT_EQ(saved, Expected());
    }

    std::mt19937 rng_;
    int cols_;
    std::unique_ptr<document::TableDocument> doc_;
    RowStore& store_;
    testfiles::TempDir dir_;
    std::vector<std::vector<std::string>> rows_;  // the reference: every row's cells
    std::vector<int> loaded_;                     // each row's loaded record, or -1
    std::vector<Bytes> records_;                  // the loaded file's record bytes
    std::string what_;
    struct State {
        std::vector<std::vector<std::string>> rows;
        std::vector<int> loaded;
    };
    std::vector<State> history_;  // the reference's states: as loaded, then after each step
    std::size_t done_ = 0;        // the state the store is in
};

TEST(RowStoreModel, SkillNameRows)
{
    for (unsigned seed = 1; seed <= 3; ++seed) StoreRun<tables::TSkillName_e>(seed).Run(120, 400);
}

TEST(RowStoreModel, SkillGrpRows)
{
    for (unsigned seed = 1; seed <= 3; ++seed) StoreRun<tables::TSkillGrp>(seed).Run(120, 400);
}

}  // namespace
