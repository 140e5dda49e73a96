// A command that fails, out of memory included, leaves the grid, its model and its view exactly
// as they were; a save stopped by a cell shows that cell; a fresh window's pages are empty tables
// that rows can be added to and saved.
#include "PageFixture.h"

#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "TMemoryStream.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using testfiles::Bytes;

// Large-block allocations left before one fails; negative: none fails.
int allocationsLeft = -1;
bool CountedAllocation(std::size_t)
{
    if (allocationsLeft < 0) return true;
    return allocationsLeft-- > 0;
}

// Fails the large-block allocations from the given one on, for the life of the object.
class FailingAllocations {
public:
    explicit FailingAllocations(int succeedFirst)
    {
        allocationsLeft = succeedFirst;
        tables::SetLargeBlockCheck(&CountedAllocation);
    }
    ~FailingAllocations()
    {
        tables::SetLargeBlockCheck(nullptr);
        allocationsLeft = -1;
    }
};

tables::TSkillGrp Grp(int n, int seed)
{
    tables::TSkillGrp t(n);
    for (int i = 0; i < n; ++i) {
        t.Items[static_cast<std::size_t>(i)].skill_id = seed * 1000 + i;
        t.Items[static_cast<std::size_t>(i)].hit_time = 0.5f * static_cast<float>(i);
        t.Items[static_cast<std::size_t>(i)].icon_name = "icon" + std::to_string(i);
    }
    return t;
}

struct GridFailures : PageTest {
    TStringGrid& grid = *f.StringGrid2;

    // Everything the grid shows and keeps: cells, fixed rows, the view's row count, the current
    // cell and the selection.
    std::vector<std::string> State() const
    {
        std::vector<std::string> s;
        for (int r = 0; r < grid.RowCount(); ++r) s.push_back(Row(grid, r));
        const TGridRect sel = grid.Selection();
        s.push_back("fixed " + std::to_string(grid.FixedRows()) + " view rows " +
                    std::to_string(grid.model()->rowCount()) + " current " + std::to_string(grid.Col()) + "," +
                    std::to_string(grid.Row()) + " selection " + std::to_string(sel.Left) + "," +
                    std::to_string(sel.Top) + "-" + std::to_string(sel.Right) + "," + std::to_string(sel.Bottom));
        return s;
    }
    void LoadGrp(const std::string& path)
    {
        Choose(path);
        f.LoadSkillGrpDatButton->click();
    }
    Bytes SaveGrp(const std::string& path)
    {
        Choose(path);
        f.SaveSkillGrpDatButton->click();
        return DecodeFile(path);
    }
};

// Every allocation of a load fails in turn, the last ones while the grid is filled: each
// failed load shows "Out of memory." and leaves the grid, the view and a following save as they
// were; the load whose allocations all succeed shows the new table.
TEST_F(GridFailures, ALoadThatRunsOutOfMemoryLeavesTheGridAsItWas)
{
    tables::TSkillGrp small = Grp(3, 1), big = Grp(40, 2);
    const Bytes smallPlain = PlainBytes(small);
    EncodeTo(File("small.dat"), smallPlain);
    EncodeTo(File("big.dat"), PlainBytes(big));
    LoadGrp(File("small.dat"));
    ASSERT_TRUE(w.dialogs.errors.isEmpty());
    grid.SetCurrentCell(2, 2);
    const auto before = State();

    int failures = 0;
    for (int n = 0;; ++n) {
        SCOPED_TRACE(n);
        w.dialogs.errors.clear();
        {
            const FailingAllocations failing(n);
            LoadGrp(File("big.dat"));
        }
        if (w.dialogs.errors.isEmpty()) break;
        ++failures;
        EXPECT_EQ(w.dialogs.errors,
                  QStringList{QString::fromLatin1(ApplicationTitle) + QStringLiteral("|Out of memory.")});
        EXPECT_EQ(State(), before);
        grid.viewport()->repaint();
        EXPECT_EQ(ByteDifference(SaveGrp(File("after.dat")), smallPlain), "");
        ASSERT_LT(n, 100) << "the load never succeeded";
    }
    // The read takes the file's bytes and its record lists, the fill the grid's rows.
    EXPECT_GE(failures, 4);
    EXPECT_EQ(grid.RowCount(), 41);
    EXPECT_EQ(grid.Cells(0, 40), "2039");
}

TEST_F(GridFailures, AnAppendThatRunsOutOfMemoryLeavesTheGridAsItWas)
{
    tables::TSkillGrp small = Grp(3, 1);
    EncodeTo(File("small.dat"), PlainBytes(small));
    LoadGrp(File("small.dat"));
    grid.SetCurrentCell(1, 3);
    const auto before = State();
    w.dialogs.inputs.push_back(QStringLiteral("1000"));
    {
        const FailingAllocations failing(0);
        QTest::keyClick(&grid, Qt::Key_N, Qt::ControlModifier);
    }
    EXPECT_EQ(w.dialogs.errors, QStringList{QString::fromLatin1(ApplicationTitle) + QStringLiteral("|Out of memory.")});
    EXPECT_EQ(State(), before);
}

// The cell that stops a save becomes the current cell, scrolled into view: a number cell that
// does not convert, and a text too long for its field.
TEST_F(GridFailures, TheCellThatStopsASaveBecomesCurrent)
{
    tables::TSkillGrp table = Grp(60, 1);
    EncodeTo(File("grp.dat"), PlainBytes(table));
    LoadGrp(File("grp.dat"));
    grid.SetCells(7, 45, "fast");  // hit_time
    grid.SetCurrentCell(0, 1);
    Choose(File("out.dat"));
    f.SaveSkillGrpDatButton->click();
    EXPECT_EQ(w.dialogs.errors, QStringList{QString::fromLatin1(ApplicationTitle) +
                                            QStringLiteral("|The text for row 45, column hit_time cannot be saved. "
                                                           "'fast' is not a valid floating point value.")});
    EXPECT_EQ(grid.Col(), 7);
    EXPECT_EQ(grid.Row(), 45);
    EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())));
    EXPECT_FALSE(testfiles::Exists(File("out.dat")));

    TStringGrid& names = *f.StringGrid1;
    tables::TSkillName_e t(30);
    EncodeTo(File("names.dat"), PlainBytes(t));
    Choose(File("names.dat"));
    f.LoadSkillNameDatButton->click();
    names.SetCells(4, 27, std::string(16383, 'x'));
    names.SetCurrentCell(0, 1);
    w.dialogs.errors.clear();
    Choose(File("names-out.dat"));
    f.SaveSkillNameDatButton->click();
    EXPECT_EQ(w.dialogs.errors.size(), 1);
    EXPECT_EQ(names.Col(), 4);
    EXPECT_EQ(names.Row(), 27);
    EXPECT_FALSE(testfiles::Exists(File("names-out.dat")));
}

// A fresh window shows each page as an empty table: the header row of field names, fixed, and
// no data rows. Rows added there are saved.
TEST_F(GridFailures, AFreshPageIsAnEmptyTableThatRowsCanBeAddedToAndSaved)
{
    for (TStringGrid* g : {f.StringGrid1, f.StringGrid2, f.StringGrid3}) {
        EXPECT_EQ(g->RowCount(), 1);
        EXPECT_EQ(g->FixedRows(), 1);
        EXPECT_EQ(g->model()->rowCount(), 0);
    }
    const char* const names[] = {"id", "level", "name", "description", "desc_add1", "desc_add2"};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(f.StringGrid1->Cells(c, 0), names[c]);
    EXPECT_EQ(f.StringGrid2->Cells(7, 0), "hit_time");

    // Saving the empty table writes a table of no records.
    EXPECT_EQ(ByteDifference(SaveGrp(File("empty.dat")), testfiles::EmptyTableFile()), "");

    w.dialogs.inputs.push_back(QStringLiteral("2"));
    QTest::keyClick(&grid, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(grid.RowCount(), 3);
    grid.SetCells(0, 2, "77");
    tables::TSkillGrp expected(2);
    for (auto& r : expected.Items) {
        r.skill_id = r.skill_level = r.UNK_a = r.UNK_b = r.mp_consume = r.cast_range = r.UNK_0 = r.is_magic = 0;
        r.ani_char = r.desc = r.icon_name = r.icon_name2 = "0";
    }
    expected.Items[1].skill_id = 77;
    EXPECT_EQ(ByteDifference(SaveGrp(File("new.dat")), PlainBytes(expected)), "");
}

}  // namespace
