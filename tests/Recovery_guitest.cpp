// Recovery through the real window: the changes of a window that ended without closing (its
// journal's writer no longer runs) are offered at the next start and come back with their
// history; Discard and Later; a journal that cannot be read is kept aside; clean ends leave no
// journal and no kept file.
#include "CommandLine.h"
#include "FileReplacement.h"
#include "JournalFile.h"
#include "PageFixture.h"
#include "RecoveryFixture.h"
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

using recoveryfixture::RecoveryTest;

TEST_F(RecoveryTest, TheChangesOfAnEditorThatEndedComeBackWithTheirHistory)
{
    std::vector<std::string> before;
    std::string saved;
    {
        Windows first{StandInToolFolder()};
        LoadAndChange(first);
        EXPECT_EQ(Files(), QStringList{QStringLiteral("SkillName-e.dat")});  // nothing kept beside the user's file
        EXPECT_EQ(Kept(), (QStringList{QStringLiteral(".journal"), QStringLiteral(".plain")}));
        // A journal of a running editor is that editor's: not offered.
        Windows running{StandInToolFolder()};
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

    Windows next{StandInToolFolder()};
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
        Windows first{StandInToolFolder()};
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
        Windows first{StandInToolFolder()};
        LoadAndChange(first);
        before = State(*first.form->StringGrid1);
    }
    EncodeTo(File("SkillName-e.dat"), testfiles::EmptyTableFile());
    EndWriters();
    Windows next{StandInToolFolder()};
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
        Windows first{StandInToolFolder()};
        LoadAndChange(first);
    }
    EndWriters();
    {
        Windows later{StandInToolFolder()};
        later.dialogs.recoveries = {Dialogs::RecoverAnswer::Later};
        later.form->OfferRecovery();
        EXPECT_EQ(later.dialogs.log.size(), 1);
        EXPECT_EQ(later.form->StringGrid1->RowCount(), 1);
        EXPECT_EQ(Kept(), (QStringList{QStringLiteral(".journal"), QStringLiteral(".plain")}));
    }
    Windows discard{StandInToolFolder()};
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
    Windows next{StandInToolFolder()};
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
    Windows next{StandInToolFolder()};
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
        Windows first{StandInToolFolder()};
        TStringGrid& g = *first.form->StringGrid2;
        g.Model().AppendRows(3, PackedRow::Filled(g.ColCount(), "5"));
        g.SetCells(1, 2, "9");
        before = State(g);
    }
    EndWriters();
    Windows next{StandInToolFolder()};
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
        Windows first{StandInToolFolder()};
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
    Windows next{StandInToolFolder()};
    next.dialogs.recoveries = {Dialogs::RecoverAnswer::Recover};
    next.form->OfferRecovery();
    const GridPlace got = next.form->StringGrid1->Place();
    EXPECT_EQ(got, where) << got.col << "," << got.row << " where " << where.col << "," << where.row;
}

TEST_F(RecoveryTest, LoadingAFileAnotherEditorHasUnsavedChangesToAsksFirst)
{
    {
        Windows other{StandInToolFolder()};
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

}  // namespace

