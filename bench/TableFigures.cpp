#include "TableFigures.h"

#include "Dialogs.h"
#include "Measure.h"
#include "PageKinds.h"
#include "TableKinds.h"
#include "TableDocument.h"
#include "Unit1.h"
#include "CellMatchers.h"
#include "GridSearch.h"
#include "ViewCommands.h"
#include "WindowSkillNames.h"
#include "LongTextEditor.h"
#include "AppendOnlyFile.h"
#include "FileBackups.h"
#include "FileReplacement.h"
#include "ChangeTracker.h"
#include "JournalFile.h"
#include "MappedFile.h"
#include "PageJournal.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

namespace {

// Answers every dialog from preset values; an error box is a failure of the benchmark.
class BenchDialogs : public Dialogs {
public:
    QString file, input;
    QString filter;  // the answer to the filter prompt
    bool OpenFile(QWidget*, const QString&, QString& f) override
    {
        f = file;
        return true;
    }
    bool SaveFile(QWidget*, const QString&, QString& f) override
    {
        f = file;
        return true;
    }
    bool InputQuery(QWidget*, const QString&, const QString&, QString& v) override
    {
        v = input;
        return true;
    }
    bool AskFilter(QWidget*, const QString&, QString& text) override
    {
        text = filter;
        return true;
    }
    bool Confirm(QWidget*, const QString&) override { return true; }
    bool ConfirmDefaultNo(QWidget*, const QString&) override { return true; }
    SaveAnswer SaveChanges(QWidget*, const QString&) override { return SaveAnswer::Discard; }
    void ErrorBox(QWidget*, const QString& caption, const QString& message, const QString& details = QString()) override
    {
        std::fprintf(stderr, "skillbench: error box: %s: %s\n%s\n", qPrintable(caption), qPrintable(message),
                     qPrintable(details));
        std::exit(2);
    }
    void ShowModal(QDialog&) override {}
    FindReplaceAction FindReplace(QWidget*, FindReplaceQuery&, const QString&) override
    {
        return FindReplaceAction::Close;
    }
    RecoverAnswer RecoverChanges(QWidget*, const QString&) override { return RecoverAnswer::Later; }
    // A progress window that shows nothing and is never cancelled.
    class NoProgress : public ProgressWindow {
    public:
        void Show(std::int64_t, std::int64_t) override {}
        bool Cancelled() const override { return false; }
    };
    std::unique_ptr<ProgressWindow> OpenProgress(QWidget*, const QString&) override
    {
        return std::make_unique<NoProgress>();
    }

    bool ChooseFromList(QWidget*, const QString&, const QString&, const QStringList&, int&) override { return false; }
};

QString Bin(const QString& name) { return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name; }

void Run(const QString& program, const QStringList& args)
{
    if (QProcess::execute(program, args) != 0) {
        std::fprintf(stderr, "skillbench: %s failed\n", qPrintable(program));
        std::exit(2);
    }
}

// A codec tool that does next to nothing, so the figure is the editor's own work: decoding puts
// a hard link to the plain file in place of the decoded one (no bytes copied), encoding writes
// one byte (a save refuses a tool that leaves its output missing or empty).
void WriteNoOpTool(const QString& dir, const QString& plain)
{
    const QString path = dir + QStringLiteral("/l2encdec.exe");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nif [ \"$1\" = -e ]; then printf x > \"$4\"; else ln -f '" + QFile::encodeName(plain) +
            "' \"$3\"; fi\nexit 0\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The files one table's figures are taken on, in a temporary folder: the sample plain table,
// the same table encoded under its usual file name, and a folder holding the no-op codec tool.
struct SampleFiles {
    SampleFiles(const Kind& kind, int rows);

    QTemporaryDir tmp;
    const QString dir = tmp.path();
    const QString plain = dir + QStringLiteral("/plain.bin");
    const QString encoded;
    const QString noOpDir = dir + QStringLiteral("/noop");
};

SampleFiles::SampleFiles(const Kind& kind, int rows) : encoded(dir + QLatin1Char('/') + QString::fromLatin1(kind.file))
{
    Run(Bin(QStringLiteral("samplemaker")), {QString::fromLatin1(kind.name), QString::number(rows), plain});
    Run(Bin(QStringLiteral("l2encdec.exe")), {QStringLiteral("-e"), QStringLiteral("413"), plain, encoded});
    QDir().mkpath(noOpDir);
    WriteNoOpTool(noOpDir, plain);
    // The file the no-op loads name (the tool copies the plain table whatever it is given): it
    // exists, so the page's journal starts as at a real load, in a journals' folder of the
    // bench's own (never the user's).
    QFile::copy(encoded, dir + QStringLiteral("/plain.dat"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir + QStringLiteral("/state")));
}

MainFormOptions WindowOptions(const QString& appDir, Dialogs* dialogs)
{
    MainFormOptions o;
    o.appDir = appDir;
    o.dialogs = dialogs;
    return o;
}

template <class Table>
void ParseAndWriteFigures(const std::string& plain, const std::string& out, int runs, std::map<std::string, Stat>& r)
{
    r["parse"] = Measure(runs, nullptr, [&] { Table t(plain, nullptr); });
    Table t(plain, nullptr);
    r["write"] = Measure(runs, nullptr, [&] { t.Save(out, nullptr); });
}

// The document's steps between table and grid: the plain file read (untimed) and put in a
// grid's rows, and the rows formatted into a table.
void PageFigures(TMainForm& form, const Kind& kind, const std::string& plainPath, int runs,
                 std::map<std::string, Stat>& r)
{
    const auto scratch = document::MakeTableDocument(static_cast<std::size_t>(kind.page));
    scratch->SetDecimalSeparator(form.DecimalSeparator());
    TStringGrid view(scratch->Rows());
    document::TableDocument::LoadedTable table;
    r["fill"] = Measure(
        runs, [&] { table = scratch->ReadPlainFile(plainPath, &form.Gauge()); },
        [&] { view.Model().ReplaceContent([&] { scratch->PutLoaded(std::move(table)); }); });
    r["to_table"] = Measure(runs, nullptr, [&] { scratch->FormatPlainTable(); });
}

// One table's figures at one size, on a window over the no-op codec tool whose dialogs answer
// from preset values. Each step adds its figures; they are taken in the order of the steps.
class TableBench {
public:
    TableBench(const Kind& kind, int rows, int runs);

    void MemoryFigures();
    void LoadSaveFigures();
    void SavedFileFigure();
    void TableAndPageFigures();
    void GridCommandFigures();
    void UndoFigures();
    void HistoryFigures();
    void ReplaceFigures();
    void JournalCommandFigures();
    void RecoveryFigures();
    void ScrollFigure();
    void LongCellFigure();
    void NamesFigures();
    void ViewFigures();
    void Print() const;

private:
    // A fresh load of the sample through the no-op tool, before a timed command.
    void Reload();
    // Selects the first cell and rows 1 .. rows of the first column.
    void SelectFirstRows(int rows);
    // The three commands undo and redo are timed on.
    void DeleteAll();
    void Append100k();
    void Paste1k();
    void Insert1kTop();
    double SavePeakMb();

    const Kind& kind_;
    const int runs_;
    const SampleFiles files_;
    const QString chosenNoOp_ = files_.dir + QStringLiteral("/plain.dat");
    const QString saved_ = files_.dir + QStringLiteral("/saved.dat");
    const std::string plainPath_ = QFile::encodeName(files_.plain).toStdString();
    const std::string outPath_ = QFile::encodeName(files_.dir + QStringLiteral("/out.bin")).toStdString();
    BenchDialogs dialogs_;
    const MainFormOptions options_ = WindowOptions(files_.noOpDir, &dialogs_);
    TMainForm form_{options_};
    TStringGrid& grid_ = *form_.Page(kind_.page).Grid;
    QPushButton* const load_ = form_.Page(kind_.page).LoadButton;
    QPushButton* const save_ = form_.Page(kind_.page).SaveButton;
    std::map<std::string, Stat> r_;
    std::map<std::string, double> single_;
};

TableBench::TableBench(const Kind& kind, int rows, int runs) : kind_(kind), runs_(runs), files_(kind, rows)
{
    single_["file_mb"] = static_cast<double>(QFileInfo(files_.plain).size()) / (1024.0 * 1024.0);
    // The table's own page is shown: a grid on a page not shown paints nothing.
    form_.PageControl1->setCurrentWidget(form_.Page(kind_.page).Sheet);
    form_.show();
    QCoreApplication::processEvents();
}

void TableBench::Reload()
{
    dialogs_.file = chosenNoOp_;
    load_->click();
}

void TableBench::SelectFirstRows(int rows)
{
    grid_.SetCurrentCell(0, 1);
    grid_.selectionModel()->select(QItemSelection(grid_.model()->index(0, 0), grid_.model()->index(rows - 1, 0)),
                                   QItemSelectionModel::ClearAndSelect);
}

void TableBench::DeleteAll()
{
    SelectFirstRows(grid_.model()->rowCount());
    form_.Rows(grid_).DeleteSelected();
}

void TableBench::Append100k()
{
    dialogs_.input = QStringLiteral("100000");
    form_.Rows(grid_).Append();
}

// 1,000 rows of zeros inserted above row 1 (Ctrl+I): every row of the table moves down.
void TableBench::Insert1kTop()
{
    grid_.SetCurrentCell(0, 1);
    dialogs_.input = QStringLiteral("1000");
    form_.Rows(grid_).InsertRows();
}

void TableBench::Paste1k()
{
    SelectFirstRows(1000);
    form_.Rows(grid_).Copy();
    grid_.SetCurrentCell(0, grid_.RowCount() / 2);
    form_.Rows(grid_).Paste();
}

// A save's peak (with the no-op tool); the peak is reset to the resident size first.
double TableBench::SavePeakMb()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    dialogs_.file = saved_;
    save_->click();
    return static_cast<double>(StatusKb("VmHWM:")) / 1024.0;
}

// Memory first, in a clean process: one whole load through the window, then a save's peak of
// the table as loaded and with 100,000 rows appended.
void TableBench::MemoryFigures()
{
    malloc_trim(0);
    const long before = StatusKb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    dialogs_.file = chosenNoOp_;
    load_->click();
    single_["peak_mb"] = static_cast<double>(StatusKb("VmHWM:")) / 1024.0;
    malloc_trim(0);
    single_["settled_mb"] = static_cast<double>(StatusKb("VmRSS:")) / 1024.0;
    single_["base_mb"] = static_cast<double>(before) / 1024.0;

    single_["save_peak_mb"] = SavePeakMb();
    Append100k();
    single_["save_peak_appended_mb"] = SavePeakMb();
    Reload();
}

// Whole load and save through the window, without and with the codec tool.
void TableBench::LoadSaveFigures()
{
    r_["load"] = Measure(runs_, nullptr, [&] { load_->click(); });
    dialogs_.file = saved_;
    r_["save"] = Measure(runs_, nullptr, [&] { save_->click(); });
    // The window finds its codec tool where it decided at start: a second window runs the real
    // tool beside the benchmark.
    TMainForm codecForm(WindowOptions(QCoreApplication::applicationDirPath(), &dialogs_));
    QPushButton* const codecLoad = codecForm.Page(kind_.page).LoadButton;
    QPushButton* const codecSave = codecForm.Page(kind_.page).SaveButton;
    dialogs_.file = files_.encoded;
    r_["load_codec"] = Measure(runs_, nullptr, [&] { codecLoad->click(); });
    dialogs_.file = saved_;
    r_["save_codec"] = Measure(runs_, nullptr, [&] { codecSave->click(); });
    // What keeping the replaced version adds to a save: the saved file replaced by its own bytes
    // without and with the backups folder (here on the same disk: a hard link, and the caps
    // looked after).
    const std::string target = QFile::encodeName(saved_).toStdString();
    QFile savedFile(saved_);
    savedFile.open(QIODevice::ReadOnly);
    const QByteArray bytes = savedFile.readAll();
    const files::FileBackups backups(files::BackupsFolder());
    const auto replace = [&](const files::FileBackups* kept) {
        files::FileReplacement r(target, files::FileReplacement::Staging::NewFile, kept);
        r.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        r.Commit();
    };
    r_["replace"] = Measure(runs_, nullptr, [&] { replace(nullptr); });
    r_["replace_backup"] = Measure(runs_, nullptr, [&] { replace(&backups); });
}

// The save of the unedited table must give back the plain file byte for byte.
void TableBench::SavedFileFigure()
{
    const QString decoded = files_.dir + QStringLiteral("/saved.plain");
    Run(Bin(QStringLiteral("l2encdec.exe")), {QStringLiteral("-d"), saved_, decoded});
    QFile savedPlain(decoded), original(files_.plain);
    savedPlain.open(QIODevice::ReadOnly);
    original.open(QIODevice::ReadOnly);
    single_["save_identical"] = savedPlain.readAll() == original.readAll() ? 1 : 0;
}

// The table's own parse and write, and the page's steps between table and grid.
void TableBench::TableAndPageFigures()
{
    tables::WithTableType(static_cast<std::size_t>(kind_.page), [&](auto table) {
        ParseAndWriteFigures<typename decltype(table)::type>(plainPath_, outPath_, runs_, r_);
    });
    PageFigures(form_, kind_, plainPath_, runs_, r_);
}

// Grid commands on the loaded grid (a fresh load before each, untimed), and Ctrl+C of 100,000
// whole rows to the system clipboard and Ctrl+V of them over the rows from the second row of the
// grid, and Ctrl+V of 100,000 cells of a number column.
void TableBench::GridCommandFigures()
{
    const auto reloadAtTop = [&] {
        Reload();
        grid_.SetCurrentCell(0, 1);
    };
    r_["delete_first"] = Measure(runs_, reloadAtTop, [&] { form_.Rows(grid_).DeleteSelected(); });
    dialogs_.input = QStringLiteral("100000");
    r_["append_100k"] = Measure(
        runs_, [&] { Reload(); }, [&] { form_.Rows(grid_).Append(); });
    r_["insert_1k_top"] = Measure(runs_, reloadAtTop, [&] { Insert1kTop(); });
    r_["find_last_id"] = Measure(runs_, reloadAtTop, [&] {
        form_.Search().Find(GridSearch::Direction::FromStart, GridSearch::Kind::ById,
                            QString::fromLatin1(grid_.Cells(0, grid_.RowCount() - 1)), grid_);
    });
    r_["copy_paste_1k"] = Measure(
        runs_,
        [&] {
            Reload();
            SelectFirstRows(1000);
        },
        [&] {
            form_.Rows(grid_).Copy();
            grid_.SetCurrentCell(0, grid_.RowCount() / 2);
            form_.Rows(grid_).Paste();
        });
    const int clipRows = std::min(100000, grid_.model()->rowCount());
    r_["clipboard_copy_100k"] = Measure(
        runs_,
        [&] {
            reloadAtTop();
            grid_.selectionModel()->select(
                QItemSelection(grid_.model()->index(0, 0), grid_.model()->index(clipRows - 1, grid_.ColCount() - 1)),
                QItemSelectionModel::ClearAndSelect);
        },
        [&] { form_.Rows(grid_).CopyCells(); });
    // Pasted one row below where they came from, so that every row changes.
    r_["clipboard_paste_100k"] = Measure(
        runs_,
        [&] {
            Reload();
            grid_.SetCurrentCell(0, 2);
        },
        [&] { form_.Rows(grid_).PasteCells(); });
    // 100,000 cells of a number column (column 1, a whole number on every page), each checked as
    // its save converts it; every fourth in the hexadecimal form, which the cell keeps in decimal.
    QString numbers;
    for (int i = 0; i < clipRows; ++i)
        numbers += (i % 4 == 0 ? QStringLiteral("$%1").arg(i + 100000, 0, 16) : QString::number(i + 100000)) +
                   QLatin1Char('\n');
    r_["clipboard_paste_100k_numbers"] = Measure(
        runs_,
        [&] {
            reloadAtTop();
            grid_.SetCurrentCell(1, 1);
            QGuiApplication::clipboard()->setText(numbers);
        },
        [&] { form_.Rows(grid_).PasteCells(); });
}

// Undo and redo of four commands on the loaded grid: deleting every data row, appending
// 100,000 rows, pasting 1,000 rows over the middle and inserting 1,000 rows above row 1. Each is timed after a fresh load and the
// command (and, for redo, its undo), untimed.
void TableBench::UndoFigures()
{
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"delete_all", [&] { DeleteAll(); }},
        {"append_100k", [&] { Append100k(); }},
        {"paste_1k", [&] { Paste1k(); }},
        {"insert_1k_top", [&] { Insert1kTop(); }}};
    for (const auto& [name, command] : commands) {
        r_[std::string("undo_") + name] = Measure(
            runs_,
            [&] {
                Reload();
                command();
            },
            [&] { grid_.Undo(); });
        r_[std::string("redo_") + name] = Measure(
            runs_,
            [&] {
                Reload();
                command();
                grid_.Undo();
            },
            [&] { grid_.Redo(); });
    }
}

// What the history costs beyond the rows, per row it holds: the memory a deletion of every data
// row adds (its rows' handles move into the history), and what an undone append adds to the grid
// with the rows appended.
void TableBench::HistoryFigures()
{
    const auto residentBytes = [] {
        malloc_trim(0);
        return static_cast<double>(StatusKb("VmRSS:")) * 1024.0;
    };
    Reload();
    const int dataRows = grid_.RowCount() - 1;
    double start = residentBytes();
    DeleteAll();
    single_["history_delete_all_b_per_row"] = (residentBytes() - start) / dataRows;
    Reload();
    Append100k();
    start = residentBytes();
    grid_.Undo();
    single_["history_append_100k_b_per_row"] = (residentBytes() - start) / 100000.0;
    Reload();
}

// Replace All over the id column: every id ending in 7 ends in 8 instead (about a tenth of the
// rows), by a regular expression, the slowest of the matchers; its undo and redo; and what its
// step of the history holds per changed row (the rows' old handles and its ranges: the new texts
// are the grid's).
void TableBench::ReplaceFigures()
{
    FindReplace& replace = form_.FindAndReplace();
    FindReplaceQuery query;
    query.findWhat = QStringLiteral("7$");
    query.replaceWith = QStringLiteral("8");
    query.regularExpression = true;
    query.matchCase = true;
    replace.SetQuery(query);
    const auto replaceAll = [&] {
        grid_.SetCurrentCell(0, 1);
        replace.ReplaceAll(grid_, replace.ScopeOf(grid_, {}));
    };
    r_["replace_all_column"] = Measure(runs_, [&] { Reload(); }, replaceAll);
    r_["undo_replace_all"] = Measure(
        runs_,
        [&] {
            Reload();
            replaceAll();
        },
        [&] { grid_.Undo(); });
    r_["redo_replace_all"] = Measure(
        runs_,
        [&] {
            Reload();
            replaceAll();
            grid_.Undo();
        },
        [&] { grid_.Redo(); });
    Reload();
    const gridstore::RowStore& store = grid_.Model().Store();
    const std::size_t before = store.HistoryBytes();
    double cells = 0;
    const auto match = MakeCellMatch(query);
    grid_.Model().ApplyRule([&](gridstore::RowStore& rows) {
        gridstore::ReplacePlan plan = gridstore::MakeReplaceAll(rows, replace.ScopeOf(grid_, {}), *match,
                                                                [](int, std::string_view) { return std::string(); });
        cells = plan.cells;
        return std::move(plan.change);
    });
    single_["replace_all_cells"] = cells;
    single_["history_replace_all_b_per_row"] = cells > 0 ? static_cast<double>(store.HistoryBytes() - before) / cells : 0;
    Reload();
}

// The commands the journal rows name that the grid rows above do not time: a cell edit committed
// with Enter in the middle of the table, and Ctrl+Q of every data row; each with its journal
// record written and synced, as the window writes it (the place the command left the user at
// is flushed with the next change).
void TableBench::JournalCommandFigures()
{
    const auto pressReturn = [](QWidget* w) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
    };
    QLineEdit* editor = nullptr;
    int edits = 0;
    r_["cell_edit"] = Measure(
        runs_,
        [&] {
            Reload();
            grid_.setFocus();
            grid_.SetCurrentCell(grid_.ColCount() - 1, grid_.RowCount() / 2);
            pressReturn(&grid_);
            editor = qobject_cast<QLineEdit*>(grid_.indexWidget(grid_.currentIndex()));
            if (!editor) {
                std::fprintf(stderr, "skillbench: no cell editor opened\n");
                std::exit(2);
            }
            editor->setText(QString::number(4242 + ++edits));
        },
        [&] {
            pressReturn(editor);
            QCoreApplication::processEvents();
        });
    if (!grid_.Model().Store().CanUndo()) {
        std::fprintf(stderr, "skillbench: the cell edit changed nothing\n");
        std::exit(2);
    }
    // The same for a number cell (column 1, a whole number on every page) typed in hexadecimal,
    // which its commit checks as the save converts it.
    r_["number_cell_edit"] = Measure(
        runs_,
        [&] {
            Reload();
            grid_.setFocus();
            grid_.SetCurrentCell(1, grid_.RowCount() / 2);
            pressReturn(&grid_);
            editor = qobject_cast<QLineEdit*>(grid_.indexWidget(grid_.currentIndex()));
            if (!editor) {
                std::fprintf(stderr, "skillbench: no cell editor opened\n");
                std::exit(2);
            }
            editor->setText(QStringLiteral("$%1").arg(4242 + ++edits, 0, 16));
        },
        [&] {
            pressReturn(editor);
            QCoreApplication::processEvents();
        });
    if (!grid_.Model().Store().CanUndo()) {
        std::fprintf(stderr, "skillbench: the number cell edit changed nothing\n");
        std::exit(2);
    }
    r_["delete_all"] = Measure(
        runs_,
        [&] {
            Reload();
            SelectFirstRows(grid_.model()->rowCount());
        },
        [&] { form_.Rows(grid_).DeleteSelected(); });
    Reload();
}

namespace {

// The bytes of the new texts a record carries: edited cells, new rows, an append's text.
std::size_t NewTextBytes(const journal::Record& r)
{
    std::size_t n = r.change.appendText.size();
    for (const journal::RangeRows& range : r.change.ranges) {
        for (const std::string& row : range.rows) n += row.size();
        for (const auto& cells : range.cells)
            for (const auto& cell : cells) n += cell.second.size();
    }
    return n;
}

// 10,000 cell edits on random rows in 100 blocks, with a row command at each block's end, in
// turn a delete of 1 to 3 rows, an append of 10 rows, 5 rows copied over 5 others and an undo;
// the fifth block's command is the redo of that undo, before its edits. Each as the window makes
// it (the change, then where it left the user), and the journal's records of each appended to
// records as the window's journal writes them.
void MakeRecoveryCommands(gridstore::RowStore& s, std::vector<journal::Record>& records)
{
    journal::ChangeTracker tracker(s);
    std::mt19937 rng(24);
    const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto place = [&](int col, int row) { return gridstore::GridPlace{col, row, col, row, col, row}; };
    const auto done = [&](const gridstore::GridPlace& after) {
        s.SetPlaceAfter(s.LastStep(), after);
        tracker.CatchUp(s, 0, records);
    };
    for (int block = 0; block < 100; ++block) {
        if (block % 5 == 4) {
            s.PrepareRedo(), s.RedoPrepared();
            tracker.CatchUp(s, 0, records);  // a redo returns to the place its step kept
        }
        for (int edit = 0; edit < 100; ++edit) {
            const int col = below(s.ColCount()), row = 1 + below(s.RowCount() - 1);
            s.Commit(s.MakeCellChange(col, row, std::to_string(rng() % 100000)), place(col, row), "Cell Edit");
            done(place(col, row + 1));
        }
        const int first = 1 + below(s.RowCount() - 6);
        switch (block % 5) {
        case 0: s.Commit(s.MakeRowsChange(first, 1 + below(3), {}, 1), place(0, first), "Delete Rows"); break;
        case 1:
            s.Commit(s.MakeAppend(10, gridstore::PackedRow::Filled(s.ColCount(), "0")), place(0, first), "Add Rows");
            break;
        case 2: {
            std::vector<std::string> rows;
            for (int k = 0; k < 5; ++k) rows.push_back(s.PackedRowAt(1 + below(s.RowCount() - 1)));
            s.Commit(s.MakeRowsChange(first, 5, std::move(rows), 1), place(0, first), "Paste Rows");
            break;
        }
        case 3:
            s.PrepareUndo(), s.UndoPrepared();
            tracker.CatchUp(s, 0, records);  // an undo returns to the place before its step
            continue;
        default: continue;
        }
        done(place(0, first));
    }
}

}  // namespace

// A journal of 10,000 cell edits and 100 row commands on the loaded table (MakeRecoveryCommands),
// recovered as the next start recovers it: the journal read and replayed onto the rows of the
// plain file it kept, into a new page. And the journal's bytes beyond the new texts it holds,
// per change.
void TableBench::RecoveryFigures()
{
    const std::string folder = QFile::encodeName(files_.dir + QStringLiteral("/recovery")).toStdString();
    files::MakePrivateFolders(folder);
    const QString kept = QString::fromStdString(folder) + QStringLiteral("/bench.plain");
    // Kept as a load keeps it: private, its size and checksum in the journal's header.
    if (!QFile::copy(files_.plain, kept) || !QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner)) {
        std::fprintf(stderr, "skillbench: the plain file cannot be kept for the recovery\n");
        std::exit(2);
    }
    std::uint64_t keptSize = 0;
    std::uint32_t keptHash = 0;
    {
        const files::MappedFile bytes(QFile::encodeName(kept).toStdString());
        keptSize = bytes.Size();
        keptHash = journal::Crc32(bytes.Data(), bytes.Size());
    }
    std::vector<journal::Record> records;
    std::size_t texts = 0, headerBytes = 0, journalBytes = 0;
    const std::string path = folder + "/bench.journal";
    {
        const auto doc = document::MakeTableDocument(static_cast<std::size_t>(kind_.page));
        doc->PutLoaded(doc->ReadPlainFile(plainPath_, nullptr));
        MakeRecoveryCommands(doc->Rows(), records);
        journal::JournalHeader header;
        header.id = 24;
        header.tableKind = doc->Kind().fileName;
        header.basePlainFile = "bench.plain";
        header.basePlainSize = keptSize;
        header.basePlainHash = keptHash;
        headerBytes = journal::EncodeHeader(header).size();
        journal::JournalWriter writer(path, header);
        writer.Write(records);  // the bytes of a write after each command, with one sync
        journalBytes = writer.Bytes();
    }
    for (const journal::Record& r : records) texts += NewTextBytes(r);
    std::unique_ptr<document::TableDocument> page;
    r_["recover_journal"] = Measure(
        runs_, [&] { page = document::MakeTableDocument(static_cast<std::size_t>(kind_.page)); },
        [&] {
            journal::PageJournal journal(folder, *page);
            journal::PageJournal::Recovery recovery = journal.ReadRecovery(path);
            journal.PutRecovered(recovery);
            if (recovery.replayed.applied != records.size()) {
                std::fprintf(stderr, "skillbench: the recovery stopped at record %zu: %s\n", recovery.replayed.applied,
                             recovery.replayed.stopped.c_str());
                std::exit(2);
            }
        });
    page.reset();
    const double changes = 10100;
    single_["journal_kb"] = static_cast<double>(journalBytes) / 1024.0;
    single_["journal_b_per_change"] = static_cast<double>(journalBytes - headerBytes - texts) / changes;
}

void TableBench::ScrollFigure()
{
    r_["scroll_repaint"] = Measure(
        runs_, [&] { Reload(); },
        [&] {
            grid_.scrollTo(grid_.model()->index(grid_.model()->rowCount() / 2, 0), QAbstractItemView::PositionAtCenter);
            grid_.viewport()->repaint();
        });
}

// A repaint with a text of 10 MB in view: a scroll from the top to the middle row, whose first
// column named "desc..." holds it, and a repaint. A wide text (SkillGrp's desc) is a loaded
// record's, read from a plain file made with it; a compact text holds at most 16,382 characters
// in a file, so on the SkillName page the cell is set in the grid, an edited row's.
void TableBench::LongCellFigure()
{
    const std::vector<std::string> header = form_.Page(kind_.page).Header();
    int col = -1;
    for (std::size_t c = 0; c < header.size() && col < 0; ++c)
        if (header[c].rfind("desc", 0) == 0) col = static_cast<int>(c);
    if (col < 0) return;
    const int row = grid_.RowCount() / 2;  // a grid row; its record is row - 1
    std::string text;
    text.reserve(10u << 20);
    for (std::size_t i = 0; text.size() < (10u << 20); ++i) text += i % 8 ? "Strikes " : "hard. ";
    const QString longPlain = files_.dir + QStringLiteral("/long.bin");
    bool loaded = false;
    tables::WithTableType(static_cast<std::size_t>(kind_.page), [&](auto type) {
        using Table = typename decltype(type)::type;
        Table table(plainPath_, nullptr);
        const auto& field = Table::InfoArray::value_type::Fields()[static_cast<std::size_t>(col)];
        if (field.kind != tables::FieldKind::WideText) return;
        table.Items[static_cast<std::size_t>(row - 1)].*field.text = text;
        table.Save(QFile::encodeName(longPlain).toStdString(), nullptr);
        loaded = true;
    });
    if (loaded) {
        WriteNoOpTool(files_.noOpDir, longPlain);  // the next load decodes the long table
        Reload();
        WriteNoOpTool(files_.noOpDir, files_.plain);
    } else {
        Reload();
        grid_.SetCells(col, row, text);
    }
    if (grid_.Cells(col, row).size() != text.size()) {
        std::fprintf(stderr, "skillbench: the long cell does not hold its text\n");
        std::exit(2);
    }
    const QModelIndex cell = grid_.model()->index(row - grid_.FixedRows(), col);
    r_["repaint_long_cell"] = Measure(
        runs_,
        [&] {
            grid_.scrollTo(grid_.model()->index(0, 0), QAbstractItemView::PositionAtTop);
            grid_.viewport()->repaint();
        },
        [&] {
            grid_.scrollTo(cell, QAbstractItemView::PositionAtCenter);
            grid_.viewport()->repaint();
        });
    // The cell's editor, a window of its own at that size: opened and shown, a character typed at
    // the end of the text and the text taken back, as OK takes it.
    const QString whole = QString::fromStdString(text);
    r_["long_text_editor"] = Measure(runs_, nullptr, [&] {
        LongTextEditor window(&form_, QStringLiteral("Long"), whole, nullptr);
        window.show();
        QCoreApplication::processEvents();
        window.Editor()->moveCursor(QTextCursor::End);
        window.Editor()->insertPlainText(QStringLiteral("x"));
        window.repaint();
        if (window.Text().size() != whole.size() + 1) std::exit(2);
    });
    Reload();
}

// The skill names beside the ids, from a SkillName page holding a name for the id and level of
// every row (as many names as rows, the most a page has to look up): a load with the names
// shown, a scroll's repaint with them, the first repaint after a name was edited (the names'
// index made again), and the index's bytes per name.
void TableBench::NamesFigures()
{
    if (!kPageKinds[static_cast<std::size_t>(kind_.page)].showsSkillNames) return;
    Reload();
    TStringGrid* names = nullptr;
    for (std::size_t i = 0; i < tables::kTableKindCount; ++i)
        if (kPageKinds[i].namesSkills) names = form_.Page(static_cast<int>(i)).Grid;
    const gridstore::RowStore& rows = grid_.Model().Store();
    std::vector<std::string> packed{PackedRow::Pack(form_.Page(0).Header())};
    for (int r = rows.FixedRows(); r < rows.RowCount(); ++r)
        packed.push_back(PackedRow::Pack({rows.Cell(0, r), rows.Cell(1, r), "Skill " + rows.Cell(0, r), "What it does.", "", ""}));
    names->SetContent(std::move(packed), 1);
    const auto repaint = [&] {
        grid_.scrollTo(grid_.model()->index(grid_.model()->rowCount() / 2, 0), QAbstractItemView::PositionAtCenter);
        grid_.viewport()->repaint();
    };
    repaint();  // the names' index is made at the first lookup
    r_["load_names"] = Measure(runs_, nullptr, [&] { load_->click(); });
    r_["scroll_repaint_names"] = Measure(runs_, [&] { Reload(); }, repaint);
    int edits = 0;
    r_["repaint_after_name_edit"] = Measure(
        runs_, [&] { names->SetCells(2, 1, "Renamed " + std::to_string(++edits)); }, [&] { grid_.viewport()->repaint(); });
    const document::SkillNames* index = form_.SkillNames().Names();
    single_["names_index_b_per_name"] =
        index && index->Count() > 0 ? static_cast<double>(index->Bytes()) / static_cast<double>(index->Count()) : 0;
    names->SetContent({PackedRow::Pack(form_.Page(0).Header())}, 1);
    Reload();
}

// A view of the whole table in an order of its own: Ctrl+Shift+L on a text column (a text most
// rows hold) and on the id column (a number range), clearing it, a click on the id column's
// header and on a text column's (a sort), the order's bytes per row, and Ctrl+Q of 1,000 rows of
// a sorted view (scattered in the file) with its undo.
void TableBench::ViewFigures()
{
    int textCol = -1;
    for (int c = 0; c < grid_.ColCount() && textCol < 0; ++c)
        if (grid_.Rules()->KindOf(c) == gridstore::ColumnKind::Text) textCol = c;
    GridSearch& search = form_.Search();
    const auto filter = [&](int col, const char* typed) {
        grid_.SetCurrentCell(col, 1);
        dialogs_.filter = QString::fromLatin1(typed);
        search.Filter(grid_);
    };
    r_["filter_number"] = Measure(runs_, [&] { Reload(); }, [&] { filter(0, ">= 1000"); });
    if (textCol >= 0) r_["filter_text"] = Measure(runs_, [&] { Reload(); }, [&] { filter(textCol, "e"); });
    r_["filter_clear"] = Measure(
        runs_,
        [&] {
            Reload();
            filter(0, ">= 1000");
        },
        [&] { filter(0, ""); });
    r_["sort_number"] = Measure(runs_, [&] { Reload(); }, [&] { SortByColumn(grid_, 0); });
    single_["order_b_per_row"] =
        static_cast<double>(grid_.Model().OrderBytes()) / static_cast<double>(grid_.Model().Store().RowCount() - 1);
    if (textCol >= 0) r_["sort_text"] = Measure(runs_, [&] { Reload(); }, [&] { SortByColumn(grid_, textCol); });
    r_["delete_1k_sorted"] = Measure(
        runs_,
        [&] {
            Reload();
            SortByColumn(grid_, 0);
            SelectFirstRows(1000);
        },
        [&] { form_.Rows(grid_).DeleteSelected(); });
    r_["undo_delete_1k_sorted"] = Measure(
        runs_,
        [&] {
            Reload();
            SortByColumn(grid_, 0);
            SelectFirstRows(1000);
            form_.Rows(grid_).DeleteSelected();
        },
        [&] { grid_.Undo(); });
    // The expression of a report, /^(\w+\s?)*$/, over as many names of 21 "a" and a "!" as the
    // table has rows (about six million steps each, under what one match may take): the filter is
    // refused once the command's budget of steps is spent, the view as it was.
    Reload();
    const int rows = grid_.Model().Store().RowCount() - grid_.FixedRows();
    r_["filter_backtracking_refused"] = Measure(
        runs_,
        [&] {
            grid_.SetContent({PackedRow::Pack(form_.Page(kind_.page).Header())}, 1);
            grid_.Model().AppendFilledRows(rows, std::string(21, 'a') + "!");
        },
        [&] {
            try {
                filter(0, "/^(\\w+\\s?)*$/");
            } catch (const std::exception&) {
                if (!grid_.Model().Rule().Filtered()) return;
            }
            std::fprintf(stderr, "skillbench: the backtracking filter was not refused\n");
            std::exit(2);
        });
    Reload();
}

void TableBench::Print() const
{
    for (const auto& [k, s] : r_) std::printf("%s=%.2f %s_spread=%.2f\n", k.c_str(), s.median, k.c_str(), s.spread);
    for (const auto& [k, v] : single_) std::printf("%s=%.1f\n", k.c_str(), v);
}

}  // namespace

int PrintTableFigures(const Kind& kind, int rows, int runs)
{
    TableBench bench(kind, rows, runs);
    bench.MemoryFigures();
    bench.LoadSaveFigures();
    bench.SavedFileFigure();
    bench.TableAndPageFigures();
    bench.GridCommandFigures();
    bench.UndoFigures();
    bench.HistoryFigures();
    bench.ReplaceFigures();
    bench.JournalCommandFigures();
    bench.RecoveryFigures();
    bench.ScrollFigure();
    bench.LongCellFigure();
    bench.NamesFigures();
    bench.ViewFigures();
    bench.Print();
    return 0;
}

}  // namespace bench
