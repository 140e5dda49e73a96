// The skill names beside the ids of the SkillGrp and SkillSoundGrp pages: a read-only column of
// the name of each row's skill, from the SkillName page or from a SkillName file the user named
// (remembered), never one of the rows: no command, selection or save sees it.
#include "GridFixture.h"
#include "PageFixture.h"

#include "FrozenColumnsView.h"
#include "WindowSkillNames.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>

#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

// The text of the names column in grid row `row` (the header is row 0), and its tooltip.
QString NameShown(const TStringGrid& grid, int row, int role = Qt::DisplayRole)
{
    const GridModel& m = grid.Model();
    if (m.LookupColumnIndex() < 0) return QStringLiteral("<no names column>");
    return m.index(row - grid.FixedRows(), m.LookupColumnIndex()).data(role).toString();
}

QStringList NamesShown(const TStringGrid& grid)
{
    QStringList names;
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) names << NameShown(grid, r);
    return names;
}

const Rows kNames = {{"id", "level", "name", "description", "desc_add1", "desc_add2"},
                     {"3", "1", "Power Strike", "Strikes hard.", "", "Sword only."},
                     {"3", "2", "Power Strike", "Strikes harder."},
                     {"5", "1", "Удар щитом", "Оглушает."}};
const Rows kGrpRows = {{"skill_id", "skill_level"}, {"3", "2"}, {"9", "1"}, {"3", "1"}, {"5", "1"}, {"x", "1"}};

}  // namespace

TEST(SkillNamesColumn, ShowsTheNameOfEachRowsIdAndLevelFromTheSkillNamePage)
{
    Form form;
    TMainForm& f = form.f;
    TStringGrid& grp = *f.StringGrid2;
    Fill(grp, kGrpRows, 1);
    EXPECT_EQ(grp.Model().LookupColumnIndex(), -1) << "no names before a SkillName table has rows";
    Fill(*f.StringGrid1, kNames, 1);

    // Beside the id and level, on both other pages; the SkillName page has none.
    for (TStringGrid* g : {f.StringGrid2, f.StringGrid3}) {
        const int lookup = g->Model().LookupColumnIndex();
        ASSERT_EQ(lookup, g->ColCount());
        EXPECT_EQ(g->horizontalHeader()->visualIndex(lookup), 2);
        EXPECT_EQ(g->Model().headerData(lookup, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("(skill name)"));
    }
    EXPECT_EQ(f.StringGrid1->Model().LookupColumnIndex(), -1);
    // Each level its own name; an id or a level the table lacks, and an id that is no number,
    // show none.
    EXPECT_EQ(NamesShown(grp), (QStringList{QStringLiteral("Power Strike"), QString(), QStringLiteral("Power Strike"),
                                            QStringLiteral("Удар щитом"), QString()}));
    EXPECT_EQ(NameShown(grp, 1, Qt::ToolTipRole), QStringLiteral("Strikes harder."));
    EXPECT_EQ(NameShown(grp, 3, Qt::ToolTipRole), QStringLiteral("Strikes hard.\nSword only."));
    EXPECT_EQ(NameShown(grp, 2, Qt::ToolTipRole), QString());

    // An edit on either page shows at once: a renamed skill, a row given another level.
    f.StringGrid1->SetCells(2, 2, "Power Strike II");
    EXPECT_EQ(NameShown(grp, 1), QStringLiteral("Power Strike II"));
    grp.SetCells(1, 3, "2");
    EXPECT_EQ(NameShown(grp, 3), QStringLiteral("Power Strike II"));
    // Under a sort the names stay with their rows.
    gridstore::ViewRule byId;
    byId.sortCol = 0;
    grp.Model().SetViewRule(byId);
    ASSERT_EQ(grp.Cells(0, 3), "5");
    EXPECT_EQ(NameShown(grp, 3), QStringLiteral("Удар щитом"));

    // A SkillName table loaded anew (as a load does): the new names; an empty one: no column.
    Fill(*f.StringGrid1, {kNames[0], {"9", "1", "Ninth"}}, 1);
    EXPECT_EQ(NamesShown(grp), (QStringList{QString(), QString(), QString(), QStringLiteral("Ninth"), QString()}));
    Fill(*f.StringGrid1, {kNames[0]}, 1);
    EXPECT_EQ(grp.Model().LookupColumnIndex(), -1);
    EXPECT_EQ(grp.Model().columnCount(), grp.ColCount());
}

TEST(SkillNamesColumn, IsNoneOfTheRowsCellsForKeysSelectionsAndCopies)
{
    Form form;
    TMainForm& f = form.f;
    TStringGrid& grp = *f.StringGrid2;
    Fill(*f.StringGrid1, kNames, 1);
    Fill(grp, {{"skill_id", "skill_level", "UNK_a"}, {"3", "1", "10"}, {"3", "2", "20"}}, 1);
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    grp.setFocus();

    // Right from the level goes past the names to the store's column 2, and back.
    grp.SetCurrentCell(1, 1);
    QTest::keyClick(&grp, Qt::Key_Right);
    EXPECT_EQ(grp.Col(), 2);
    QTest::keyClick(&grp, Qt::Key_Left);
    EXPECT_EQ(grp.Col(), 1);
    // A selection across the names is the store's columns it spans.
    QTest::keyClick(&grp, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grp, Qt::Key_Down, Qt::ShiftModifier);
    const TGridRect s = grp.Selection();
    EXPECT_EQ(std::vector<int>({s.Left, s.Top, s.Right, s.Bottom}), std::vector<int>({1, 1, 2, 2}));
    QTest::keyClick(&grp, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("skill_level\tUNK_a\n1\t10\n2\t20\n"));
    // Every column selected: the store's.
    grp.selectAll();
    EXPECT_EQ(grp.Selection().Right, grp.ColCount() - 1);
    // A click on a name makes no cell current, and a double-click opens no editor.
    grp.SetCurrentCell(0, 1);
    const QRect nameCell = grp.visualRect(grp.Model().index(1, grp.Model().LookupColumnIndex()));
    QTest::mouseClick(grp.viewport(), Qt::LeftButton, {}, nameCell.center());
    QTest::mouseDClick(grp.viewport(), Qt::LeftButton, {}, nameCell.center());
    EXPECT_EQ(grp.Col(), 0);
    EXPECT_EQ(grp.Row(), 1);
    EXPECT_EQ(grp.viewport()->findChild<QLineEdit*>(), nullptr) << "no editor opened";
    EXPECT_FALSE(grp.Model().setData(grp.Model().index(0, grp.Model().LookupColumnIndex()), QStringLiteral("x"), Qt::EditRole));
    EXPECT_FALSE(grp.Model().Modified());
}

// A click on the names' header sorts the view by the names, as by a text column; the names gone,
// the sort by them goes too.
TEST(SkillNamesColumn, AClickOnItsHeaderSortsByTheNames)
{
    Form form;
    TMainForm& f = form.f;
    TStringGrid& grp = *f.StringGrid2;
    Fill(*f.StringGrid1, kNames, 1);
    Fill(grp, kGrpRows, 1);
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    const int lookup = grp.Model().LookupColumnIndex();
    const auto ids = [&] {
        std::string shown;
        for (int r = 1; r < grp.RowCount(); ++r) shown += grp.Cells(0, r) + grp.Cells(1, r) + " ";
        return shown;
    };
    emit grp.horizontalHeader()->sectionClicked(lookup);
    // No name first (in file order), then the names without regard to case, equal ones in file order.
    EXPECT_EQ(ids(), "91 x1 32 31 51 ");
    EXPECT_EQ(f.StatusText(), QStringLiteral("Sorted by (skill name), ascending."));
    EXPECT_EQ(grp.horizontalHeader()->sortIndicatorSection(), lookup);
    emit grp.horizontalHeader()->sectionClicked(lookup);
    EXPECT_EQ(ids(), "51 32 31 91 x1 ");
    emit grp.horizontalHeader()->sectionClicked(lookup);
    EXPECT_EQ(ids(), "32 91 31 51 x1 ");
    EXPECT_EQ(f.StatusText(), QStringLiteral("Shown in the file's order."));

    emit grp.horizontalHeader()->sectionClicked(lookup);
    ASSERT_TRUE(grp.Model().Rule().Sorted());
    Fill(*f.StringGrid1, {kNames[0]}, 1);
    EXPECT_FALSE(grp.Model().Rule().Sorted());
    EXPECT_EQ(ids(), "32 91 31 51 x1 ");
}

TEST(SkillNamesColumn, StaysInViewWithTheFrozenIds)
{
    Form form;
    TMainForm& f = form.f;
    TStringGrid& sound = *f.StringGrid3;
    f.PageControl1->setCurrentWidget(f.TabSheet3);
    Fill(sound, {{"skill_id", "skill_level"}, {"3", "1"}}, 1);
    Fill(*f.StringGrid1, kNames, 1);
    ASSERT_EQ(sound.FrozenColumns(), 2);
    auto* frozen = sound.findChild<FrozenColumnsView*>();
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(frozen->Count(), 3) << "the id, the level and the name";
    sound.horizontalScrollBar()->setValue(sound.horizontalScrollBar()->maximum());
    ASSERT_TRUE(frozen->isVisible());
    const int lookup = sound.Model().LookupColumnIndex();
    EXPECT_EQ(frozen->horizontalHeader()->visualIndex(lookup), 2);
    EXPECT_FALSE(frozen->isColumnHidden(lookup));
    EXPECT_TRUE(frozen->isColumnHidden(2));
    EXPECT_EQ(frozen->FrozenWidth(), sound.columnWidth(0) + sound.columnWidth(1) + sound.columnWidth(lookup));
    // Scrolled to a column far right, the cell comes out from under the three frozen ones.
    sound.SetCurrentCell(3, 1);
    EXPECT_GE(sound.columnViewportPosition(3), frozen->FrozenWidth());
    // Unfrozen, the name scrolls with the rest.
    sound.SetFrozenColumns(0);
    EXPECT_EQ(frozen->Count(), 0);
}

namespace {

using tables::TSkillName_e;

// A SkillName table of two skills, with the names given.
TSkillName_e TwoSkills(const std::string& first, const std::string& second)
{
    TSkillName_e t(2);
    t.Items[0] = {3, 1, first, "First.", "", ""};
    t.Items[1] = {3, 2, second, "", "", ""};
    return t;
}

tables::TSkillGrp GrpOfSkill3()
{
    tables::TSkillGrp t(2);
    t.Items[0].skill_id = 3;
    t.Items[0].skill_level = 2;
    t.Items[0].desc = "a";
    t.Items[1].skill_id = 3;
    t.Items[1].skill_level = 1;
    return t;
}

// A window whose folder holds the codec tool and keeps its own Options.ini.
struct WindowOfItsOwn {
    explicit WindowOfItsOwn(const testfiles::TempDir& dir)
        : w(QString::fromLocal8Bit((dir.Path() + "/").c_str()))
    {
    }
    Windows w;
    TMainForm& f = *w.form;
};

}  // namespace

using SkillNamesFile = PageTest;

TEST_F(SkillNamesFile, NamesReadFromAFileAreShownRememberedAndGiveWayToThePage)
{
    testfiles::TempDir app;
    std::filesystem::create_symlink(testfiles::BuiltProgram("l2encdec.exe"), app.File("l2encdec.exe"));
    TSkillName_e names = TwoSkills("From file I", "From file II");
    EncodeTo(File("SkillName-e.dat"), PlainBytes(names));
    tables::TSkillGrp grp = GrpOfSkill3();
    EncodeTo(File("SkillGrp.dat"), PlainBytes(grp));
    const QStringList filesBefore = Files();
    {
        WindowOfItsOwn own(app);
        TMainForm& g = own.f;
        own.w.dialogs.files.push_back(Q(File("SkillGrp.dat")));
        g.LoadSkillGrpDatButton->click();
        ASSERT_EQ(g.StringGrid2->RowCount(), 3);

        own.w.dialogs.files.push_back(Q(File("SkillName-e.dat")));
        g.LoadSkillNamesFile();
        ASSERT_TRUE(own.w.dialogs.errors.isEmpty()) << own.w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(own.w.dialogs.log.value(1), QStringLiteral("open:SkillName-e.dat"));
        EXPECT_EQ(g.SkillNames().ShownSource(), WindowSkillNames::Source::File);
        EXPECT_EQ(NamesShown(*g.StringGrid2), (QStringList{QStringLiteral("From file II"), QStringLiteral("From file I")}));
        EXPECT_EQ(NameShown(*g.StringGrid2, 2, Qt::ToolTipRole), QStringLiteral("First."));
        EXPECT_EQ(g.StatusText(), QStringLiteral("Skill names from SkillName-e.dat: 2 rows."));
        // The SkillName page is not touched, and nothing is left beside the file.
        EXPECT_EQ(g.StringGrid1->RowCount(), 1);
        EXPECT_FALSE(g.StringGrid1->Model().Modified());
        EXPECT_EQ(Files(), filesBefore);

        // The names are never saved: the save writes the rows as loaded.
        own.w.dialogs.files.push_back(Q(File("saved.dat")));
        g.SaveSkillGrpDatButton->click();
        ASSERT_TRUE(own.w.dialogs.errors.isEmpty()) << own.w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ByteDifference(DecodeFile(File("saved.dat")), PlainBytes(grp)), "");
        g.close();  // the settings keep the file
    }

    WindowOfItsOwn again(app);
    TMainForm& h = again.f;
    EXPECT_EQ(h.SkillNames().File(), Q(File("SkillName-e.dat")));
    EXPECT_EQ(h.SkillNames().ShownSource(), WindowSkillNames::Source::None) << "read at start, not when made";
    h.LoadRememberedSkillNames();
    EXPECT_TRUE(again.w.dialogs.log.isEmpty()) << "nothing asked";
    EXPECT_EQ(h.SkillNames().ShownSource(), WindowSkillNames::Source::File);
    Fill(*h.StringGrid2, {{"skill_id", "skill_level"}, {"3", "1"}}, 1);
    EXPECT_EQ(NamesShown(*h.StringGrid2), QStringList{QStringLiteral("From file I")});

    // The SkillName page loaded: its names are shown, the file's again once it holds none.
    TSkillName_e page = TwoSkills("From page I", "From page II");
    std::filesystem::create_directory(File("page"));
    EncodeTo(File("page/SkillName-e.dat"), PlainBytes(page));
    again.w.dialogs.files.push_back(Q(File("page/SkillName-e.dat")));
    h.LoadSkillNameDatButton->click();
    EXPECT_EQ(h.SkillNames().ShownSource(), WindowSkillNames::Source::Page);
    EXPECT_EQ(NamesShown(*h.StringGrid2), QStringList{QStringLiteral("From page I")});
    // Named again while the page holds rows, the file is read and the page's names stay.
    again.w.dialogs.files.push_back(Q(File("SkillName-e.dat")));
    h.LoadSkillNamesFile();
    EXPECT_EQ(h.StatusText(), QStringLiteral("Skill names from SkillName-e.dat: 2 rows. The SkillName page's own are "
                                             "shown while it holds rows."));
    EXPECT_EQ(NamesShown(*h.StringGrid2), QStringList{QStringLiteral("From page I")});
    Fill(*h.StringGrid1, {kNames[0]}, 1);
    EXPECT_EQ(NamesShown(*h.StringGrid2), QStringList{QStringLiteral("From file I")});
}

// A remembered file that is gone, or is no plain file, is said in the status bar for what it
// is (a pipe or a folder was said to be not there), and nothing is read.
TEST_F(SkillNamesFile, ARememberedFileThatIsGoneOrNoPlainFileIsSaidInTheStatusBar)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* status;
    };
    const Case cases[] = {
        {"gone", [](const std::string&) {}, "The skill names file %1 is not there: no names are shown beside the ids."},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "The skill names file %1 cannot be read. It is not a plain file but a device, a pipe or a socket: no names "
         "are shown beside the ids."},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "The skill names file %1 cannot be read. It is not a plain file but a folder: no names are shown beside the "
         "ids."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TempDir app, folder;
        c.make(folder.File("gone away.dat"));
        std::ofstream(app.File("Options.ini")) << "[SkillNames]\nfile=" << folder.File("gone%20away.dat") << "\n";
        WindowOfItsOwn own(app);
        EXPECT_EQ(own.f.SkillNames().File(), Q(folder.File("gone away.dat")));
        own.f.LoadRememberedSkillNames();
        EXPECT_TRUE(own.w.dialogs.errors.isEmpty()) << own.w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(own.f.StatusText(), QString::fromLatin1(c.status).arg(Q(folder.File("gone away.dat"))));
        EXPECT_EQ(own.f.SkillNames().ShownSource(), WindowSkillNames::Source::None);
    }
}
