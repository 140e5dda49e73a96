// A model-based test of the grids. Through the real window, long random sequences of the row
// commands (delete, append, insert, copy, paste, insert copied rows, clear cells, row selection),
// the searches and cell edits run on a
// loaded table of each kind; after every step the grid is compared with a plain reference (rows
// of strings, the fixed row, the current row, the selection, the row buffer, the remembered
// search texts and the dialogs asked), and now and then the grid is saved and the file compared
// with what a save must write for the reference's rows: a row still as loaded with its bytes as
// they were, in a row edited or pasted over every cell that still shows its loaded text with
// its loaded bytes, every other cell as the table classes write it. Loaded rows are kept as the
// file's bytes and edited rows as packed texts, so the starting file is full of values whose
// bytes a writer would not give back: -0, not-a-number floats, unprintable bytes in texts.
#include "CellText.h"
#include "GridModelFixture.h"
#include "GridSearch.h"
#include "PageFixture.h"
#include "RecoveryList.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "SkillSoundGrpUnit.h"
#include "TableDocument.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <utility>
#include <variant>

namespace {

using gridmodel::AwkwardTable;
using gridmodel::BadCell;
using gridmodel::Box;
using gridmodel::Bytes;
using gridmodel::CellsOf;
using gridmodel::Encode;
using gridmodel::Keepable;
using gridmodel::kNotANumber;
using gridmodel::kWords;
using gridmodel::PastedCells;
using gridmodel::RecordBytes;
using gridmodel::Reference;
using gridmodel::RefusedNumber;
using gridmodel::Rows;
using gridmodel::RowText;
using gridmodel::SaveFailure;

// ---- The run ------------------------------------------------------------------------------

template <class Table>
class ModelRun {
    using Info = typename Table::InfoArray::value_type;

public:
    ModelRun(int page, unsigned seed, char sep)
        : page_(page),
          sep_(sep),
          rng_(seed),
          w_(StandInToolFolder()),
          f_(*w_.form),
          d_(w_.dialogs),
          grid_(*GridOf(f_, page)),
          cols_(grid_.ColCount())
    {
        f_.SetDecimalSeparator(sep);
    }

    // Makes two encoded tables of about records rows, loads one through the Load button, then
    // runs steps random steps, checking after each, with a save through the Save button every
    // saveEvery steps and at the end.
    void Run(int records, int steps, int saveEvery)
    {
        steps_ = steps;
        for (const char* name : {"a.dat", "b.dat"}) {
            const std::string plain = dir_.File("table.plain");
            const Bytes bytes = AwkwardTable<Table>(rng_, records + Uniform(0, 20));
            testfiles::WriteAll(plain, bytes);
            sources_.push_back({name, CellsOf<Table>(plain, sep_), Bytes(), RecordBytes<Table>(bytes)});
            QFile::remove(Q(plain));
            EncodeTo(dir_.File(name), bytes);
            ASSERT_FALSE(HasFailure());
            sources_.back().encoded = testfiles::ReadAll(dir_.File(name));
        }
        f_.PageControl1->setCurrentIndex(page_);
        f_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f_));
        grid_.setFocus();
        Load();
        Check(what_);

        for (int i = 1; i <= steps && !HasFailure(); ++i) {
            step_ = i;
            Step();
            if (!HasFailure() && Chance(30)) UndoAndRedo();
            if (HasFailure() || i % saveEvery != 0) continue;
            // Half the saves are of a grid without bad cells, so that most compare bytes.
            if (!SaveSucceeds() && Chance(50)) ReplaceBadCells();
            Save();
        }
        if (HasFailure()) return;
        // The last save fails when a cell does not convert; then one follows with every bad cell
        // replaced.
        if (SaveSucceeds()) {
            ref_.rows[1][0] = "not a number";
            ref_.Changed(1);
            grid_.SetCells(0, 1, "not a number");
            Record();
        }
        Save();
        ReplaceBadCells();
        ASSERT_TRUE(SaveSucceeds());
        Save();
        for (const Source& source : sources_) EXPECT_EQ(testfiles::ReadAll(dir_.File(source.name)), source.encoded);
    }

    // Replaces every cell that would stop a save, in the grid and the reference alike.
    void ReplaceBadCells()
    {
        for (std::size_t r = 1; r < ref_.rows.size(); ++r)
            for (std::size_t k = 0; k < Info::Fields().size(); ++k) {
                std::string replacement;
                if (!BadCell(Info::Fields()[k], ref_.rows[r][k], sep_, replacement)) continue;
                ref_.rows[r][k] = replacement;
                ref_.Changed(static_cast<int>(r));
                grid_.SetCells(static_cast<int>(k), static_cast<int>(r), replacement);
                Record();
                touched_.push_back(static_cast<int>(r));
            }
    }

    int Saves() const { return saves_; }
    int FailedSaves() const { return failedSaves_; }

private:
    static bool HasFailure() { return ::testing::Test::HasFailure(); }
    static TStringGrid* GridOf(TMainForm& f, int page)
    {
        return page == 0 ? f.StringGrid1 : page == 1 ? f.StringGrid2 : f.StringGrid3;
    }
    QPushButton* LoadButton() const
    {
        return page_ == 0   ? f_.LoadSkillNameDatButton
               : page_ == 1 ? f_.LoadSkillGrpDatButton
                            : f_.LoadSkillSoundGrpDatButton;
    }
    QPushButton* SaveButton() const
    {
        return page_ == 0   ? f_.SaveSkillNameDatButton
               : page_ == 1 ? f_.SaveSkillGrpDatButton
                            : f_.SaveSkillSoundGrpDatButton;
    }
    // Loads one of the two tables through the Load button: every row becomes a loaded row
    // again. The row buffer and the remembered search texts stay.
    // A load over unsaved changes asks first; No leaves everything as it was.
    void Load()
    {
        const Source& source = sources_[static_cast<std::size_t>(Uniform(0, 1))];
        what_ = "load " + source.name;
        const QStringList entries = Entries();
        if (Modified()) {
            const bool discard = Chance(80);
            d_.presses.push_back(discard ? ScriptedDialogs::Press::Discard : ScriptedDialogs::Press::Cancel);
            expectedLog_ << QStringLiteral("ask:Save changes to %1 before loading?").arg(f_.Page(page_).DialogTitle);
            if (!discard) {
                LoadButton()->click();
                what_ += " (not discarding)";
                return;
            }
        }
        d_.files.push_back(Q(dir_.File(source.name)));
        LoadButton()->click();
        expectedLog_ << QStringLiteral("open:") + f_.Page(page_).DialogTitle;
        EXPECT_EQ(Entries(), entries);
        ref_.rows = source.cells;
        ++ref_.load;
        ref_.loaded.assign(1, -1);
        for (int i = 0; i + 1 < ref_.Count(); ++i) ref_.loaded.push_back(i);
        ref_.origin = ref_.loaded;
        ref_.records = &source.records;
        ref_.loadedCells = &source.cells;
        ref_.fixed = 1;
        ref_.sel.reset();
        AdoptCurrent();
        // A load starts a new history, with nothing unsaved.
        history_ = {{ref_.rows, ref_.fixed, ref_.loaded, ref_.origin}};
        done_ = 0;
        savedAt_ = 0;
        lastStep_ = grid_.Model().Store().LastStep();
        ownFile_ = dir_.File(source.name);
        ownRows_ = ref_.Count() - 1;
    }

    // ---- History ----

    // Whether the grid differs from what was last loaded or saved, by the reference's history.
    bool Modified() const { return !savedAt_ || *savedAt_ != done_; }

    // When the grid made a step of its history, the reference's state after it becomes the next
    // state of the reference's history; the states undone before it are forgotten.
    void Record()
    {
        const std::uint64_t step = grid_.Model().Store().LastStep();
        if (step == lastStep_) return;
        lastStep_ = step;
        history_.resize(done_ + 1);
        if (savedAt_ && *savedAt_ > done_) savedAt_.reset();
        history_.push_back({ref_.rows, ref_.fixed, ref_.loaded, ref_.origin});
        ++done_;
    }

    // Undoes some steps with Ctrl+Z and redoes some of them with Ctrl+Y or Ctrl+Shift+Z, checking
    // the grid against the reference's history after each.
    void UndoAndRedo()
    {
        if (done_ == 0 || ref_.rowSelecting || CellEditorOpen()) return;
        const int undo = Uniform(1, static_cast<int>(std::min<std::size_t>(done_, 4)));
        for (int i = 0; i < undo && !HasFailure(); ++i) {
            QTest::keyClick(&grid_, Qt::Key_Z, Qt::ControlModifier);
            --done_;
            Restore("undo");
        }
        const int redo = Uniform(0, undo);
        for (int i = 0; i < redo && !HasFailure(); ++i) {
            if (Chance(50))
                QTest::keyClick(&grid_, Qt::Key_Y, Qt::ControlModifier);
            else
                QTest::keyClick(&grid_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            ++done_;
            Restore("redo");
        }
        lastStep_ = grid_.Model().Store().LastStep();
    }

    bool CellEditorOpen() const
    {
        for (const QLineEdit* editor : grid_.viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible()) return true;
        return false;
    }

    // The reference takes the state of its history the grid is now in; the current cell is
    // where the undo or redo put it (the grid's own tests check where that is).
    void Restore(const char* what)
    {
        const State& state = history_[done_];
        ref_.rows = state.rows;
        ref_.fixed = state.fixed;
        ref_.loaded = state.loaded;
        ref_.origin = state.origin;
        ref_.sel.reset();
        touched_.clear();
        AdoptCurrent();
        Check(what);
    }

    QStringList Entries() const
    {
        QStringList names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) names << Q(e.path().filename().string());
        names.sort();
        return names;
    }

    int Uniform(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1)); }
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }
    template <class T, std::size_t N>
    const T& Any(const T (&items)[N])
    {
        return items[static_cast<std::size_t>(Uniform(0, static_cast<int>(N) - 1))];
    }
    int FirstData() const { return ref_.fixed; }
    int LastRow() const { return ref_.Count() - 1; }
    int AnyDataRow() { return Uniform(FirstData(), LastRow()); }
    QModelIndex Index(int row, int col) const { return grid_.Model().index(row - ref_.fixed, col); }

    // ---- Steps ----

    void Step()
    {
        logStart_ = d_.log.size();
        expectedLog_.clear();
        touched_.clear();
        const int kind = Uniform(1, 1000);
        if (kind <= 7)
            Load();
        else if (kind <= 120)
            Delete();
        else if (kind <= 220)
            Append();
        else if (kind <= 310)
            Copy();
        else if (kind <= 420)
            Paste();
        else if (kind <= 480)
            RowSelection();
        else if (kind <= 570)
            SearchId();
        else if (kind <= 670)
            SearchName();
        else if (kind <= 900)
            Edit();
        else if (kind <= 925)
            InsertRows();
        else if (kind <= 945)
            InsertCopied();
        else if (kind <= 970)
            Clear();
        else
            Type();
        Record();
        Check(what_);
    }

    // Selects rows for a delete or a copy: a rectangle (now and then a tall one), everything,
    // an attempt on the header row, or the selection left by the previous steps.
    void ChooseSelection(bool all, int tall)
    {
        const int choice = Uniform(1, 100);
        if (all) {
            what_ += " after Ctrl+A";
            QTest::keyClick(&grid_, Qt::Key_A, Qt::ControlModifier);
            ref_.sel = std::make_pair(FirstData(), LastRow());
            ref_.wholeRows = false;
            return;
        }
        if (choice <= 10) {
            // Row 0 cannot become current; Shift+Up from the first data row stays on it.
            const int down = Uniform(0, 4);
            what_ += " from the header attempt, " + std::to_string(down) + " down";
            const int before = grid_.Row();
            grid_.SetCurrentCell(Uniform(0, cols_ - 1), 0);
            if (ref_.fixed > 0 && grid_.Row() != before) ADD_FAILURE() << "a fixed row became current";
            const int c = Uniform(0, cols_ - 1);
            CurrentByKey(c, FirstData());
            QTest::keyClick(&grid_, Qt::Key_Up, Qt::ShiftModifier);
            for (int i = 0; i < down; ++i) QTest::keyClick(&grid_, Qt::Key_Down, Qt::ShiftModifier);
            const int bottom = std::min(FirstData() + down, LastRow());
            ref_.cur = bottom;
            ref_.col = c;
            ref_.curValid = true;
            ref_.sel = std::make_pair(FirstData(), bottom);
            ref_.wholeRows = false;
            return;
        }
        if (choice <= 25 && ref_.sel) {
            what_ += " on the selection left";
            return;
        }
        const int top = AnyDataRow();
        const int height = Chance(tall) ? Uniform(1, 30) : Uniform(1, 4);
        const int bottom = std::min(top + height - 1, LastRow());
        const int left = Uniform(0, cols_ - 1);
        const int right = Uniform(left, std::min(cols_ - 1, left + 3));
        what_ += " rows " + std::to_string(top) + ".." + std::to_string(bottom);
        if (bottom - top <= 3 && Chance(50)) {
            // With the keyboard, as a person selects; the current cell ends at the far corner.
            CurrentByKey(left, top);
            for (int c = left; c < right; ++c) QTest::keyClick(&grid_, Qt::Key_Right, Qt::ShiftModifier);
            for (int r = top; r < bottom; ++r) QTest::keyClick(&grid_, Qt::Key_Down, Qt::ShiftModifier);
            ref_.cur = bottom;
            ref_.col = right;
        } else {
            grid_.SetCurrentCell(left, top);
            grid_.selectionModel()->select(QItemSelection(Index(top, left), Index(bottom, right)),
                                           QItemSelectionModel::ClearAndSelect);
            ref_.cur = top;
            ref_.col = left;
        }
        ref_.curValid = true;
        ref_.sel = std::make_pair(top, bottom);
        ref_.wholeRows = false;
    }

    // Makes (col, row) current, by SetCurrentCell (as a search does) or by an arrow key from the
    // row next to it (as a person moves); Shift with the arrows then extends the selection from
    // there either way.
    void CurrentByKey(int col, int row)
    {
        if (Chance(50)) {
            grid_.SetCurrentCell(col, row);
        } else if (row < LastRow()) {
            grid_.SetCurrentCell(col, row + 1);
            QTest::keyClick(&grid_, Qt::Key_Up);
        } else if (row > FirstData()) {
            grid_.SetCurrentCell(col, row - 1);
            QTest::keyClick(&grid_, Qt::Key_Down);
        } else {
            grid_.SetCurrentCell(col, row);
        }
    }

    // The selected rows that a delete or a copy acts on: never a fixed row.
    std::pair<int, int> DataRowsSelected() const
    {
        return {std::max(ref_.sel->first, ref_.fixed), std::min(ref_.sel->second, LastRow())};
    }

    void Delete()
    {
        // Every record goes once, late in the run, so that loaded rows stay for most of it.
        const bool all = !wiped_ && step_ >= steps_ * 9 / 10;
        const bool yes = all || Chance(80);
        wiped_ = wiped_ || all;
        what_ = std::string("Ctrl+Q ") + (yes ? "yes" : "no");
        ChooseSelection(all, 5);
        d_.confirms.push_back(yes);
        QTest::keyClick(&grid_, Qt::Key_Q, Qt::ControlModifier);
        expectedLog_ << QStringLiteral("confirm:Delete selected row/s ?");
        if (!yes) return;
        const auto [first, last] = DataRowsSelected();
        if (first <= last) {
            ref_.rows.erase(ref_.rows.begin() + first, ref_.rows.begin() + last + 1);
            ref_.loaded.erase(ref_.loaded.begin() + first, ref_.loaded.begin() + last + 1);
            ref_.origin.erase(ref_.origin.begin() + first, ref_.origin.begin() + last + 1);
        }
        // At least one data row stays: the last one gone, a row of zeros takes its place.
        if (ref_.Count() == 1) {
            ref_.rows.push_back(std::vector<std::string>(static_cast<std::size_t>(cols_), "0"));
            ref_.loaded.push_back(-1);
            ref_.origin.push_back(-1);
            ref_.fixed = 1;
        }
        touched_ = {first - 1, first, first + 1};
        // Where the view moves the current cell when rows go is its own affair.
        AdoptCurrent();
        ref_.sel.reset();
    }

    void Append()
    {
        struct Answer {
            const char* text;  // null for Cancel
            int count;
            const char* error;
        };
        static const Answer answers[] = {
            {"$3", 3, ""},
            {" 4", 4, ""},
            {"0x2", 2, ""},
            {"+1", 1, ""},
            {"0", 0, ""},
            {"-4", 0, ""},
            {"abc", 0, kNotANumber},
            {"3 ", 0, kNotANumber},
            {"", 0, kNotANumber},
            {"99999999999", 0, "At most 1000000 rows can be added at a time."},
            {"1000001", 0, "At most 1000000 rows can be added at a time."},
            {nullptr, 0, ""},
        };
        QString text;
        int count = 0;
        std::string error;
        // Grids kept between some tens and a few hundred rows.
        if (ref_.Count() < 300 && Chance(60)) {
            count = ref_.Count() < 80 || Chance(10) ? Uniform(10, 40) : Uniform(1, 8);
            text = QString::number(count);
        } else {
            const Answer& a = Any(answers);
            text = a.text ? QString::fromLatin1(a.text) : QString();
            count = a.count;
            error = a.error;
        }
        what_ = "Ctrl+N " + (text.isNull() ? std::string("Cancel") : '"' + text.toStdString() + '"');
        d_.inputs.push_back(text);
        QTest::keyClick(&grid_, Qt::Key_N, Qt::ControlModifier);
        expectedLog_ << QStringLiteral("input:Add|Number:|");
        if (!error.empty()) expectedLog_ << Box(error);
        for (int i = 0; i < count; ++i) {
            touched_.push_back(ref_.Count());
            ref_.rows.push_back(std::vector<std::string>(static_cast<std::size_t>(cols_), "0"));
            ref_.loaded.push_back(-1);
            ref_.origin.push_back(-1);
        }
    }

    void Copy()
    {
        what_ = "Ctrl+S";
        ChooseSelection(Chance(5), 10);
        QTest::keyClick(&grid_, Qt::Key_S, Qt::ControlModifier);
        const auto [first, last] = DataRowsSelected();
        if (first > last) return;
        ref_.clip.clear();
        ref_.clipOrigin.clear();
        ref_.clipLoad = ref_.load;
        for (int r = first; r <= last; ++r) {
            ref_.clip << RowText(ref_.rows[static_cast<std::size_t>(r)]);
            ref_.clipOrigin.push_back(ref_.origin[static_cast<std::size_t>(r)]);
        }
    }

    // The record copied row k came from, while the grid shows the load it was copied from.
    int ClipOrigin(int k) const
    {
        return ref_.clipLoad == ref_.load ? ref_.clipOrigin[static_cast<std::size_t>(k)] : -1;
    }

    // Makes a random data row current, often one near the end.
    void ChooseCurrentRow()
    {
        const int row = Chance(25) ? std::max(FirstData(), LastRow() - Uniform(0, 3)) : AnyDataRow();
        const int col = Uniform(0, cols_ - 1);
        grid_.SetCurrentCell(col, row);
        ref_.cur = row;
        ref_.col = col;
        ref_.curValid = true;
        ref_.sel = std::make_pair(row, row);
        ref_.wholeRows = false;
    }

    void Paste()
    {
        if (Chance(70) || !ref_.curValid) ChooseCurrentRow();
        what_ = "Ctrl+D at row " + std::to_string(ref_.cur) + " of " + std::to_string(ref_.clip.size());
        QTest::keyClick(&grid_, Qt::Key_D, Qt::ControlModifier);
        // Rows from the current one are overwritten; the grid never grows.
        for (int k = 0; k < ref_.clip.size() && ref_.cur + k < ref_.Count(); ++k) {
            const auto row = static_cast<std::size_t>(ref_.cur + k);
            ref_.rows[row] = PastedCells(ref_.clip[k], cols_);
            ref_.Changed(ref_.cur + k);
            // A row copied from this load keeps its record; any other the record of the row
            // written over.
            if (ClipOrigin(k) >= 0) ref_.origin[row] = ClipOrigin(k);
            touched_.push_back(ref_.cur + k);
        }
    }

    // Rows inserted above the current row: the current cell goes to the first of them.
    void Inserted(int at, std::vector<std::vector<std::string>> rows, const std::vector<int>& origins)
    {
        const auto n = static_cast<std::ptrdiff_t>(rows.size());
        if (n == 0) return;
        ref_.rows.insert(ref_.rows.begin() + at, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        ref_.loaded.insert(ref_.loaded.begin() + at, static_cast<std::size_t>(n), -1);
        ref_.origin.insert(ref_.origin.begin() + at, origins.begin(), origins.end());
        for (std::ptrdiff_t k = 0; k < n; ++k) touched_.push_back(at + static_cast<int>(k));
        touched_.push_back(at + static_cast<int>(n));
        ref_.cur = at;
        ref_.curValid = true;
        ref_.sel = std::make_pair(at, at);
        ref_.wholeRows = false;
    }

    void InsertRows()
    {
        ChooseCurrentRow();
        const bool cancel = Chance(10);
        const int count = ref_.Count() < 300 ? Uniform(1, 12) : Uniform(1, 3);
        const QString text = cancel ? QString() : Chance(80) ? QString::number(count) : QStringLiteral("abc");
        what_ = "Ctrl+I at row " + std::to_string(ref_.cur) + " \"" + text.toStdString() + '"';
        d_.inputs.push_back(text);
        QTest::keyClick(&grid_, Qt::Key_I, Qt::ControlModifier);
        expectedLog_ << QStringLiteral("input:Insert|Number:|");
        if (text.isNull()) return;
        if (text == QStringLiteral("abc")) {
            expectedLog_ << Box(kNotANumber);
            return;
        }
        Inserted(ref_.cur, Rows(static_cast<std::size_t>(count), std::vector<std::string>(static_cast<std::size_t>(cols_), "0")),
                 std::vector<int>(static_cast<std::size_t>(count), -1));
    }

    void InsertCopied()
    {
        ChooseCurrentRow();
        what_ = "Ctrl+Shift+I at row " + std::to_string(ref_.cur) + " of " + std::to_string(ref_.clip.size());
        QTest::keyClick(&grid_, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        Rows rows;
        std::vector<int> origins;
        for (int k = 0; k < ref_.clip.size(); ++k) {
            rows.push_back(PastedCells(ref_.clip[k], cols_));
            origins.push_back(ClipOrigin(k));
        }
        Inserted(ref_.cur, std::move(rows), origins);
    }

    // Delete on a rectangle of cells: texts become empty, numbers 0; the place stays.
    void Clear()
    {
        const int top = AnyDataRow();
        const int bottom = std::min(top + (Chance(20) ? Uniform(0, 20) : Uniform(0, 3)), LastRow());
        const int left = Uniform(0, cols_ - 1);
        const int right = Chance(20) ? cols_ - 1 : Uniform(left, std::min(cols_ - 1, left + 3));
        what_ = "Delete rows " + std::to_string(top) + ".." + std::to_string(bottom) + " columns " +
                std::to_string(left) + ".." + std::to_string(right);
        grid_.SetCurrentCell(left, top);
        grid_.selectionModel()->select(QItemSelection(Index(top, left), Index(bottom, right)),
                                       QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&grid_, Qt::Key_Delete);
        for (int r = top; r <= bottom; ++r) {
            auto& row = ref_.rows[static_cast<std::size_t>(r)];
            bool changed = false;
            for (int c = left; c <= right; ++c) {
                const bool text = Info::Fields()[static_cast<std::size_t>(c)].IsText();
                std::string& cell = row[static_cast<std::size_t>(c)];
                const std::string cleared = text ? "" : "0";
                changed = changed || cell != cleared;
                cell = cleared;
            }
            if (changed) ref_.Changed(r);
            touched_.push_back(r);
        }
        ref_.cur = top;
        ref_.col = left;
        ref_.curValid = true;
        ref_.sel = std::make_pair(top, bottom);
        ref_.wholeRows = false;
    }

    void RowSelection()
    {
        ChooseCurrentRow();
        CurrentByKey(ref_.col, ref_.cur);
        const int start = ref_.cur;
        what_ = "Ctrl+Alt at row " + std::to_string(start);
        QTest::keyPress(&grid_, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
        ref_.rowSelecting = true;
        ref_.wholeRows = true;
        Check(what_);
        // Extending the row selection with Shift and the arrows while the mode is on.
        const int moves = Uniform(0, 5);
        const bool down = Chance(50);
        for (int i = 0; i < moves; ++i) QTest::keyPress(&grid_, down ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
        const int end = down ? std::min(start + moves, LastRow()) : std::max(start - moves, FirstData());
        ref_.cur = end;
        ref_.sel = std::make_pair(std::min(start, end), std::max(start, end));
        Check(what_ + " moved " + std::to_string(moves) + (down ? " down" : " up"));
        QTest::keyRelease(&grid_, Qt::Key_Alt, Qt::ControlModifier);
        ref_.rowSelecting = false;
    }

    // An answer for a search prompt: a cell's text of the column looked in, words of it,
    // text that occurs nowhere, text beyond Latin-1, an empty text, or Cancel.
    QString Query(int col)
    {
        const int choice = Uniform(1, 100);
        // The header's text now and then: a search never stops on a fixed row.
        const int row = Chance(10) ? 0 : Uniform(0, LastRow());
        const std::string& cell = ref_.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
        if (choice <= 35) return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
        if (choice <= 55) {
            std::string words = kWords[Uniform(0, 9)];
            if (Chance(40)) words += std::string(Chance(80) ? " " : "  ") + kWords[Uniform(0, 9)];
            if (Chance(30))
                for (char& ch : words) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return QString::fromLatin1(words.c_str());
        }
        if (choice <= 70) return QString::number(Uniform(-5, 60));
        if (choice <= 78) return QStringLiteral("zzq");
        if (choice <= 84) return QStringLiteral("Pow\u0100er");
        if (choice <= 92) return QStringLiteral("");
        return QString();  // Cancel
    }

    // Asks as the prompt does: the remembered text offered, OK replacing it. False on Cancel.
    bool Ask(const QString& label, QString& remembered, const QString& answer)
    {
        expectedLog_ << QStringLiteral("input:Search|%1|%2").arg(label, remembered);
        if (answer.isNull()) return false;
        remembered = answer;
        return true;
    }

    void SearchId()
    {
        const bool ctrlG = Chance(60);
        const bool asks = ctrlG || ref_.searchId.isEmpty();
        const QString answer = Query(0);
        if (asks) d_.inputs.push_back(answer);
        if (Chance(40)) ChooseCurrentRow();
        what_ = std::string(ctrlG ? "Ctrl+G" : "F1") + (asks ? " \"" + answer.toStdString() + '"' : std::string());
        if (ctrlG)
            QTest::keyClick(&grid_, Qt::Key_G, Qt::ControlModifier);
        else
            QTest::keyClick(&grid_, Qt::Key_F1);
        if (asks && !Ask(QStringLiteral("id:"), ref_.searchId, answer)) return;
        const std::string id = ref_.searchId.toUtf8().toStdString();
        for (int r = FirstData(); r <= LastRow(); ++r)
            if (ref_.rows[static_cast<std::size_t>(r)][0] == id) {
                ref_.SetRow(r);
                return;
            }
    }

    void SearchName()
    {
        enum Direction { FromStart, FromCurrent, FromEnd };
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            Direction direction;
            bool alwaysAsks;
            const char* name;
        };
        static const Key keys[] = {{Qt::Key_F, Qt::ControlModifier, FromStart, true, "Ctrl+F"},
                                   {Qt::Key_F2, Qt::NoModifier, FromStart, false, "F2"},
                                   {Qt::Key_F3, Qt::NoModifier, FromCurrent, false, "F3"},
                                   {Qt::Key_F4, Qt::NoModifier, FromEnd, false, "F4"}};
        const Key& key = Any(keys);
        // Only the skill name grid searches names.
        const bool searches = page_ == 0;
        const bool asks = searches && (key.alwaysAsks || ref_.searchName.isEmpty());
        const QString answer = Query(2);
        if (asks) d_.inputs.push_back(answer);
        if (Chance(50) || !ref_.curValid) ChooseCurrentRow();
        what_ = key.name + (asks ? " \"" + answer.toStdString() + '"' : std::string()) + " from row " +
                std::to_string(ref_.cur);
        QTest::keyClick(&grid_, key.key, key.mods);
        // F2 then opens the cell editor, as on any grid; close it without a change.
        if (QWidget* editor = grid_.indexWidget(grid_.currentIndex())) {
            QTest::keyClick(editor, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        if (!searches) return;
        Direction direction = key.direction;
        if (asks) {
            if (!Ask(QStringLiteral("Name:"), ref_.searchName, answer)) return;
            if (direction == FromCurrent) direction = FromStart;
        }
        const std::string query = ref_.searchName.toUtf8().toStdString();
        auto matches = [&](int r) { return ContainsAllWords(query, ref_.rows[static_cast<std::size_t>(r)][2]); };
        const int below = std::max(ref_.cur + 1, FirstData());
        if (direction == FromEnd) {
            for (int r = LastRow(); r >= below; --r)
                if (matches(r)) return ref_.SetRow(r);
        } else {
            for (int r = direction == FromStart ? FirstData() : below; r <= LastRow(); ++r)
                if (matches(r)) return ref_.SetRow(r);
        }
    }

    // A text for a cell of the given field: valid and invalid numbers, texts with blanks.
    std::string CellText(const tables::FieldDef<Info>& f)
    {
        const std::string s(1, sep_);
        const std::string other(1, sep_ == '.' ? ',' : '.');
        switch (f.kind) {
        case tables::FieldKind::Int32: {
            if (Chance(92)) {
                static const char* const valid[] = {"0",   "-1", "2147483647", "-2147483648", "$FF",
                                                    " 12", "+5", "0x1F",       "-$1"};
                return Chance(50) ? std::to_string(Uniform(-100000, 100000)) : Any(valid);
            }
            static const char* const invalid[] = {"", "12a", "1 ", "2147483648", "1.5", "abc", " "};
            // The header's text in a data row: a search for it must not stop at the header.
            return Chance(20) ? std::string(f.name) : Any(invalid);
        }
        case tables::FieldKind::Float32: {
            if (Chance(92)) {
                const std::string valid[] = {"1" + s + "5",
                                             "-0",
                                             "NAN",
                                             "INF",
                                             "-INF",
                                             " 2" + s + "25 ",
                                             "1e-50",
                                             "0" + s + "001234567",
                                             "3" + s + "402823466E38",
                                             "1E10",
                                             "-1E-30",
                                             "7"};
                return Chance(40) ? std::to_string(Uniform(-9999, 9999)) + s + std::to_string(Uniform(0, 999))
                                  : Any(valid);
            }
            const std::string invalid[] = {"", "1" + other + "5", "1e39", "abc", "--1", "1" + s + "2" + s + "3"};
            return Any(invalid);
        }
        default: {
            if (f.kind == tables::FieldKind::CompactText && Chance(1))
                return std::string(tables::MaxCompactTextLength + 1, 'x');                        // too long to save
            if (Chance(3)) return std::string(static_cast<std::size_t>(Uniform(120, 300)), 'm');  // a longer cell
            static const char* const texts[] = {"",
                                                "a b",
                                                " lead",
                                                "trail ",
                                                "Power Strike",
                                                "Strike of Power",
                                                "pow",
                                                "x\ty",
                                                "caf\xC3\xA9",
                                                "two\r\nlines",
                                                "end\n",
                                                "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80",   // Удар
                                                "\xF0\x9F\x98\x80 \xED\x95\x9C",        // an emoji, Hangul
                                                "a\xC2\x85"};                            // a control beyond ASCII
            if (Chance(3)) return f.name;
            if (Chance(50)) return Any(texts);
            std::string text;
            const int words = Uniform(1, 3);
            for (int i = 0; i < words; ++i) text += (i ? " " : "") + std::string(kWords[Uniform(0, 9)]);
            return text;
        }
        }
    }

    void Edit()
    {
        const int col = Uniform(0, cols_ - 1);
        // Now and then the header's text in a data row: a search for it must find that row.
        const std::string text = Chance(5) ? ref_.rows[0][static_cast<std::size_t>(col)]
                                           : CellText(Info::Fields()[static_cast<std::size_t>(col)]);
        const bool header = ref_.fixed > 0 && Chance(3);
        // Half the edits go to the first rows, so that many loaded rows stay as loaded.
        const int row = header       ? 0
                        : Chance(50) ? Uniform(FirstData(), std::max(FirstData(), LastRow() / 5))
                                     : AnyDataRow();
        const bool viaModel = !header && Chance(50);
        what_ = std::string(viaModel ? "setData" : "SetCells") + " (" + std::to_string(col) + ", " +
                std::to_string(row) + ") \"" + text.substr(0, 40) + '"';
        if (viaModel) {
            // A cell keeps no control character: any refuses the edit.
            const bool keepable = Keepable(text);
            ASSERT_EQ(grid_.Model().setData(Index(row, col),
                                            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                            Qt::EditRole),
                      keepable);
            if (!keepable) return;
        } else {
            grid_.SetCells(col, row, text);
        }
        // A commit of the text a cell already shows changes nothing; a direct write of the
        // store's cell makes the row an edited one.
        std::string& cell = ref_.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
        if (!viaModel || cell != text) ref_.Changed(row);
        cell = text;
        touched_.push_back(row);
    }

    // Types a text into a cell as a person does: the first key opens the editor and replaces
    // the text (Backspace first empties it), Enter commits.
    void Type()
    {
        ChooseCurrentRow();
        const auto& field = Info::Fields()[static_cast<std::size_t>(ref_.col)];
        std::string text;
        for (const char ch : CellText(field))
            if (ch >= 0x20 && ch < 0x7F) text += ch;
        const bool backspace = text.empty() || Chance(20);
        what_ = "typing \"" + text.substr(0, 40) + "\" at (" + std::to_string(ref_.col) + ", " +
                std::to_string(ref_.cur) + ")";
        if (text.size() > 40) text.resize(40);
        grid_.setFocus();
        ASSERT_EQ(QApplication::focusWidget(), &grid_);
        if (backspace) QTest::keyClick(&grid_, Qt::Key_Backspace);
        for (const char ch : text) QTest::keyClick(QApplication::focusWidget(), ch);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();  // the editor commits and closes on a queued call
        QCoreApplication::processEvents();  // and a refusal is reported on another
        ASSERT_EQ(QApplication::focusWidget(), &grid_) << what_;
        std::string& cell = ref_.rows[static_cast<std::size_t>(ref_.cur)][static_cast<std::size_t>(ref_.col)];
        if (cell == text) return;  // the cell's own text changes nothing
        // A number cell takes what its save converts, as the save writes it back; anything else
        // is refused, naming the cell.
        if (const std::string why = RefusedNumber(field, text, sep_); !why.empty()) {
            const std::string column =
                ref_.fixed > 0 ? ref_.rows[0][static_cast<std::size_t>(ref_.col)] : std::to_string(ref_.col + 1);
            expectedLog_ << Box("The text for row " + std::to_string(ref_.cur) + ", column " + column +
                                " cannot be kept. " + why);
            return;
        }
        if (cell != text) ref_.Changed(ref_.cur);
        cell = text;
        touched_.push_back(ref_.cur);
    }

    bool SaveSucceeds() const { return std::holds_alternative<Bytes>(Encode<Table>(ref_, sep_)); }

    // Saves through the Save button and compares the file with the reference's encoding, or
    // the error box with the reference's first failure.
    void Save()
    {
        SCOPED_TRACE("save after step " + std::to_string(step_));
        ++saves_;
        const QStringList entriesBefore = Entries();
        const std::string target = dir_.File("target.dat");
        const bool existed = testfiles::Exists(target);
        const Bytes before = existed ? testfiles::ReadAll(target) : Bytes();
        const int logStart = d_.log.size();
        d_.files.push_back(Q(target));
        // A save over a file that is not the page's own, or of no rows over the page's own file
        // of rows, asks first (answered Yes).
        QStringList log = {QStringLiteral("save:") + f_.Page(page_).DialogTitle};
        const bool empty = ref_.Count() <= 1;
        if (existed && ownFile_ != target) {
            d_.presses.push_back(ScriptedDialogs::Press::Yes);
            log << (empty ? QStringLiteral("confirm-no:target.dat already exists. Replace it with a table of 0 rows?")
                          : QStringLiteral("confirm-no:target.dat already exists. Replace it?"));
        } else if (existed && empty && ownRows_ > 0) {
            d_.presses.push_back(ScriptedDialogs::Press::Yes);
            log << QStringLiteral("confirm-no:target.dat holds %1 %2. Replace it with a table of 0 rows?")
                       .arg(QString::fromStdString(journal::CountText(static_cast<std::size_t>(ownRows_))),
                            ownRows_ == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
        }
        SaveButton()->click();
        const auto expected = Encode<Table>(ref_, sep_);
        if (const auto* failure = std::get_if<SaveFailure>(&expected)) {
            ++failedSaves_;
            log << Box(failure->message);
            // The cell at fault becomes the current cell, the selection collapsed onto it.
            ref_.cur = failure->row;
            ref_.col = failure->col;
            ref_.curValid = true;
            ref_.sel = std::make_pair(failure->row, failure->row);
            ref_.wholeRows = false;
            EXPECT_EQ(d_.log.mid(logStart), log);
            EXPECT_EQ(Entries(), entriesBefore);
            if (existed) {
                EXPECT_EQ(testfiles::ReadAll(target), before);
            }
        } else {
            savedAt_ = done_;
            ownFile_ = target;
            ownRows_ = ref_.Count() - 1;
            EXPECT_EQ(d_.log.mid(logStart), log);
            EXPECT_EQ(ByteDifference(DecodeFile(target), std::get<Bytes>(expected)), "");
            EXPECT_EQ(Entries(),
                      (QStringList{QStringLiteral("a.dat"), QStringLiteral("b.dat"), QStringLiteral("target.dat")}));
        }
        logStart_ = d_.log.size();
        expectedLog_.clear();
        Check("save");
    }

    // ---- Checks ----

    void AdoptCurrent()
    {
        ref_.curValid = grid_.currentIndex().isValid();
        ref_.cur = grid_.Row();
        ref_.col = grid_.Col();
        ASSERT_GE(ref_.cur, ref_.fixed);
        ASSERT_LT(ref_.cur, ref_.Count());
    }

    static std::string Shown(const std::string& text)
    {
        return '"' + text.substr(0, 60) + (text.size() > 60 ? "...\"" : "\"");
    }

    // Compares everything the grid shows and keeps with the reference.
    void Check(const std::string& what)
    {
        SCOPED_TRACE("step " + std::to_string(step_) + ": " + what);
        const GridModel& m = grid_.Model();
        ASSERT_EQ(grid_.RowCount(), ref_.Count());
        ASSERT_EQ(grid_.FixedRows(), ref_.fixed);
        ASSERT_EQ(m.rowCount(), ref_.Count() - ref_.fixed);
        ASSERT_EQ(m.columnCount(), cols_);
        // Every cell of every row, a whole row at a time.
        std::vector<std::string_view> views;
        for (int r = 0; r < ref_.Count(); ++r) {
            m.RowCellViews(r, views);
            const auto& row = ref_.rows[static_cast<std::size_t>(r)];
            ASSERT_EQ(views.size(), row.size()) << "row " << r;
            for (int c = 0; c < cols_; ++c)
                ASSERT_EQ(std::string(views[static_cast<std::size_t>(c)]), row[static_cast<std::size_t>(c)])
                    << "row " << r << " column " << c;
        }
        // The rows changed, cell by cell, as the view and the save read them.
        for (const int r : touched_) {
            if (r < 0 || r >= ref_.Count()) continue;
            const auto& row = ref_.rows[static_cast<std::size_t>(r)];
            EXPECT_EQ(PackedRow::Unpack(m.PackedRowAt(r), cols_), row) << "row " << r;
            for (int c = 0; c < cols_; ++c)
                ASSERT_EQ(grid_.Cells(c, r), row[static_cast<std::size_t>(c)]) << "row " << r << " column " << c;
        }
        // Some cells as the view shows them, and the header.
        for (int i = 0; i < 12; ++i) {
            const int r = Uniform(ref_.fixed, LastRow());
            const int c = Uniform(0, cols_ - 1);
            const std::string& text = ref_.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            ASSERT_EQ(grid_.Cells(c, r), text) << "row " << r << " column " << c;
            ASSERT_EQ(m.data(Index(r, c), Qt::DisplayRole).toString().toUtf8().toStdString(), text)
                << "row " << r << " column " << c << ' ' << Shown(text);
        }
        for (int c = 0; c < cols_ && ref_.fixed > 0; ++c)
            ASSERT_EQ(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toUtf8().toStdString(),
                      ref_.rows[0][static_cast<std::size_t>(c)])
                << "header column " << c;

        EXPECT_EQ(grid_.Row(), ref_.cur);
        EXPECT_EQ(grid_.currentIndex().isValid(), ref_.curValid);
        if (ref_.curValid) {
            EXPECT_EQ(grid_.Col(), ref_.col);
        }
        if (ref_.sel) {
            const TGridRect s = grid_.Selection();
            EXPECT_EQ(std::make_pair(s.Top, s.Bottom), *ref_.sel);
            if (ref_.wholeRows) {
                EXPECT_EQ(std::make_pair(s.Left, s.Right), std::make_pair(0, cols_ - 1));
            }
        }
        EXPECT_EQ(f_.RowSelecting(), ref_.rowSelecting);
        EXPECT_EQ(grid_.RowSelect(), ref_.rowSelecting);
        EXPECT_EQ(grid_.Editing(), !ref_.rowSelecting);
        EXPECT_EQ(f_.Rows(grid_).Buffer(), ref_.clip);
        EXPECT_EQ(f_.Search().Id(), ref_.searchId);
        EXPECT_EQ(f_.Search().Name(), ref_.searchName);
        EXPECT_EQ(d_.log.mid(logStart_), expectedLog_);
        EXPECT_EQ(grid_.Model().Modified(), Modified());
        EXPECT_EQ(f_.PageControl1->tabText(page_).endsWith(QLatin1Char('*')), Modified());
        EXPECT_EQ(f_.isWindowModified(), Modified());
        EXPECT_TRUE(d_.inputs.empty() && d_.confirms.empty() && d_.presses.empty() && d_.files.empty())
            << "a question was not asked";
    }

    const int page_;
    const char sep_;
    std::mt19937 rng_;
    testfiles::TempDir dir_;
    Windows w_;
    TMainForm& f_;
    ScriptedDialogs& d_;
    TStringGrid& grid_;
    const int cols_;
    Reference ref_;
    struct Source {
        std::string name;
        Rows cells;                  // the rows the grid shows once it is loaded
        Bytes encoded;               // the file, which no step may change
        std::vector<Bytes> records;  // the plain file's record bytes
    };
    std::vector<Source> sources_;
    int step_ = 0;
    int steps_ = 0;
    bool wiped_ = false;
    std::string what_;
    qsizetype logStart_ = 0;
    QStringList expectedLog_;
    std::vector<int> touched_;
    struct State {
        Rows rows;
        int fixed;
        std::vector<int> loaded;
        std::vector<int> origin;
    };
    std::vector<State> history_;          // the states of the grid's history, as loaded first
    std::size_t done_ = 0;                // the state the grid is in
    std::optional<std::size_t> savedAt_ = 0;  // the state last loaded or saved, while still reachable
    std::uint64_t lastStep_ = 0;          // the grid's last step the reference knows of
    int saves_ = 0;
    int failedSaves_ = 0;
    std::string ownFile_;  // the file the page was last loaded from or saved to
    long long ownRows_ = -1;  // the data rows it held then
};

}  // namespace

TEST(ModelBased, SkillNameGrid)
{
    ModelRun<tables::TSkillName_e> run(0, 20240601, '.');
    run.Run(150, 1000, 125);
    EXPECT_GT(run.Saves() - run.FailedSaves(), 1);
}

TEST(ModelBased, SkillGrpGrid)
{
    ModelRun<tables::TSkillGrp> run(1, 777, ',');
    run.Run(120, 1000, 100);
    EXPECT_GT(run.Saves() - run.FailedSaves(), 1);
}

TEST(ModelBased, SkillSoundGrpGrid)
{
    ModelRun<tables::TSkillSoundGrp> run(2, 4242, '.');
    run.Run(60, 1000, 100);
    EXPECT_GT(run.Saves() - run.FailedSaves(), 1);
}
