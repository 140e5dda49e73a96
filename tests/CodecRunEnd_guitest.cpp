// A codec run that memory runs out in after its tool started lets the tool run to its own end,
// so the tool leaves nothing of its own behind: ended by a signal midway, a tool leaves its
// temporary file beside its output, in a folder its caller's clean-up does not empty.
//
// The fake tool makes its temporary file beside its output, tells the test it is at work through
// a FIFO, then writes a megabyte to its error output and only then moves its temporary file over
// the output. The megabyte fills the pipe, so the tool cannot finish until the caller reads its
// error output: whatever ends the tool without waiting for it finds it midway, whatever the
// timing. The seam codec::SetStartedHook runs the test's failure once the tool is at work.
#include "AllocationFaults.h"
#include "CodecRunner.h"
#include "StopSignals.h"
#include "TestFiles.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {

const char* const ToolScript =
    "#!/bin/sh\n"
    "ready=$1 target=$2\n"
    "temp=\"${target%/*}/.tool-temp\"\n"
    "printf partial > \"$temp\"\n"
    "printf ready > \"$ready\"\n"
    "head -c 1048576 /dev/zero >&2\n"
    "mv \"$temp\" \"$target\"\n";

// The FIFO the running tool writes to once it is at work (read by the hooks, which take no state).
std::string readyFifo;

// Returns once the tool has made its temporary file: opening the FIFO waits for the tool to open
// it, and reading ends when the tool has closed it.
void WaitUntilTheToolIsAtWork()
{
    std::FILE* f = std::fopen(readyFifo.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char bytes[16];
    while (std::fread(bytes, 1, sizeof bytes, f) > 0) {
    }
    std::fclose(f);
}

// An allocation fails inside the run's guarded start: the start goes on on the reserve, and the
// run reports the failure once the tool has started.
void RunOutOfMemoryInTheStart()
{
    WaitUntilTheToolIsAtWork();
    const FailingNew failing(0);
    ::operator delete(::operator new(16));
    EXPECT_TRUE(FailingNew::Failed());
}

// An allocation fails where nothing guards it (the wait's own, the event loop's): the failure
// leaves the run at once.
void FailAfterTheStart()
{
    WaitUntilTheToolIsAtWork();
    throw std::bad_alloc();
}

// A stop signal comes, then memory runs out.
void StopThenFail()
{
    WaitUntilTheToolIsAtWork();
    std::raise(SIGTERM);
    throw std::bad_alloc();
}

struct CodecRunEnd : ::testing::Test {
    testfiles::TempDir folder;
    std::string tool = folder.File("l2encdec.exe");
    std::string output = folder.File("out") + "/table.dat";
    std::string temporary = folder.File("out") + "/.tool-temp";

    void SetUp() override
    {
        testfiles::WriteAll(tool, testfiles::Bytes(ToolScript, ToolScript + std::char_traits<char>::length(ToolScript)));
        QFile::setPermissions(QString::fromStdString(tool), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_EQ(::mkdir(folder.File("out").c_str(), 0700), 0);
        readyFifo = folder.File("ready");
        ASSERT_EQ(::mkfifo(readyFifo.c_str(), 0600), 0);
    }
    void TearDown() override { codec::SetStartedHook(nullptr); }

    // Runs the fake tool with the hook; true when the run ended in std::bad_alloc.
    bool RunOutOfMemory(codec::StartedHook hook)
    {
        codec::SetStartedHook(hook);
        bool outOfMemory = false;
        try {
            codec::ExecAndWait(QString::fromStdString(tool),
                               {QString::fromStdString(readyFifo), QString::fromStdString(output)}, nullptr);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        codec::SetStartedHook(nullptr);
        return outOfMemory;
    }
};

}  // namespace

TEST_F(CodecRunEnd, MemoryRunningOutInTheStartLetsTheToolFinishFirst)
{
    EXPECT_TRUE(RunOutOfMemory(&RunOutOfMemoryInTheStart));
    EXPECT_FALSE(testfiles::Exists(temporary)) << "the tool was ended midway and left its temporary file";
    ASSERT_TRUE(testfiles::Exists(output)) << "the tool did not finish its output";
    EXPECT_EQ(testfiles::ReadAll(output), testfiles::Bytes({'p', 'a', 'r', 't', 'i', 'a', 'l'}));
    EXPECT_FALSE(codec::Running());
}

TEST_F(CodecRunEnd, AFailureAfterTheStartLetsTheToolFinishFirst)
{
    EXPECT_TRUE(RunOutOfMemory(&FailAfterTheStart));
    EXPECT_FALSE(testfiles::Exists(temporary)) << "the tool was killed midway and left its temporary file";
    EXPECT_TRUE(testfiles::Exists(output)) << "the tool did not finish its output";
    EXPECT_FALSE(codec::Running());
}

TEST_F(CodecRunEnd, AStopSignalWhileTheToolIsLetFinishEndsIt)
{
    const codec::StopSignals stopSignals(nullptr);
    EXPECT_TRUE(RunOutOfMemory(&StopThenFail));
    EXPECT_EQ(codec::StopSignal(), SIGTERM);
    // Asked to end, the tool ends where it is: its output is never finished.
    EXPECT_FALSE(testfiles::Exists(output)) << "the tool ran to its end after the stop signal";
    EXPECT_FALSE(codec::Running());
}
