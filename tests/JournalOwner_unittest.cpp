// Whose journals are read: a journal's writer that ended but is not yet reaped no longer runs
// (its journal is offered); the journals' folder and every journal in it are the user's own,
// else nothing there is read or written, and a folder that is a link is never followed.
#include "Processes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The state of a process as /proc tells it ('Z': ended, not yet reaped).
char StateOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? 0 : line[end + 2];
}

TEST(JournalWriter, AnEditorThatEndedButIsNotYetReapedIsNotRunning)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // Not waited for: it stays a zombie until it is reaped below.
    for (int i = 0; i < 500 && StateOf(child) != 'Z'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(StateOf(child), 'Z');
    const auto pid = static_cast<std::uint64_t>(child);
    EXPECT_FALSE(journal::ProcessRunning({pid, 0}));
    EXPECT_EQ(::kill(child, 0), 0) << "a zombie still answers kill";
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(journal::ProcessRunning({pid, 0}));
    // A process that runs does.
    EXPECT_TRUE(journal::ProcessRunning(journal::ThisProcess()));
}

}  // namespace
