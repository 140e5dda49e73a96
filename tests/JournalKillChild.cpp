// A child editor for the kill test: loads a SkillGrp plain file into a document with its
// journal, then makes random commands (RandomCommands.h, from the seed given), each written
// down in the journal, and prints the number of each command once its journal is synced. A
// command that leaves the rows saved is told to the journal as the window tells a save, and
// the journal starts afresh past a few kilobytes, so kills fall while it starts afresh too. It
// runs until it is killed.
//   journal_kill_child PLAIN SOURCE FOLDER SEED
#include "PageJournal.h"
#include "RandomCommands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 5) return 2;
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(argv[3], *doc);
    journal.SetCompactAfter(4096);
    doc->PutLoaded(doc->ReadPlainFile(argv[1], nullptr));
    journal.CatchUp();
    journal.Loaded(argv[1], argv[2]);
    std::mt19937 rng(static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
    for (int n = 1;; ++n) {
        const bool modified = doc->Rows().Modified();
        randomcommands::RandomCommand(doc->Rows(), rng);
        journal.CatchUp();
        if (modified && !doc->Rows().Modified()) journal.SourceSaved(argv[2]);
        std::printf("%d\n", n);
        std::fflush(stdout);
        if (n >= 200) std::this_thread::sleep_for(std::chrono::hours(1));
    }
}
