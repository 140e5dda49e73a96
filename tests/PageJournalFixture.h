#pragma once
// What the page journal tests share: a SkillGrp page loaded from SkillGrp.dat (decoded into
// SkillGrp.tmp) with its journal in a recovery folder, a few edits written down as the window
// would, and the kinds of files left in a folder.
#include "JournalFixture.h"
#include "PageJournal.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class PageJournalTest : public ::testing::Test {
protected:
    // The names in a folder, sorted by what they end with.
    static std::vector<std::string> Kinds(const std::string& folder)
    {
        std::vector<std::string> kinds;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) kinds.push_back(e.path().extension().string());
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    }

    void SetUp() override
    {
        journalfixture::WritePlainTable(dir.File("SkillGrp.tmp"), 5);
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
        gridstore::RowStore& s = doc.Rows();
        s.Commit(s.MakeCellChange(2, 1, "77"), {2, 1, 2, 1, 2, 1}, "Cell Edit");
        journal.CatchUp();
        s.Commit(s.MakeRowsChange(3, 1, {}, 1), {0, 3, 0, 3, 18, 3}, "Delete Rows");
        journal.CatchUp();
        s.Commit(s.MakeAppend(2, gridstore::PackedRow::Filled(s.ColCount(), "0")), {}, "Add Rows");
        journal.CatchUp();
        s.PrepareUndo();
        s.UndoPrepared();
        journal.CatchUp();
    }

    // A load and its edits, then the rows marked as saved, written down.
    void LoadEditAndMarkSaved(document::TableDocument& doc, journal::PageJournal& journal)
    {
        Load(doc, journal);
        Edit(doc, journal);
        doc.Rows().MarkSaved(doc.Rows().LastStep());
        journal.CatchUp();
    }

    testfiles::TempDir dir;
    const std::string folder = dir.File("recovery");
};
