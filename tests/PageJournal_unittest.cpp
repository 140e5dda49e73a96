// A page's journal over its life: kept from a load, written at every change, recovered into a
// page that then equals the one that wrote it (rows, history, modified mark, save), ended with
// nothing left behind; a journal that cannot be read stays where it is.
#include "CopiedRows.h"
#include "FileReplacement.h"
#include "JournalFixture.h"
#include "PageJournal.h"
#include "PageJournalFixture.h"
#include "Processes.h"
#include "RecoveryList.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gridstore::PackedRow;
using gridstore::RowStore;
using journalfixture::PageState;
using journalfixture::SavedBytes;
using journalfixture::WritePlainTable;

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

// Each row's kind as the store keeps it: a loaded record, an own row and the record it came
// from, or a shared row; the save writes a record's bytes from it.
std::vector<std::string> Origins(const RowStore& s)
{
    std::vector<std::string> out;
    for (int r = 0; r < s.RowCount(); ++r) {
        const gridstore::RowHandle& h = s.HandleAt(r);
        const std::optional<std::uint64_t> origin = h.Origin();
        out.push_back((h.IsLoaded() ? "loaded " : h.IsShared() ? "shared " : "own ") +
                      (origin ? std::to_string(*origin) : std::string("-")));
    }
    return out;
}

TEST_F(PageJournalTest, RowsInsertedInTheMiddleCopiedAndClearedAreRecoveredWithTheirRecords)
{
    const auto doc = document::MakeTableDocument(1);
    std::string journalPath;
    {
        journal::PageJournal journal(folder, *doc);
        Load(*doc, journal);
        RowStore& s = doc->Rows();
        const gridstore::GridRows shown(s);
        // Rows of zeros above row 2, copies of the loaded rows now at 5 and 6 inserted above row 5,
        // the copies again over rows 9 and 10, and a block of cells cleared, each written down as
        // the window would.
        s.Commit(*gridstore::MakeInsertRows(s, shown, 2, 3, 1), {1, 2, 1, 2, 1, 2}, "Insert Rows");
        journal.CatchUp();
        const gridstore::CopiedRows copied = gridstore::CopyRows(shown, {5, 6});
        s.Commit(*gridstore::MakeInsertCopiedRows(s, shown, 5, 0, copied), {0, 5, 0, 5, 0, 5}, "Insert Copied Rows");
        journal.CatchUp();
        s.Commit(*gridstore::MakePasteRows(s, shown, 9, copied), {0, 9, 0, 9, 0, 9}, "Paste Rows");
        journal.CatchUp();
        s.Commit(*gridstore::MakeClearCells(s, shown, {0, 3, 0, 3, 4, 6}, doc.get()), {0, 3, 0, 3, 4, 6}, "Clear Cells");
        journal.CatchUp();
        journalPath = journal.Path();
        ASSERT_EQ(Origins(s), (std::vector<std::string>{"own -", "loaded 0", "shared -", "shared -", "shared -", "own 1",
                                                        "own 2", "loaded 1", "loaded 2", "own 1", "own 2"}));
    }
    const auto page = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *page);
    journal::PageJournal::Recovery recovery = journal.ReadRecovery(journalPath);
    journal.PutRecovered(recovery);
    EXPECT_EQ(recovery.replayed.stopped, "");
    EXPECT_EQ(recovery.replayed.applied, recovery.contents.records.size());
    EXPECT_EQ(PageState(page->Rows()), PageState(doc->Rows()));
    EXPECT_EQ(Origins(page->Rows()), Origins(doc->Rows()));
    EXPECT_EQ(SavedBytes(*page, dir.File("page.ses")), SavedBytes(*doc, dir.File("doc.ses")));
    EXPECT_STREQ(page->Rows().UndoName(), "Clear Cells");
    journal.End();
}

TEST_F(PageJournalTest, ASavedPageHasNothingUnsaved)
{
    const auto doc = document::MakeTableDocument(1);
    journal::PageJournal journal(folder, *doc);
    LoadEditAndMarkSaved(*doc, journal);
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

// The kept decoded table is checked before a recovery reads it: one bit flipped in it (a
// table that still reads, with another skill id) and nothing is recovered from it, the error
// naming the journal and the kept file; after the journal started afresh too (the check goes
// with it). A journal an older editor wrote, without the check, still recovers.
TEST_F(PageJournalTest, AKeptTableDamagedSinceRecoversNothing)
{
    for (const bool afresh : {false, true}) {
        SCOPED_TRACE(afresh ? "started afresh" : "as loaded");
        testfiles::TempDir here;
        const std::string recovery = here.File("recovery");
        WritePlainTable(dir.File("SkillGrp.tmp"), 5);
        const auto doc = document::MakeTableDocument(1);
        journal::PageJournal journal(recovery, *doc);
        Load(*doc, journal);
        Edit(*doc, journal);
        if (afresh) {
            journal.SetCompactAfter(1);
            doc->Rows().Commit(doc->Rows().MakeCellChange(0, 2, "5"), {}, "Cell Edit");
            journal.CatchUp();
        }
        const std::string path = journal.Path();
        const journal::JournalContents contents = journal::ReadJournalFile(path);
        ASSERT_TRUE(contents.header.basePlainHash.has_value());
        const std::string kept = recovery + "/" + contents.header.basePlainFile;
        testfiles::Bytes bytes = testfiles::ReadAll(kept);
        bytes[4] ^= 0x02;  // the first record's skill id: 100 becomes 102
        testfiles::WriteAll(kept, bytes);
        const auto page = document::MakeTableDocument(1);
        journal::PageJournal other(recovery, *page);
        try {
            other.ReadRecovery(path);
            FAIL() << "recovered";
        } catch (const journal::JournalError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(kept), std::string::npos) << what;
            EXPECT_NE(what.find("is damaged"), std::string::npos) << what;
        }
        EXPECT_EQ(page->Rows().RowCount(), 1);
    }
}

TEST_F(PageJournalTest, AJournalWithoutTheKeptTablesChecksumStillRecovers)
{
    const auto doc = document::MakeTableDocument(1);
    std::string path;
    {
        journal::PageJournal journal(folder, *doc);
        Load(*doc, journal);
        Edit(*doc, journal);
        path = journal.Path();
    }
    // The header as an older editor wrote it: no size and checksum of the kept table.
    const testfiles::Bytes bytes = testfiles::ReadAll(path);
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const journal::JournalContents read = journal::ReadJournal(all);
    journal::JournalHeader old = read.header;
    old.basePlainSize.reset();
    old.basePlainHash.reset();
    const std::string again =
        journal::EncodeHeader(old) + std::string(all.substr(journal::EncodeHeader(read.header).size()));
    testfiles::WriteAll(path, testfiles::Bytes(again.begin(), again.end()));
    ASSERT_FALSE(journal::ReadJournalFile(path).header.basePlainHash.has_value());
    const auto page = document::MakeTableDocument(1);
    journal::PageJournal other(folder, *page);
    journal::PageJournal::Recovery recovery = other.ReadRecovery(path);
    other.PutRecovered(recovery);
    EXPECT_EQ(recovery.replayed.stopped, "");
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

}  // namespace
