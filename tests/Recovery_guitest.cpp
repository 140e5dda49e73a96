// Recovery through the real window: the changes of a window that ended without closing (its
// journal's writer no longer runs) are offered at the next start and come back with their
// history; Discard and Later; a journal that cannot be read is kept aside; clean ends leave no
// journal and no kept file.
#include "CommandLine.h"
#include "FileReplacement.h"
#include "JournalFile.h"
#include "PageFixture.h"
#include "RecoveryFolder.h"
#include "RecoveryList.h"
#include "SkillNameUnit.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

using tables::TSkillName_e;

namespace {

// The journals' folder of this test, set before its windows are made (they read it then).
struct StateFolder {
    testfiles::TempDir state;
    QByteArray before = qgetenv("XDG_STATE_HOME");
    StateFolder() { qputenv("XDG_STATE_HOME", state.Path().c_str()); }
    ~StateFolder() { qputenv("XDG_STATE_HOME", before); }
    std::string Recovery() const { return journal::RecoveryFolder(); }
    // The files in the journals' folder, by what their names end with.
    QStringList Kept() const
    {
        QStringList kinds;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Recovery(), ec))
            kinds << Q(e.path().extension().string());
        kinds.sort();
        return kinds;
    }
    // Makes every journal look written by an editor that has ended: the same process id, another
    // start time (an id the system gave to another process since).
    void EndWriters() const
    {
        RewriteHeaders([](journal::JournalHeader& h) { h.writerStart += 1; });
    }
    // Gives every journal's header what change makes of it.
    template <class Change>
    void RewriteHeaders(const Change& change) const
    {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Recovery(), ec)) {
            if (e.path().extension() != ".journal") continue;
            const testfiles::Bytes bytes = testfiles::ReadAll(e.path().string());
            const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            const journal::JournalContents read = journal::ReadJournal(all);
            journal::JournalHeader header = read.header;
            change(header);
            const std::string rest(all.substr(journal::EncodeHeader(read.header).size()));
            const std::string again = journal::EncodeHeader(header) + rest;
            testfiles::WriteAll(e.path().string(), testfiles::Bytes(again.begin(), again.end()));
        }
    }
    // Appends records to every journal, written by the journal's own writer (its id, the next
    // sequence numbers): a journal made by hand, with valid checksums.
    void AppendRecords(const std::vector<journal::Record>& records) const
    {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Recovery(), ec)) {
            if (e.path().extension() != ".journal") continue;
            testfiles::Bytes bytes = testfiles::ReadAll(e.path().string());
            const journal::JournalContents read =
                journal::ReadJournal(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            std::uint64_t sequence = read.records.size();
            for (const journal::Record& r : records) {
                const std::string more = journal::EncodeRecord(r, read.header.id, ++sequence);
                bytes.insert(bytes.end(), more.begin(), more.end());
            }
            testfiles::WriteAll(e.path().string(), bytes);
        }
    }
};

struct RecoveryTest : StateFolder, PageTest {
    // Loads SkillName-e.dat on the first page of a window and makes changes of every kind there.
    void LoadAndChange(Windows& win)
    {
        TSkillName_e t(4);
        for (int i = 0; i < 4; ++i) t.Items[static_cast<std::size_t>(i)] = {i, 1, "Skill " + std::to_string(i), "", "", ""};
        EncodeTo(File("SkillName-e.dat"), PlainBytes(t));
        win.dialogs.files.push_back(Q(File("SkillName-e.dat")));
        win.form->LoadSkillNameDatButton->click();
        TStringGrid& g = *win.form->StringGrid1;
        g.SetCells(2, 1, "Renamed");
        g.Model().RemoveRows(3, 1);
        g.Model().AppendRows(2, PackedRow::Filled(g.ColCount(), "0"));
        g.SetCells(0, g.RowCount() - 1, "77");
        g.Model().Undo();
    }
    // What a page shows and will show: its rows, its mark, and its rows after each undo.
    static std::vector<std::string> State(TStringGrid& g)
    {
        std::vector<std::string> state;
        for (int undone = 0;; ++undone) {
            for (int r = 0; r < g.RowCount(); ++r) state.push_back(Row(g, r));
            state.push_back(g.Model().Modified() ? "modified" : "saved");
            state.push_back(g.Model().UndoText().toStdString());
            if (!g.Model().Undo()) {
                while (undone-- > 0) g.Model().Redo();
                return state;
            }
        }
    }
    // The plain bytes a save of the page writes.
    std::string Saved(TablePage& page, const std::string& name)
    {
        files::TemporaryFile file(File(name));
        page.Document().FormatPlainTable()->WriteTo(file, nullptr);
        const testfiles::Bytes b = testfiles::ReadAll(file.Path());
        return std::string(b.begin(), b.end());
    }
};

TEST_F(RecoveryTest, TheChangesOfAnEditorThatEndedComeBackWithTheirHistory)
{
    std::vector<std::string> before;
    std::string saved;
    {
        Windows first{Q(testfiles::BuiltProgram(""))};
        LoadAndChange(first);
        EXPECT_EQ(Files(), QStringList{QStringLiteral("SkillName-e.dat")});  // nothing kept beside the user's file
        EXPECT_EQ(Kept(), (QStringList{QStringLiteral(".journal"), QStringLiteral(".plain")}));
        // A journal of a running editor is that editor's: not offered.
        Windows running{Q(testfiles::BuiltProgram(""))};
        running.form->OfferRecovery();
        EXPECT_EQ(running.dialogs.log, QStringList{});
        before = State(*first.form->StringGrid1);
        saved = Saved(first.form->Page(0), "before.ses");
    }  // the first window ends without closing, as a killed editor does

    EndWriters();
    // skilleditor --recover lists it.
    const std::string listed = RecoveryListing(Recovery());
    for (const std::string& part : {std::string(": SkillName-e.dat, 11 changes, last at "),
                                    ", unsaved, loaded from " + File("SkillName-e.dat") + ", editor "})
        EXPECT_NE(listed.find(part), std::string::npos) << listed;
    EXPECT_NE(listed.find(" ended\n"), std::string::npos) << listed;

    Windows next{Q(testfiles::BuiltProgram(""))};
    next.dialogs.recoveries = {Dialogs::RecoverAnswer::Recover};
    next.form->OfferRecovery();
    ASSERT_EQ(next.dialogs.log.size(), 1);
    // The offer names the file a recovery saves over by its whole path.
    EXPECT_TRUE(next.dialogs.log[0].startsWith(QStringLiteral("recover:Recover unsaved changes to ") +
                                               Q(File("SkillName-e.dat")) + QStringLiteral(" (11 changes, last at ")))
        << next.dialogs.log[0].toStdString();
    EXPECT_EQ(next.dialogs.errors, QStringList{});
    TStringGrid& g = *next.form->StringGrid1;
    EXPECT_EQ(State(g), before);
    EXPECT_EQ(Saved(next.form->Page(0), "after.ses"), saved);
    EXPECT_TRUE(next.form->isWindowModified());
    // The recovered page's Close saves to the file its rows came from.
    next.dialogs.presses = {ScriptedDialogs::Press::Save};
    next.form->close();
    EXPECT_EQ(next.dialogs.log.value(1), QStringLiteral("ask:Save changes to SkillName-e.dat before closing?"));
    EXPECT_EQ(next.dialogs.errors, QStringList{});
    EXPECT_EQ(DecodeFile(File("SkillName-e.dat")), testfiles::Bytes(saved.begin(), saved.end()));
    // Its journal (a new one, in place of the old) went with the clean end; the first window's
    // journal went with the recovery.
    EXPECT_EQ(Kept(), QStringList{});
}

// skilleditor --recover prints what a journal says (its table, the file it names) with its
// control characters escaped: a journal another program wrote cannot drive the terminal.
TEST_F(RecoveryTest, TheListingShowsAJournalsTextsEscaped)
{
    {
        Windows first{Q(testfiles::BuiltProgram(""))};
        LoadAndChange(first);
    }
    EndWriters();
    RewriteHeaders([](journal::JournalHeader& h) {
        h.tableKind = "SkillName-e.dat\x1B[2J";
        h.sourcePath = "/srv/client\nnext line\x1B]0;PWNED\a/SkillName-e.dat";
    });
    const std::string listed = RecoveryListing(Recovery());
    EXPECT_NE(listed.find(": SkillName-e.dat\\e[2J, "), std::string::npos) << listed;
    EXPECT_NE(listed.find(", loaded from /srv/client\\nnext line\\e]0;PWNED\\x07/SkillName-e.dat, editor "),
              std::string::npos)
        << listed;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;  // one journal, one line
    for (const char c : listed) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << listed;
}

TEST_F(RecoveryTest, ASourceChangedSinceIsRecoveredFromWhatTheJournalKept)
{
    std::vector<std::string> before;
    {
        Windows first{Q(testfiles::BuiltProgram(""))};
        LoadAndChange(first);
        before = State(*first.form->StringGrid1);
    }
    EncodeTo(File("SkillName-e.dat"), testfiles::EmptyTableFile());
    EndWriters();
    Windows next{Q(testfiles::BuiltProgram(""))};
    QStringList said;
    QObject::connect(next.form->StatusBar1, &TStatusBar::TextChanged, [&](const QString& t) { said << t; });
    next.dialogs.recoveries = {Dialogs::RecoverAnswer::Recover};
    next.form->OfferRecovery();
    EXPECT_EQ(State(*next.form->StringGrid1), before);
    EXPECT_TRUE(said.contains(QStringLiteral(
        "SkillName-e.dat changed on disk since these changes were made: the page holds the recovered rows.")))
        << said.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RecoveryTest, DiscardRemovesTheJournalAndLaterKeepsIt)
{
    {
        Windows first{Q(testfiles::BuiltProgram(""))};
        LoadAndChange(first);
    }
    EndWriters();
    {
        Windows later{Q(testfiles::BuiltProgram(""))};
        later.dialogs.recoveries = {Dialogs::RecoverAnswer::Later};
        later.form->OfferRecovery();
        EXPECT_EQ(later.dialogs.log.size(), 1);
        EXPECT_EQ(later.form->StringGrid1->RowCount(), 1);
        EXPECT_EQ(Kept(), (QStringList{QStringLiteral(".journal"), QStringLiteral(".plain")}));
    }
    Windows discard{Q(testfiles::BuiltProgram(""))};
    discard.dialogs.recoveries = {Dialogs::RecoverAnswer::Discard};
    discard.form->OfferRecovery();
    EXPECT_EQ(discard.dialogs.log.size(), 1);
    EXPECT_EQ(discard.form->StringGrid1->RowCount(), 1);
    EXPECT_EQ(Kept(), QStringList{});
}

TEST_F(RecoveryTest, AJournalThatCannotBeReadIsKeptAsideAndNamed)
{
    files::MakePrivateFolders(Recovery());
    const std::string path = Recovery() + "/1-damaged.journal";
    testfiles::WriteAll(path, testfiles::Hex("53 4B 45 44 4A 52 4E 31 ff ff"));
    Windows next{Q(testfiles::BuiltProgram(""))};
    next.form->OfferRecovery();
    ASSERT_EQ(next.dialogs.errors.size(), 1);
    EXPECT_TRUE(next.dialogs.errors[0].contains(Q(path))) << next.dialogs.errors[0].toStdString();
    EXPECT_TRUE(next.dialogs.errors[0].contains(Q(path + ".unreadable"))) << next.dialogs.errors[0].toStdString();
    EXPECT_TRUE(testfiles::Exists(path + ".unreadable"));
}

TEST_F(RecoveryTest, CleanEndsLeaveNoJournal)
{
    LoadAndChange(w);
    // A load ends the journal before and starts one from the file loaded.
    Choose(File("SkillName-e.dat"));
    w.dialogs.presses = {ScriptedDialogs::Press::Discard};
    f.LoadSkillNameDatButton->click();
    EXPECT_EQ(Kept(), (QStringList{QStringLiteral(".journal"), QStringLiteral(".plain")}));
    // A save starts the journal afresh from the rows saved: it holds nothing unsaved, and it
    // does not grow from one save to the next (but for its random id's few bytes).
    const auto journalBytes = [&] {
        const std::vector<journal::FoundJournal> found = journal::FindJournals(Recovery());
        EXPECT_EQ(found.size(), 1u);
        EXPECT_TRUE(!found.empty() && found[0].contents && !found[0].Unsaved());
        return found.empty() ? 0 : std::filesystem::file_size(found[0].path);
    };
    std::uintmax_t saved = 0;
    for (const char* text : {"Saved", "Sav3d", "Sav4d"}) {
        for (int edit = 0; edit < 5; ++edit) f.StringGrid1->SetCells(2, 1, text + std::to_string(edit));
        const std::uintmax_t unsaved = std::filesystem::file_size(journal::FindJournals(Recovery()).at(0).path);
        Choose(File("SkillName-e.dat"));
        f.SaveSkillNameDatButton->click();
        EXPECT_FALSE(f.isWindowModified());
        const std::uintmax_t bytes = journalBytes();
        EXPECT_LT(bytes, unsaved);
        if (!saved) saved = bytes;
        EXPECT_LE(bytes, saved + 9);
    }
    EXPECT_EQ(Kept(), (QStringList{QStringLiteral(".journal"), QStringLiteral(".plain")}));
    // Discard on close, a clean exit: nothing at all is left.
    f.StringGrid1->SetCells(2, 2, "Discarded");
    w.dialogs.presses.push_back(ScriptedDialogs::Press::Discard);
    f.close();
    EXPECT_EQ(w.dialogs.errors, QStringList{});
    EXPECT_EQ(Kept(), QStringList{});
}

// Ended by a stop signal, the editor leaves the journals of pages with unsaved changes for the
// next start and removes those of pages with none, with the plain files they kept.
TEST_F(RecoveryTest, AnEndWithoutClosingKeepsOnlyTheJournalsOfUnsavedChanges)
{
    LoadAndChange(w);
    Choose(File("SkillName-e.dat"));
    f.SaveSkillNameDatButton->click();
    ASSERT_FALSE(f.StringGrid1->Model().Modified());
    TStringGrid& grp = *f.StringGrid2;
    grp.Model().AppendRows(1, PackedRow::Filled(grp.ColCount(), "5"));
    EXPECT_EQ(Kept(), (QStringList{QStringLiteral(".journal"), QStringLiteral(".journal"), QStringLiteral(".plain")}));

    f.EndWithoutClosing();
    EXPECT_EQ(Kept(), QStringList{QStringLiteral(".journal")});
    EndWriters();
    Windows next{Q(testfiles::BuiltProgram(""))};
    next.dialogs.recoveries = {Dialogs::RecoverAnswer::Recover};
    next.form->OfferRecovery();
    ASSERT_EQ(next.dialogs.log.size(), 1) << next.dialogs.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(next.dialogs.log.value(0).startsWith(QStringLiteral("recover:Recover unsaved changes to SkillGrp.dat")))
        << next.dialogs.log.value(0).toStdString();
    EXPECT_EQ(next.form->StringGrid2->RowCount(), 2);
}

TEST_F(RecoveryTest, AFreshPagesChangesAreRecoveredToo)
{
    std::vector<std::string> before;
    {
        Windows first{Q(testfiles::BuiltProgram(""))};
        TStringGrid& g = *first.form->StringGrid2;
        g.Model().AppendRows(3, PackedRow::Filled(g.ColCount(), "5"));
        g.SetCells(1, 2, "9");
        before = State(g);
    }
    EndWriters();
    Windows next{Q(testfiles::BuiltProgram(""))};
    next.dialogs.recoveries = {Dialogs::RecoverAnswer::Recover};
    next.form->OfferRecovery();
    EXPECT_TRUE(next.dialogs.log.value(0).startsWith(QStringLiteral("recover:Recover unsaved changes to SkillGrp.dat (6 changes")))
        << next.dialogs.log.value(0).toStdString();
    EXPECT_EQ(State(*next.form->StringGrid2), before);
    // The recovered page is the one shown.
    EXPECT_EQ(next.form->PageControl1->currentWidget(), next.form->TabSheet2);
}

TEST_F(RecoveryTest, TheCurrentCellComesBackWhereTheLastCommandLeftIt)
{
    GridPlace where;
    {
        Windows first{Q(testfiles::BuiltProgram(""))};
        LoadAndChange(first);
        TStringGrid& g = *first.form->StringGrid1;
        g.setFocus();
        g.SetCurrentCell(3, 2);
        g.SetCells(3, 2, "edited here");
        g.SetCurrentCell(1, 1);
        QTest::keyClick(&g, Qt::Key_Z, Qt::ControlModifier);  // undo: back where the edit was made
        where = g.Place();
        EXPECT_EQ(where.col, 3);
        g.SetCurrentCell(where.col == 1 ? 2 : 1, 1);  // moving about is no change
    }
    EndWriters();
    Windows next{Q(testfiles::BuiltProgram(""))};
    next.dialogs.recoveries = {Dialogs::RecoverAnswer::Recover};
    next.form->OfferRecovery();
    const GridPlace got = next.form->StringGrid1->Place();
    EXPECT_EQ(got, where) << got.col << "," << got.row << " where " << where.col << "," << where.row;
}

TEST_F(RecoveryTest, LoadingAFileAnotherEditorHasUnsavedChangesToAsksFirst)
{
    {
        Windows other{Q(testfiles::BuiltProgram(""))};
        LoadAndChange(other);
    }
    // Its journal now looks written by another editor that still runs: this test's parent.
    const auto parent = static_cast<std::uint64_t>(::getppid());
    RewriteHeaders([&](journal::JournalHeader& h) { h.writerPid = parent, h.writerStart = 0; });
    const QString question = QStringLiteral(
        "confirm-no:SkillName-e.dat has unsaved changes in another editor window (process %1) since ").arg(parent);
    Choose(File("SkillName-e.dat"));
    w.dialogs.presses = {ScriptedDialogs::Press::No};
    f.LoadSkillNameDatButton->click();
    EXPECT_TRUE(w.dialogs.log.value(1).startsWith(question)) << w.dialogs.log.value(1).toStdString();
    EXPECT_TRUE(w.dialogs.log.value(1).endsWith(QStringLiteral(". Load it all the same?")));
    EXPECT_EQ(f.StringGrid1->RowCount(), 1);  // not loaded
    Choose(File("SkillName-e.dat"));
    w.dialogs.presses = {ScriptedDialogs::Press::Yes};
    f.LoadSkillNameDatButton->click();
    EXPECT_EQ(f.StringGrid1->RowCount(), 5);
    EXPECT_EQ(w.dialogs.errors, QStringList{});
}

TEST_F(RecoveryTest, ASaveOverAFileChangedOnDiskSinceItsLoadAsksFirst)
{
    LoadAndChange(w);
    TSkillName_e other(1);
    other.Items[0] = {9, 9, "Written by another program", "", "", ""};
    const testfiles::Bytes theirs = PlainBytes(other);
    EncodeTo(File("SkillName-e.dat"), theirs);
    const QString question =
        QStringLiteral("confirm-no:SkillName-e.dat was changed on disk since it was loaded. Replace it?");
    Choose(File("SkillName-e.dat"));
    w.dialogs.presses = {ScriptedDialogs::Press::No};
    f.SaveSkillNameDatButton->click();
    EXPECT_EQ(w.dialogs.log.mid(1), (QStringList{QStringLiteral("save:SkillName-e.dat"), question}));
    EXPECT_EQ(DecodeFile(File("SkillName-e.dat")), theirs);
    EXPECT_TRUE(f.isWindowModified());
    // Yes replaces it; the file saved is then the page's own: the next save asks nothing.
    Choose(File("SkillName-e.dat"));
    w.dialogs.presses = {ScriptedDialogs::Press::Yes};
    f.SaveSkillNameDatButton->click();
    EXPECT_FALSE(f.isWindowModified());
    EXPECT_NE(DecodeFile(File("SkillName-e.dat")), theirs);
    f.StringGrid1->SetCells(2, 1, "Again");
    Choose(File("SkillName-e.dat"));
    f.SaveSkillNameDatButton->click();
    EXPECT_EQ(w.dialogs.log.mid(3), (QStringList{QStringLiteral("save:SkillName-e.dat"), question,
                                                 QStringLiteral("save:SkillName-e.dat")}));
    EXPECT_FALSE(f.isWindowModified());
    EXPECT_EQ(w.dialogs.errors, QStringList{});
}

// A journal made by hand after the changes of an editor that ended: a record no window could
// have written (a cell change at row 2147483647, a cell text with control characters, a change
// of the header, a snapshot after the changes). Recover does not crash and applies none of it:
// the page holds the changes before it, the error box says what was left out and names the
// journal, which is set aside whole (never offered again, never removed).
TEST_F(RecoveryTest, ARecordNoWindowCouldHaveWrittenIsLeftOutAndTheJournalSetAside)
{
    using journal::Record;
    const auto cellChange = [](int row, int col, std::string text) {
        Record r;
        r.change.fixedAfter = 1;
        r.change.ranges.push_back({{row, 1, 1}, journal::RangeRows::Form::Cells, {}, {{{col, std::move(text)}}}});
        return r;
    };
    Record snapshot;
    snapshot.kind = Record::Kind::Snapshot;
    snapshot.snapshot.fixedRows = 1;
    snapshot.snapshot.runs.resize(1);
    struct Case {
        const char* what;
        Record record;
    } cases[] = {
        {"a cell change at row 2147483647", cellChange(2147483647, 2, "x")},
        {"a cell text with an escape and a bell", cellChange(1, 2, "\x1b]0;PWNED\x07")},
        {"the header renamed", cellChange(0, 2, "renamed")},
        {"a snapshot after the changes", snapshot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> before;
        {
            Windows first{Q(testfiles::BuiltProgram(""))};
            LoadAndChange(first);
            before = State(*first.form->StringGrid1);
        }
        EndWriters();
        AppendRecords({c.record, cellChange(1, 2, "after")});
        Windows next{Q(testfiles::BuiltProgram(""))};
        next.dialogs.recoveries = {Dialogs::RecoverAnswer::Recover};
        next.form->OfferRecovery();
        EXPECT_TRUE(next.dialogs.log.value(0).startsWith(QStringLiteral("recover:Recover unsaved changes to ") +
                                                         Q(File("SkillName-e.dat"))))
            << next.dialogs.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(State(*next.form->StringGrid1), before);
        ASSERT_EQ(next.dialogs.errors.size(), 1);
        const QString error = next.dialogs.errors[0];
        EXPECT_TRUE(error.contains(QStringLiteral("record 12"))) << error.toStdString();
        const QStringList aside = QDir(Q(Recovery())).entryList({QStringLiteral("*.journal.unreadable")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(error.contains(Q(Recovery() + "/" + aside[0].toStdString()))) << error.toStdString();
        next.form->EndWithoutClosing();
        for (const QString& name : QDir(Q(Recovery())).entryList(QDir::Files)) QFile::remove(Q(Recovery()) + QStringLiteral("/") + name);
    }
}

// Another user's recovery folder (0777, with journals naming the user's file): nothing in it is
// offered or read, the first look at it says so once in an error box naming it, and a load
// writes nothing into it (its page's changes are then shown as not kept for recovery).
TEST_F(RecoveryTest, AnotherUsersRecoveryFolderIsNotReadAndSaidOnce)
{
    {
        Windows first{Q(testfiles::BuiltProgram(""))};
        LoadAndChange(first);
    }
    EndWriters();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Recovery(), ec))
        ASSERT_EQ(::chown(e.path().c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chown(Recovery().c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(Recovery().c_str(), 0777), 0);
    const QStringList before = QDir(Q(Recovery())).entryList(QDir::Files);

    Windows next{Q(testfiles::BuiltProgram(""))};
    next.dialogs.recoveries = {Dialogs::RecoverAnswer::Recover};
    next.form->OfferRecovery();
    const QString said = QStringLiteral("Error - Recovery|The recovery folder \"%1\" belongs to another user (user id 12345), "
                                        "not to you (user id 0): changes are not kept for recovery.")
                             .arg(Q(Recovery()));
    EXPECT_EQ(next.dialogs.log, QStringList{QStringLiteral("error:") + said});
    EXPECT_EQ(next.form->StringGrid1->RowCount(), 1);
    next.dialogs.files.push_back(Q(File("SkillName-e.dat")));
    next.form->LoadSkillNameDatButton->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(next.form->StringGrid1->RowCount(), 5);
    EXPECT_EQ(next.dialogs.errors, QStringList{said});
    EXPECT_EQ(QDir(Q(Recovery())).entryList(QDir::Files), before);
    EXPECT_EQ(next.form->StatusBar1->Warning(),
              QStringLiteral("Unsaved changes to SkillName-e.dat are not kept for recovery."));
    next.form->EndWithoutClosing();
}

// A journal that cannot be written (its folder cannot be made): the window says so in an error
// box once a session, and a warning stays in the status bar and on the page's tab (the load's
// next stage replaces the status text) until the page's journal works again.
TEST_F(RecoveryTest, ChangesNotKeptForRecoveryAreShownUntilTheJournalWorksAgain)
{
    testfiles::WriteAll(state.Path() + "/skilleditor", testfiles::Hex("00"));  // in the folder's way
    Windows win{Q(testfiles::BuiltProgram(""))};
    TMainForm& form = *win.form;
    LoadAndChange(win);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.StringGrid1->RowCount(), 6);
    EXPECT_EQ(form.StatusText(), QStringLiteral("Idle."));
    EXPECT_EQ(form.StatusBar1->Warning(), QStringLiteral("Unsaved changes to SkillName-e.dat are not kept for recovery."));
    EXPECT_FALSE(form.PageControl1->tabIcon(0).isNull());
    // The tab's tip names the file, then why its changes are not kept.
    const QString tip = form.PageControl1->tabToolTip(0);
    const QString why = tip.section(QLatin1Char('\n'), 1);
    EXPECT_EQ(tip.section(QLatin1Char('\n'), 0, 0), Q(File("SkillName-e.dat")));
    EXPECT_TRUE(why.startsWith(QStringLiteral("Unsaved changes to SkillName-e.dat are no longer kept for recovery: "
                                              "Cannot create file")))
        << tip.toStdString();
    ASSERT_EQ(win.dialogs.errors.size(), 1);
    EXPECT_EQ(win.dialogs.errors[0], QStringLiteral("Error - SkillName-e.dat|") + why);

    // Another page's journal fails too: no second box; the warning names both.
    TStringGrid& grp = *form.StringGrid2;
    grp.Model().AppendRows(1, PackedRow::Filled(grp.ColCount(), "5"));
    QCoreApplication::processEvents();
    EXPECT_EQ(win.dialogs.errors.size(), 1);
    EXPECT_EQ(form.StatusBar1->Warning(),
              QStringLiteral("Unsaved changes to SkillName-e.dat, SkillGrp.dat are not kept for recovery."));

    // The folder can be made again: the next load's journal works, and that page's warning goes.
    ASSERT_TRUE(QFile::remove(Q(state.Path() + "/skilleditor")));
    win.dialogs.files.push_back(Q(File("SkillName-e.dat")));
    win.dialogs.presses = {ScriptedDialogs::Press::Discard};
    form.LoadSkillNameDatButton->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.StringGrid1->RowCount(), 5);
    EXPECT_TRUE(form.PageControl1->tabIcon(0).isNull());
    EXPECT_EQ(form.PageControl1->tabToolTip(0), Q(File("SkillName-e.dat")));
    EXPECT_EQ(form.StatusBar1->Warning(), QStringLiteral("Unsaved changes to SkillGrp.dat are not kept for recovery."));
    EXPECT_EQ(win.dialogs.errors.size(), 1);
    form.EndWithoutClosing();
}

}  // namespace

