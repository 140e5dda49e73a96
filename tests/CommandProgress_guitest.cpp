// A long command of the window (a filter, a sort, Replace All over many rows) shows its
// progress, keeps handling events (the window is painted), takes no other input meanwhile, and
// is cancelled, changing nothing, by Cancel, Escape, a close of the window and a stop signal.
#include "CommandProgress.h"
#include "GridFixture.h"
#include "StopSignals.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>

namespace {

// The events handled at every step and the progress window shown at once, for as long as it
// lives.
class EveryStep {
public:
    EveryStep() : before_(CommandProgress::SetTimings({0, 0})) {}
    ~EveryStep() { CommandProgress::SetTimings(before_); }
    EveryStep(const EveryStep&) = delete;
    EveryStep& operator=(const EveryStep&) = delete;

private:
    CommandProgress::Timings before_;
};

constexpr int kRows = 3000;

// A SkillName grid of kRows rows named "Fire <n>" in a shuffled order, the page as loaded.
struct LongForm : Form {
    TStringGrid& grid = *f.StringGrid1;
    LongForm()
    {
        Rows rows = {{"id", "level", "name", "description"}};
        for (int i = 1; i <= kRows; ++i)
            rows.push_back({std::to_string(i), "1", "Fire " + std::to_string((i * 7919) % kRows), "d"});
        Fill(grid, rows, 1);
        grid.setFocus();
        grid.SetCurrentCell(2, 1);
    }
    void Filter(const char* typed)
    {
        d.filters.push_back(QString::fromUtf8(typed));
        QTest::keyClick(&grid, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    }
    void ReplaceAll(const char* find, const char* with)
    {
        FindReplaceQuery q;
        q.findWhat = QString::fromUtf8(find);
        q.replaceWith = QString::fromUtf8(with);
        d.findReplaceAnswers.push_back({q, FindReplaceAction::ReplaceAll});
        QTest::keyClick(&grid, Qt::Key_H, Qt::ControlModifier);
    }
    // A click on the name column's header.
    void Sort()
    {
        QHeaderView* header = grid.horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    }
    QString Status() const { return f.StatusBar1->SimpleText(); }
};

// Each long command, run on a fresh form.
struct Command {
    const char* name;
    void (*run)(LongForm&);
    const char* progressText;
};
const Command kCommands[] = {
    {"filter", [](LongForm& f) { f.Filter("fire 1"); }, "progress:Filtering rows..."},
    {"regular expression filter", [](LongForm& f) { f.Filter("/fire 1\\d/"); }, "progress:Filtering rows..."},
    {"sort", [](LongForm& f) { f.Sort(); }, "progress:Sorting rows..."},
    {"Replace All", [](LongForm& f) { f.ReplaceAll("fire", "Flame"); }, "progress:Replacing..."},
};

// The rows, the view and the history of a grid.
struct GridState {
    Rows rows;
    int shown;
    bool filtered, sorted, canUndo, modified;
    bool operator==(const GridState& o) const
    {
        return rows == o.rows && shown == o.shown && filtered == o.filtered && sorted == o.sorted &&
               canUndo == o.canUndo && modified == o.modified;
    }
};
GridState StateOf(const TStringGrid& g)
{
    return {Content(g), g.RowCount(), g.Model().Rule().Filtered(), g.Model().Rule().Sorted(), g.Model().CanUndo(),
            g.Model().Modified()};
}

TEST(CommandProgress, ALongCommandShowsItsProgressAndHandlesEventsAsItGoes)
{
    const EveryStep everyStep;
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        LongForm f;
        bool ranWhileBusy = false;
        QTimer::singleShot(0, &f.f, [&] { ranWhileBusy = f.grid.Busy(); });
        const GridState before = StateOf(f.grid);
        c.run(f);
        EXPECT_TRUE(f.d.log.contains(QString::fromLatin1(c.progressText))) << f.d.log.join(QLatin1Char('\n')).toStdString();
        ASSERT_GT(f.d.progressShown.size(), 1U);
        EXPECT_LE(f.d.progressShown.back().first, f.d.progressShown.back().second);
        EXPECT_GT(f.d.progressShown.back().first, f.d.progressShown.front().first);
        EXPECT_TRUE(ranWhileBusy) << "the events were not handled during the command";
        EXPECT_FALSE(f.grid.Busy());
        EXPECT_FALSE(StateOf(f.grid) == before) << "the command did nothing";
        EXPECT_TRUE(f.d.errors.isEmpty());
    }
}

// What cancels a command midway: the progress window's Cancel, Escape, a close of the window, a
// stop signal.
enum class Stop { Cancel, Escape, Close, Signal };

TEST(CommandProgress, ACommandCancelledMidwayChangesNothing)
{
    const EveryStep everyStep;
    for (const Stop stop : {Stop::Cancel, Stop::Escape, Stop::Close, Stop::Signal}) {
        for (const Command& c : kCommands) {
            SCOPED_TRACE(testing::Message() << c.name << ", stopped by " << static_cast<int>(stop));
            LongForm f;
            f.grid.SetCells(3, 5, "edited");  // a history to keep
            const GridState before = StateOf(f.grid);
            int signalled = 0;
            std::optional<codec::StopSignals> stopSignals;
            if (stop == Stop::Signal) stopSignals.emplace([&](int signal) { signalled = signal; });
            if (stop == Stop::Cancel) f.d.cancelAtShow = 3;
            if (stop == Stop::Close) f.d.presses.push_back(ScriptedDialogs::Press::Discard);  // the edit
            f.d.onShow = [&](int show) {
                if (show != 3) return;
                if (stop == Stop::Escape)
                    QCoreApplication::postEvent(&f.grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                if (stop == Stop::Close) QMetaObject::invokeMethod(&f.f, [&] { f.f.close(); }, Qt::QueuedConnection);
                if (stop == Stop::Signal) std::raise(SIGTERM);
            };
            c.run(f);
            EXPECT_TRUE(StateOf(f.grid) == before) << "changed";
            EXPECT_EQ(f.Status(), QStringLiteral("Cancelled: nothing was changed."));
            EXPECT_TRUE(f.d.errors.isEmpty()) << f.d.errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(f.grid.Busy());
            if (stop == Stop::Signal) EXPECT_EQ(signalled, SIGTERM);
            // Find and Replace is not asked again when the program or the window is to end.
            if (stop == Stop::Signal || stop == Stop::Close)
                EXPECT_LE(f.d.log.filter(QStringLiteral("find-replace:")).size(), 1) << "the window was asked again";
            // A close during the command is asked for again once it has ended.
            QCoreApplication::processEvents();
            EXPECT_EQ(f.f.isVisible(), stop != Stop::Close);
        }
    }
}

// Keys and clicks during a command run nothing: Ctrl+Q (which would ask to delete rows) and a
// click on a column's header (a sort) are dropped, and the command completes.
TEST(CommandProgress, InputDuringACommandRunsNoOtherCommand)
{
    const EveryStep everyStep;
    LongForm f;
    f.grid.SetCurrentCell(2, 1);
    f.d.onShow = [&](int show) {
        if (show != 2) return;
        QCoreApplication::postEvent(&f.grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier));
        QCoreApplication::postEvent(&f.grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier));
        QWidget* header = f.grid.horizontalHeader()->viewport();
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(f.grid.horizontalHeader()->sectionViewportPosition(0) + 5, 3));
    };
    f.Filter("fire 1");
    EXPECT_TRUE(f.grid.Model().Rule().Filtered());
    EXPECT_FALSE(f.grid.Model().Rule().Sorted());
    EXPECT_EQ(f.d.log.filter(QStringLiteral("confirm")).size(), 0) << f.d.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.d.log.filter(QStringLiteral("input:")).size(), 0);
    EXPECT_EQ(f.grid.Model().Store().RowCount(), kRows + 1);
    EXPECT_FALSE(f.grid.Model().CanUndo());
}

// The desktop's own progress window: modal to the window, the command's text and how far it is,
// and Escape (its Cancel) cancels.
TEST(CommandProgress, TheDesktopsProgressWindowShowsHowFarAndTakesEscape)
{
    QWidget window;
    window.show();
    QtDialogs dialogs;
    const std::unique_ptr<Dialogs::ProgressWindow> progress = dialogs.OpenProgress(&window, QStringLiteral("Sorting rows..."));
    progress->Show(250, 1000);
    auto* dialog = window.findChild<QProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->labelText(), QStringLiteral("Sorting rows..."));
    EXPECT_EQ(dialog->value(), dialog->maximum() / 4);
    EXPECT_FALSE(progress->Cancelled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(progress->Cancelled());
}

// A command over a few rows is over before a progress window would show.
TEST(CommandProgress, AShortCommandShowsNoProgressWindow)
{
    Form f;
    Fill(*f.f.StringGrid1, Numbered(100), 1);
    f.f.StringGrid1->setFocus();
    f.f.StringGrid1->SetCurrentCell(1, 1);
    f.d.filters.push_back(QStringLiteral("name1"));
    QTest::keyClick(f.f.StringGrid1, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f.f.StringGrid1->Model().Rule().Filtered());
    EXPECT_TRUE(f.d.log.filter(QStringLiteral("progress:")).isEmpty());
}

}  // namespace
