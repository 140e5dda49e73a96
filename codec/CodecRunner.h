#pragma once
// Runs the external codec tool and waits for it. The program is started directly with an
// argument list (no shell), so no path can change what runs. The wait is a local event loop:
// the window keeps repainting and handling input, and no processor time is burnt meanwhile.
#include <QString>
#include <QStringList>

#include <functional>

namespace codec {

// The fixed texts of the codec tool's known exit codes (see ExitCodeMessage), in this order:
// "File not found." (2), "Path not found." (3), "Access denied." (5), "Sharing violation." (26),
// "Not enough memory." (8).
extern const QStringList ErrorTexts;

// The codec tool's file name; the folders it is looked for in are the caller's (ExecCodecTool).
QString CodecToolName();

// Arguments for decoding source into target and for encoding (version 413) source into target.
QStringList DecodeArguments(const QString& source, const QString& target);
QStringList EncodeArguments(const QString& source, const QString& target);

struct ExecResult {
    enum Status { Done, CannotStart, Failed, Aborted, NoOutput };
    Status status = Done;
    int exitCode = 0;
    // What the user is told when the run did not succeed.
    QString message;
    // What the user needs to act on it, one item a line: the program run (or the tool path
    // tried, and wine when a Windows tool is run through it), the arguments, how it ended and
    // what it wrote to its error output. Filled for every run, successful ones included.
    QString details;
    bool Ok() const { return status == Done; }
};

// Called with the message of a run that did not succeed and its details.
using ErrorCallback = std::function<void(const QString& message, const QString& details)>;

// The message for an exit code of the tool: the known codes have their fixed texts, any other
// non-zero code a message that names it. Empty for 0.
QString ExitCodeMessage(int exitCode);

// Runs program with arguments and waits for it to end. When program is a Windows program
// (it begins with "MZ") and this is not Windows, it is run through wine from PATH. The tool's
// standard output goes to the editor's; its error output is kept (the last 64 KB) for the
// details. onError is called with the message and details of a run that did not succeed (not
// for an abort).
ExecResult ExecAndWait(const QString& program, const QStringList& arguments, const ErrorCallback& onError);

// Runs the first of toolPaths that is a file, as ExecAndWait runs a program; toolPaths are
// looked at in order and no other place is (never PATH). A single path is run as ExecAndWait
// runs it. When none of several paths is a file nothing starts: the message is "Unable to open
// file." and the details name the tool and every path looked at ("Looked at:" lines).
ExecResult ExecCodecTool(const QStringList& toolPaths, const QStringList& arguments, const ErrorCallback& onError);

// Runs the codec tool as ExecCodecTool does, to write outputFile, and checks that it did: a run
// that ended with exit code 0 but left outputFile missing or empty is a failure too (NoOutput),
// reported through onError with NoOutputMessage and NoOutputDetails. The one such check of the
// window and skilltable: an empty output never replaces a user's file.
ExecResult RunCodecInto(const QStringList& toolPaths, const QStringList& arguments, const QString& outputFile,
                        const ErrorCallback& onError);

// The message for a run that ended with exit code 0 but did not write its output file.
QString NoOutputMessage();
// The details for that report: the output file that was expected, then the run's own details
// (ExecResult::details).
QString NoOutputDetails(const QString& runDetails, const QString& outputFile);

// True while a run is being waited for.
bool Running();
// Ends the run being waited for (the window is closing); ExecAndWait then returns Aborted.
void AbortRunning();
// Asks the run being waited for to end (the program was asked to stop, see StopSignals): the
// tool is sent a request to end, which lets it remove its own temporary files, and is killed if
// it has not ended within three seconds; ExecAndWait then returns Aborted. While a stop signal
// is noted no run starts: ExecAndWait returns Aborted at once.
void StopRunning();

// A seam for tests: while set, called once a run's tool has started, still inside the start's
// guard of allocations (AllocationShield) and before the run is waited for, so that a test can
// make memory run out, or the run fail, while the tool is at work.
using StartedHook = void (*)();
void SetStartedHook(StartedHook hook) noexcept;

}  // namespace codec
