#pragma once
// skilltable's command line: its options, the table kind they and the file names show, the
// outputs refused before any work, and the exit status of each kind of failure.
#include "TableKinds.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The exit status of each kind of failure (the manual page lists them).
enum ExitCode {
    kDone = 0,
    kInternalError = 1,     // anything else, out of memory included
    kUsageError = 2,        // a wrong command line, a table kind that cannot be told
    kInputUnreadable = 3,   // the input file cannot be opened or read
    kInputMalformed = 4,    // a damaged table file, or a sheet of the wrong shape
    kCellError = 5,         // a cell that does not convert or cannot be kept
    kCodecFailed = 6,       // the codec tool could not run, failed or wrote nothing
    kOutputUnwritable = 7,  // the output (or a temporary file beside it) cannot be written
    kCellsChanged = 8,      // check-sheet: cells a spreadsheet changed were listed
};

// Ends a command with an exit status and the message for standard error, printed with its
// control characters escaped (celltext::PrintableText): it names files and quotes cells.
struct Failure {
    int code;
    std::string message;
    // Whether its line breaks are meant (the codec tool's details, a line each), and kept.
    bool lines = false;
};

// The text of --help.
extern const std::string kUsage;

// A table kind: an index into tables::kTableKinds.
using TableKind = std::size_t;

struct Options {
    std::string command;
    std::vector<std::string> files;
    bool plain = false;
    bool force = false;
    std::optional<TableKind> table;
};

// The table file name prefix of a kind ("SkillGrp").
const char* TableNameOf(TableKind kind);
// The file name of a path, without its folder.
std::string FileNameOf(const std::string& path);
// The command line after the program's name; a wrong one is a Failure with exit 2.
Options ParseCommandLine(const std::vector<std::string>& args);
// The table kind: --table, else the table file's name, else the other file's name.
TableKind KindFor(const Options& o, const std::string& tableFile, const std::string& otherFile);
// Refuses, before anything is read or written, an output that is the input itself (by its name,
// a link or another hard link: it would be replaced by what is read from it), and one whose name
// shows another table than the one written, unless --force.
void RefuseOutput(const Options& o, TableKind kind);
// The arguments after the program's name, as the files layer takes paths (codec::LocalPath).
std::vector<std::string> CommandLine(int argc, char** argv);

}  // namespace cli
