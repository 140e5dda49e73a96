// skillbench: load, save and grid-command figures for the three tables at realistic and stress
// sizes. Each table and size runs in a child process of its own, so that memory figures start
// from a clean process.
//
//   skillbench [--rows N]... [--runs K] [--table name|grp|sound]...
//
// Prints one Markdown table, then one line per size and table of key=value figures. This file
// drives the children and prints their figures; TableFigures takes one table's figures in a
// child, ToolFigures those of the command-line tool.
#include "BenchKinds.h"
#include "Measure.h"
#include "TableFigures.h"
#include "ToolFigures.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {
namespace {

// What the bench is asked to measure.
struct BenchRequest {
    std::vector<int> sizes;  // rows
    QStringList only;        // the tables, all when empty
    int runs = 0;            // runs of each figure, 5 when 0
};

// One table at one size: the figures its child printed.
struct Result {
    int rows;
    const Kind* kind;
    std::map<std::string, double> f;
};

// The columns of the first table, in order: the window's and the table's timed figures.
const char* const kColumns[] = {"parse",        "fill",          "to_table",      "write",        "load",
                                "save",         "load_codec",    "save_codec",    "delete_first", "append_100k",
                                "find_last_id", "copy_paste_1k", "scroll_repaint"};
// The undo figures go into a table of their own.
const char* const kUndoColumns[] = {"undo_delete_all",     "redo_delete_all",     "undo_append_100k",
                                    "redo_append_100k",    "undo_paste_1k",       "redo_paste_1k",
                                    "insert_1k_top",       "undo_insert_1k_top",  "redo_insert_1k_top",
                                    "clipboard_copy_100k", "clipboard_paste_100k", "clipboard_paste_100k_numbers"};

// The command line's request, or none (after the usage line) when it is not understood.
std::optional<BenchRequest> ParseRequest(const QStringList& args)
{
    BenchRequest request;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--rows") && i + 1 < args.size())
            request.sizes.push_back(args[++i].toInt());
        else if (args[i] == QStringLiteral("--runs") && i + 1 < args.size())
            request.runs = args[++i].toInt();
        else if (args[i] == QStringLiteral("--table") && i + 1 < args.size())
            request.only << args[++i];
        else {
            std::string words;  // the tables measured, in their order: "name|name-local|grp|sound"
            for (const Kind& k : kKinds) words += (words.empty() ? "" : "|") + std::string(k.name);
            std::fprintf(stderr, "usage: skillbench [--rows N]... [--runs K] [--table %s]...\n", words.c_str());
            return std::nullopt;
        }
    }
    if (request.sizes.empty()) request.sizes = {100000, 1000000};
    return request;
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

// Runs a child for each size and table asked for, one after another; their figures, or none
// when a child failed (reported on standard error).
std::optional<std::vector<Result>> RunChildren(const BenchRequest& request)
{
    std::vector<Result> results;
    for (int rows : request.sizes)
        for (const Kind& k : kKinds) {
            if (!request.only.isEmpty() && !request.only.contains(QString::fromLatin1(k.name))) continue;
            const int n = request.runs > 0 ? request.runs : 5;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::fromLatin1(k.name), QString::number(rows), QString::number(n)});
            child.waitForFinished(-1);
            if (child.exitCode() != 0) {
                std::fprintf(stderr, "skillbench: %s at %d rows failed\n", k.file, rows);
                return std::nullopt;
            }
            results.push_back({rows, &k, ParseFigures(child.readAllStandardOutput())});
        }
    return results;
}

// The first table: the timed figures and the memory and save figures of each table and size.
void PrintWindowFigures(const std::vector<Result>& results)
{
    std::printf("| rows | table |");
    for (const char* c : kColumns) std::printf(" %s ms |", c);
    std::printf(" file MB | peak MB | settled MB | save peak MB | save peak +100k MB | saved identical |\n|---|---|");
    for (std::size_t i = 0; i < std::size(kColumns) + 6; ++i) std::printf("---|");
    std::printf("\n");
    for (const Result& r : results) {
        std::printf("| %d | %s |", r.rows, r.kind->file);
        for (const char* c : kColumns) {
            auto f = r.f;
            std::printf(" %.1f ±%.1f |", f[c], f[std::string(c) + "_spread"]);
        }
        auto f = r.f;
        std::printf(" %.0f | %.0f | %.0f | %.0f | %.0f | %s |\n", f["file_mb"], f["peak_mb"], f["settled_mb"],
                    f["save_peak_mb"], f["save_peak_appended_mb"], f["save_identical"] > 0 ? "yes" : "NO");
    }
    std::printf("\n");
}

// Undo and redo: their times, and what the history holds beyond the rows, per row; and the
// system clipboard's copy and paste of 100,000 rows, and the paste of 100,000 number cells.
void PrintUndoFigures(const std::vector<Result>& results)
{
    std::printf("| rows | table |");
    for (const char* c : kUndoColumns) std::printf(" %s ms |", c);
    std::printf(" history of delete all B/row | history of undone append B/row |\n|---|---|");
    for (std::size_t i = 0; i < std::size(kUndoColumns) + 2; ++i) std::printf("---|");
    std::printf("\n");
    for (const Result& r : results) {
        auto f = r.f;
        std::printf("| %d | %s |", r.rows, r.kind->file);
        for (const char* c : kUndoColumns) std::printf(" %.1f ±%.1f |", f[c], f[std::string(c) + "_spread"]);
        std::printf(" %.1f | %.1f |\n", f["history_delete_all_b_per_row"], f["history_append_100k_b_per_row"]);
    }
    std::printf("\n");
}

// Replace All over one column (the id column, a tenth of its cells replaced): its time, its undo
// and redo, the cells it changed and what its history step holds per changed row.
void PrintReplaceFigures(const std::vector<Result>& results)
{
    const char* const columns[] = {"replace_all_column", "undo_replace_all", "redo_replace_all"};
    std::printf("| rows | table |");
    for (const char* c : columns) std::printf(" %s ms |", c);
    std::printf(" cells replaced | history B/changed row |\n|---|---|---|---|---|---|---|\n");
    for (const Result& r : results) {
        auto f = r.f;
        std::printf("| %d | %s |", r.rows, r.kind->file);
        for (const char* c : columns) std::printf(" %.1f ±%.1f |", f[c], f[std::string(c) + "_spread"]);
        std::printf(" %.0f | %.1f |\n", f["replace_all_cells"], f["history_replace_all_b_per_row"]);
    }
    std::printf("\n");
}

// The journal of unsaved changes: a cell edit (of a text and of a number typed in hexadecimal)
// and Ctrl+Q of every row with their records written
// and synced (the other commands of the tables above are timed with theirs too), the recovery of
// a journal of 10,000 cell edits and 100 row commands, the journal's size and its bytes per change
// beyond the new texts it holds.
void PrintJournalFigures(const std::vector<Result>& results)
{
    const char* const columns[] = {"cell_edit", "number_cell_edit", "delete_all", "recover_journal"};
    std::printf("| rows | table |");
    for (const char* c : columns) std::printf(" %s ms |", c);
    std::printf(" journal of 10,100 changes KB | journal B/change beyond texts |\n|---|---|---|---|---|---|---|---|\n");
    for (const Result& r : results) {
        auto f = r.f;
        std::printf("| %d | %s |", r.rows, r.kind->file);
        for (const char* c : columns) std::printf(" %.1f ±%.1f |", f[c], f[std::string(c) + "_spread"]);
        std::printf(" %.0f | %.1f |\n", f["journal_kb"], f["journal_b_per_change"]);
    }
    std::printf("\n");
}

// A save's replacement of the file without and with the backup of its previous version (a hard
// link on the same disk), and what the backup adds.
void PrintBackupFigures(const std::vector<Result>& results)
{
    std::printf("| rows | table | replace ms | replace_backup ms | backup adds ms |\n|---|---|---|---|---|\n");
    for (const Result& r : results) {
        auto f = r.f;
        std::printf("| %d | %s | %.1f ±%.1f | %.1f ±%.1f | %.1f |\n", r.rows, r.kind->file, f["replace"],
                    f["replace_spread"], f["replace_backup"], f["replace_backup_spread"],
                    f["replace_backup"] - f["replace"]);
    }
    std::printf("\n");
}

// A view in an order of its own: a filter on a number range and on a text, clearing it, a sort by
// the id column and by a text column, the order's bytes per row, Ctrl+Q of 1,000 rows of a sorted
// view and its undo, and a regular expression that backtracks on every row refused by the
// filter's budget of steps.
void PrintViewFigures(const std::vector<Result>& results)
{
    const char* const columns[] = {"filter_number", "filter_text",      "filter_clear",
                                   "sort_number",   "sort_text",        "delete_1k_sorted",
                                   "undo_delete_1k_sorted", "filter_backtracking_refused"};
    std::printf("| rows | table |");
    for (const char* c : columns) std::printf(" %s ms |", c);
    std::printf(" order B/row |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Result& r : results) {
        auto f = r.f;
        std::printf("| %d | %s |", r.rows, r.kind->file);
        for (const char* c : columns) std::printf(" %.1f ±%.1f |", f[c], f[std::string(c) + "_spread"]);
        std::printf(" %.1f |\n", f["order_b_per_row"]);
    }
    std::printf("\n");
}

// The skill names beside the ids (the tables whose pages show them): a load and a scroll's
// repaint without and with the names, the first repaint after a name was edited, and the index's
// bytes per name.
void PrintNamesFigures(const std::vector<Result>& results)
{
    const char* const columns[] = {"load", "load_names", "scroll_repaint", "scroll_repaint_names", "repaint_after_name_edit"};
    std::printf("| rows | table |");
    for (const char* c : columns) std::printf(" %s ms |", c);
    std::printf(" names index B/name |\n|---|---|---|---|---|---|---|---|\n");
    for (const Result& r : results) {
        auto f = r.f;
        if (f.count("load_names") == 0) continue;
        std::printf("| %d | %s |", r.rows, r.kind->file);
        for (const char* c : columns) std::printf(" %.1f ±%.1f |", f[c], f[std::string(c) + "_spread"]);
        std::printf(" %.1f |\n", f["names_index_b_per_name"]);
    }
    std::printf("\n");
}

// A repaint with a text of 10 MB in view, beside the scroll's repaint of the table as loaded, and
// the cell's editor of that text (a window of its own) opened, typed in and its text taken.
void PrintLongCellFigures(const std::vector<Result>& results)
{
    const char* const columns[] = {"scroll_repaint", "repaint_long_cell", "long_text_editor"};
    std::printf("| rows | table |");
    for (const char* c : columns) std::printf(" %s ms |", c);
    std::printf("\n|---|---|---|---|---|\n");
    for (const Result& r : results) {
        auto f = r.f;
        if (f.count("repaint_long_cell") == 0) continue;
        std::printf("| %d | %s |", r.rows, r.kind->file);
        for (const char* c : columns) std::printf(" %.1f ±%.1f |", f[c], f[std::string(c) + "_spread"]);
        std::printf("\n");
    }
    std::printf("\n");
}

// The command-line tool, each table and size (the children are done: nothing else runs).
void MeasureAndPrintToolFigures(const std::vector<Result>& results, int runs)
{
    std::vector<std::pair<std::string, std::map<std::string, Stat>>> tools;
    std::map<std::string, std::map<std::string, double>> tableFigures;
    for (const Result& r : results) {
        const std::string label = std::to_string(r.rows) + " | " + r.kind->file;
        tableFigures[label] = r.f;
        tools.emplace_back(label, ToolFigures(*r.kind, r.rows, runs > 0 ? runs : 5));
    }
    PrintToolFigures(tools, tableFigures);
}

// How each figure grows from the smallest size to the largest, per table.
void PrintGrowth(const std::vector<Result>& results, const std::vector<int>& sizes)
{
    const int smallest = *std::min_element(sizes.begin(), sizes.end());
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    if (smallest == largest) return;
    std::printf("Growth from %d to %d rows (%.0fx the rows):\n\n| table |", smallest, largest,
                static_cast<double>(largest) / smallest);
    for (const char* c : kColumns) std::printf(" %s |", c);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < std::size(kColumns); ++i) std::printf("---|");
    std::printf("\n");
    for (const Result& big : results) {
        if (big.rows != largest) continue;
        for (const Result& small : results) {
            if (small.rows != smallest || small.kind != big.kind) continue;
            std::printf("| %s |", big.kind->file);
            for (const char* c : kColumns) {
                const double from = small.f.at(c), to = big.f.at(c);
                std::printf(from > 0 ? " %.1fx |" : " - |", to / from);
            }
            std::printf("\n");
        }
    }
    std::printf("\n");
}

// One line per size and table of its figures (medians), key=value.
void PrintFigureLines(const std::vector<Result>& results)
{
    for (const Result& r : results) {
        std::printf("rows=%d table=%s", r.rows, r.kind->file);
        for (const auto& [k, v] : r.f)
            if (k.find("_spread") == std::string::npos) std::printf(" %s=%.2f", k.c_str(), v);
        std::printf("\n");
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows' journals of unsaved changes (and the tables their loads keep) go to a folder
    // of this process's own, gone when it ends, never to the user's state folder; the figures
    // include writing them.
    const QTemporaryDir state;
    if (state.isValid()) qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args[1] == QStringLiteral("--child")) {
        for (const bench::Kind& k : bench::kKinds)
            if (args[2] == QString::fromLatin1(k.name))
                return bench::PrintTableFigures(k, args[3].toInt(), args[4].toInt());
        return 2;
    }
    const std::optional<bench::BenchRequest> request = bench::ParseRequest(args);
    if (!request) return 2;
    const std::optional<std::vector<bench::Result>> results = bench::RunChildren(*request);
    if (!results) return 1;
    bench::PrintWindowFigures(*results);
    bench::PrintUndoFigures(*results);
    bench::PrintReplaceFigures(*results);
    bench::PrintJournalFigures(*results);
    bench::PrintBackupFigures(*results);
    bench::PrintViewFigures(*results);
    bench::PrintNamesFigures(*results);
    bench::PrintLongCellFigures(*results);
    bench::MeasureAndPrintToolFigures(*results, request->runs);
    bench::PrintGrowth(*results, request->sizes);
    bench::PrintFigureLines(*results);
    return 0;
}
