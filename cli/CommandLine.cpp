/*
 * Turns the program's arguments into Options and checks them before any file is touched.
 * CommandLine gets the arguments as local-encoding strings. ParseCommandLine sorts them into
 * options, a command and files, and checks the file count. KindFor settles which table is meant,
 * and RefuseOutput guards a two-file command's output. Each refusal is thrown as a Failure with
 * kUsageError.
 */
#include "CommandLine.h"

#include "FileReplacement.h"
#include "LocalPath.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace cli {

// The --table values and file name prefixes are listed from the table kinds, so this text follows
// any change to them.
const std::string kUsage =
    std::string("Usage: skilltable [options] export IN OUT\n"
    "       skilltable [options] import IN OUT\n"
    "       skilltable [options] check FILE\n"
    "       skilltable [options] check-sheet ORIGINAL EDITED\n"
    "\n"
    "  export  writes the table IN (encoded, or plain with --plain) to OUT, a .csv or .tsv file\n"
    "  import  reads IN, a .csv or .tsv file, into the table OUT (encoded through the codec\n"
    "          tool beside this program, or plain with --plain)\n"
    "  check   reads FILE (a table, or a .csv or .tsv file) and prints its record count\n"
    "  check-sheet  compares EDITED, a sheet saved from a spreadsheet, with ORIGINAL, the sheet\n"
    "          as exported, row by row and cell by cell, and lists each cell the spreadsheet\n"
    "          changed (a number written otherwise, leading zeros dropped, a formula run) but\n"
    "          none you edited yourself; exit 0 when there is none, 8 when some are listed\n"
    "\n"
    "Options:\n"
    "  --plain               tables are plain (decoded) files: no codec tool runs\n"
    "  --table ") + tables::KindsText(&tables::TableKind::key, "|", "|") + "  the table kind, when the file names do not show it\n"
    "                        (" + tables::KindsText(&tables::TableKind::fileNamePrefix, ", ", ", ", "*") + ", case not significant)\n"
    "  --force               writes a table into an output named for another table\n"
    "  --help                prints this text\n"
    "  --version             prints the version\n"
    "\n"
    "Exit status: 0 done, 1 other failure, 2 usage, 3 input unreadable, 4 input malformed,\n"
    "5 cell error, 6 codec tool failed, 7 output not writable, 8 check-sheet listed cells a\n"
    "spreadsheet changed.\n"
    "\n"
    "A sheet is written exactly as the cells show: a text such as =1+1 or 007 stays a text. To\n"
    "keep it so in a spreadsheet, open the sheet with every column as Text: in LibreOffice Calc's\n"
    "Text Import window select every column, set Column type to Text and untick Evaluate\n"
    "formulas (save with Save cell content as shown unticked); in Excel use Data > From\n"
    "Text/CSV, Transform Data, and set every column's Data Type to Text. Before importing a\n"
    "sheet saved from a spreadsheet, check-sheet shows what the spreadsheet changed.\n";

// kind is used as an index into tables::kTableKinds.
const char* TableNameOf(TableKind kind) { return tables::kTableKinds[kind].fileNamePrefix; }

std::string FileNameOf(const std::string& path)
{
    // Goes through Qt to keep only the last path component, then back to the local encoding:
    // "dir/name.csv" gives "name.csv".
    return codec::LocalPath(QFileInfo(codec::FromLocalPath(path)).fileName());
}

namespace {

// The table a file name shows, by how it begins.
std::optional<TableKind> KindOfFileName(const std::string& path)
{
    return tables::TableKindOfFileName(FileNameOf(path));
}

}  // namespace

Options ParseCommandLine(const std::vector<std::string>& args)
{
    Options o;
    // After "--", every argument, even one beginning with '-', is the command or a file.
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a == "--plain") {
            o.plain = true;
        } else if (!optionsEnd && a == "--force") {
            o.force = true;
        } else if (!optionsEnd && (a == "--table" || a.rfind("--table=", 0) == 0)) {
            std::string value;
            if (a == "--table") {
                if (i + 1 == args.size())
                    throw Failure{kUsageError,
                                  "--table needs a value: " + tables::KindsText(&tables::TableKind::key, ", ", " or ") + "."};
                value = args[++i];
            } else {
                // Takes the text after "--table=", which is 8 characters long; a later --table
                // replaces an earlier one.
                value = a.substr(8);
            }
            o.table = tables::TableKindOfKey(value);
            if (!o.table)
                throw Failure{kUsageError, "Unknown table kind \"" + value + "\": use " +
                                               tables::KindsText(&tables::TableKind::key, ", ", " or ") + "."};
        } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            throw Failure{kUsageError, "Unknown option \"" + a + "\"."};
        } else if (o.command.empty()) {
            o.command = a;
        } else {
            o.files.push_back(a);
        }
    }
    // Checked after the whole list, so an unknown option is reported before a missing or unknown
    // command.
    if (o.command.empty()) throw Failure{kUsageError, "No command given."};
    const std::size_t wanted = o.command == "check" ? 1 : 2;
    if (o.command != "export" && o.command != "import" && o.command != "check" && o.command != "check-sheet")
        throw Failure{kUsageError,
                      "Unknown command \"" + o.command + "\": use export, import, check or check-sheet."};
    // check takes one file and the other commands two: "export a b c" is refused as "takes two
    // files, 3 given".
    if (o.files.size() != wanted)
        throw Failure{kUsageError, "\"" + o.command + "\" takes " + (wanted == 1 ? "one file" : "two files") + ", " +
                                       std::to_string(o.files.size()) + " given."};
    return o;
}

TableKind KindFor(const Options& o, const std::string& tableFile, const std::string& otherFile)
{
    // An explicit --table wins, then the table file's name, then the other file's name; an empty
    // otherFile leaves only the table file.
    if (o.table) return *o.table;
    if (const auto kind = KindOfFileName(tableFile)) return *kind;
    if (!otherFile.empty())
        if (const auto kind = KindOfFileName(otherFile)) return *kind;
    throw Failure{kUsageError, "Cannot tell the table from the file name \"" + FileNameOf(tableFile) +
                                   "\": it must begin with " +
                                   tables::KindsText(&tables::TableKind::fileNamePrefix, ", ", " or ") + ", or give --table " +
                                   tables::KindsText(&tables::TableKind::key, "|", "|") + "."};
}

void RefuseOutput(const Options& o, TableKind kind)
{
    // Needs two files, which ParseCommandLine ensures for every command but check.
    const std::string& in = o.files[0];
    const std::string& out = o.files[1];
    // Tested before --force is looked at, so --force never lets the output replace the input.
    if (files::SameFile(in, out))
        throw Failure{kUsageError, "\"" + in + "\" and \"" + out + "\" are the same file: the output would replace the input."};
    const std::optional<TableKind> named = KindOfFileName(out);
    // An output whose name shows no table kind is always accepted.
    if (named && *named != kind && !o.force)
        throw Failure{kUsageError, "\"" + FileNameOf(out) + "\" is named for the " + TableNameOf(*named) +
                                       " table, not the " + TableNameOf(kind) +
                                       " table: give --force to write it anyway."};
}

// On Windows the arguments come from Qt as UTF-16: argv holds them in the ANSI code page, which loses every
// letter outside it.
std::vector<std::string> CommandLine(int argc, char** argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    // Starts at 1 to leave out the program's own name, as argv + 1 does below;
    // QCoreApplication::arguments needs the application object to exist already.
    for (qsizetype i = 1; i < all.size(); ++i) args.push_back(codec::LocalPath(all[i]));
    return args;
#else
    // Elsewhere the argument bytes are kept as given, with no conversion.
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace cli
