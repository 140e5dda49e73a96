// A stop signal (SIGTERM, SIGINT, SIGHUP) to the editor while the codec tool runs a load or a
// save: the tool is stopped, the operation ends without a question or an error box, nothing it
// made is left, and the user's files and the grid are as they were.
#include "CodecFixture.h"
#include "FolderSnapshot.h"
#include "StopSignals.h"

#include <cerrno>
#include <csignal>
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
