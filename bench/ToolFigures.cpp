/*
 * Measures the command-line tool skilltable as whole processes. Each figure spawns a program,
 * waits for it, and takes its wall time and the peak resident memory the kernel reports for it.
 * ToolFigures first builds a plain table with samplemaker and encodes it with the codec tool, both
 * in a temporary folder. It then times export and import of the encoded and the plain table, and
 * the codec tool alone, each runs times. PrintToolFigures prints one Markdown row per label, set
 * against the child's parse plus write for the same label. A program that cannot start or exits
 * nonzero ends the whole bench with exit code 2.
 */
#include "ToolFigures.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

struct ToolRun {
    double ms = 0;
    double peakMb = 0;  // the process's peak resident memory
};

// Runs a program to its end; its time and peak memory, from the kernel's accounting of it.
ToolRun RunProgram(const std::vector<std::string>& args)
{
    // The pointers point into args' strings, so args must outlive the spawn; posix_spawn needs the
    // closing null.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The clock starts before the spawn, so each time includes the process's start-up.
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "skillbench: cannot start %s\n", argv[0]);
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    // wait4 blocks until this child ends and fills usage with the child's own accounting, not the
    // bench's.
    wait4(pid, &status, 0, &usage);
    // On Linux ru_maxrss is in kilobytes, so 204800 becomes 200 MB.
    ToolRun run{Ms(Clock::now() - t0), static_cast<double>(usage.ru_maxrss) / 1024.0};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The message uses the second word of the command to name the failed step.
        std::fprintf(stderr, "skillbench: %s %s failed\n", argv[0], argv[1]);
        std::exit(2);
    }
    return run;
}

struct ToolStats {
    Stat ms, peakMb;
};

// Runs a program runs times: the median and spread of its time and of its peak memory.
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
    // After sorting, the median is the middle element (the upper one of two for an even count),
    // and the spread is the largest minus the smallest. For example, 12, 10, 15 gives a median of
    // 12 and a spread of 5.
    auto stat = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return Stat{v[v.size() / 2], v.back() - v.front()};
    };
    return {stat(ms), stat(mb)};
}

}  // namespace

std::map<std::string, Stat> ToolFigures(const Kind& kind, int rows, int runs)
{
    QTemporaryDir tmp;
    // encodeName gives the local 8-bit form of the path that the POSIX calls expect.
    const std::string dir = QFile::encodeName(tmp.path()).toStdString();
    const std::string bin = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/";
    const std::string plain = dir + "/plain.dat";
    const std::string encoded = dir + "/" + kind.file;
    // Every output file name builds on the encoded path without its extension, so x.dat becomes
    // x.csv, xBack.dat and so on.
    const std::string stem = encoded.substr(0, encoded.rfind('.'));
    // The two setup runs are not timed; their results are dropped.
    RunProgram({bin + "samplemaker", kind.name, std::to_string(rows), plain});
    RunProgram({bin + "l2encdec.exe", "-e", "413", plain, encoded});
    const std::string tool = bin + "skilltable";
    std::map<std::string, Stat> r;
    const ToolStats exportRuns = MeasureProgram(runs, {tool, "export", encoded, stem + ".csv"});
    r["tool_export"] = exportRuns.ms;
    r["tool_export_peak_mb"] = exportRuns.peakMb;
    // The import reads the CSV that the export above wrote, so the export must run first.
    r["tool_import"] = MeasureProgram(runs, {tool, "import", stem + ".csv", stem + "Back.dat"}).ms;
    r["tool_export_plain"] = MeasureProgram(runs, {tool, "--plain", "export", plain, stem + ".plain.csv"}).ms;
    r["tool_import_plain"] = MeasureProgram(runs, {tool, "--plain", "import", stem + ".csv", stem + ".back.plain"}).ms;
    // The stand-in codec tool alone on the same table: the part of an export or import that is
    // the tool's own.
    r["codec_decode"] = MeasureProgram(runs, {bin + "l2encdec.exe", "-d", encoded, stem + ".decoded"}).ms;
    r["codec_encode"] = MeasureProgram(runs, {bin + "l2encdec.exe", "-e", "413", plain, stem + ".encoded"}).ms;
    // The file size is measured once, so its spread is 0.
    r["tool_file_mb"] = {static_cast<double>(QFileInfo(QString::fromStdString(plain)).size()) / (1024.0 * 1024.0), 0};
    return r;
}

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
        // The reference is 0 when the label has no child figures; at() throws if parse or write is
        // missing.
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
        // The last column is what the export's peak holds beyond the plain file's size.
        std::printf(" %.0f | %.0f ±%.0f | %.0f |\n", file, peak.median, peak.spread, peak.median - file);
    }
    std::printf("\n");
}

}  // namespace bench
