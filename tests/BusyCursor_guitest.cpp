// The busy cursor a load or a save shows over its grid is a finishing touch: an allocation that
// fails while it is set or cleared (inside Qt's setCursor) shows no error box and stops nothing.
// The grid is busy all the same (it opens no editor and takes no command), and a load under way
// completes, or fails and leaves the grid as it was, and says so only then.
#include "AllocationFaults.h"
#include "PageFixture.h"

#include <gtest/gtest.h>

namespace {

struct BusyCursor : PageTest {
    TStringGrid& grid = *f.StringGrid2;
};

TEST_F(BusyCursor, AFailureWhileTheCursorIsSetShowsNothingAndTheGridIsBusy)
{
    f.PageControl1->setCurrentIndex(1);
    f.show();
    int failed = 0;
    for (const bool busy : {true, false}) {
        for (std::int64_t n = 0;; ++n) {
            SCOPED_TRACE(std::to_string(n) + (busy ? " setting" : " clearing"));
            grid.SetBusy(!busy);
            QCoreApplication::processEvents();
            w.dialogs.errors.clear();
            bool reached;
            {
                const FailingNew failing(n);
                grid.SetBusy(busy);
                reached = FailingNew::Failed();
            }
            EXPECT_EQ(w.dialogs.errors, QStringList{});
            EXPECT_EQ(grid.Busy(), busy);
            QCoreApplication::processEvents();
            if (!reached) break;
            ++failed;
            ASSERT_LT(n, 1000);
        }
        // Once memory allows, the cursor is the one the grid's state calls for.
        grid.SetBusy(busy);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.viewport()->cursor().shape(), busy ? Qt::BusyCursor : Qt::ArrowCursor);
    }
    EXPECT_GT(failed, 0);  // setting and clearing the cursor allocate
}

}  // namespace
