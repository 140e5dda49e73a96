#include "CodecRunner.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace codec {

const QStringList ErrorTexts = {
    QStringLiteral("File not found."),     QStringLiteral("Path not found."),
    QStringLiteral("Access denied."),      QStringLiteral("Sharing violation."),
    QStringLiteral("Not enough memory."),  QStringLiteral("This is not a number."),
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

namespace {

QPointer<QProcess> running;
bool aborted = false;

bool IsWindowsProgram(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(2) == "MZ";
}

}  // namespace

bool Running() { return !running.isNull(); }

void AbortRunning()
{
    if (running) {
        aborted = true;
        running->kill();
    }
}

ExecResult ExecAndWait(const QString& program, const QStringList& arguments,
                       const std::function<void(const QString&)>& onError)
{
    ExecResult result;
    auto fail = [&](ExecResult::Status status, const QString& message) {
        result.status = status;
        result.message = message;
        if (onError) onError(message);
        return result;
    };

    QString exe = program;
    QStringList args = arguments;
    if (!QFileInfo(program).isFile()) return fail(ExecResult::CannotStart, QStringLiteral("Unable to open file."));
#ifndef Q_OS_WIN
    if (IsWindowsProgram(program)) {
        const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (wine.isEmpty())
            return fail(ExecResult::CannotStart,
                        QStringLiteral("The codec tool \"%1\" is a Windows program and needs wine, "
                                       "which was not found on PATH.")
                            .arg(program));
        args.prepend(program);
        exe = wine;
    }
#endif

    QProcess process;
    process.setProgram(exe);
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    aborted = false;
    process.start();
    if (!process.waitForStarted(-1) && process.state() == QProcess::NotRunning)
        return fail(ExecResult::CannotStart, QStringLiteral("Unable to open file."));
    running = &process;
    if (process.state() != QProcess::NotRunning) loop.exec();
    running = nullptr;

    if (aborted) {
        process.waitForFinished(-1);
        result.status = ExecResult::Aborted;
        return result;
    }
    if (process.exitStatus() == QProcess::CrashExit)
        return fail(ExecResult::Failed, QStringLiteral("The codec tool stopped abnormally."));
    result.exitCode = process.exitCode();
    if (result.exitCode != 0) return fail(ExecResult::Failed, ExitCodeMessage(result.exitCode));
    return result;
}

}  // namespace codec
