// The journals' folder listed with each allocation failing in turn (operator new is the tests'
// own, see AllocationFaults.h): the listing is whole or throws std::bad_alloc, which the window
// reports as any failure for want of memory; it never ends the program.
#include "AllocationFaults.h"
#include "RecoveryFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

TEST(JournalFaults, ListingTheJournalsWithoutMemoryThrowsAndEndsNothing)
{
    const testfiles::TempDir dir;
    for (const char* name : {"1-a.journal", "2-b.journal", "2-b.plain", "3-c.journal.unreadable", "4-d.journal"})
        testfiles::WriteAll(dir.File(name), testfiles::Hex("00"));
    const std::vector<std::string> all = journal::JournalFiles(dir.Path());
    ASSERT_EQ(all, (std::vector<std::string>{dir.File("1-a.journal"), dir.File("2-b.journal"), dir.File("4-d.journal")}));
    bool reachedEnd = false;
    for (std::int64_t fail = 0; !reachedEnd && fail < 1000; ++fail) {
        std::vector<std::string> listed;
        bool threw = false;
        {
            const FailingNew failing(fail);
            try {
                listed = journal::JournalFiles(dir.Path());
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            reachedEnd = !FailingNew::Failed();
        }
        EXPECT_EQ(threw, !reachedEnd) << "allocation " << fail;
        if (!threw) {
            EXPECT_EQ(listed, all) << "allocation " << fail;
        }
    }
    EXPECT_TRUE(reachedEnd);
}

}  // namespace
