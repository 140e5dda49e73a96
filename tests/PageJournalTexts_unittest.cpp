// The journal keeps SkillName texts of every script: replayed and saved byte for byte.
#include "FileReplacement.h"
#include "JournalFixture.h"
#include "PageJournal.h"
#include "SkillNameUnit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using gridstore::PackedRow;
using gridstore::RowStore;
using journalfixture::SavedBytes;

// SkillName texts in other scripts, which the file holds as UTF-16: Cyrillic, Hangul, an emoji
// (a surrogate pair) and a lone surrogate no cell could be given but a file may hold. Edited in
// place, pasted, appended, undone, the journal started afresh and recovered: the page's rows
// and the bytes its save writes are the page's that wrote it, the lone surrogate's included.
TEST(PageJournalTexts, TextsOfEveryScriptReplayAndSaveByteForByte)
{
    const testfiles::TempDir dir;
    const std::string plain = dir.File("SkillName-e.tmp"), folder = dir.File("recovery");
    const char* const texts[] = {"\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 \xD1\x81\xD0\xB8\xD0\xBB\xD1\x8B",  // Удар силы
                                 "\xED\x99\x94\xEC\x97\xBC\xEA\xB5\xAC",  // 화염구
                                 "Fire \xF0\x9F\x94\xA5",  // Fire and an emoji beyond U+FFFF
                                 "\xD0\x96\xD0\x96\xD0\x96"};  // ЖЖЖ, made a lone surrogate below
    {
        tables::TSkillName_e table(4);
        for (std::size_t i = 0; i < 4; ++i) {
            table.Items[i].id = 100 + static_cast<int>(i);
            table.Items[i].level = 1;
            table.Items[i].name = texts[i];
            table.Items[i].description = texts[(i + 1) % 4];
        }
        table.Save(plain, nullptr);
    }
    // The first unit of the first "ЖЖЖ" (U+0416, bytes 16 04), the third record's description,
    // becomes a lone high surrogate.
    testfiles::Bytes bytes = testfiles::ReadAll(plain);
    const testfiles::Bytes zhe = testfiles::Hex("16 04 16 04 16 04");
    const auto at = std::search(bytes.begin(), bytes.end(), zhe.begin(), zhe.end());
    ASSERT_NE(at, bytes.end());
    at[0] = 0x00;
    at[1] = 0xD8;
    testfiles::WriteAll(plain, bytes);
    testfiles::WriteAll(dir.File("SkillName-e.dat"), testfiles::Hex("01"));

    const auto doc = document::MakeTableDocument(0);
    std::string journalPath;
    {
        journal::PageJournal journal(folder, *doc);
        doc->PutLoaded(doc->ReadPlainFile(plain, nullptr));
        journal.CatchUp();
        journal.Loaded(plain, dir.File("SkillName-e.dat"));
        // Loaded and saved untouched, the file's own bytes.
        ASSERT_EQ(SavedBytes(*doc, dir.File("loaded.ses")), std::string(bytes.begin(), bytes.end()));
        RowStore& s = doc->Rows();
        const auto done = [&] { journal.CatchUp(); };
        s.Commit(s.MakeCellChange(2, 1, "\xD0\x9E\xD0\xB3\xD0\xBE\xD0\xBD\xD1\x8C \xF0\x9F\x94\xA5"), {}, "Cell Edit");
        done();
        // The row of the lone surrogate (its description): another cell edited, the description
        // keeps its bytes.
        s.Commit(s.MakeCellChange(4, 3, "\xEC\x84\xA4\xEB\xAA\x85 \xE2\x9C\x93"), {}, "Cell Edit");
        done();
        s.Commit(s.MakeRowsChange(1, 1, {s.PackedRowAt(2)}, 1), {}, "Paste Rows");
        done();
        s.Commit(s.MakeAppend(2, PackedRow::Pack({"200", "1", "\xEC\x83\x88 \xEA\xB8\xB0\xEC\x88\xA0", "", "", ""})), {},
                 "Add Rows");
        done();
        s.PrepareUndo();
        s.UndoPrepared();
        done();
        s.PrepareRedo();
        s.RedoPrepared();
        done();
        journal.SetCompactAfter(1);  // the journal starts afresh from the rows as they are
        s.Commit(s.MakeCellChange(2, 5, "\xD0\x96\xF0\x9F\x98\x80"), {}, "Cell Edit");
        done();
        journal.SetCompactAfter(journal::kCompactAfterBytes);
        s.Commit(s.MakeCellChange(4, 2, "\xED\x95\x9C"), {}, "Cell Edit");
        done();
        journalPath = journal.Path();
    }
    const auto page = document::MakeTableDocument(0);
    journal::PageJournal journal(folder, *page);
    journal::PageJournal::Recovery recovery = journal.ReadRecovery(journalPath);
    journal.PutRecovered(recovery);
    EXPECT_EQ(recovery.replayed.stopped, "");
    EXPECT_EQ(recovery.contents.records.front().kind, journal::Record::Kind::Snapshot);
    EXPECT_EQ(storefixture::Rows(page->Rows()), storefixture::Rows(doc->Rows()));
    const std::string saved = SavedBytes(*doc, dir.File("doc.ses"));
    EXPECT_EQ(SavedBytes(*page, dir.File("page.ses")), saved);
    const std::string lone("\x00\xD8\x16\x04\x16\x04", 6);
    EXPECT_NE(saved.find(lone), std::string::npos) << "the lone surrogate is saved as the file held it";
}

}  // namespace
