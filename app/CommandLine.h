#pragma once
// The editor's command line.
#include <QCoreApplication>

#include <QStringList>

#include <string>

struct CommandLine {
    // Options and arguments are declared in CommandLine.cpp, read there and kept here as plain
    // members.
    // The table files to open at start, each on the page of the table its name shows.
    QStringList files;
};

// The editor's own options that print and exit, found in a whole command line (the program's
// name first). Recover lists the journals of unsaved changes and what each holds.
// Backups lists the kept versions of a file (--backups FILE).
enum class InfoOption { None, Help, Version, Recover, Backups };
InfoOption InfoOptionOf(const QStringList& arguments);
// The FILE of --backups FILE (or --backups=FILE); empty when none is given.
QString BackupsFileOf(const QStringList& arguments);

// --help, --version, --recover and --backups FILE: prints to the standard output and exits with 0 when one is given,
// before any window is made, so they work without a display. Anything else is left to
// ParseCommandLine.
void HandleInfoOptions(int argc, char** argv);

// What --recover prints: a line for each journal in the folder (see journal::DescribeJournal),
// or why there is none.
std::string RecoveryListing(const std::string& folder);

// What --backups FILE prints: a line for each kept version of the file, the oldest first (see
// files::VersionText), and where it is kept; or why there is none.
std::string BackupsListing(const std::string& folder, const std::string& file);

// Reads the arguments QApplication left (it takes its own, such as -platform or -style, out of
// them). An unknown option prints the error and the help and exits with 1.
CommandLine ParseCommandLine(const QCoreApplication& app);
