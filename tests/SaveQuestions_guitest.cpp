// What a close, a load or a save does with the edits a page holds: the question about unsaved
// changes (Save, Discard, Cancel), an open cell editor committed first, the page's grid closed to
// edits while its codec run goes on, files opened meanwhile kept for after the run, and the
// question before a table is written into (or read from) a file named for another table.
#include "PageFixture.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"

#include "CodecRunner.h"

#include <QCursor>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using Press = ScriptedDialogs::Press;
using tables::TSkillGrp;
using tables::TSkillName_e;
using testfiles::Bytes;

namespace {

TSkillName_e Names(const std::string& name)
{
    TSkillName_e t(1);
    t.Items[0] = {3, 1, name, "Strikes hard.", "", ""};
    return t;
}

TSkillGrp Grp(int id)
{
    TSkillGrp t(1);
    t.Items[0].skill_id = id;
    return t;
}

Bytes NamesBytes(const std::string& name)
{
    TSkillName_e t = Names(name);
    return PlainBytes(t);
}

Bytes GrpBytes(int id)
{
    TSkillGrp t = Grp(id);
    return PlainBytes(t);
}

QString Joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

// Types text into the grid's current cell, as a person would: the first key opens the cell
// editor, which is left open holding the text.
void TypeIntoCell(TStringGrid& grid, const QString& text)
{
    QTest::keyClicks(&grid, text.left(1));
    auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
    if (!editor) return;
    // QTest types printable ASCII keys only; other characters arrive as a paste would put them.
    for (const QChar c : text.mid(1)) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            QTest::keyClicks(editor, QString(c));
        else
            editor->insert(QString(c));
    }
}

// The text of the open cell editor, or a null text when none is open.
QString EditorText(const TStringGrid& grid)
{
    const auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
    return editor ? editor->text() : QString();
}

struct Questions : PageTest {
    TStringGrid& names = *f.StringGrid1;
    TStringGrid& grp = *f.StringGrid2;

    // Loads an encoded SkillName table holding name into the first page through Load.
    void LoadNames(const std::string& path, const std::string& name)
    {
        EncodeTo(path, NamesBytes(name));
        if (names.Model().Modified()) w.dialogs.presses.push_back(Press::Discard);
        Choose(path);
        f.LoadSkillNameDatButton->click();
        ASSERT_TRUE(w.dialogs.errors.isEmpty()) << Joined(w.dialogs.errors).toStdString();
        ASSERT_EQ(names.Cells(2, 1), name) << Joined(w.dialogs.log).toStdString();
    }
    // The name of the one skill of an encoded SkillName file.
    static std::string SavedName(const std::string& path)
    {
        const Bytes plain = DecodeFile(path);
        for (const char* candidate : {"Power Strike", "Edited", "Typed"}) {
            if (plain == NamesBytes(candidate)) return candidate;
        }
        return "(something else)";
    }
};

}  // namespace

// Closing with marked pages asks about each, in page order: Save (Enter) saves to the file the
// page came from through the codec tool and goes on, Discard goes on, Cancel (Escape) keeps the
// window open. A page no file is known for gets the save dialog; a save that is cancelled or
// fails keeps the window open and asks no further.
TEST_F(Questions, CloseAsksAboutEachMarkedPage)
{
    struct Case {
        const char* name;
        bool namesFromFile;             // the first page was loaded from a file (else: never saved)
        bool grpEdited;                 // the second page is marked too
        std::vector<Press> presses;
        std::vector<QString> files;     // answers of save dialogs
        bool readOnlyTarget;
        bool closed;
        const char* savedName;          // what the first page's file then holds
        int asked;                      // questions asked
    };
    const Case cases[] = {
        {"Enter saves to the page's file", true, false, {Press::Enter}, {}, false, true, "Edited", 1},
        {"Save saves to the page's file", true, false, {Press::Save}, {}, false, true, "Edited", 1},
        {"Discard", true, false, {Press::Discard}, {}, false, true, "Power Strike", 1},
        {"Escape", true, false, {Press::Escape}, {}, false, false, "Power Strike", 1},
        {"Cancel", true, false, {Press::Cancel}, {}, false, false, "Power Strike", 1},
        {"two pages, Save then Discard", true, true, {Press::Save, Press::Discard}, {}, false, true, "Edited", 2},
        {"two pages, Discard then Cancel", true, true, {Press::Discard, Press::Cancel}, {}, false, false,
         "Power Strike", 2},
        {"a failed save keeps the window and asks no more", true, true, {Press::Save, Press::Discard}, {}, true,
         false, "Power Strike", 1},
        {"never saved: the save dialog", false, false, {Press::Enter}, {QStringLiteral("new")}, false, true, "Edited",
         1},
        {"never saved, dialog cancelled", false, false, {Press::Enter}, {QString()}, false, false, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Windows win(StandInToolFolder());
        TMainForm& form = *win.form;
        testfiles::TempDir folder;
        const std::string file = folder.File("SkillName-e.dat");
        const std::string chosen = folder.File("SkillName-new.dat");
        if (c.namesFromFile) {
            EncodeTo(file, NamesBytes("Power Strike"));
            win.dialogs.files.push_back(Q(file));
            form.LoadSkillNameDatButton->click();
            ASSERT_EQ(form.StringGrid1->Cells(2, 1), "Power Strike");
        } else {
            win.dialogs.inputs = {QStringLiteral("1")};
            QTest::keyClick(form.StringGrid1, Qt::Key_N, Qt::ControlModifier);  // one row added
            for (const auto& [col, text] :
                 {std::pair<int, const char*>{0, "3"}, {1, "1"}, {3, "Strikes hard."}, {4, ""}, {5, ""}})
                form.StringGrid1->SetCells(col, 1, text);
        }
        form.StringGrid1->SetCells(2, 1, "Edited");
        if (c.grpEdited) form.StringGrid2->SetCells(0, 0, "7");
        if (c.readOnlyTarget) QFile::setPermissions(Q(file), QFile::ReadOwner);
        for (const QString& answer : c.files)
            win.dialogs.files.push_back(answer == QStringLiteral("new") ? Q(chosen) : answer);
        win.dialogs.presses.assign(c.presses.begin(), c.presses.end());
        win.dialogs.log.clear();

        EXPECT_EQ(form.close(), c.closed);
        EXPECT_EQ(form.isVisible(), !c.closed);
        QStringList asked = {QStringLiteral("ask:Save changes to SkillName-e.dat before closing?"),
                             QStringLiteral("ask:Save changes to SkillGrp.dat before closing?")};
        QStringList questions;
        for (const QString& line : win.dialogs.log)
            if (line.startsWith(QStringLiteral("ask:"))) questions << line;
        EXPECT_EQ(questions, asked.mid(0, c.asked));
        EXPECT_EQ(win.dialogs.log.contains(QStringLiteral("save:SkillName-e.dat")), !c.namesFromFile);
        if (c.namesFromFile) EXPECT_EQ(SavedName(file), c.savedName);
        if (!c.namesFromFile && c.savedName) EXPECT_EQ(SavedName(chosen), c.savedName) << Joined(win.dialogs.log).toStdString();
        if (!c.namesFromFile && !c.savedName) EXPECT_FALSE(testfiles::Exists(chosen));
        EXPECT_EQ(win.dialogs.errors.size(), c.readOnlyTarget ? 1 : 0) << Joined(win.dialogs.errors).toStdString();
        // A page that was saved is no longer marked; one that was not keeps its edit.
        EXPECT_EQ(form.StringGrid1->Cells(2, 1), "Edited");
        QFile::setPermissions(Q(file), QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Load on a marked page asks the same question before its file dialog: Save saves the page to
// its file first, Discard goes on to the dialog, Cancel and Escape do nothing.
TEST_F(Questions, LoadOnAMarkedPageAsksBeforeItsDialog)
{
    struct Case {
        Press press;
        bool dialog;
        const char* savedName;
    };
    const Case cases[] = {
        {Press::Enter, true, "Edited"},
        {Press::Save, true, "Edited"},
        {Press::Discard, true, "Power Strike"},
        {Press::Cancel, false, "Power Strike"},
        {Press::Escape, false, "Power Strike"},
    };
    const std::string file = File("SkillName-e.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.press));
        LoadNames(file, "Power Strike");
        names.SetCells(2, 1, "Edited");
        w.dialogs.log.clear();
        w.dialogs.presses = {c.press};
        Cancel();
        f.LoadSkillNameDatButton->click();
        QStringList expected = {QStringLiteral("ask:Save changes to SkillName-e.dat before loading?")};
        if (c.dialog) expected << QStringLiteral("open:SkillName-e.dat");
        EXPECT_EQ(w.dialogs.log, expected);
        EXPECT_EQ(SavedName(file), c.savedName);
        EXPECT_EQ(names.Cells(2, 1), "Edited");
        EXPECT_EQ(names.Model().Modified(), std::string(c.savedName) != "Edited");
        w.dialogs.files.clear();
        EXPECT_EQ(Files(), QStringList{QStringLiteral("SkillName-e.dat")});
    }
}

// An open cell editor is committed before a close, a load, a save and a page switch; a text the
// cell refuses stops the close.
TEST_F(Questions, AnOpenCellEditorIsCommittedFirst)
{
    // Close: the typed text marks the page, so the close asks.
    w.dialogs.inputs = {QStringLiteral("1")};
    QTest::keyClick(&names, Qt::Key_N, Qt::ControlModifier);  // one row of zeros
    const auto markSaved = [&] { names.Model().MarkSaved(names.Model().Store().LastStep()); };
    markSaved();
    names.SetCurrentCell(2, 1);
    TypeIntoCell(names, QStringLiteral("Typed"));
    ASSERT_EQ(EditorText(names), QStringLiteral("Typed"));
    w.dialogs.log.clear();
    w.dialogs.presses = {Press::Escape};
    EXPECT_FALSE(f.close());
    EXPECT_EQ(w.dialogs.log, QStringList{QStringLiteral("ask:Save changes to SkillName-e.dat before closing?")});
    EXPECT_EQ(names.Cells(2, 1), "Typed");
    EXPECT_TRUE(EditorText(names).isNull());

    // A refused text stops the close, and the error box says why once the close is over.
    markSaved();
    names.SetCurrentCell(3, 1);
    TypeIntoCell(names, QStringLiteral("tab\there"));  // a character no cell keeps
    w.dialogs.log.clear();
    w.dialogs.presses = {Press::Discard};
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.dialogs.errors.size(), 1) << Joined(w.dialogs.log).toStdString();
    EXPECT_EQ(names.Cells(3, 1), "0");  // as appended
    w.dialogs.errors.clear();

    // Save: the typed text is in the saved file.
    names.SetCurrentCell(2, 1);
    TypeIntoCell(names, QStringLiteral("Edited"));
    Choose(File("SkillName-e.dat"));
    f.SaveSkillNameDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << Joined(w.dialogs.errors).toStdString();
    EXPECT_EQ(names.Cells(2, 1), "Edited");
    TSkillName_e saved(1);
    saved.Items[0] = {0, 0, "Edited", "0", "0", "0"};
    EXPECT_EQ(ByteDifference(DecodeFile(File("SkillName-e.dat")), PlainBytes(saved)), "");

    // Load (here of a file given, as a drop or the command line gives one): the typed text
    // marks the page, so the load asks first.
    TypeIntoCell(names, QStringLiteral("Typed"));
    w.dialogs.log.clear();
    w.dialogs.presses = {Press::Cancel};
    f.OpenFiles({Q(File("SkillName-e.dat"))});
    EXPECT_EQ(w.dialogs.log, QStringList{QStringLiteral("ask:Save changes to SkillName-e.dat before loading?")});
    EXPECT_EQ(names.Cells(2, 1), "Typed");

    // Switching pages.
    names.SetCurrentCell(3, 1);
    TypeIntoCell(names, QStringLiteral("Switched"));
    f.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(names.Cells(3, 1), "Switched");
    EXPECT_TRUE(EditorText(names).isNull());
}

// ---- While the codec tool runs ----------------------------------------------------------------

namespace {

// A window whose codec tool waits, once started, until the test lets it go on, and then hands
// over to the stand-in tool; what the test does meanwhile runs inside the run's wait.
struct HeldRun : ::testing::Test {
    testfiles::TempDir data;
    testfiles::TempDir handshake;
    std::unique_ptr<FakeTool> tool;
    std::unique_ptr<Windows> w;
    std::string go = handshake.File("go");

    void SetUp() override
    {
        const std::string real = testfiles::BuiltProgram("l2encdec.exe");
        tool = std::make_unique<FakeTool>("while [ ! -e '" + go + "' ]; do sleep 0.02; done; exec '" + real +
                                          "' \"$@\"");
        w = std::make_unique<Windows>(tool->Folder());
    }
    TMainForm& Form() { return *w->form; }
    QStringList DataFilesNow() const
    {
        QStringList names;
        for (const auto& e : std::filesystem::directory_iterator(data.Path())) names << Q(e.path().filename().string());
        names.sort();
        return names;
    }
    // Runs during once the codec tool has started, then lets the tool go on. start begins the
    // operation and returns when it is over.
    void WhileRunning(const std::function<void()>& during, const std::function<void()>& start)
    {
        bool done = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done || !codec::Running()) return;
            done = true;
            during();
            testfiles::WriteAll(go, Bytes{});
        });
        poll.start(10);
        start();
        poll.stop();
        ASSERT_TRUE(done);
    }
};

}  // namespace

// While a load runs, its page's grid takes no edit and no command and shows a busy cursor; the
// other pages stay usable, and the grid is as usable as before once the load is over.
TEST_F(HeldRun, ThePageOfARunningLoadTakesNoEditsWhileTheOtherPagesDo)
{
    TMainForm& f = Form();
    TStringGrid& names = *f.StringGrid1;
    TStringGrid& grp = *f.StringGrid2;
    const std::string source = data.File("SkillName-e.dat");
    EncodeTo(source, NamesBytes("Power Strike"));
    w->dialogs.files.push_back(Q(source));

    names.SetContent({PackedRow::Pack(f.Page(0).Header()), PackedRow::Pack({"1", "1", "before", "", "", ""})}, 1);
    bool editorOpened = true, markedDuring = true, busyCursor = false, otherEditable = false;
    WhileRunning(
        [&] {
            names.SetCurrentCell(2, 1);
            QTest::keyClick(&names, Qt::Key_X);
            editorOpened = !EditorText(names).isNull();
            QTest::keyClick(&names, Qt::Key_Return);
            QTest::keyClick(&names, Qt::Key_N, Qt::ControlModifier);  // would ask how many rows
            QTest::keyClick(&names, Qt::Key_Z, Qt::ControlModifier);
            markedDuring = names.Model().Modified();
            busyCursor = names.viewport()->cursor().shape() == Qt::BusyCursor;
            grp.SetCurrentCell(0, 0);
            QTest::keyClick(&grp, Qt::Key_N, Qt::ControlModifier);
            otherEditable = !w->dialogs.log.isEmpty() && w->dialogs.log.last().startsWith(QStringLiteral("input:"));
        },
        [&] { f.LoadSkillNameDatButton->click(); });

    EXPECT_FALSE(editorOpened);
    EXPECT_FALSE(markedDuring);
    EXPECT_TRUE(busyCursor);
    EXPECT_TRUE(otherEditable);
    EXPECT_EQ(w->dialogs.log.filter(QStringLiteral("input:")).size(), 1) << Joined(w->dialogs.log).toStdString();
    EXPECT_TRUE(w->dialogs.errors.isEmpty()) << Joined(w->dialogs.errors).toStdString();
    EXPECT_EQ(names.Cells(2, 1), "Power Strike");
    EXPECT_FALSE(names.Model().Modified());
    // Usable again.
    EXPECT_NE(names.viewport()->cursor().shape(), Qt::BusyCursor);
    names.SetCurrentCell(2, 1);
    TypeIntoCell(names, QStringLiteral("Typed"));
    EXPECT_EQ(EditorText(names), QStringLiteral("Typed"));
}

// A file opened while a run goes on (dropped, or given to the running editor) is opened once the
// run is over, never dropped.
TEST_F(HeldRun, AFileOpenedDuringARunIsOpenedAfterIt)
{
    TMainForm& f = Form();
    const std::string names = data.File("SkillName-e.dat");
    const std::string grp = data.File("SkillGrp.dat");
    EncodeTo(names, NamesBytes("Power Strike"));
    EncodeTo(grp, GrpBytes(4242));
    w->dialogs.files.push_back(Q(names));
    WhileRunning([&] { f.OpenFiles({Q(grp)}); }, [&] { f.LoadSkillNameDatButton->click(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(f.StringGrid1->Cells(2, 1), "Power Strike");
    ASSERT_EQ(f.StringGrid2->RowCount(), 2);
    EXPECT_EQ(f.StringGrid2->Cells(0, 1), "4242");
    EXPECT_TRUE(w->dialogs.errors.isEmpty()) << Joined(w->dialogs.errors).toStdString();
    EXPECT_EQ(f.PageControl1->currentIndex(), 1);
}

// Closing during a run with unsaved changes elsewhere: Yes stops the tool, and once the stopped
// load is over the close asks about the changes as any close does.
TEST_F(HeldRun, StoppingARunToCloseAsksAboutUnsavedChangesAfterwards)
{
    TMainForm& f = Form();
    const std::string source = data.File("SkillName-e.dat");
    EncodeTo(source, NamesBytes("Power Strike"));
    f.StringGrid2->SetCells(0, 0, "7");  // the SkillGrp page is marked
    w->dialogs.files.push_back(Q(source));
    w->dialogs.confirms = {true};  // stop the tool
    w->dialogs.presses = {Press::Discard};
    bool closedDuring = true;
    WhileRunning([&] { closedDuring = f.close(); }, [&] { f.LoadSkillNameDatButton->click(); });
    EXPECT_FALSE(closedDuring);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.StringGrid1->RowCount(), 1);  // the stopped load changed nothing
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(w->dialogs.log.filter(QStringLiteral("ask:")),
              QStringList{QStringLiteral("ask:Save changes to SkillGrp.dat before closing?")});
    EXPECT_TRUE(w->dialogs.errors.isEmpty()) << Joined(w->dialogs.errors).toStdString();
    EXPECT_EQ(DataFilesNow(), QStringList{QStringLiteral("SkillName-e.dat")});
}

// A drop returns at once; the file is opened after it.
TEST_F(Questions, ADropReturnsBeforeTheFileIsOpened)
{
    const std::string path = File("SkillGrp.dat");
    EncodeTo(path, GrpBytes(77));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(path))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &drop);
    EXPECT_EQ(grp.RowCount(), 1);  // not opened yet
    QCoreApplication::processEvents();
    ASSERT_EQ(grp.RowCount(), 2);
    EXPECT_EQ(grp.Cells(0, 1), "77");
}

// ---- Which file a page's dialogs offer, and a file named for another table ----------------------

// Each page's Load and Save dialogs offer the page's own last file, never another page's.
TEST_F(Questions, EachPageOffersItsOwnLastFile)
{
    const QString nameFile = Q(File("SkillName-e.dat"));
    const QString grpFile = Q(File("SkillGrp.dat"));
    EncodeTo(File("SkillGrp.dat"), GrpBytes(5));
    Choose(File("SkillName-e.dat"));
    f.SaveSkillNameDatButton->click();
    w.dialogs.offered.clear();
    Cancel();
    f.SaveSkillGrpDatButton->click();
    Cancel();
    f.LoadSkillGrpDatButton->click();
    EXPECT_EQ(w.dialogs.offered, (QStringList{QString(), QString()}));

    Choose(File("SkillGrp.dat"));
    f.LoadSkillGrpDatButton->click();
    w.dialogs.offered.clear();
    const QPushButton* const buttons[] = {f.SaveSkillGrpDatButton, f.LoadSkillNameDatButton,
                                          f.SaveSkillNameDatButton, f.SaveSkillSoundGrpDatButton,
                                          f.LoadSkillSoundGrpDatButton};
    for (const QPushButton* b : buttons) {
        Cancel();
        const_cast<QPushButton*>(b)->click();
    }
    EXPECT_EQ(w.dialogs.offered, (QStringList{grpFile, nameFile, nameFile, QString(), QString()}));
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << Joined(w.dialogs.errors).toStdString();
}

// A save into a file named for another table, and a load of one on the wrong page, ask first,
// No the default; a name that shows no table, or the page's own, asks nothing.
TEST_F(Questions, AFileNamedForAnotherTableAsksFirst)
{
    struct Case {
        const char* name;
        bool save;
        const char* file;
        Press press;
        const char* asked;  // nullptr: no question
        bool done;
    };
    const Case cases[] = {
        {"save, Enter", true, "SkillName-e.dat", Press::Enter,
         "SkillName-e.dat is named for the SkillName table. Save the SkillGrp table into it?", false},
        {"save, Escape", true, "SkillName-e.dat", Press::Escape,
         "SkillName-e.dat is named for the SkillName table. Save the SkillGrp table into it?", false},
        {"save, No", true, "skillsoundgrp.csv", Press::No,
         "skillsoundgrp.csv is named for the SkillSoundGrp table. Save the SkillGrp table into it?", false},
        {"save, Yes", true, "SkillName-e.dat", Press::Yes,
         "SkillName-e.dat is named for the SkillName table. Save the SkillGrp table into it?", true},
        {"save, the page's own", true, "SkillGrp_copy.dat", Press::Escape, nullptr, true},
        {"save, no table named", true, "table.dat", Press::Escape, nullptr, true},
        {"load, Enter", false, "SkillName-x.dat", Press::Enter,
         "SkillName-x.dat is named for the SkillName table. Load it into the SkillGrp table?", false},
        {"load, Yes", false, "SkillName-x.dat", Press::Yes,
         "SkillName-x.dat is named for the SkillName table. Load it into the SkillGrp table?", true},
        {"load, the page's own", false, "skillgrp.dat", Press::Escape, nullptr, true},
    };
    const Bytes userBytes = {'u', 's', 'e', 'r'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(c.file);
        // A file of the user's where a save asks about its name (an existing file whose name
        // shows another table is asked about once); none where it does not, as a save over an
        // existing file that is not the page's own asks whether to replace it.
        if (c.save && c.asked)
            testfiles::WriteAll(path, userBytes);
        else if (!c.save)
            EncodeTo(path, GrpBytes(31));
        grp.SetContent({PackedRow::Pack(f.Page(1).Header())}, 1);
        w.dialogs.log.clear();
        w.dialogs.presses = {c.press};
        Choose(path);
        (c.save ? f.SaveSkillGrpDatButton : f.LoadSkillGrpDatButton)->click();
        QStringList expected = {(c.save ? QStringLiteral("save:") : QStringLiteral("open:")) +
                                QStringLiteral("SkillGrp.dat")};
        if (c.asked) expected << QStringLiteral("confirm-no:") + QString::fromLatin1(c.asked);
        EXPECT_EQ(w.dialogs.log, expected);
        EXPECT_TRUE(w.dialogs.errors.isEmpty()) << Joined(w.dialogs.errors).toStdString();
        if (c.save && c.asked)
            EXPECT_EQ(testfiles::ReadAll(path) != userBytes, c.done);
        else if (c.save)
            EXPECT_EQ(testfiles::Exists(path), c.done);
        else
            EXPECT_EQ(grp.RowCount(), c.done ? 2 : 1);
        QFile::remove(Q(path));
    }
}

// ---- What an error box names -----------------------------------------------------------------

// A damaged decoded table is reported under the user's file, not the temporary file it was
// decoded into (gone when the box shows); a failed codec run names the user's file too.
TEST(FileNamedInErrors, TheUsersFileIsNamed)
{
    struct Case {
        const char* name;
        const char* script;
        const char* says;
    };
    const Case cases[] = {
        {"damaged decoded table", "eval \"printf garbage > \\\"\\${$#}\\\"\"", "is truncated or damaged"},
        {"tool failed", "exit 1", "The codec tool failed with exit code 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTool tool(c.script);
        Windows w(tool.Folder());
        testfiles::TempDir data;
        const std::string source = data.File("SkillGrp_live.dat");
        testfiles::WriteAll(source, Bytes{1, 2, 3});
        w.dialogs.files.push_back(Q(source));
        w.form->LoadSkillGrpDatButton->click();
        ASSERT_EQ(w.dialogs.errors.size(), 1);
        const QString box = w.dialogs.errors[0];
        EXPECT_TRUE(box.contains(QLatin1String(c.says))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("SkillGrp_live.dat"))) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral(".tmp"))) << box.toStdString();
    }
}
