#pragma once
// What the recovery tests through the window share: a journals' folder of the test's own (set
// before its windows are made, which read it then), the journals in it rewritten as tests need,
// and a window that loads SkillName-e.dat and makes changes of every kind.
#include "FileReplacement.h"
#include "JournalFile.h"
#include "PageFixture.h"
#include "RecoveryFolder.h"
#include "SkillNameUnit.h"

#include <QStringList>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace recoveryfixture {

using tables::TSkillName_e;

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

}  // namespace recoveryfixture
