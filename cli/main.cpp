// skilltable: the skill tables between their encoded or plain files and comma- or tab-separated
// sheets, for scripts and for files too big to look at. Built from the editor's own libraries
// without the window; see cli/README.md and docs/man/skilltable.1.
#include "AllocationShield.h"
#include "AppFolders.h"
#include "CodecRunner.h"
#include "CommandLine.h"
#include "FileBackups.h"
#include "FileNames.h"
#include "FileReplacement.h"
#include "LocalPath.h"
#include "MappedFile.h"
#include "PrintableText.h"
#include "ProgressBar.h"
#include "QuotedText.h"
#include "SheetCheck.h"
#include "SheetTables.h"
#include "SkilltableMain.h"
#include "StopSignals.h"
#include "TableDocument.h"
#include "TableKinds.h"
#include "TableError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace cli;

// Ends a command on a stop signal (see codec/StopSignals.h): what the command made goes as the
// exception unwinds it, then the program ends by the signal.
struct Stopped {};

// Work outside the event loop looks for a stop signal between its pieces.
void ThrowIfStopped()
{
    if (codec::StopSignal()) throw Stopped{};
}

// Where an output replaced keeps its previous version (the editor's backups folder).
const files::FileBackups* Backups()
{
    static const files::FileBackups backups(files::BackupsFolder());
    return &backups;
}

// Floats are written and read with "." in sheets: what spreadsheets take in most locales.
constexpr char kDecimalSeparator = '.';

sheets::SheetForm SheetFormOf(const std::string& path, const char* role)
{
    const auto form = sheets::FormOfFileName(path);
    if (!form)
        throw Failure{kUsageError, std::string("The ") + role + " \"" + path + "\" must be a .csv or a .tsv file."};
    return *form;
}

// The name of a temporary file of ours beside `path`: its extension replaced by ext.
std::string TemporaryNameBeside(const std::string& path, const char* ext)
{
    return codec::LocalPath(codec::TemporaryFileName(codec::FromLocalPath(path), QString::fromLatin1(ext)));
}

// Runs a step that writes the output or a temporary file; its file errors become exit 7.
template <class Step>
auto Writing(Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const files::FileError& e) {
        throw Failure{kOutputUnwritable, e.what()};
    }
}

// A whole input file's bytes; a file that cannot be opened or read is exit 3.
std::unique_ptr<files::MappedFile> LoadInput(const std::string& path)
{
    try {
        return std::make_unique<files::MappedFile>(path);
    } catch (const files::FileError& e) {
        throw Failure{kInputUnreadable, e.what()};
    }
}

std::string_view TextOf(const files::MappedFile& file)
{
    return std::string_view(reinterpret_cast<const char*>(file.Data()), file.Size());
}

// Fails with exit 3 unless the input is a plain file that can be opened, before the codec tool
// is run: a pipe or a device would keep the tool, or the reading, waiting without end.
void CheckReadable(const std::string& path)
{
    try {
        files::RequirePlainFile(path);
    } catch (const files::FileError& e) {
        throw Failure{kInputUnreadable, e.what()};
    }
}

// Runs the codec tool where the window looks for it (codec/AppFolders: beside this program, or
// when installed first in the user's data folder); any failure is exit 6, with the run's details.
void RunCodec(const QStringList& arguments, const std::string& output, cli::ProgressBar& progress,
              const std::string& label)
{
    progress.Stage(label);
    // The tool gives no progress: the bar shows the run is alive.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { progress.Tick(); });
    tick.start(200);
    const AppFolders folders = DecideAppFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    const codec::ExecResult r =
        codec::RunCodecInto(folders.CodecToolPaths(), arguments, codec::FromLocalPath(output), nullptr);
    tick.stop();
    if (r.status == codec::ExecResult::Aborted) throw Stopped{};
    if (!r.Ok())
        throw Failure{kCodecFailed, (r.message + QLatin1Char('\n') + r.details).toLocal8Bit().toStdString(), true};
}

// Replaces the output with the complete new version: the command's last step. A stop signal that
// came before it stops the command with the output as it was; one that comes after it no longer
// does: the output is replaced, and the command ends with its own status (see Run).
// Its previous version is kept in the editor's backups folder first; a backups folder that
// cannot be used is said on standard error, the output replaced all the same.
void CommitOutput(files::FileReplacement& replacement, const std::string& out)
{
    ThrowIfStopped();
    Writing([&] { replacement.Commit(); });
    if (!replacement.NoBackupReason().empty())
        std::fprintf(stderr, "skilltable: no backup of \"%s\" was kept: %s\n", celltext::PrintableText(out).c_str(),
                     celltext::PrintableText(replacement.NoBackupReason()).c_str());
}

// An encoded table decoded by the codec tool into a folder of its own that only this user can
// open, made for the run in the system's temporary folder and removed with what is in it (a tool
// stopped midway leaves its own temporary file there too): nothing is written beside the input
// or the output, so an input in a folder the user cannot write is read all the same, and no one
// else sees the table or can take the names it needs.
class DecodedTable {
public:
    DecodedTable(const std::string& in, cli::ProgressBar& progress)
        : folder_(Writing([] { return files::PrivateFolder("skilltable-"); })),
          file_(Writing([&] {
              return files::TemporaryFile(folder_.Path() + "/" + TemporaryNameBeside(FileNameOf(in), ".tmp"));
          }))
    {
        file_.Close();
        RunCodec(codec::DecodeArguments(codec::FromLocalPath(in), codec::FromLocalPath(file_.Path())), file_.Path(),
                 progress, "Decoding");
    }
    const std::string& Path() const { return file_.Path(); }

private:
    files::PrivateFolder folder_;
    files::TemporaryFile file_;  // goes before its folder
};

// Turns the errors of reading a table or a sheet into their exit status.
template <class Step>
auto Reading(Step step) -> decltype(step())
{
    try {
        return step();
    } catch (const sheets::SheetError& e) {
        throw Failure{e.ErrorKind() == sheets::SheetError::Kind::Cell ? kCellError : kInputMalformed, e.what()};
    } catch (const tables::TableError& e) {
        throw Failure{kInputMalformed, e.what()};
    }
}

template <class Table>
void Export(const Options& o, cli::ProgressBar& progress)
{
    const std::string& in = o.files[0];
    const std::string& out = o.files[1];
    const sheets::SheetForm form = SheetFormOf(out, "output");
    CheckReadable(in);
    // The target is looked at before any work: a folder or a read-only file stops the run with
    // nothing done, and the sheet replaces it in one step only when it is complete.
    files::FileReplacement replacement = Writing([&]() -> files::FileReplacement {
        return files::FileReplacement(out, files::FileReplacement::Staging::NewFile, Backups());
    });
    std::unique_ptr<files::MappedFile> file;
    std::string name = in;
    std::optional<DecodedTable> decoded;
    if (o.plain) {
        file = LoadInput(in);
    } else {
        decoded.emplace(in, progress);
        file = LoadInput(decoded->Path());
        name = decoded->Path();
    }
    tables::TMemoryStream plain = tables::TMemoryStream::View(file->Data(), file->Size(), name);
    progress.Stage("Exporting");
    sheets::SheetWriter writer(form, [&](const char* data, std::size_t size) {
        ThrowIfStopped();
        Writing([&] { replacement.Append(data, size); });
    });
    Reading([&] { return sheets::WritePlainTable<Table>(plain, writer, kDecimalSeparator, &progress); });
    CommitOutput(replacement, out);
}

template <class Table>
void Import(const Options& o, cli::ProgressBar& progress)
{
    const std::string& in = o.files[0];
    const std::string& out = o.files[1];
    const sheets::SheetForm form = SheetFormOf(in, "input");
    const auto sheet = LoadInput(in);
    const std::string_view text = TextOf(*sheet);
    files::FileReplacement replacement = Writing([&]() -> files::FileReplacement {
        return files::FileReplacement(
            out, o.plain ? files::FileReplacement::Staging::NewFile : files::FileReplacement::Staging::EmptyFolder,
            Backups());
    });
    progress.Stage("Importing");
    // The plain table goes to the new version of the output, or to be encoded by the tool, to a
    // file of ours beside it.
    const auto sinkInto = [&](auto& file) {
        return sheets::PlainFileSink{
            [&](const char* data, std::size_t size) {
                ThrowIfStopped();
                Writing([&] { file.Append(data, size); });
            },
            [&](std::uint64_t offset, const char* data, std::size_t size) {
                Writing([&] { file.WriteAt(offset, data, size); });
            }};
    };
    if (o.plain) {
        const sheets::PlainFileSink sink = sinkInto(replacement);
        Reading([&] { return sheets::ReadPlainTable<Table>(text, form, kDecimalSeparator, sink, &progress); });
    } else {
        files::TemporaryFile plain = Writing([&] { return files::TemporaryFile(TemporaryNameBeside(out, ".ses")); });
        const sheets::PlainFileSink sink = sinkInto(plain);
        Reading([&] { return sheets::ReadPlainTable<Table>(text, form, kDecimalSeparator, sink, &progress); });
        Writing([&] { plain.Write(nullptr, 0); });
        RunCodec(
            codec::EncodeArguments(codec::FromLocalPath(plain.Path()), codec::FromLocalPath(replacement.NewPath())),
            replacement.NewPath(), progress, "Encoding");
    }
    CommitOutput(replacement, out);
}

template <class Table>
void Check(const Options& o, cli::ProgressBar& progress)
{
    const std::string& file = o.files[0];
    std::int64_t count = 0;
    if (const auto form = sheets::FormOfFileName(file)) {
        const auto sheet = LoadInput(file);
        const std::string_view text = TextOf(*sheet);
        progress.Stage("Checking");
        count = Reading([&] {
            const sheets::PlainFileSink nowhere{[](const char*, std::size_t) {},
                                                [](std::uint64_t, const char*, std::size_t) {}};
            return sheets::ReadPlainTable<Table>(text, *form, kDecimalSeparator, nowhere, &progress);
        });
    } else {
        // Read as the window's load reads it: every record checked.
        const auto doc = document::MakeTableDocumentOf<Table>();
        if (o.plain) {
            CheckReadable(file);
            progress.Stage("Checking");
            count = Reading([&] { return doc->ReadPlainFile(file, &progress).Count(); });
        } else {
            CheckReadable(file);
            const DecodedTable decoded(file, progress);
            progress.Stage("Checking");
            count = Reading([&] { return doc->ReadPlainFile(decoded.Path(), &progress).Count(); });
        }
    }
    progress.Clear();
    ThrowIfStopped();
    std::printf("%s: %lld records\n", celltext::PrintableText(file).c_str(), static_cast<long long>(count));
}

// Lists the cells of the edited sheet that a spreadsheet changed from the original (rows by
// position, cells by column; sheets/SheetCheck.h tells a spreadsheet's change from an edit), then
// a summary. Both sheets must have the table's shape, as an import reads it.
template <class Table>
int CheckSheet(const Options& o, cli::ProgressBar& progress)
{
    const std::string& originalPath = o.files[0];
    const std::string& editedPath = o.files[1];
    const sheets::SheetForm originalForm = SheetFormOf(originalPath, "original sheet");
    const sheets::SheetForm editedForm = SheetFormOf(editedPath, "edited sheet");
    const auto original = LoadInput(originalPath);
    const auto edited = LoadInput(editedPath);
    progress.Stage("Comparing");
    progress.SetMaxValue(sheets::ProgressSteps(original->Size() + edited->Size()));
    const sheets::SheetComparison result = Reading([&] {
        return sheets::CompareSheets<Table>(
            {TextOf(*original), originalForm, originalPath}, {TextOf(*edited), editedForm, editedPath},
            [&](std::int64_t row, int, std::string_view column, std::string_view before, std::string_view after,
                sheets::SheetChange change) {
                progress.Clear();
                std::printf("row %lld, column %s: %s became %s (%s)\n", static_cast<long long>(row),
                            celltext::PrintableText(column).c_str(),
                            celltext::QuotedText(before).c_str(), celltext::QuotedText(after).c_str(),
                            sheets::SheetChangeText(change));
            },
            [&](std::size_t bytesRead) {
                ThrowIfStopped();
                progress.SetProgress(sheets::ProgressSteps(bytesRead));
            });
    });
    progress.Clear();
    const std::int64_t compared = std::min(result.originalRows, result.editedRows);
    if (result.originalRows != result.editedRows) {
        const bool more = result.editedRows > result.originalRows;
        const std::int64_t apart = more ? result.editedRows - result.originalRows : result.originalRows - result.editedRows;
        std::printf("\"%s\" has %lld %s %s than \"%s\" (%lld and %lld): only the %lld rows both have are compared.\n",
                    celltext::PrintableText(editedPath).c_str(), static_cast<long long>(apart),
                    apart == 1 ? "row" : "rows", more ? "more" : "fewer", celltext::PrintableText(originalPath).c_str(), static_cast<long long>(result.editedRows),
                    static_cast<long long>(result.originalRows), static_cast<long long>(compared));
    }
    const std::string rows = std::to_string(compared) + (compared == 1 ? " row" : " rows");
    if (result.reported == 0) {
        std::printf("No cell a spreadsheet changed in the %s compared.\n", rows.c_str());
        return kDone;
    }
    std::string kinds;
    for (const sheets::SheetChange change : {sheets::SheetChange::NumberReformatted,
                                             sheets::SheetChange::LeadingZerosDropped,
                                             sheets::SheetChange::FormulaEvaluated}) {
        const std::int64_t n = result.byChange[static_cast<std::size_t>(change)];
        if (n == 0) continue;
        if (!kinds.empty()) kinds += ", ";
        kinds += std::to_string(n) + " " + sheets::SheetChangeText(change);
    }
    std::printf("%lld %s a spreadsheet changed (%s) in the %s compared: look at %s before importing.\n",
                static_cast<long long>(result.reported), result.reported == 1 ? "cell" : "cells", kinds.c_str(),
                rows.c_str(), result.reported == 1 ? "it" : "them");
    return kCellsChanged;
}

// Runs the command; returns its exit status when it ends without a failure.
template <class Table>
int RunCommand(const Options& o, cli::ProgressBar& progress)
{
    if (o.command == "export") Export<Table>(o, progress);
    else if (o.command == "import") Import<Table>(o, progress);
    else if (o.command == "check-sheet") return CheckSheet<Table>(o, progress);
    else Check<Table>(o, progress);
    return kDone;
}

// Reports that memory ran out; the exit status.
int NotEnoughMemory()
{
    std::fputs("skilltable: Not enough memory.\n", stderr);
    return kInternalError;
}

int Run(const std::vector<std::string>& args)
{
    for (const std::string& a : args) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage.c_str(), stdout);
            return kDone;
        }
        if (a == "--version") {
            std::printf("skilltable %s\n", SKILLTABLE_VERSION);
            return kDone;
        }
    }
    cli::ProgressBar progress;
    try {
        const Options o = ParseCommandLine(args);
        const std::string& tableFile = o.command == "import" ? o.files[1] : o.files[0];
        const std::string otherFile = o.files.size() > 1 ? (o.command == "import" ? o.files[0] : o.files[1]) : "";
        const TableKind kind = KindFor(o, tableFile, otherFile);
        if (o.files.size() > 1 && o.command != "check-sheet") RefuseOutput(o, kind);
        const int status = tables::WithTableType(
            kind, [&](auto table) { return RunCommand<typename decltype(table)::type>(o, progress); });
        // A stop signal ends a command by the signal only while its work is under way: once the
        // output is replaced (or the result printed), a script must learn that it was, so a
        // signal that came since changes nothing of the status.
        progress.Clear();
        return status;
    } catch (const Stopped&) {
        // What the command made is gone with the objects that owned it.
        progress.Clear();
        codec::EndBySignal(codec::StopSignal());
    } catch (const Failure& f) {
        progress.Clear();
        const std::string message = f.lines ? celltext::PrintableLines(f.message) : celltext::PrintableText(f.message);
        std::fprintf(stderr, "skilltable: %s\n", message.c_str());
        if (f.code == kUsageError) std::fputs("Try \"skilltable --help\".\n", stderr);
        return f.code;
    } catch (const std::bad_alloc&) {
        progress.Clear();
        return NotEnoughMemory();
    } catch (const std::exception& e) {
        progress.Clear();
        std::fprintf(stderr, "skilltable: %s\n", celltext::PrintableText(e.what()).c_str());
        return kInternalError;
    }
}

}  // namespace

int SkilltableMain(int argc, char** argv)
{
    // Memory may run out anywhere, Qt's own start included: the program then says so and ends
    // with exit 1 (what a command made is removed as Run unwinds).
    try {
        // The codec tool is waited for in an event loop, and found where the window finds it.
        std::optional<QCoreApplication> app;
        // A stop signal stops the codec tool and ends the command where it is (see Run).
        std::optional<codec::StopSignals> stopSignals;
        {
            // Qt's start does not unwind safely from a failed allocation: it gets a reserve.
            const codec::AllocationShield shield;
            app.emplace(argc, argv);
            stopSignals.emplace(nullptr);
            if (shield.Spent()) throw std::bad_alloc();
        }
        return Run(CommandLine(argc, argv));
    } catch (const std::bad_alloc&) {
        return NotEnoughMemory();
    }
}
