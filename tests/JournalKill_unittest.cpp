// Kill test: a child editor (journal_kill_child) makes random commands on a loaded table, each
// written down in its journal, and is killed with SIGKILL at a random point, between commands or
// in the middle of one. Each time, the page recovered from what it left equals a reference made
// in this process after the last command the child said was complete (or the one after it,
// when the kill came after its journal was synced but before it said so): the same rows, the
// same modified mark and history, the same bytes on save. The child's journal starts afresh at
// its saves and whenever it grows past a few kilobytes, so the history a recovered page can
// undo reaches back to the last such start: it must be the reference's, as far as it goes.
#include "JournalFixture.h"
#include "PageJournal.h"
#include "RandomCommands.h"
#include "RecoveryList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using journalfixture::PageState;
using journalfixture::SavedBytes;

// A child process whose standard output is read line by line.
class Child {
public:
    explicit Child(const std::vector<std::string>& args)
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Child()
    {
        Kill();
        if (out_ >= 0) ::close(out_);
    }
    // The next number the child printed, or -1 at the end of its output.
    int Next()
    {
        std::string line;
        char c;
        for (;;) {
            const ssize_t n = ::read(out_, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return -1;
            if (c == '\n') return std::stoi(line);
            line += c;
        }
    }
    void Kill()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// The page after `commands` commands of the seed, made in this process.
struct Reference {
    std::vector<std::string> state;
    std::string saved;
};
std::vector<Reference> References(const std::string& plain, unsigned seed, int commands, const std::string& scratch)
{
    const auto doc = document::MakeTableDocument(1);
    doc->PutLoaded(doc->ReadPlainFile(plain, nullptr));
    std::mt19937 rng(seed);
    std::vector<Reference> refs;
    for (int n = 0; n <= commands + 1; ++n) {
        if (n > 0) randomcommands::RandomCommand(doc->Rows(), rng);
        if (n >= commands) refs.push_back({PageState(doc->Rows()), SavedBytes(*doc, scratch)});
    }
    return refs;
}

TEST(JournalKill, ARecoveredPageEqualsThePageAfterItsLastCompletedCommand)
{
    const testfiles::TempDir dir;
    const std::string original = dir.File("original.plain");
    journalfixture::WritePlainTable(original, 12);
    testfiles::WriteAll(dir.File("SkillGrp.dat"), testfiles::Hex("01 02"));
    std::mt19937 pick(20261216);
    int recovered = 0, afresh = 0;
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string folder = dir.File("recovery" + std::to_string(run));
        const std::string plain = dir.File("SkillGrp" + std::to_string(run) + ".tmp");
        std::filesystem::copy_file(original, plain);
        const unsigned seed = 1000u + static_cast<unsigned>(run);
        const int wait = static_cast<int>(pick() % 25);               // commands said complete before the kill
        const useconds_t delay = static_cast<useconds_t>(pick() % 4000);  // and how long after
        int last = 0;
        {
            Child child({testfiles::BuiltProgram("journal_kill_child"), plain, dir.File("SkillGrp.dat"), folder,
                         std::to_string(seed)});
            while (last < wait) {
                const int n = child.Next();
                if (n < 0) break;
                last = n;
            }
            ::usleep(delay);
            child.Kill();
            for (int n = child.Next(); n >= 0; n = child.Next()) last = n;
        }
        const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
        if (found.empty()) {  // killed before its load was over: nothing was changed
            EXPECT_EQ(last, 0);
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        const auto page = document::MakeTableDocument(1);
        journal::PageJournal journal(folder, *page);
        journal::PageJournal::Recovery recovery = journal.ReadRecovery(found[0].path);
        journal.PutRecovered(recovery);
        EXPECT_EQ(recovery.replayed.stopped, "");
        const Reference got{PageState(page->Rows()), SavedBytes(*page, dir.File("got.ses"))};
        const std::vector<Reference> refs = References(original, seed, last, dir.File("ref.ses"));
        const auto same = [&](const Reference& ref) {
            return got.saved == ref.saved && got.state.size() <= ref.state.size() &&
                   std::equal(got.state.begin(), got.state.end(), ref.state.begin());
        };
        const bool asLast = same(refs[0]), asNext = same(refs[1]);
        afresh += !recovery.contents.records.empty() &&
                  recovery.contents.records.front().kind == journal::Record::Kind::Snapshot;
        EXPECT_TRUE(asLast || asNext) << "after command " << last << ", " << recovery.contents.records.size()
                                      << " records kept, dropped: " << recovery.contents.dropped;
        recovered += asLast || asNext;
    }
    EXPECT_GT(recovered, 20);  // most runs got as far as a journal
    EXPECT_GT(afresh, 5);      // and many of them had started it afresh
}

}  // namespace
