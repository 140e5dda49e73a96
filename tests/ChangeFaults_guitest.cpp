// Each allocation through operator new fails in turn, Qt's own included, while a command of the
// grid runs and the window then paints: the command either completes and says nothing, or
// changes nothing and says "Out of memory."; afterwards the view, the page's mark on its tab and
// the rows agree, and nothing crashes. The page is loaded from a plain file whose texts are long
// enough that making their cell texts allocates (a std::string keeps 15 bytes without), 8-bit and
// 16-bit ones, so the text readers run out of memory too.
#include "AllocationFaults.h"
#include "PageFixture.h"
#include "SkillGrpUnit.h"
#include "TablePage.h"
#include "ViewCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <functional>

namespace {

struct Command {
    const char* name;
    // Brings the grid into the command's starting state (no failures yet).
    std::function<void(TMainForm&, ScriptedDialogs&)> prepare;
    // The command itself, run with allocations failing.
    std::function<void(TStringGrid&)> run;
};

// Presses a key on a widget as the platform delivers it: through the application object, whose
// guard is the program's (QTest's own key simulation allocates outside it).
void Key(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&widget, &release);
}

const Command kCommands[] = {
    {"cell edit", [](TMainForm& f, ScriptedDialogs&) {
         TStringGrid& grid = *f.StringGrid2;
         grid.setFocus();
         grid.SetCurrentCell(1, 2);
         QTest::keyClicks(&grid, QStringLiteral("77"));  // opens the cell editor and types
     },
     [](TStringGrid& grid) {
         QWidget* editor = grid.indexWidget(grid.currentIndex());
         ASSERT_NE(editor, nullptr);
         Key(*editor, Qt::Key_Return, Qt::NoModifier);
     }},
    {"add rows", [](TMainForm&, ScriptedDialogs& d) { d.inputs.push_back(QStringLiteral("3")); },
     [](TStringGrid& grid) { Key(grid, Qt::Key_N); }},
    {"delete rows", [](TMainForm& f, ScriptedDialogs& d) {
         f.StringGrid2->SetCurrentCell(0, 2);
         d.confirms.push_back(true);
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_Q); }},
    {"paste cells", [](TMainForm& f, ScriptedDialogs&) {
         f.StringGrid2->SetCurrentCell(0, 3);
         QGuiApplication::clipboard()->setText(QStringLiteral("91\t92\n93\t94\n95\t96\n"));
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_V); }},
    {"insert rows", [](TMainForm& f, ScriptedDialogs& d) {
         f.StringGrid2->SetCurrentCell(1, 2);
         d.inputs.push_back(QStringLiteral("3"));
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_I); }},
    {"insert copied rows", [](TMainForm& f, ScriptedDialogs&) {
         TStringGrid& grid = *f.StringGrid2;
         grid.SetCurrentCell(0, 1);
         QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
         QTest::keyClick(&grid, Qt::Key_S, Qt::ControlModifier);
         grid.SetCurrentCell(0, 4);
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier); }},
    {"paste copied rows", [](TMainForm& f, ScriptedDialogs&) {
         TStringGrid& grid = *f.StringGrid2;
         grid.SetCurrentCell(0, 1);
         QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
         QTest::keyClick(&grid, Qt::Key_S, Qt::ControlModifier);
         grid.SetCurrentCell(0, 3);
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_D); }},
    {"clear cells", [](TMainForm& f, ScriptedDialogs&) {
         TStringGrid& grid = *f.StringGrid2;
         grid.SetCurrentCell(2, 2);
         QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
         QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_Delete, Qt::NoModifier); }},
    {"insert rows in a sorted view", [](TMainForm& f, ScriptedDialogs& d) {
         SortByColumn(*f.StringGrid2, 0);
         SortByColumn(*f.StringGrid2, 0);  // descending: the file's rows 4, 3, 2, 1
         f.StringGrid2->SetCurrentCell(0, 2);
         d.inputs.push_back(QStringLiteral("2"));
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_I); }},
    {"undo", [](TMainForm& f, ScriptedDialogs&) { f.StringGrid2->SetCells(2, 1, "edited"); },
     [](TStringGrid& grid) { Key(grid, Qt::Key_Z); }},
    {"redo", [](TMainForm& f, ScriptedDialogs&) {
         f.StringGrid2->SetCells(2, 1, "edited");
         f.StringGrid2->Undo();
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_Y); }},
    // The view's own order: made before it is shown, so a failure leaves the view as it was.
    {"sort by a header click", [](TMainForm&, ScriptedDialogs&) {},
     [](TStringGrid& grid) { emit grid.horizontalHeader()->sectionClicked(0); }},
    {"filter", [](TMainForm& f, ScriptedDialogs& d) {
         f.StringGrid2->SetCurrentCell(0, 1);
         d.filters.push_back(QStringLiteral("2..3"));
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier); }},
    {"delete rows in a sorted view", [](TMainForm& f, ScriptedDialogs& d) {
         SortByColumn(*f.StringGrid2, 0);
         SortByColumn(*f.StringGrid2, 0);  // descending: the file's rows 4, 3, 2, 1
         f.StringGrid2->SetCurrentCell(0, 2);
         QTest::keyClick(f.StringGrid2, Qt::Key_Down, Qt::ShiftModifier);
         d.confirms.push_back(true);
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_Q); }},
    {"undo in a filtered view", [](TMainForm& f, ScriptedDialogs&) {
         TStringGrid& grid = *f.StringGrid2;
         grid.SetCurrentCell(0, 1);
         gridstore::ViewRule rule;
         rule.filterCol = 0;
         rule.filter = std::make_shared<const gridstore::RowFilter>(
             gridstore::RowFilter::Parse(">= 2", ColumnReadingOf(grid, 0)));
         grid.Model().SetViewRule(rule);
         grid.Model().ChangeRowRanges({{1, 1, 0}, {3, 1, 0}}, {});  // file rows 1 and 3: row 1 is not shown
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_Z); }},
    // Commands that read cells and change none: every cell text of the loaded rows is made.
    {"find next", [](TMainForm& f, ScriptedDialogs& d) {
         f.StringGrid2->SetCurrentCell(0, 1);
         FindReplaceQuery query;
         query.findWhat = QStringLiteral("not in any cell");
         query.scope = FindReplaceQuery::Scope::EveryColumn;
         d.findReplaceAnswers.push_back({query, FindReplaceAction::FindNext});
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_H); }},
    {"copy cells", [](TMainForm& f, ScriptedDialogs&) {
         TStringGrid& grid = *f.StringGrid2;
         grid.SetCurrentCell(0, 1);
         QTest::keyClick(&grid, Qt::Key_End, Qt::ShiftModifier);
         QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
         QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
         QGuiApplication::clipboard()->setText(QStringLiteral("before"));
     },
     [](TStringGrid& grid) { Key(grid, Qt::Key_C); }},
};

// A texts' length that allocates: longer than a std::string keeps without allocating.
std::string LongText(const char* word, int r)
{
    std::string text;
    while (text.size() < 40) text += word;
    return text + " " + std::to_string(r);
}

struct ChangeFaults : PageTest, ::testing::WithParamInterface<Command> {
    TStringGrid& grid = *f.StringGrid2;

    // A small SkillGrp page loaded from a plain file, not modified, with an empty history: ids
    // 1 to 4, long texts of ASCII (8-bit in the file) and of Cyrillic (16-bit).
    void Reset()
    {
        grid.DiscardOpenEditor();
        const std::string path = File("SkillGrp.plain");
        if (!std::filesystem::exists(path)) {
            tables::TSkillGrp table(4);
            for (int r = 1; r <= 4; ++r) {
                tables::TSkillGrpInfo& i = table.Items[static_cast<std::size_t>(r - 1)];
                i.skill_id = r;
                i.skill_level = r;
                i.hit_time = 0.5f * static_cast<float>(r);
                i.ani_char = LongText("animation ", r);
                i.desc = LongText("\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 ", r);  // "Удар "
                i.icon_name = LongText("icon.skill", r);
                i.icon_name2 = LongText("\xD0\xB8\xD0\xBA\xD0\xBE\xD0\xBD\xD0\xBA\xD0\xB0", r);
            }
            testfiles::WriteAll(path, PlainBytes(table));
        }
        document::TableDocument& doc = f.Page(1).Document();
        auto loaded = doc.ReadPlainFile(path, nullptr);
        grid.Model().ReplaceContent([&] { doc.PutLoaded(std::move(loaded)); });
        w.dialogs.errors.clear();
        w.dialogs.findReplaceAnswers.clear();
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int r = 0; r < grid.RowCount(); ++r) rows.push_back(Row(grid, r));
        return rows;
    }
    // What the window shows of the page besides the cells, each compared with the rows it
    // should follow: the view's row count, the tab's mark and the window's.
    std::string Shown() const
    {
        const bool modified = grid.Model().Modified();
        std::string s = "view rows " + std::to_string(grid.verticalHeader()->count()) + " of " +
                        std::to_string(grid.Model().rowCount());
        s += ", tab " + f.PageControl1->tabText(1).toStdString() + (modified ? " (modified)" : " (saved)");
        s += f.isWindowModified() == modified ? "" : ", window mark differs";
        return s;
    }
    std::string Expected(bool modified) const
    {
        const std::string rows = std::to_string(grid.Model().rowCount());
        return "view rows " + rows + " of " + rows + ", tab SkillGrp.dat" + (modified ? "* (modified)" : " (saved)");
    }
    // Lets the window catch up (queued repairs, a repaint) with every allocation succeeding.
    void Settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        f.repaint();
        grid.viewport()->repaint();
    }
};

TEST_P(ChangeFaults, ACommandCompletesOrChangesNothing)
{
    const Command& command = GetParam();
    f.PageControl1->setCurrentIndex(1);
    // The rows the command makes when nothing fails.
    Reset();
    command.prepare(f, w.dialogs);
    command.run(grid);
    Settle();
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    const std::vector<std::string> done = Rows();

    int failedRuns = 0, completedUnderFailure = 0;
    for (std::int64_t n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
        Reset();
        command.prepare(f, w.dialogs);
        Settle();
        const std::vector<std::string> before = Rows();
        const bool modifiedBefore = grid.Model().Modified();
        bool failed;
        {
            const FailingNew failing(n);
            command.run(grid);
            failed = FailingNew::Failed();
        }
        if (!failed) break;  // the command needed fewer allocations than n
        if (w.dialogs.errors.isEmpty()) {
            ++completedUnderFailure;
            EXPECT_EQ(Rows(), done);
        } else {
            ++failedRuns;
            EXPECT_EQ(w.dialogs.errors,
                      QStringList{QString::fromLatin1(ApplicationTitle) + QStringLiteral("|Out of memory.")});
            EXPECT_EQ(Rows(), before) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(grid.Model().Modified(), modifiedBefore);
            // A cell editor whose Enter failed stays open with the user's text; here it is
            // closed, as the user would close it, before the window catches up.
            grid.DiscardOpenEditor();
        }
        Settle();
        EXPECT_EQ(Shown(), Expected(grid.Model().Modified()));
        ASSERT_LT(n, 5000) << "the command never ran without a failure";
    }
    // Failures before the change were met (those after it, when the command has any, are
    // counted in completedUnderFailure).
    EXPECT_GT(failedRuns, 0);
    RecordProperty("completed_under_failure", completedUnderFailure);
}

INSTANTIATE_TEST_SUITE_P(Commands, ChangeFaults, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

}  // namespace
