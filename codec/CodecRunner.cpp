#include "CodecRunner.h"

#include "AllocationShield.h"
#include "StopSignals.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <new>
#include <optional>

namespace codec {

const QStringList ErrorTexts = {
    QStringLiteral("File not found."),    QStringLiteral("Path not found."),     QStringLiteral("Access denied."),
    QStringLiteral("Sharing violation."), QStringLiteral("Not enough memory."),
};

QString CodecToolName() { return QStringLiteral("l2encdec.exe"); }

QStringList DecodeArguments(const QString& source, const QString& target)
{
    return {QStringLiteral("-d"), source, target};
}

QStringList EncodeArguments(const QString& source, const QString& target)
{
    return {QStringLiteral("-e"), QStringLiteral("413"), source, target};
}

QString ExitCodeMessage(int exitCode)
{
    switch (exitCode) {
    case 0: return {};
    case 2: return ErrorTexts[0];
    case 3: return ErrorTexts[1];
    case 5: return ErrorTexts[2];
    case 8: return ErrorTexts[4];
    case 26: return ErrorTexts[3];
    default: return QStringLiteral("The codec tool failed with exit code %1.").arg(exitCode);
    }
}

QString NoOutputMessage() { return QStringLiteral("The codec tool ended without writing its output file."); }

ExecResult RunCodecInto(const QStringList& toolPaths, const QStringList& arguments, const QString& outputFile,
                        const ErrorCallback& onError)
{
    ExecResult r = ExecCodecTool(toolPaths, arguments, onError);
    if (!r.Ok()) return r;
    const QFileInfo output(outputFile);
    if (output.isFile() && output.size() > 0) return r;
    r.status = ExecResult::NoOutput;
    r.message = NoOutputMessage();
    r.details = NoOutputDetails(r.details, outputFile);
    if (onError) onError(r.message, r.details);
    return r;
}

QString NoOutputDetails(const QString& runDetails, const QString& outputFile)
{
    // The file comes first: the run's details end with the tool's error output, which may run
    // to many lines.
    QString details = QStringLiteral("Output file: %1 (missing or empty after the run)").arg(outputFile);
    if (!runDetails.isEmpty()) details += QLatin1Char('\n') + runDetails;
    return details;
}

namespace {

QPointer<QProcess> running;
bool aborted = false;
StartedHook startedHook = nullptr;

// How much of the tool's error output is kept for the details: its last 64 KB. A tool that
// writes without end cannot fill the editor's memory.
constexpr qsizetype KeptErrorOutput = 64 * 1024;

bool IsWindowsProgram(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(2) == "MZ";
}

// An argument as it is shown in the details: in double quotes when it is empty or holds a
// blank or a quote, so where each argument ends stays clear. The tool gets it unchanged.
QString ShownArgument(const QString& argument)
{
    bool plain = !argument.isEmpty();
    for (const QChar c : argument)
        if (c.isSpace() || c == QLatin1Char('"')) plain = false;
    if (plain) return argument;
    QString quoted = argument;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ShownArguments(const QStringList& arguments)
{
    QStringList shown;
    for (const QString& a : arguments) shown << ShownArgument(a);
    return shown.join(QLatin1Char(' '));
}

// The tool's error output, the last KeptErrorOutput bytes of it.
class ErrorOutput {
public:
    void Append(const QByteArray& bytes)
    {
        bytes_ += bytes;
        if (bytes_.size() > KeptErrorOutput) {
            bytes_ = bytes_.right(KeptErrorOutput);
            cut_ = true;
        }
    }
    QString Text() const
    {
        QByteArray kept = bytes_;
        // A cut output starts at its first whole line, where there is one.
        if (cut_) {
            const qsizetype newline = kept.indexOf('\n');
            if (newline >= 0 && newline + 1 < kept.size()) kept = kept.mid(newline + 1);
        }
        while (kept.endsWith('\n') || kept.endsWith('\r')) kept.chop(1);
        if (kept.isEmpty()) return QStringLiteral("Error output: none");
        return (cut_ ? QStringLiteral("Error output (its last lines):\n") : QStringLiteral("Error output:\n")) +
               QString::fromLocal8Bit(kept);
    }

private:
    QByteArray bytes_;
    bool cut_ = false;
};

}  // namespace

bool Running() { return !running.isNull(); }

void AbortRunning()
{
    if (running) {
        aborted = true;
        running->kill();
    }
}

namespace {
// How long a tool asked to end may take before it is killed.
constexpr int kEndingTime = 3000;

// How often a tool being let end (LetToolEnd) is looked at for a stop signal meanwhile, and how
// long it is let run at most: a tool that hangs is ended rather than holding the window.
constexpr int kStopLookTime = 100;
constexpr int kLetEndTime = 30000;

// Ends a run still going, asking first, then killing it; waits until it has ended.
void EndProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(kEndingTime)) {
        process.kill();
        process.waitForFinished(-1);
    }
}

// Owns the end of a started run whatever leaves ExecAndWait early (memory running out as the
// run is set up or waited for): the tool is let run to its own end before the QProcess goes.
// Ended by a signal midway, a tool leaves its temporary file beside its output, where the
// caller's clean-up (a staging folder, a temporary file) does not reach it; ended by itself,
// its output is one file the caller removes. A stop signal meanwhile ends it as a stopped run,
// and so does a tool still running after kLetEndTime.
class LetToolEnd {
public:
    explicit LetToolEnd(QProcess& process) noexcept : process_(process) {}
    ~LetToolEnd()
    {
        running = nullptr;
        try {
            // The slots write into the run's report, which is no longer read.
            QObject::disconnect(&process_, nullptr, nullptr, nullptr);
            const QDeadlineTimer deadline(kLetEndTime);
            while (process_.state() != QProcess::NotRunning) {
                if (StopSignal() || deadline.hasExpired()) {
                    EndProcess(process_);
                    break;
                }
                process_.waitForFinished(kStopLookTime);
            }
        } catch (...) {
            // Not even the wait could be made: the QProcess destructor kills the tool.
        }
    }
    LetToolEnd(const LetToolEnd&) = delete;
    LetToolEnd& operator=(const LetToolEnd&) = delete;

private:
    QProcess& process_;
};
}  // namespace

void SetStartedHook(StartedHook hook) noexcept { startedHook = hook; }

void StopRunning()
{
    if (running) {
        aborted = true;
        QProcess* process = running.data();
        process->terminate();
        QTimer::singleShot(kEndingTime, process, [process] { process->kill(); });
    }
}

namespace {

// A run's result as it is made: the details are built a line at a time as the run goes.
class RunReport {
public:
    explicit RunReport(const ErrorCallback& onError) : onError_(onError) {}

    QStringList details;
    ExecResult result;

    // The run did not succeed: the message and details go to the error callback.
    ExecResult Fail(ExecResult::Status status, const QString& message)
    {
        result.status = status;
        result.message = message;
        result.details = details.join(QLatin1Char('\n'));
        if (onError_) onError_(result.message, result.details);
        return result;
    }
    // The run was stopped or never started because the program is ending: no message, no
    // error callback.
    ExecResult Abort()
    {
        result.status = ExecResult::Aborted;
        result.details = details.join(QLatin1Char('\n'));
        return result;
    }

private:
    const ErrorCallback& onError_;
};

// What is started for the program: itself, or on Linux wine with the program first among the
// arguments when it is a Windows program.
struct Launch {
    QString executable;
    QStringList arguments;
};

// Decides what to start and writes the Program and Arguments lines, or gives the result of a
// run that does not start: the program is ending, there is no file, or wine is missing.
std::optional<ExecResult> PlanLaunch(const QString& program, const QStringList& arguments, RunReport& report,
                                     Launch& launch)
{
    launch = {program, arguments};
    if (StopSignal()) {
        // The program is ending: nothing new starts.
        report.details << QStringLiteral("Program: %1").arg(program)
                       << QStringLiteral("Arguments: %1").arg(ShownArguments(arguments))
                       << QStringLiteral("Not started: the program was asked to end.");
        return report.Abort();
    }
    if (!QFileInfo(program).isFile()) {
        report.details << QStringLiteral("Program: %1").arg(program)
                       << QStringLiteral("Arguments: %1").arg(ShownArguments(arguments))
                       << QStringLiteral("Not started: there is no file at this path.");
        return report.Fail(ExecResult::CannotStart, QStringLiteral("Unable to open file."));
    }
#ifndef Q_OS_WIN
    if (IsWindowsProgram(program)) {
        const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (wine.isEmpty()) {
            report.details << QStringLiteral("Program: %1 (a Windows program, run through wine)").arg(program)
                           << QStringLiteral("Arguments: %1").arg(ShownArguments(arguments))
                           << QStringLiteral("Not started: wine was not found on PATH.");
            return report.Fail(ExecResult::CannotStart,
                               QStringLiteral("The codec tool \"%1\" is a Windows program and needs wine, "
                                              "which was not found on PATH.")
                                   .arg(program));
        }
        launch.arguments.prepend(program);
        launch.executable = wine;
        report.details << QStringLiteral("Program: %1 (a Windows program, run through %2)").arg(program, wine);
    } else
#endif
    {
        report.details << QStringLiteral("Program: %1").arg(program);
    }
    report.details << QStringLiteral("Arguments: %1").arg(ShownArguments(arguments));
    return std::nullopt;
}

// Sets the process up to quit the loop when it ends and to keep its error output, and starts
// it; true when it started.
bool StartProcess(QProcess& process, const Launch& launch, ErrorOutput& errorOutput, QEventLoop& loop)
{
    process.setProgram(launch.executable);
    process.setArguments(launch.arguments);
    // Standard output goes to the editor's own; the error output is read for the details.
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&] { errorOutput.Append(process.readAllStandardError()); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    aborted = false;
    process.start();
    const bool started = process.waitForStarted(-1);
    if (startedHook && started) startedHook();
    return started;
}

// The result of a run that has been waited for: stopped, crashed, or ended with an exit code.
ExecResult ResultOfRun(QProcess& process, ErrorOutput& errorOutput, RunReport& report)
{
    // Aborted, stopped, or the wait ended with the program (QCoreApplication::exit ends every
    // event loop) while the tool still runs: it is ended and waited for, never left writing.
    if (aborted || StopSignal() || process.state() != QProcess::NotRunning) {
        EndProcess(process);
        report.details << (StopSignal() ? QStringLiteral("Stopped: the program was asked to end.")
                                        : QStringLiteral("Stopped: the window was closed during the run."));
        return report.Abort();
    }
    errorOutput.Append(process.readAllStandardError());
    if (process.exitStatus() == QProcess::CrashExit) {
        report.details
            << QStringLiteral("Exit code: none, the program stopped abnormally (%1)").arg(process.errorString())
            << errorOutput.Text();
        return report.Fail(ExecResult::Failed, QStringLiteral("The codec tool stopped abnormally."));
    }
    ExecResult& result = report.result;
    result.exitCode = process.exitCode();
    report.details << QStringLiteral("Exit code: %1").arg(result.exitCode) << errorOutput.Text();
    result.details = report.details.join(QLatin1Char('\n'));
    if (result.exitCode != 0) return report.Fail(ExecResult::Failed, ExitCodeMessage(result.exitCode));
    return result;
}

}  // namespace

ExecResult ExecAndWait(const QString& program, const QStringList& arguments, const ErrorCallback& onError)
{
    RunReport report(onError);
    Launch launch;
    if (std::optional<ExecResult> notStarted = PlanLaunch(program, arguments, report, launch)) return *notStarted;

    // Qt's setting up and starting of a process does not unwind safely from a failed
    // allocation: it runs on a reserve, and the failure is raised once the process is made.
    std::optional<AllocationShield> shield(std::in_place);
    QProcess process;
    ErrorOutput errorOutput;
    QEventLoop loop;
    // RAII, not a catch: every way out before the tool has ended waits for its own end.
    const LetToolEnd letToolEnd(process);
    const bool started = StartProcess(process, launch, errorOutput, loop);
    if (shield->Spent()) {
        // Memory ran out on the way: a tool that started anyway is let end (letToolEnd) before
        // the failure is reported, with the new handler there was.
        shield.reset();
        throw std::bad_alloc();
    }
    shield.reset();
    if (!started && process.state() == QProcess::NotRunning) {
        report.details << QStringLiteral("Not started: %1").arg(process.errorString());
        return report.Fail(ExecResult::CannotStart, QStringLiteral("Unable to open file."));
    }
    running = &process;
    if (process.state() != QProcess::NotRunning) loop.exec();
    running = nullptr;
    return ResultOfRun(process, errorOutput, report);
}

ExecResult ExecCodecTool(const QStringList& toolPaths, const QStringList& arguments, const ErrorCallback& onError)
{
    for (const QString& path : toolPaths)
        if (QFileInfo(path).isFile()) return ExecAndWait(path, arguments, onError);
    if (toolPaths.size() == 1) return ExecAndWait(toolPaths.front(), arguments, onError);
    QStringList details;
    details << QStringLiteral("Program: %1").arg(CodecToolName());
    for (const QString& path : toolPaths) details << QStringLiteral("Looked at: %1").arg(path);
    details << QStringLiteral("Arguments: %1").arg(ShownArguments(arguments))
            << QStringLiteral("Not started: there is no file at any of these paths.");
    ExecResult result;
    result.status = ExecResult::CannotStart;
    result.message = QStringLiteral("Unable to open file.");
    result.details = details.join(QLatin1Char('\n'));
    if (onError) onError(result.message, result.details);
    return result;
}

}  // namespace codec
