// Recovery through the real window of journals that are not what this editor wrote, or that
// it cannot write: a record no window could have written, a kept table damaged since, another
// user's recovery folder, and changes no longer kept for recovery, shown until the journal
// works again.
#include "FileReplacement.h"
#include "JournalFile.h"
#include "PageFixture.h"
#include "RecoveryFixture.h"
#include "RecoveryFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using recoveryfixture::RecoveryTest;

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
            Windows first{StandInToolFolder()};
            LoadAndChange(first);
            before = State(*first.form->StringGrid1);
        }
        EndWriters();
        AppendRecords({c.record, cellChange(1, 2, "after")});
        Windows next{StandInToolFolder()};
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

// Another user's recovery folder (0777, with journals naming the user's file), or a folder of
// the user's under another user's skilleditor folder: nothing in it is offered or read, the
// first look at it says so once in an error box naming it, and a load writes nothing into it
// (no journal, no kept or decoded table; its page's changes are shown as not kept for
// recovery).
// Every file and folder the program makes, as it makes it.
std::vector<std::string>& MadeFiles()
{
    static std::vector<std::string> made;
    return made;
}
void NoteMade(const std::string& path) { MadeFiles().push_back(path); }

struct ForeignFolderTest : RecoveryTest {
    // Gives `owned` (and what the journals' folder holds) to another user, 0777, and checks.
    void Check(const std::string& owned, const QString& said)
    {
        {
            Windows first{StandInToolFolder()};
            LoadAndChange(first);
        }
        EndWriters();
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Recovery(), ec))
            ASSERT_EQ(::chown(e.path().c_str(), 12345, 12345), 0);
        ASSERT_EQ(::chown(owned.c_str(), 12345, 12345), 0);
        ASSERT_EQ(::chmod(owned.c_str(), 0777), 0);
        const auto entries = [&] {
            return QDir(Q(Recovery())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        const QStringList before = entries();

        Windows next{StandInToolFolder()};
        next.dialogs.recoveries = {Dialogs::RecoverAnswer::Recover};
        next.form->OfferRecovery();
        EXPECT_EQ(next.dialogs.log, QStringList{QStringLiteral("error:Error - Recovery|") + said});
        EXPECT_EQ(next.form->StringGrid1->RowCount(), 1);
        next.dialogs.files.push_back(Q(File("SkillName-e.dat")));
        MadeFiles().clear();
        files::SetCreationHook(&NoteMade);
        next.form->LoadSkillNameDatButton->click();
        files::SetCreationHook(nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(next.form->StringGrid1->RowCount(), 5);
        for (const std::string& made : MadeFiles())
            EXPECT_NE(made.rfind(Recovery(), 0), 0u) << "made in the journals' folder: " << made;
        EXPECT_EQ(next.dialogs.errors, QStringList{QStringLiteral("Error - Recovery|") + said});
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(next.form->StatusBar1->Warning(),
                  QStringLiteral("Unsaved changes to SkillName-e.dat are not kept for recovery."));
        next.form->EndWithoutClosing();
    }
};

TEST_F(ForeignFolderTest, AnotherUsersRecoveryFolderIsNotReadAndSaidOnce)
{
    Check(Recovery(), QStringLiteral("The recovery folder \"%1\" belongs to another user (user id 12345), not to you "
                                     "(user id 0): changes are not kept for recovery.")
                          .arg(Q(Recovery())));
}

TEST_F(ForeignFolderTest, ARecoveryFolderUnderAnotherUsersFolderIsNotReadAndSaidOnce)
{
    const std::string above = state.Path() + "/skilleditor";
    Check(above, QStringLiteral("The folder \"%1\" of the recovery folder \"%2\" belongs to another user (user id "
                                "12345), not to you (user id 0): changes are not kept for recovery.")
                     .arg(Q(above), Q(Recovery())));
}

// A journal that cannot be written (its folder cannot be made): the window says so in an error
// box once a session, and a warning stays in the status bar and on the page's tab (the load's
// next stage replaces the status text) until the page's journal works again.
TEST_F(RecoveryTest, ChangesNotKeptForRecoveryAreShownUntilTheJournalWorksAgain)
{
    testfiles::WriteAll(state.Path() + "/skilleditor", testfiles::Hex("00"));  // in the folder's way
    Windows win{StandInToolFolder()};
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

// One bit flipped in the decoded table kept beside a journal (a table that still reads, one
// character changed): Recover says it is damaged, recovers nothing from it, and sets the
// journal aside, named.
TEST_F(RecoveryTest, AKeptTableDamagedSinceRecoversNothingAndSaysSo)
{
    {
        Windows first{StandInToolFolder()};
        LoadAndChange(first);
    }
    EndWriters();
    const QStringList plain = QDir(Q(Recovery())).entryList({QStringLiteral("*.plain")});
    ASSERT_EQ(plain.size(), 1);
    const std::string kept = Recovery() + "/" + plain[0].toStdString();
    testfiles::Bytes bytes = testfiles::ReadAll(kept);
    const testfiles::Bytes skill = {'S', 'k', 'i', 'l', 'l', ' ', '2'};
    const auto at = std::search(bytes.begin(), bytes.end(), skill.begin(), skill.end());
    ASSERT_NE(at, bytes.end());
    at[6] ^= 0x01;  // "Skill 2" becomes "Skill 3"
    testfiles::WriteAll(kept, bytes);

    Windows next{StandInToolFolder()};
    next.dialogs.recoveries = {Dialogs::RecoverAnswer::Recover};
    next.form->OfferRecovery();
    EXPECT_EQ(next.form->StringGrid1->RowCount(), 1);
    ASSERT_EQ(next.dialogs.errors.size(), 1);
    const QString error = next.dialogs.errors[0];
    const QStringList aside = QDir(Q(Recovery())).entryList({QStringLiteral("*.journal.unreadable")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(error.contains(Q(kept) + QStringLiteral("\", is damaged"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Nothing is recovered from it."))) << error.toStdString();
    EXPECT_TRUE(error.contains(Q(Recovery() + "/" + aside[0].toStdString()))) << error.toStdString();
}

}  // namespace
