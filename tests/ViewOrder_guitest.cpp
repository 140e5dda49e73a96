// A sorted and filtered view through the window. Random SkillGrp tables are loaded on their page,
// and random commands run through the window's keys under random sorts and filters: deletes of
// the rows selected, appends, copies and pastes of rows, pastes of cells, cell edits, Replace All,
// the id search, undo and redo. A reference holds the same table in a grid of its own that shows
// the file's order, and a list of the file rows the view must show: each command is made on the
// reference's file rows that the view's rows are, with the store's plain calls. After every
// command the view must show exactly those rows, in that order, with the reference's cells, its
// row numbers the file's; the page's rows in file order must equal the reference's, and its save
// must write the same bytes.
#include "FileReplacement.h"
#include "GridFixture.h"
#include "GridRules.h"
#include "RandomCommands.h"
#include "SkillGrpUnit.h"
#include "TProgressGauge.h"
#include "TableDocument.h"
#include "ViewCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using gridstore::PackedRow;
using gridstore::RowStore;
using tables::FieldKind;
using tables::TSkillGrp;
using tables::TSkillGrpInfo;
using testfiles::Bytes;

FieldKind KindOf(int col) { return TSkillGrpInfo::Fields()[static_cast<std::size_t>(col)].kind; }
bool IsText(int col) { return KindOf(col) == FieldKind::WideText || KindOf(col) == FieldKind::CompactText; }

const char* const kTexts[] = {"Fire", "fire ball", "ICE", "Ice Storm", "", "\xD1\x83\xD0\xB4\xD0\xB0\xD1\x80",
                              "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 \xD1\x81\xD0\xB8\xD0\xBB\xD1\x8B", "wind"};

// A SkillGrp table of n records whose keys repeat (so that a sort meets equal keys), with
// negative numbers, floats and texts of mixed case in two scripts.
TSkillGrp RandomTable(int n, std::mt19937& rng)
{
    TSkillGrp t(n);
    const float floats[] = {-1.5f, 0.25f, 3.0f, 1e10f, 0.0f, 2.5f};
    for (TSkillGrpInfo& r : t.Items)
        for (const auto& f : TSkillGrpInfo::Fields()) {
            switch (f.kind) {
            case FieldKind::Int32: r.*f.int32 = static_cast<std::int32_t>(rng() % 41) - 10; break;
            case FieldKind::Float32: r.*f.float32 = floats[rng() % 6]; break;
            default: r.*f.text = kTexts[rng() % 8]; break;
            }
        }
    return t;
}

std::string Folded(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded().toUtf8().toStdString();
}

// The reference's own reading of the rules: numbers by value (every number cell here converts),
// texts by their case-folded form; equal keys in file order.
bool SortsBefore(const std::string& a, const std::string& b, int col)
{
    if (IsText(col)) return Folded(a) < Folded(b);
    return std::stod(a) < std::stod(b);
}

struct Filter {
    int col = -1;
    std::string typed;
    bool Passes(const std::string& cell) const
    {
        if (typed.rfind(">= ", 0) == 0) return std::stod(cell) >= std::stod(typed.substr(3));
        if (typed.rfind("< ", 0) == 0) return std::stod(cell) < std::stod(typed.substr(2));
        if (typed.rfind("= ", 0) == 0) return std::stod(cell) == std::stod(typed.substr(2));
        if (const std::size_t dots = typed.find(".."); dots != std::string::npos && !IsText(col)) {
            const double v = std::stod(cell);
            return v >= std::stod(typed.substr(0, dots)) && v <= std::stod(typed.substr(dots + 2));
        }
        std::string needle = typed;
        if (needle.size() >= 2 && needle.front() == '"') needle = needle.substr(1, needle.size() - 2);
        return Folded(cell).find(Folded(needle)) != std::string::npos;
    }
};

// A filter of a column, as a user would type it.
std::string RandomFilter(int col, std::mt19937& rng)
{
    if (IsText(col)) {
        const char* const texts[] = {"fire", "ICE", "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80", "\"Storm\"", "i"};
        return texts[rng() % 5];
    }
    const char* const ranges[] = {">= 10", "-5..5", "= 3", "< 0", "1"};
    if (KindOf(col) == FieldKind::Float32) {
        const char* const floatRanges[] = {">= 1", "-2..0.5", "= 3", "< 0"};
        return floatRanges[rng() % 4];
    }
    return ranges[rng() % 5];
}

// A page's document loaded from plain bytes, as a load does.
void LoadInto(document::TableDocument& doc, TStringGrid& grid, const std::string& path)
{
    TProgressGauge gauge;
    auto loaded = doc.ReadPlainFile(path, &gauge);
    grid.Model().ReplaceContent([&] { doc.PutLoaded(std::move(loaded)); });
}

Bytes SavedBytes(document::TableDocument& doc, const std::string& path)
{
    {
        files::TemporaryFile out(path);
        doc.FormatPlainTable()->WriteTo(out, nullptr);
        return testfiles::ReadAll(out.Path());
    }
}

class ViewRun {
public:
    ViewRun(Form& form, std::uint32_t seed)
        : form_(form), page_(form.f.Page(1)), grid_(*page_.Grid), rng_(seed), refGrid_(ref_->Rows())
    {
        form_.f.SetDecimalSeparator('.');
        ref_->SetDecimalSeparator('.');
        TSkillGrp table = RandomTable(20 + static_cast<int>(rng_() % 30), rng_);
        tables::TMemoryStream s;
        table.Write(s, nullptr);
        const std::string path = form_.dir.File("grp" + std::to_string(seed) + ".plain");
        testfiles::WriteAll(path, s.Bytes());
        LoadInto(page_.Document(), grid_, path);
        LoadInto(*ref_, refGrid_, path);
        ResetView();
    }

    void Step(int n)
    {
        for (int i = 0; i < n; ++i) {
            const int kind = static_cast<int>(rng_() % 14);
            Command(kind);
            SCOPED_TRACE("after command " + std::to_string(i) + " of kind " + std::to_string(kind));
            Check();
            if (HasFailure()) return;
            if (i % 10 == 9) CheckSave();
        }
        CheckSave();
    }

    static bool HasFailure() { return ::testing::Test::HasFailure(); }

private:
    RowStore& Ref() { return ref_->Rows(); }
    int Shown() const { return static_cast<int>(view_.size()); }

    // The view as the rule makes it from the reference's rows.
    void ResetView()
    {
        view_.clear();
        for (int r = 1; r < Ref().RowCount(); ++r)
            if (filter_.col < 0 || filter_.Passes(Ref().Cell(filter_.col, r))) view_.push_back(r);
        if (sortCol_ >= 0)
            std::stable_sort(view_.begin(), view_.end(), [&](int a, int b) {
                const std::string x = Ref().Cell(sortCol_, a), y = Ref().Cell(sortCol_, b);
                return descending_ ? SortsBefore(y, x, sortCol_) : SortsBefore(x, y, sortCol_);
            });
        ++epoch_;
    }

    // The view as the grid shows it, for a step whose result the rules leave open.
    void AdoptView()
    {
        std::vector<int> shown;
        for (int g = 1; g < grid_.RowCount(); ++g) shown.push_back(grid_.Model().StoreRow(g));
        std::vector<int> sorted = shown;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "a row shown twice";
        EXPECT_TRUE(sorted.empty() || (sorted.front() >= 1 && sorted.back() < Ref().RowCount()));
        view_ = shown;
        ++epoch_;  // the views the history kept before this are no longer the view's
    }

    // A step of the history, as the reference knows it: the views before and after it.
    enum class StepKind { InPlace, Append, Delete };
    struct Done {
        std::vector<int> before, after;
        int epoch;
        StepKind kind;
    };
    void Record(const std::vector<int>& before, StepKind kind)
    {
        done_.resize(doneCount_);
        done_.push_back({before, view_, epoch_, kind});
        ++doneCount_;
    }

    void Select(int top, int bottom) { ::Select(grid_, 0, top, 0, bottom); }

    void Command(int kind)
    {
        const int data = Shown();
        switch (kind) {
        case 0: {  // a click on a column's header: the next sort
            const int cols[] = {0, 1, 7, 9, 10};
            const int col = cols[rng_() % 5];
            emit grid_.horizontalHeader()->sectionClicked(col);
            if (sortCol_ != col) {
                sortCol_ = col;
                descending_ = false;
            } else if (!descending_) {
                descending_ = true;
            } else {
                sortCol_ = -1;
            }
            ResetView();
            break;
        }
        case 1: {  // Ctrl+Shift+L on a column: a filter, or cleared
            const int cols[] = {0, 1, 4, 7, 9, 10};
            grid_.SetCurrentCell(cols[rng_() % 6], grid_.FixedRows());
            const int col = grid_.Col();  // with no row shown, there is no current cell: column 0
            const bool clear = rng_() % 4 == 0;
            const std::string typed = clear ? std::string() : RandomFilter(col, rng_);
            form_.d.filters = {QString::fromStdString(typed)};
            QTest::keyClick(&grid_, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
            if (clear && filter_.col < 0) break;  // no filter to clear: the view stays as it is
            if (clear)
                filter_ = Filter();
            else
                filter_ = Filter{col, typed};
            ResetView();
            break;
        }
        case 2: {  // Ctrl+Q on selected rows
            if (data == 0) return;
            const int a = static_cast<int>(rng_() % static_cast<unsigned>(data));
            const int b = std::min(data - 1, a + static_cast<int>(rng_() % 4));
            Select(1 + a, 1 + b);
            form_.d.confirms = {true};
            QTest::keyClick(&grid_, Qt::Key_Q, Qt::ControlModifier);
            const std::vector<int> before = view_;
            std::vector<int> gone(view_.begin() + a, view_.begin() + b + 1);
            std::sort(gone.begin(), gone.end());
            if (static_cast<int>(gone.size()) == Ref().RowCount() - 1) {
                // Every row of the file: a row of zeros stays, in the first one's place.
                refGrid_.Model().ApplyRule(
                    [&](RowStore& s) { return gridstore::MakeDeleteRows(s, gridstore::RowSpan{1, s.RowCount() - 1}); });
                view_ = {1};
            } else {
                std::vector<gridstore::RowRange> ranges;
                for (const int r : gone) ranges.push_back({r, 1, 0});
                refGrid_.Model().ChangeRowRanges(ranges, {});
                std::vector<int> kept;
                for (const int r : view_) {
                    if (std::binary_search(gone.begin(), gone.end(), r)) continue;
                    kept.push_back(r - static_cast<int>(std::lower_bound(gone.begin(), gone.end(), r) - gone.begin()));
                }
                view_ = kept;
            }
            Record(before, StepKind::Delete);
            break;
        }
        case 3: {  // Ctrl+N
            const int count = 1 + static_cast<int>(rng_() % 3);
            form_.d.inputs = {QString::number(count)};
            QTest::keyClick(&grid_, Qt::Key_N, Qt::ControlModifier);
            const std::vector<int> before = view_;
            const int first = Ref().RowCount();
            refGrid_.Model().AppendFilledRows(count, "0");
            for (int k = 0; k < count; ++k) view_.push_back(first + k);
            Record(before, StepKind::Append);
            break;
        }
        case 4: {  // Ctrl+S on selected rows, then Ctrl+D from another row
            if (data == 0) return;
            const int a = static_cast<int>(rng_() % static_cast<unsigned>(data));
            const int b = std::min(data - 1, a + static_cast<int>(rng_() % 3));
            Select(1 + a, 1 + b);
            QTest::keyClick(&grid_, Qt::Key_S, Qt::ControlModifier);
            std::vector<std::vector<std::string>> copied;
            for (int k = a; k <= b; ++k) {
                std::vector<std::string> cells;
                for (int c = 0; c < Ref().ColCount(); ++c) {
                    cells.push_back(Ref().Cell(c, view_[static_cast<std::size_t>(k)]));  // empty cells stay empty
                }
                copied.push_back(cells);
            }
            const int to = static_cast<int>(rng_() % static_cast<unsigned>(data));
            grid_.SetCurrentCell(0, 1 + to);
            QTest::keyClick(&grid_, Qt::Key_D, Qt::ControlModifier);
            std::map<int, std::string> rows;
            for (std::size_t k = 0; k < copied.size() && to + static_cast<int>(k) < data; ++k)
                rows[view_[static_cast<std::size_t>(to) + k]] = PackedRow::Pack(copied[k]);
            ChangeRefRows(rows);
            Record(view_, StepKind::InPlace);
            break;
        }
        case 5: {  // a cell edit
            if (data == 0) return;
            const int g = static_cast<int>(rng_() % static_cast<unsigned>(data));
            const int col = static_cast<int>(rng_() % 19);
            const std::string text = randomcommands::CellText(col, rng_);
            if (text == Ref().Cell(col, view_[static_cast<std::size_t>(g)])) return;
            grid_.SetCells(col, 1 + g, text);
            refGrid_.Model().SetCell(col, view_[static_cast<std::size_t>(g)], text);
            Record(view_, StepKind::InPlace);
            break;
        }
        case 6: {  // Ctrl+V of a block of cells, down the view
            if (data == 0) return;
            const int g = static_cast<int>(rng_() % static_cast<unsigned>(data));
            const int col = static_cast<int>(rng_() % 17);
            const int lines = 1 + static_cast<int>(rng_() % 3);
            std::string text;
            std::map<int, std::string> rows;
            for (int i = 0; i < lines; ++i) {
                const std::string a = randomcommands::CellText(col, rng_), b = randomcommands::CellText(col + 1, rng_);
                text += a + "\t" + b + "\n";
                if (g + i >= data) continue;
                const int r = view_[static_cast<std::size_t>(g + i)];
                std::string packed = Ref().PackedRowAt(r);
                PackedRow::SetCell(packed, col, a);
                PackedRow::SetCell(packed, col + 1, b);
                rows[r] = packed;
            }
            QGuiApplication::clipboard()->setText(QString::fromStdString(text));
            grid_.SetCurrentCell(col, 1 + g);
            QTest::keyClick(&grid_, Qt::Key_V, Qt::ControlModifier);
            ChangeRefRows(rows);
            Record(view_, StepKind::InPlace);
            break;
        }
        case 7: {  // Replace All in one text column, under the view
            if (data == 0) return;
            const int col = rng_() % 2 ? 9 : 10;
            FindReplaceQuery q;
            q.findWhat = QStringLiteral("i");
            q.replaceWith = QStringLiteral("Ii");
            q.matchCase = true;
            q.scope = FindReplaceQuery::Scope::CurrentColumn;
            grid_.SetCurrentCell(col, 1);
            form_.d.findReplaceAnswers = {{q, FindReplaceAction::ReplaceAll}};
            QTest::keyClick(&grid_, Qt::Key_H, Qt::ControlModifier);
            std::map<int, std::string> rows;
            for (const int r : view_) {
                std::string cell = Ref().Cell(col, r), out;
                if (cell.find('i') == std::string::npos) continue;
                for (const char c : cell) out += c == 'i' ? std::string("Ii") : std::string(1, c);
                std::string packed = Ref().PackedRowAt(r);
                PackedRow::SetCell(packed, col, out);
                rows[r] = packed;
            }
            if (rows.empty()) return;
            ChangeRefRows(rows);
            Record(view_, StepKind::InPlace);
            break;
        }
        case 8: {  // Ctrl+G: the first row of the view with an id
            if (data == 0) return;
            const std::string id = Ref().Cell(0, view_[rng_() % view_.size()]);
            form_.d.inputs = {QString::fromStdString(id)};
            QTest::keyClick(&grid_, Qt::Key_G, Qt::ControlModifier);
            int expected = -1;
            for (int g = 0; g < data && expected < 0; ++g)
                if (Ref().Cell(0, view_[static_cast<std::size_t>(g)]) == id) expected = 1 + g;
            EXPECT_EQ(grid_.Row(), expected) << "id " << id;
            break;
        }
        case 9:
        case 10: {  // Ctrl+Z
            if (doneCount_ == 0) return;
            QTest::keyClick(&grid_, Qt::Key_Z, Qt::ControlModifier);
            refGrid_.Undo();
            const Done& d = done_[--doneCount_];
            // Rows changed in place stay where they are; rows an undo puts back are shown (where,
            // in a sorted view, is the view's choice), and rows it takes away leave.
            if (d.kind == StepKind::InPlace) break;
            if (d.epoch == epoch_ && !(d.kind == StepKind::Delete && sortCol_ >= 0))
                view_ = d.before;
            else
                AdoptView();
            break;
        }
        case 11: {  // Ctrl+Y
            if (doneCount_ == done_.size()) return;
            QTest::keyClick(&grid_, Qt::Key_Y, Qt::ControlModifier);
            refGrid_.Redo();
            const Done& d = done_[doneCount_++];
            if (d.kind == StepKind::InPlace) break;
            if (d.epoch == epoch_)
                view_ = d.after;
            else
                AdoptView();
            break;
        }
        default: break;  // nothing: the checks alone
        }
    }

    // The reference's rows replaced in place, one change.
    void ChangeRefRows(const std::map<int, std::string>& rows)
    {
        if (rows.empty()) return;
        std::vector<gridstore::RowRange> ranges;
        std::vector<std::string> packed;
        for (const auto& [r, p] : rows) {
            ranges.push_back({r, 1, 1});
            packed.push_back(p);
        }
        refGrid_.Model().ChangeRowRanges(ranges, std::move(packed));
    }

    void Check()
    {
        EXPECT_EQ(form_.d.errors, QStringList());
        form_.d.errors.clear();
        const RowStore& store = page_.Document().Rows();
        ASSERT_EQ(store.RowCount(), Ref().RowCount());
        for (int r = 0; r < store.RowCount(); ++r)
            ASSERT_EQ(store.PackedRowAt(r), Ref().PackedRowAt(r)) << "file row " << r;
        ASSERT_EQ(grid_.RowCount(), 1 + Shown());
        for (int g = 0; g < Shown(); ++g) {
            const int r = view_[static_cast<std::size_t>(g)];
            ASSERT_EQ(grid_.Model().StoreRow(1 + g), r)
                << "grid row " << 1 + g << "; sorted by " << sortCol_ << (descending_ ? " down" : " up") << ", filter "
                << filter_.col << " '" << filter_.typed << "'; sort cells '"
                << (sortCol_ >= 0 ? Ref().Cell(sortCol_, grid_.Model().StoreRow(1 + g)) : "") << "' and '"
                << (sortCol_ >= 0 ? Ref().Cell(sortCol_, r) : "") << "'; the grid's sort " << grid_.Model().Rule().sortCol
                << (grid_.Model().Rule().descending ? " down" : " up") << " filter " << grid_.Model().Rule().filterCol;
            ASSERT_EQ(grid_.Model().PackedRowAt(1 + g), Ref().PackedRowAt(r)) << "grid row " << 1 + g;
            ASSERT_EQ(grid_.Model().headerData(g, Qt::Vertical, Qt::DisplayRole).toInt(), r);
        }
    }

    void CheckSave()
    {
        const Bytes saved = SavedBytes(page_.Document(), form_.dir.File("page.ses"));
        const Bytes expected = SavedBytes(*ref_, form_.dir.File("ref.ses"));
        EXPECT_TRUE(saved == expected) << "the save differs from the reference's";
    }

    Form& form_;
    TablePage& page_;
    TStringGrid& grid_;
    std::mt19937 rng_;
    std::unique_ptr<document::TableDocument> ref_ = document::MakeTableDocumentOf<TSkillGrp>();
    TStringGrid refGrid_;
    std::vector<int> view_;
    int sortCol_ = -1;
    bool descending_ = false;
    Filter filter_;
    int epoch_ = 0;
    std::vector<Done> done_;
    std::size_t doneCount_ = 0;
};

}  // namespace

TEST(ViewOrder, RowCommandsUnderASortAndAFilterActOnTheFileRowsTheViewShows)
{
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Form form;
        ViewRun run(form, seed);
        run.Step(120);
        if (ViewRun::HasFailure()) return;
    }
}
