// A stop signal (SIGTERM, SIGINT, SIGHUP) to the editor while the codec tool runs a load or a
// save: the tool is stopped, the operation ends without a question or an error box, nothing it
// made is left, and the user's files and the grid are as they were; the editor itself then
// ends by the signal.
#include "CodecFixture.h"
#include "FolderSnapshot.h"
#include "StopSignals.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <signal.h>

TEST_F(CodecRunTest, AStopSignalDuringALoadOrASaveStopsTheToolAndLeavesNothing)
{
    const std::string pidFile = data.File("../tool-" + std::to_string(::getpid()) + ".pid");
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        for (const bool load : {true, false}) {
            SCOPED_TRACE(std::string(load ? "load, signal " : "save, signal ") + std::to_string(sig));
            // The tool writes part of its output, tells of itself, has the editor signalled and
            // waits for as long as it is let.
            Start("for last in \"$@\"; do :; done\nprintf half >\"$last\"\necho $$ >'" + pidFile + "'\nkill -" +
                  std::to_string(sig) + " $PPID\nexec sleep 60");
            int stopped = 0;
            const codec::StopSignals stopSignals([&](int signal) { stopped = signal; });
            const std::string file = data.File("SkillName-e.dat");
            ASSERT_TRUE(foldersnapshot::Put(file, testfiles::Bytes{'k', 'e', 'e', 'p'}, 0644));
            const foldersnapshot::Snapshot before = foldersnapshot::Take(data.Path());
            if (load)
                Load(file);
            else
                Save(file);
            EXPECT_EQ(stopped, sig);
            EXPECT_EQ(foldersnapshot::Take(data.Path()), before);
            EXPECT_TRUE(w->dialogs.errors.isEmpty()) << Error().toStdString();
            EXPECT_EQ(GridText(), "unsaved work");
            const testfiles::Bytes pid = testfiles::ReadAll(pidFile);
            ASSERT_FALSE(pid.empty());
            errno = 0;
            EXPECT_EQ(::kill(std::stoi(std::string(pid.begin(), pid.end())), 0), -1) << "the codec tool still runs";
            EXPECT_EQ(errno, ESRCH);
            std::remove(pidFile.c_str());
        }
    }
}

namespace {

// Whether the process whose id the file holds has ended.
bool Ended(const std::string& pidFile)
{
    const testfiles::Bytes pid = testfiles::ReadAll(pidFile);
    if (pid.empty()) return false;
    errno = 0;
    return ::kill(std::stoi(std::string(pid.begin(), pid.end())), 0) == -1 && errno == ESRCH;
}

}  // namespace

// The editor itself, signalled while it loads the file named on its command line: it ends by the
// signal, asks nothing (it would wait for an answer that never comes), stops the tool and leaves
// the user's folder as it was and no Options.ini.
TEST(StopSignals, TheEditorEndsWithoutAQuestionAndLeavesNothing)
{
    testfiles::TempDir app;
    testfiles::TempDir data;
    const std::string editor = app.File("skilleditor");
    std::filesystem::copy_file(testfiles::BuiltProgram("skilleditor"), editor);
    const std::string pidFile = app.File("tool.pid");
    const std::string script = "#!/bin/sh\nfor last in \"$@\"; do :; done\nprintf half >\"$last\"\necho $$ >'" + pidFile +
                               "'\nkill -TERM $PPID\nexec sleep 60\n";
    testfiles::WriteAll(app.File("l2encdec.exe"), testfiles::Bytes(script.begin(), script.end()));
    ::chmod(app.File("l2encdec.exe").c_str(), 0755);
    ::chmod(editor.c_str(), 0755);
    const std::string file = data.File("SkillName-e.dat");
    ASSERT_TRUE(foldersnapshot::Put(file, testfiles::Bytes{'k', 'e', 'e', 'p'}, 0644));
    const foldersnapshot::Snapshot before = foldersnapshot::Take(data.Path());

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(Q(editor), {Q(file)});
    // A bound only so that an editor that never ends fails the test instead of hanging it.
    ASSERT_TRUE(process.waitForFinished(120000)) << "the editor did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "the editor did not end by the signal";
    EXPECT_EQ(foldersnapshot::Take(data.Path()), before);
    EXPECT_TRUE(Ended(pidFile)) << "the codec tool still runs";
    EXPECT_FALSE(testfiles::Exists(app.File("Options.ini")));
    const testfiles::Bytes pid = testfiles::ReadAll(pidFile);
    if (!pid.empty() && !Ended(pidFile)) ::kill(std::stoi(std::string(pid.begin(), pid.end())), SIGKILL);
}
