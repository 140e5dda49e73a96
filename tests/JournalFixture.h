#pragma once
// What the journal tests share: a small SkillGrp plain table, what a page shows and will show
// (its rows, its modified mark and its rows after each undo), and the bytes a save writes.
#include "FileReplacement.h"
#include "RowStoreFixture.h"
#include "SkillGrpUnit.h"
#include "TableDocument.h"
#include "TestFiles.h"

#include <string>
#include <vector>

namespace journalfixture {

// A SkillGrp plain table of `count` records, skill ids 100, 101, ...
inline void WritePlainTable(const std::string& path, int count)
{
    tables::TSkillGrp table(count);
    for (int i = 0; i < count; ++i) table.Items[static_cast<std::size_t>(i)].skill_id = 100 + i;
    table.Save(path, nullptr);
}

// The bytes a save of the document writes (through a file at path, removed after).
inline std::string SavedBytes(document::TableDocument& doc, const std::string& path)
{
    files::TemporaryFile file(path);
    doc.FormatPlainTable()->WriteTo(file, nullptr);
    const testfiles::Bytes bytes = testfiles::ReadAll(file.Path());
    return std::string(bytes.begin(), bytes.end());
}

// The rows and modified mark now and after each undo as far back as it goes; the store is left
// as it was.
inline std::vector<std::string> PageState(gridstore::RowStore& s)
{
    std::vector<std::string> out;
    const auto note = [&] {
        for (const std::string& row : storefixture::Rows(s)) out.push_back(row);
        out.push_back(s.Modified() ? "modified" : "saved");
    };
    note();
    int undone = 0;
    for (; s.CanUndo(); ++undone) {
        s.PrepareUndo();
        s.UndoPrepared();
        note();
    }
    for (; undone > 0; --undone) {
        s.PrepareRedo();
        s.RedoPrepared();
    }
    return out;
}

}  // namespace journalfixture
