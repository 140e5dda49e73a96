// skillbench: load, save and grid-command figures for the three tables at realistic and stress
// sizes. Each table and size runs in a child process of its own, so that memory figures start
// from a clean process.
//
//   skillbench [--rows N]... [--runs K] [--table name|grp|sound]...
//
// Prints one Markdown table, then one line per size and table of key=value figures.
#include "Dialogs.h"
#include "TableKinds.h"
#include "TablePage.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stat {
    double median = 0, spread = 0;  // spread: largest minus smallest
};

Stat Measure(int runs, const std::function<void()>& before, const std::function<void()>& timed)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        const auto t0 = Clock::now();
        timed();
        ms.push_back(Ms(Clock::now() - t0));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back() - ms.front()};
}

long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// Answers every dialog from preset values; an error box is a failure of the benchmark.
class BenchDialogs : public Dialogs {
public:
    QString file, input;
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
};

struct Kind {
    const char* name;  // samplemaker's kind
    const char* file;  // the table's file name
    int page;          // page index, the table kind's
};
// Each table kind under its short name and usual file name, and after SkillName "name-local": a
// SkillName table of a localized client (Russian and Korean texts of 10 to 200 characters, half
// longer than 63: 16-bit texts in the two-byte length form).
const std::vector<Kind> kKinds = [] {
    std::vector<Kind> kinds;
    for (std::size_t i = 0; i < tables::kTableKindCount; ++i) {
        const tables::TableKind& k = tables::kTableKinds[i];
        kinds.push_back({k.key, k.fileName, static_cast<int>(i)});
        if (std::string(k.key) == "name") kinds.push_back({"name-local", "SkillName-ru.dat", static_cast<int>(i)});
    }
    return kinds;
}();

QString Bin(const QString& name) { return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name; }

void Run(const QString& program, const QStringList& args)
{
    if (QProcess::execute(program, args) != 0) {
        std::fprintf(stderr, "skillbench: %s failed\n", qPrintable(program));
        std::exit(2);
    }
}

// A codec tool that does next to nothing, so the figure is the editor's own work: decoding puts
// a hard link to the plain file in place of the decoded one (no bytes copied), encoding leaves
// an empty target, as the save expects a file to be made.
void WriteNoOpTool(const QString& dir, const QString& plain)
{
    const QString path = dir + QStringLiteral("/l2encdec.exe");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nif [ \"$1\" = -e ]; then : > \"$4\"; else ln -f '" + QFile::encodeName(plain) +
            "' \"$3\"; fi\nexit 0\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

template <class Table>
void TableFigures(const std::string& plain, const std::string& out, int runs, std::map<std::string, Stat>& r)
{
    r["parse"] = Measure(runs, nullptr, [&] { Table t(plain, nullptr); });
    Table t(plain, nullptr);
    r["write"] = Measure(runs, nullptr, [&] { t.Save(out, nullptr); });
}

// The child: all figures of one table at one size, printed as key=value lines.
int Child(const Kind& kind, int rows, int runs)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    const QString plain = dir + QStringLiteral("/plain.bin");
    Run(Bin(QStringLiteral("samplemaker")), {QString::fromLatin1(kind.name), QString::number(rows), plain});
    const QString encoded = dir + QLatin1Char('/') + QString::fromLatin1(kind.file);
    Run(Bin(QStringLiteral("l2encdec.exe")), {QStringLiteral("-e"), QStringLiteral("413"), plain, encoded});
    const std::string plainPath = QFile::encodeName(plain).toStdString();
    const std::string outPath = QFile::encodeName(dir + QStringLiteral("/out.bin")).toStdString();

    std::map<std::string, Stat> r;
    std::map<std::string, double> single;
    single["file_mb"] = static_cast<double>(QFileInfo(plain).size()) / (1024.0 * 1024.0);

    // Memory first, in a clean process: one whole load through the window.
    const QString noOpDir = dir + QStringLiteral("/noop");
    QDir().mkpath(noOpDir);
    WriteNoOpTool(noOpDir, plain);
    BenchDialogs dialogs;
    MainFormOptions o;
    o.appDir = noOpDir;
    o.dialogs = &dialogs;
    TMainForm form(o);
    form.show();
    QCoreApplication::processEvents();
    TStringGrid* grids[] = {form.StringGrid1, form.StringGrid2, form.StringGrid3};
    TStringGrid& grid = *grids[kind.page];
    QPushButton* loads[] = {form.LoadSkillNameDatButton, form.LoadSkillGrpDatButton, form.LoadSkillSoundGrpDatButton};
    QPushButton* saves[] = {form.SaveSkillNameDatButton, form.SaveSkillGrpDatButton, form.SaveSkillSoundGrpDatButton};
    const QString chosenNoOp = dir + QStringLiteral("/plain.dat");
    malloc_trim(0);
    const long before = StatusKb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    dialogs.file = chosenNoOp;
    loads[kind.page]->click();
    single["peak_mb"] = static_cast<double>(StatusKb("VmHWM:")) / 1024.0;
    malloc_trim(0);
    single["settled_mb"] = static_cast<double>(StatusKb("VmRSS:")) / 1024.0;
    single["base_mb"] = static_cast<double>(before) / 1024.0;

    // A save's peak (with the no-op tool): of the table as loaded, then with 100,000 rows
    // appended. The peak is reset to the resident size before each.
    auto savePeak = [&] {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        dialogs.file = dir + QStringLiteral("/saved.dat");
        saves[kind.page]->click();
        return static_cast<double>(StatusKb("VmHWM:")) / 1024.0;
    };
    single["save_peak_mb"] = savePeak();
    dialogs.input = QStringLiteral("100000");
    form.Rows(grid).Append();
    single["save_peak_appended_mb"] = savePeak();
    dialogs.file = chosenNoOp;
    loads[kind.page]->click();

    // Whole load and save through the window, without and with the codec tool.
    r["load"] = Measure(runs, nullptr, [&] { loads[kind.page]->click(); });
    dialogs.file = dir + QStringLiteral("/saved.dat");
    r["save"] = Measure(runs, nullptr, [&] { saves[kind.page]->click(); });
    {
        // The window finds its codec tool where it decided at start: a second window runs the
        // real tool beside the benchmark.
        MainFormOptions withTool = o;
        withTool.appDir = QCoreApplication::applicationDirPath();
        TMainForm codecForm(withTool);
        QPushButton* codecLoads[] = {codecForm.LoadSkillNameDatButton, codecForm.LoadSkillGrpDatButton,
                                     codecForm.LoadSkillSoundGrpDatButton};
        QPushButton* codecSaves[] = {codecForm.SaveSkillNameDatButton, codecForm.SaveSkillGrpDatButton,
                                     codecForm.SaveSkillSoundGrpDatButton};
        dialogs.file = encoded;
        r["load_codec"] = Measure(runs, nullptr, [&] { codecLoads[kind.page]->click(); });
        dialogs.file = dir + QStringLiteral("/saved.dat");
        r["save_codec"] = Measure(runs, nullptr, [&] { codecSaves[kind.page]->click(); });
    }
    // The save of the unedited table must give back the plain file byte for byte.
    const QString decoded = dir + QStringLiteral("/saved.plain");
    Run(Bin(QStringLiteral("l2encdec.exe")), {QStringLiteral("-d"), dir + QStringLiteral("/saved.dat"), decoded});
    QFile savedPlain(decoded), original(plain);
    savedPlain.open(QIODevice::ReadOnly);
    original.open(QIODevice::ReadOnly);
    single["save_identical"] = savedPlain.readAll() == original.readAll() ? 1 : 0;

    // The table's own parse and write, and the page's steps between table and grid.
    tables::WithTableType(static_cast<std::size_t>(kind.page), [&](auto table) {
        TableFigures<typename decltype(table)::type>(plainPath, outPath, runs, r);
    });
    TablePage& page = form.Page(kind.page);
    TStringGrid scratch(grid.ColCount());
    r["fill"] = Measure(
        runs, [&] { page.ReadTable(plainPath, &form.Gauge()); },
        [&] { page.FillGrid(scratch, form.Gauge(), form.DecimalSeparator); });
    page.ReleaseTable();
    r["to_table"] =
        Measure(runs, nullptr, [&] { page.FormatTable(scratch, scratch.RowCount() - 1, form.DecimalSeparator); });
    page.ReleaseTable();

    // Grid commands on the loaded grid (a fresh load before each, untimed).
    auto reload = [&] {
        dialogs.file = chosenNoOp;
        loads[kind.page]->click();
    };
    r["delete_first"] = Measure(
        runs,
        [&] {
            reload();
            grid.SetCurrentCell(0, 1);
        },
        [&] { form.Rows(grid).DeleteSelected(); });
    dialogs.input = QStringLiteral("100000");
    r["append_100k"] = Measure(runs, reload, [&] { form.Rows(grid).Append(); });
    r["find_last_id"] = Measure(
        runs,
        [&] {
            reload();
            grid.SetCurrentCell(0, 1);
        },
        [&] {
            form.Search().Find(GridSearch::Direction::FromStart, GridSearch::Kind::ById,
                               QString::fromLatin1(grid.Cells(0, grid.RowCount() - 1)), grid);
        });
    r["copy_paste_1k"] = Measure(
        runs,
        [&] {
            reload();
            grid.SetCurrentCell(0, 1);
            grid.selectionModel()->select(QItemSelection(grid.model()->index(0, 0), grid.model()->index(999, 0)),
                                          QItemSelectionModel::ClearAndSelect);
        },
        [&] {
            form.Rows(grid).Copy();
            grid.SetCurrentCell(0, grid.RowCount() / 2);
            form.Rows(grid).Paste();
        });
    // Ctrl+C of 100,000 whole rows to the system clipboard, and Ctrl+V of them over the rows
    // from the top of the grid.
    const int clipRows = std::min(100000, grid.model()->rowCount());
    r["clipboard_copy_100k"] = Measure(
        runs,
        [&] {
            reload();
            grid.SetCurrentCell(0, 1);
            grid.selectionModel()->select(
                QItemSelection(grid.model()->index(0, 0), grid.model()->index(clipRows - 1, grid.ColCount() - 1)),
                QItemSelectionModel::ClearAndSelect);
        },
        [&] { form.Rows(grid).CopyCells(); });
    r["clipboard_paste_100k"] = Measure(
        runs,
        [&] {
            reload();
            grid.SetCurrentCell(0, 1);
        },
        [&] { form.Rows(grid).PasteCells(); });

    // Undo and redo of three commands on the loaded grid: deleting every data row, appending
    // 100,000 rows and pasting 1,000 rows over the middle. Each is timed after a fresh load and
    // the command (and, for redo, its undo), untimed.
    const auto deleteAll = [&] {
        grid.SetCurrentCell(0, 1);
        grid.selectionModel()->select(
            QItemSelection(grid.model()->index(0, 0), grid.model()->index(grid.model()->rowCount() - 1, 0)),
            QItemSelectionModel::ClearAndSelect);
        form.Rows(grid).DeleteSelected();
    };
    const auto append = [&] {
        dialogs.input = QStringLiteral("100000");
        form.Rows(grid).Append();
    };
    const auto paste = [&] {
        grid.SetCurrentCell(0, 1);
        grid.selectionModel()->select(QItemSelection(grid.model()->index(0, 0), grid.model()->index(999, 0)),
                                      QItemSelectionModel::ClearAndSelect);
        form.Rows(grid).Copy();
        grid.SetCurrentCell(0, grid.RowCount() / 2);
        form.Rows(grid).Paste();
    };
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"delete_all", deleteAll}, {"append_100k", append}, {"paste_1k", paste}};
    for (const auto& [name, command] : commands) {
        r[std::string("undo_") + name] = Measure(
            runs,
            [&] {
                reload();
                command();
            },
            [&] { grid.Undo(); });
        r[std::string("redo_") + name] = Measure(
            runs,
            [&] {
                reload();
                command();
                grid.Undo();
            },
            [&] { grid.Redo(); });
    }
    // What the history costs beyond the rows, per row it holds: the memory a deletion of every
    // data row adds (its rows' handles move into the history), and what an undone append adds to
    // the grid with the rows appended.
    const auto residentBytes = [] {
        malloc_trim(0);
        return static_cast<double>(StatusKb("VmRSS:")) * 1024.0;
    };
    reload();
    const int dataRows = grid.RowCount() - 1;
    double start = residentBytes();
    deleteAll();
    single["history_delete_all_b_per_row"] = (residentBytes() - start) / dataRows;
    reload();
    append();
    start = residentBytes();
    grid.Undo();
    single["history_append_100k_b_per_row"] = (residentBytes() - start) / 100000.0;
    reload();

    r["scroll_repaint"] = Measure(runs, reload, [&] {
        grid.scrollTo(grid.model()->index(grid.model()->rowCount() / 2, 0), QAbstractItemView::PositionAtCenter);
        grid.viewport()->repaint();
    });

    for (const auto& [k, s] : r) std::printf("%s=%.2f %s_spread=%.2f\n", k.c_str(), s.median, k.c_str(), s.spread);
    for (const auto& [k, v] : single) std::printf("%s=%.1f\n", k.c_str(), v);
    return 0;
}

std::map<std::string, double> ParseFigures(const QByteArray& out)
{
    std::map<std::string, double> m;
    std::istringstream in(out.toStdString());
    std::string word;
    while (in >> word) {
        const auto eq = word.find('=');
        if (eq != std::string::npos) m[word.substr(0, eq)] = std::stod(word.substr(eq + 1));
    }
    return m;
}

// ---- The command-line tool -------------------------------------------------------------------
// Whole-process figures of skilltable: export of an encoded table to CSV and import back, each
// through the stand-in codec tool (and, for comparison, of the plain table without it), with the
// peak memory of the export process. Set against the table's own parse plus write of the same
// rows, the child's "parse" and "write" figures.

struct ToolRun {
    double ms = 0;
    double peakMb = 0;  // the process's peak resident memory
};

// Runs a program to its end; its time and peak memory, from the kernel's accounting of it.
ToolRun RunProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "skillbench: cannot start %s\n", argv[0]);
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ToolRun run{Ms(Clock::now() - t0), static_cast<double>(usage.ru_maxrss) / 1024.0};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "skillbench: %s %s failed\n", argv[0], argv[1]);
        std::exit(2);
    }
    return run;
}

struct ToolStats {
    Stat ms, peakMb;
};

ToolStats MeasureProgram(int runs, const std::vector<std::string>& args)
{
    std::vector<double> ms, mb;
    for (int i = 0; i < runs; ++i) {
        // Every run starts with nothing left to write to the disk, so it waits for its own
        // files' flushes and not for what earlier runs left in the file cache.
        ::sync();
        const ToolRun r = RunProgram(args);
        ms.push_back(r.ms);
        mb.push_back(r.peakMb);
    }
    auto stat = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return Stat{v[v.size() / 2], v.back() - v.front()};
    };
    return {stat(ms), stat(mb)};
}

// skilltable's figures for one table at one size: tool_* keys in ms, export peak and file in MB.
std::map<std::string, Stat> ToolFigures(const Kind& kind, int rows, int runs)
{
    QTemporaryDir tmp;
    const std::string dir = QFile::encodeName(tmp.path()).toStdString();
    const std::string bin = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/";
    const std::string plain = dir + "/plain.dat";
    const std::string encoded = dir + "/" + kind.file;
    const std::string stem = encoded.substr(0, encoded.rfind('.'));
    RunProgram({bin + "samplemaker", kind.name, std::to_string(rows), plain});
    RunProgram({bin + "l2encdec.exe", "-e", "413", plain, encoded});
    const std::string tool = bin + "skilltable";
    std::map<std::string, Stat> r;
    const ToolStats exportRuns = MeasureProgram(runs, {tool, "export", encoded, stem + ".csv"});
    r["tool_export"] = exportRuns.ms;
    r["tool_export_peak_mb"] = exportRuns.peakMb;
    r["tool_import"] = MeasureProgram(runs, {tool, "import", stem + ".csv", stem + "Back.dat"}).ms;
    r["tool_export_plain"] = MeasureProgram(runs, {tool, "--plain", "export", plain, stem + ".plain.csv"}).ms;
    r["tool_import_plain"] = MeasureProgram(runs, {tool, "--plain", "import", stem + ".csv", stem + ".back.plain"}).ms;
    // The stand-in codec tool alone on the same table: the part of an export or import that is
    // the tool's own.
    r["codec_decode"] = MeasureProgram(runs, {bin + "l2encdec.exe", "-d", encoded, stem + ".decoded"}).ms;
    r["codec_encode"] = MeasureProgram(runs, {bin + "l2encdec.exe", "-e", "413", plain, stem + ".encoded"}).ms;
    r["tool_file_mb"] = {static_cast<double>(QFileInfo(QString::fromStdString(plain)).size()) / (1024.0 * 1024.0), 0};
    return r;
}

// The tool's table: its figures, and how many times faster each is than the table's own parse
// plus write of the same rows (medians; the child's figures).
void PrintToolFigures(const std::vector<std::pair<std::string, std::map<std::string, Stat>>>& tools,
                      const std::map<std::string, std::map<std::string, double>>& tableFigures)
{
    std::printf(
        "| rows | table | export ms | import ms | export plain ms | import plain ms | codec decode ms | "
        "codec encode ms | parse+write ms | parse+write / export | parse+write / import | "
        "parse+write / export plain | parse+write / import plain | file MB | export peak MB | "
        "export peak - file MB |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [label, t] : tools) {
        const auto found = tableFigures.find(label);
        const double reference =
            found == tableFigures.end() ? 0 : found->second.at("parse") + found->second.at("write");
        auto cell = [&](const char* key) {
            const Stat& s = t.at(key);
            std::printf(" %.0f ±%.0f |", s.median, s.spread);
        };
        std::printf("| %s |", label.c_str());
        cell("tool_export");
        cell("tool_import");
        cell("tool_export_plain");
        cell("tool_import_plain");
        cell("codec_decode");
        cell("codec_encode");
        if (reference > 0) {
            std::printf(" %.0f |", reference);
            for (const char* key : {"tool_export", "tool_import", "tool_export_plain", "tool_import_plain"})
                std::printf(" %.1fx |", reference / t.at(key).median);
        } else {
            std::printf(" - | - | - | - | - |");
        }
        const double file = t.at("tool_file_mb").median;
        const Stat& peak = t.at("tool_export_peak_mb");
        std::printf(" %.0f | %.0f ±%.0f | %.0f |\n", file, peak.median, peak.spread, peak.median - file);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args[1] == QStringLiteral("--child")) {
        for (const Kind& k : kKinds)
            if (args[2] == QString::fromLatin1(k.name)) return Child(k, args[3].toInt(), args[4].toInt());
        return 2;
    }
    std::vector<int> sizes;
    QStringList only;
    int runs = 0;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--rows") && i + 1 < args.size())
            sizes.push_back(args[++i].toInt());
        else if (args[i] == QStringLiteral("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QStringLiteral("--table") && i + 1 < args.size())
            only << args[++i];
        else {
            std::fprintf(stderr, "usage: skillbench [--rows N]... [--runs K] [--table name|name-local|grp|sound]...\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes = {100000, 1000000};

    struct Result {
        int rows;
        const Kind* kind;
        std::map<std::string, double> f;
    };
    std::vector<Result> results;
    for (int rows : sizes)
        for (const Kind& k : kKinds) {
            if (!only.isEmpty() && !only.contains(QString::fromLatin1(k.name))) continue;
            const int n = runs > 0 ? runs : 5;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::fromLatin1(k.name), QString::number(rows), QString::number(n)});
            child.waitForFinished(-1);
            if (child.exitCode() != 0) {
                std::fprintf(stderr, "skillbench: %s at %d rows failed\n", k.file, rows);
                return 1;
            }
            results.push_back({rows, &k, ParseFigures(child.readAllStandardOutput())});
        }

    const char* columns[] = {"parse",        "fill",          "to_table",      "write",        "load",
                             "save",         "load_codec",    "save_codec",    "delete_first", "append_100k",
                             "find_last_id", "copy_paste_1k", "scroll_repaint"};
    // The undo figures go into a table of their own.
    const char* undoColumns[] = {"undo_delete_all", "redo_delete_all", "undo_append_100k",    "redo_append_100k",
                                 "undo_paste_1k",   "redo_paste_1k",   "clipboard_copy_100k", "clipboard_paste_100k"};
    std::printf("| rows | table |");
    for (const char* c : columns) std::printf(" %s ms |", c);
    std::printf(" file MB | peak MB | settled MB | save peak MB | save peak +100k MB | saved identical |\n|---|---|");
    for (std::size_t i = 0; i < std::size(columns) + 6; ++i) std::printf("---|");
    std::printf("\n");
    for (const Result& r : results) {
        std::printf("| %d | %s |", r.rows, r.kind->file);
        for (const char* c : columns) {
            auto f = r.f;
            std::printf(" %.1f ±%.1f |", f[c], f[std::string(c) + "_spread"]);
        }
        auto f = r.f;
        std::printf(" %.0f | %.0f | %.0f | %.0f | %.0f | %s |\n", f["file_mb"], f["peak_mb"], f["settled_mb"],
                    f["save_peak_mb"], f["save_peak_appended_mb"], f["save_identical"] > 0 ? "yes" : "NO");
    }
    std::printf("\n");

    // Undo and redo: their times, and what the history holds beyond the rows, per row; and the
    // system clipboard's copy and paste of 100,000 rows.
    std::printf("| rows | table |");
    for (const char* c : undoColumns) std::printf(" %s ms |", c);
    std::printf(" history of delete all B/row | history of undone append B/row |\n|---|---|");
    for (std::size_t i = 0; i < std::size(undoColumns) + 2; ++i) std::printf("---|");
    std::printf("\n");
    for (const Result& r : results) {
        auto f = r.f;
        std::printf("| %d | %s |", r.rows, r.kind->file);
        for (const char* c : undoColumns) std::printf(" %.1f ±%.1f |", f[c], f[std::string(c) + "_spread"]);
        std::printf(" %.1f | %.1f |\n", f["history_delete_all_b_per_row"], f["history_append_100k_b_per_row"]);
    }
    std::printf("\n");

    // The command-line tool, each table and size (the children are done: nothing else runs).
    std::vector<std::pair<std::string, std::map<std::string, Stat>>> tools;
    std::map<std::string, std::map<std::string, double>> tableFigures;
    for (const Result& r : results) {
        const std::string label = std::to_string(r.rows) + " | " + r.kind->file;
        tableFigures[label] = r.f;
        tools.emplace_back(label, ToolFigures(*r.kind, r.rows, runs > 0 ? runs : 5));
    }
    PrintToolFigures(tools, tableFigures);

    // How each figure grows from the smallest size to the largest, per table.
    const int smallest = *std::min_element(sizes.begin(), sizes.end());
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    if (smallest != largest) {
        std::printf("Growth from %d to %d rows (%.0fx the rows):\n\n| table |", smallest, largest,
                    static_cast<double>(largest) / smallest);
        for (const char* c : columns) std::printf(" %s |", c);
        std::printf("\n|---|");
        for (std::size_t i = 0; i < std::size(columns); ++i) std::printf("---|");
        std::printf("\n");
        for (const Result& big : results) {
            if (big.rows != largest) continue;
            for (const Result& small : results) {
                if (small.rows != smallest || small.kind != big.kind) continue;
                std::printf("| %s |", big.kind->file);
                for (const char* c : columns) {
                    const double from = small.f.at(c), to = big.f.at(c);
                    std::printf(from > 0 ? " %.1fx |" : " - |", to / from);
                }
                std::printf("\n");
            }
        }
        std::printf("\n");
    }
    for (const Result& r : results) {
        std::printf("rows=%d table=%s", r.rows, r.kind->file);
        for (const auto& [k, v] : r.f)
            if (k.find("_spread") == std::string::npos) std::printf(" %s=%.2f", k.c_str(), v);
        std::printf("\n");
    }
    return 0;
}
