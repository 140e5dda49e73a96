// A page's journal over its life: kept from a load, written at every change, recovered into a
// page that then equals the one that wrote it (rows, history, modified mark, save), ended with
// nothing left behind; a journal that cannot be read stays where it is.
#include "AppendOnlyFile.h"
#include "FileReplacement.h"
#include "JournalFixture.h"
#include "PageJournal.h"
#include "Processes.h"
#include "RecoveryFolder.h"
#include "RecoveryList.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using gridstore::PackedRow;
using gridstore::RowStore;

// The names in a folder, sorted by what they end with.
std::vector<std::string> Kinds(const std::string& folder)
{
    std::vector<std::string> kinds;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) kinds.push_back(e.path().extension().string());
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

using journalfixture::PageState;
using journalfixture::SavedBytes;
using journalfixture::WritePlainTable;

class PageJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WritePlainTable(dir.File("SkillGrp.tmp"), 5);
        testfiles::WriteAll(dir.File("SkillGrp.dat"), testfiles::Hex("01 02 03"));
    }
    // A page that loads SkillGrp.dat (decoded into SkillGrp.tmp) with its journal.
    void Load(document::TableDocument& doc, journal::PageJournal& journal)
    {
        doc.PutLoaded(doc.ReadPlainFile(dir.File("SkillGrp.tmp"), nullptr));
        // The window's model tells of the new history before the load tells the journal.
        EXPECT_NO_THROW(journal.CatchUp());
        journal.Loaded(dir.File("SkillGrp.tmp"), dir.File("SkillGrp.dat"));
    }
    // Edits, a delete, an append, an undo: each written down as the window would.
    void Edit(document::TableDocument& doc, journal::PageJournal& journal)
    {
        RowStore& s = doc.Rows();
        s.Commit(s.MakeCellChange(2, 1, "77"), {2, 1, 2, 1, 2, 1}, "Cell Edit");
        journal.CatchUp();
        s.Commit(s.MakeRowsChange(3, 1, {}, 1), {0, 3, 0, 3, 18, 3}, "Delete Rows");
        journal.CatchUp();
        s.Commit(s.MakeAppend(2, PackedRow::Filled(s.ColCount(), "0")), {}, "Add Rows");
        journal.CatchUp();
        s.PrepareUndo();
        s.UndoPrepared();
        journal.CatchUp();
    }

    testfiles::TempDir dir;
    const std::string folder = dir.File("recovery");
};

TEST_F(PageJournalTest, ARecoveredPageEqualsThePageThatWroteIt)
{
    const auto doc = document::MakeTableDocument(1);
    std::string journalPath;
    {
        journal::PageJournal journal(folder, *doc);
        Load(*doc, journal);
        // The decoded file moved into the journals' folder, beside the journal.
        EXPECT_FALSE(testfiles::Exists(dir.File("SkillGrp.tmp")));
        EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain"}));
        Edit(*doc, journal);
        journalPath = journal.Path();
    }  // the editor ends without a clean end: the files stay
    const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Changes(), 4u);
    EXPECT_TRUE(found[0].Unsaved());

    const auto page = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *page);
    journal::PageJournal::Recovery recovery = journal.ReadRecovery(journalPath);
    EXPECT_FALSE(recovery.sourceChanged);
    journal.PutRecovered(recovery);
    EXPECT_EQ(recovery.replayed.applied, recovery.contents.records.size());
    EXPECT_EQ(recovery.replayed.stopped, "");
    journal.Adopt(recovery);
    EXPECT_FALSE(testfiles::Exists(journalPath));
    EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain"}));
    EXPECT_EQ(PageState(page->Rows()), PageState(doc->Rows()));
    EXPECT_EQ(SavedBytes(*page, dir.File("page.ses")), SavedBytes(*doc, dir.File("doc.ses")));

    // The recovered page goes on in its own journal, which recovers the same way.
    page->Rows().Commit(page->Rows().MakeCellChange(0, 2, "5"), {}, "Cell Edit");
    journal.CatchUp();
    const auto again = document::MakeTableDocument(1);
    journal::PageJournal second(folder, *again);
    journal::PageJournal::Recovery next = second.ReadRecovery(journal.Path());
    second.PutRecovered(next);
    EXPECT_EQ(PageState(again->Rows()), PageState(page->Rows()));

    // A clean end leaves nothing.
    second.End();
    journal.End();
    EXPECT_EQ(Kinds(folder), std::vector<std::string>{});
}

TEST_F(PageJournalTest, ASavedPageHasNothingUnsaved)
{
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *doc);
    Load(*doc, journal);
    Edit(*doc, journal);
    doc->Rows().MarkSaved(doc->Rows().LastStep());
    journal.CatchUp();
    const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].Unsaved());
    EXPECT_TRUE(found[0].running);  // this process wrote it
}

TEST_F(PageJournalTest, ASourceChangedSinceIsStillRecoveredAndSaysSo)
{
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *doc);
    Load(*doc, journal);
    Edit(*doc, journal);
    testfiles::WriteAll(dir.File("SkillGrp.dat"), testfiles::Hex("01 02 04"));
    const auto page = document::MakeTableDocument(1);
    journal::PageJournal other(folder, *page);
    journal::PageJournal::Recovery recovery = other.ReadRecovery(journal.Path());
    EXPECT_TRUE(recovery.sourceChanged);
    other.PutRecovered(recovery);
    EXPECT_EQ(PageState(page->Rows()), PageState(doc->Rows()));
}

TEST_F(PageJournalTest, ALoadEndsTheJournalBefore)
{
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *doc);
    Load(*doc, journal);
    Edit(*doc, journal);
    const std::string first = journal.Path();
    WritePlainTable(dir.File("SkillGrp.tmp"), 3);
    Load(*doc, journal);
    EXPECT_FALSE(testfiles::Exists(first));
    EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain"}));
}

TEST_F(PageJournalTest, AJournalThatCannotBeReadStaysWhereItIs)
{
    const auto doc = document::MakeTableDocument(1);
    std::string path;
    {
        journal::PageJournal journal(folder, *doc);
        Load(*doc, journal);
        Edit(*doc, journal);
        path = journal.Path();
    }
    testfiles::Bytes bytes = testfiles::ReadAll(path);
    bytes[12] ^= 0x10;  // in the header
    testfiles::WriteAll(path, bytes);
    const auto page = document::MakeTableDocument(1);
    journal::PageJournal other(folder, *page);
    try {
        other.ReadRecovery(path);
        FAIL() << "read";
    } catch (const journal::JournalError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_TRUE(testfiles::Exists(path));
    const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].error, "");
}

TEST_F(PageJournalTest, AJournalThatCannotBeWrittenLosesNoChange)
{
    // The journals' folder cannot be made: a file is in the way.
    testfiles::WriteAll(dir.File("blocked"), testfiles::Hex("00"));
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(dir.File("blocked") + "/recovery", *doc);
    RowStore& s = doc->Rows();
    s.Commit(s.MakeAppend(2, PackedRow::Filled(s.ColCount(), "0")), {}, "Add Rows");
    EXPECT_THROW(journal.CatchUp(), files::FileError);
    EXPECT_FALSE(journal.Writing());
    s.Commit(s.MakeCellChange(0, 1, "9"), {}, "Cell Edit");
    EXPECT_NO_THROW(journal.CatchUp());  // said once; the page goes on without a journal
    EXPECT_EQ(s.Cell(0, 1), "9");
    EXPECT_EQ(s.RowCount(), 3);
}

TEST_F(PageJournalTest, AKeptFileNoJournalNamesGoesWhenItsMakerHasEnded)
{
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *doc);
    Load(*doc, journal);
    Edit(*doc, journal);
    // Left by editors that ended before their journals began: a process id no system gives, and
    // this process's own, which still runs.
    testfiles::WriteAll(folder + "/2147483646-0000000000000001.plain", testfiles::Hex("00"));
    testfiles::WriteAll(folder + "/" + std::to_string(journal::ThisProcess().pid) + "-0000000000000002.plain",
                        testfiles::Hex("00"));
    journal::RemoveOrphanedKeptFiles(folder, journal::FindJournals(folder));
    EXPECT_FALSE(testfiles::Exists(folder + "/2147483646-0000000000000001.plain"));
    EXPECT_EQ(Kinds(folder), (std::vector<std::string>{".journal", ".plain", ".plain"}));
    // A journal that cannot be read may name any of them: nothing goes then.
    testfiles::WriteAll(folder + "/2147483646-0000000000000001.plain", testfiles::Hex("00"));
    testfiles::WriteAll(folder + "/x.journal.unreadable", testfiles::Hex("00"));
    journal::RemoveOrphanedKeptFiles(folder, journal::FindJournals(folder));
    EXPECT_TRUE(testfiles::Exists(folder + "/2147483646-0000000000000001.plain"));
}

// A kept file copied when it cannot be moved (another disk): the same bytes, private, and never
// over a file that is there, which stays as it was.
TEST(KeptFileCopy, IsWholePrivateAndNeverOverAFile)
{
    const testfiles::TempDir dir;
    testfiles::Bytes bytes(3 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
    testfiles::WriteAll(dir.File("decoded.tmp"), bytes);
    files::CopyToPrivateFile(dir.File("decoded.tmp"), dir.File("kept.plain"));
    EXPECT_EQ(testfiles::ReadAll(dir.File("kept.plain")), bytes);
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("kept.plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    testfiles::WriteAll(dir.File("theirs.plain"), testfiles::Hex("01 02"));
    EXPECT_THROW(files::CopyToPrivateFile(dir.File("decoded.tmp"), dir.File("theirs.plain")), files::FileError);
    EXPECT_EQ(testfiles::ReadAll(dir.File("theirs.plain")), testfiles::Hex("01 02"));
    EXPECT_THROW(files::CopyToPrivateFile(dir.File("missing.tmp"), dir.File("other.plain")), files::FileError);
    EXPECT_FALSE(testfiles::Exists(dir.File("other.plain")));
}

#ifndef _WIN32
TEST(RecoveryFolder, IsInTheUsersStateFolder)
{
    struct Case {
        const char* xdgStateHome;  // null: not set
        const char* home;
        const char* folder;
    } cases[] = {
        {"/data/state", "/home/u", "/data/state/skilleditor/recovery"},
        {nullptr, "/home/u", "/home/u/.local/state/skilleditor/recovery"},
        {"", "/home/u", "/home/u/.local/state/skilleditor/recovery"},
        {"relative/state", "/home/u", "/home/u/.local/state/skilleditor/recovery"},  // ignored, as XDG says
        {nullptr, "relative", ""},
    };
    const std::string xdgBefore = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    const bool xdgWasSet = std::getenv("XDG_STATE_HOME") != nullptr;
    const std::string homeBefore = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        if (c.xdgStateHome)
            ::setenv("XDG_STATE_HOME", c.xdgStateHome, 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(journal::RecoveryFolder(), c.folder) << (c.xdgStateHome ? c.xdgStateHome : "(unset)");
    }
    ::setenv("HOME", homeBefore.c_str(), 1);
    if (xdgWasSet)
        ::setenv("XDG_STATE_HOME", xdgBefore.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}
#endif

}  // namespace
