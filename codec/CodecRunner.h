#pragma once
// Runs the external codec tool and waits for it. The program is started directly with an
// argument list (no shell), so no path can change what runs. The wait is a local event loop:
// the window keeps repainting and handling input, and no processor time is burnt meanwhile.
#include <QString>
#include <QStringList>

#include <functional>

namespace codec {

// The editor's fixed message texts, in this order: "File not found.", "Path not found.",
// "Access denied.", "Sharing violation.", "Not enough memory.", "This is not a number.".
extern const QStringList ErrorTexts;

// The codec tool's file name, looked for in the program's own folder only.
QString CodecToolName();

// Arguments for decoding source into target and for encoding (version 413) source into target.
QStringList DecodeArguments(const QString& source, const QString& target);
QStringList EncodeArguments(const QString& source, const QString& target);

struct ExecResult {
    enum Status { Done, CannotStart, Failed, Aborted };
    Status status = Done;
    int exitCode = 0;
    // What the user is told when the run did not succeed.
    QString message;
    bool Ok() const { return status == Done; }
};

// The message for an exit code of the tool: the known codes have their fixed texts, any other
// non-zero code a message that names it. Empty for 0.
QString ExitCodeMessage(int exitCode);

// Runs program with arguments and waits for it to end. When program is a Windows program
// (it begins with "MZ") and this is not Windows, it is run through wine from PATH.
// onError is called with the message of a run that did not succeed (not for an abort).
ExecResult ExecAndWait(const QString& program, const QStringList& arguments,
                       const std::function<void(const QString&)>& onError);

// True while a run is being waited for.
bool Running();
// Ends the run being waited for (the window is closing); ExecAndWait then returns Aborted.
void AbortRunning();

}  // namespace codec
