// Each allocation of a repaint of the whole window fails in turn (the window large enough that
// Qt's raster engine shares its fills out to its thread pool, whose threads it makes then): the
// program neither crashes nor shows an error box, and once memory allows the window paints as
// before. Qt's fills do not unwind from such a failure; the application paints on a reserve of
// memory (see GuardedApplication).
#include "AllocationFaults.h"
#include "GridFixture.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

TEST(PaintFaults, ARepaintThatRunsOutOfMemoryNeitherCrashesNorSaysSo)
{
    Form form;
    TMainForm& f = form.f;
    Fill(*f.StringGrid1, Numbered(3), 1);
    f.resize(1600, 1200);
    f.show();
    QCoreApplication::processEvents();
    f.repaint();
    const QImage before = f.grab().toImage();

    std::int64_t allocations = 0;
    {
        const FailingNew counting(-1);
        f.repaint();
        f.grab();
        allocations = FailingNew::Counted();
    }
    ASSERT_GT(allocations, 0);
    for (std::int64_t n = 0; n < allocations; ++n) {
        SCOPED_TRACE(n);
        try {
            const FailingNew failing(n);
            f.repaint();
            f.grab();
        } catch (const std::bad_alloc&) {
            // From the test's own calls, outside any event (grab's pixmap): the program paints
            // from the event loop only.
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(form.d.errors.isEmpty()) << form.d.errors.join(QLatin1Char('\n')).toStdString();
    }
    f.repaint();
    EXPECT_EQ(f.grab().toImage(), before);
}
