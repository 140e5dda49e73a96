// A row the user has not changed is saved with exactly the bytes it was loaded with, through the
// real window and the stand-in codec tool, on files whose bytes no writer makes: 16-bit compact
// bodies, the byte 0x19, bytes 0x80-0xFF, -0 and not-a-number payloads, odd wide-text sizes,
// and a compact text of 16,383 characters. Deleting rows does not change the rows left; in an
// edited row only the cells that changed are written anew, every other cell keeps its bytes,
// and no other row changes with it. A copy of a loaded row keeps its record's bytes wherever it
// is written or inserted.
#include "PageFixture.h"

#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "SkillSoundGrpUnit.h"
#include "TablePage.h"

#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testfiles::Bytes;

void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// One record of a table built field by field: numbers, float bits and raw text bytes chosen by
// kind and by how many fields of that kind came before.
template <class Info>
Bytes Record(std::int32_t id, const std::function<void(Bytes&, tables::FieldKind, int)>& field)
{
    Bytes b;
    int seen[4] = {0, 0, 0, 0};
    bool first = true;
    for (const auto& f : Info::Fields()) {
        if (first) {
            Put32(b, static_cast<std::uint32_t>(id));
            first = false;
            continue;
        }
        field(b, f.kind, seen[static_cast<int>(f.kind)]++);
    }
    return b;
}

// Three records: two of awkward bytes (the second with a 16,383-character compact text where
// the table has compact texts) and one as the writer writes it.
template <class Info>
std::vector<Bytes> AwkwardRecords()
{
    std::vector<Bytes> records;
    records.push_back(Record<Info>(1, [](Bytes& b, tables::FieldKind kind, int n) {
        switch (kind) {
        case tables::FieldKind::Int32: Put32(b, 0x80000000u + static_cast<std::uint32_t>(n)); break;
        case tables::FieldKind::Float32: Put32(b, n % 2 ? 0x80000000u : 0x7FC00001u); break;  // -0, NaN payload
        case tables::FieldKind::WideText:  // an odd size; Russian
            Append(b, n % 2 ? Bytes{5, 0, 0, 0, 'A', 0xE9, 'B', 0x00, 0xFF}
                            : Bytes{8, 0, 0, 0, 0x23, 0x04, 0x34, 0x04, 0x30, 0x04, 0x40, 0x04});
            break;
        case tables::FieldKind::CompactText:  // Russian in 16-bit characters; 0x19 and high bytes
            Append(b, n % 2 ? Bytes{0x05, 0x19, 'A', 0xE9, 0xFF, 0}
                            : Bytes{0x84, 0x23, 0x04, 0x34, 0x04, 0x30, 0x04, 0x40, 0x04});
            break;
        }
    }));
    records.push_back(Record<Info>(2, [](Bytes& b, tables::FieldKind kind, int n) {
        switch (kind) {
        case tables::FieldKind::Int32: Put32(b, 7); break;
        case tables::FieldKind::Float32: Put32(b, 0xFFC12345u); break;
        case tables::FieldKind::WideText: Append(b, {4, 0, 0, 0, 0x2D, 0x4E, 0x19, 0x00}); break;
        case tables::FieldKind::CompactText:
            if (n == 0) {  // 16,383 characters and no closing zero: more than a writer can write
                Append(b, {0x7F, 0xFF});
                b.insert(b.end(), 16383, 'x');
            } else {  // a two-byte length for a short 8-bit text
                Append(b, {0x43, 0x00, 'h', 'i', 0});
            }
            break;
        }
    }));
    records.push_back(Record<Info>(3, [](Bytes& b, tables::FieldKind kind, int) {
        switch (kind) {
        case tables::FieldKind::Int32: Put32(b, 9); break;
        case tables::FieldKind::Float32: Put32(b, 0x3FC00000u); break;  // 1.5
        case tables::FieldKind::WideText: Append(b, {4, 0, 0, 0, 'o', 0, 'k', 0}); break;
        case tables::FieldKind::CompactText: Append(b, {3, 'o', 'k', 0}); break;
        }
    }));
    return records;
}

// A plain file of the records given, with the trailer a writer writes.
Bytes PlainFile(const std::vector<Bytes>& records)
{
    Bytes b;
    Put32(b, static_cast<std::uint32_t>(records.size()));
    for (const Bytes& r : records) Append(b, r);
    tables::TMemoryStream trailer;
    tables::WriteTrailer(trailer);
    Append(b, trailer.Bytes());
    return b;
}

// A record's bytes with field k replaced by the bytes a writer makes of the text given.
template <class Info>
Bytes WithField(const Bytes& record, std::size_t k, const std::string& text)
{
    const auto& fields = Info::Fields();
    tables::TMemoryStream s = tables::TMemoryStream::View(record.data(), record.size());
    for (std::size_t i = 0; i < k; ++i) gridstore::SkipField(s, fields[i]);
    const std::size_t start = s.Position();
    gridstore::SkipField(s, fields[k]);
    Info rec;
    gridstore::SetFieldFromText(rec, fields[k], text, '.');
    tables::TMemoryStream field;
    tables::TTable<Info>::WriteField(field, fields[k], rec);
    Bytes b(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(start));
    Append(b, field.Bytes());
    b.insert(b.end(), record.begin() + static_cast<std::ptrdiff_t>(s.Position()), record.end());
    return b;
}

struct Page {
    int index;
    QPushButton* TMainForm::*load;
    QPushButton* TMainForm::*save;
    TStringGrid* TMainForm::*grid;
};

struct ByteIdentity : PageTest {
    void Load(const Page& p, const std::string& path)
    {
        Choose(path);
        (f.*p.load)->click();
        ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    }
    void Save(const Page& p, const std::string& path)
    {
        Choose(path);
        (f.*p.save)->click();
        ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    }

    template <class Table>
    void Check(const Page& p)
    {
        using Info = typename Table::InfoArray::value_type;
        const std::vector<Bytes> records = AwkwardRecords<Info>();
        const Bytes plain = PlainFile(records);
        // Bytes after the trailer are not part of the table and are not kept.
        Bytes withTail = plain;
        Append(withTail, {'t', 'a', 'i', 'l'});
        EncodeTo(File("in.dat"), withTail);
        TStringGrid& grid = *(f.*p.grid);

        Load(p, File("in.dat"));
        ASSERT_EQ(grid.RowCount(), 4);
        Save(p, File("same.dat"));
        EXPECT_EQ(ByteDifference(DecodeFile(File("same.dat")), plain), "") << "saved unedited";

        // Searching and copying rows change nothing either.
        grid.SetCurrentCell(0, 1);
        f.Rows(grid).Copy();
        f.Search().Find(GridSearch::Direction::FromStart, GridSearch::Kind::ById, QStringLiteral("3"), grid);
        Save(p, File("same2.dat"));
        EXPECT_EQ(ByteDifference(DecodeFile(File("same2.dat")), plain), "") << "saved after a copy and a search";

        // One number of row 1 edited: only its field is written anew; the row's Russian texts,
        // -0, not-a-number payloads and dropped bytes keep their bytes.
        grid.SetCells(1, 1, "5");
        const Bytes edited1 = WithField<Info>(records[0], 1, "5");
        Save(p, File("edited.dat"));
        EXPECT_EQ(ByteDifference(DecodeFile(File("edited.dat")), PlainFile({edited1, records[1], records[2]})), "")
            << "row 1 edited";

        // A Russian word typed into a text of row 3: written as 16-bit text, read back the same.
        std::size_t text = 0;
        while (!Info::Fields()[text].IsText()) ++text;
        const std::string word = "\xD0\xA1\xD0\xB8\xD0\xBB\xD0\xB0";  // Сила
        grid.SetCells(static_cast<int>(text), 3, word);
        const Bytes edited3 = WithField<Info>(records[2], text, word);
        Save(p, File("typed.dat"));
        const Bytes typed = DecodeFile(File("typed.dat"));
        EXPECT_EQ(ByteDifference(typed, PlainFile({edited1, records[1], edited3})), "") << "row 3 typed";
        testfiles::WriteAll(File("typed.plain"), typed);
        EXPECT_EQ(Table(File("typed.plain"), nullptr).Items[2].*Info::Fields()[text].text, word);
        ASSERT_TRUE(grid.Undo());  // row 3 is the loaded record again

        // Loaded rows copied (Ctrl+S) and inserted above row 1 (Ctrl+Shift+I), then written over
        // row 3 (Ctrl+D): each copy is its record byte for byte, wherever it lands.
        grid.SetCurrentCell(0, 2);
        grid.selectionModel()->select(
            QItemSelection(grid.Model().index(1, 0), grid.Model().index(2, grid.ColCount() - 1)),
            QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&grid, Qt::Key_S, Qt::ControlModifier);
        grid.SetCurrentCell(0, 1);
        QTest::keyClick(&grid, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(grid.RowCount(), 6);
        Save(p, File("inserted.dat"));
        EXPECT_EQ(ByteDifference(DecodeFile(File("inserted.dat")),
                                 PlainFile({records[1], records[2], edited1, records[1], records[2]})),
                  "")
            << "copied rows inserted";
        // A whole row through the system clipboard (Ctrl+C, Ctrl+V from the first column) too:
        // the edited row 3 over row 5.
        grid.SetCurrentCell(0, 3);
        grid.selectionModel()->select(
            QItemSelection(grid.Model().index(2, 0), grid.Model().index(2, grid.ColCount() - 1)),
            QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        grid.SetCurrentCell(0, 5);
        QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
        Save(p, File("clipboard.dat"));
        EXPECT_EQ(ByteDifference(DecodeFile(File("clipboard.dat")),
                                 PlainFile({records[1], records[2], edited1, records[1], edited1})),
                  "")
            << "a whole row pasted from the clipboard";
        grid.SetCurrentCell(0, 3);
        QTest::keyClick(&grid, Qt::Key_D, Qt::ControlModifier);
        Save(p, File("pasted.dat"));
        EXPECT_EQ(ByteDifference(DecodeFile(File("pasted.dat")),
                                 PlainFile({records[1], records[2], records[1], records[2], edited1})),
                  "")
            << "copied rows written over rows";
        ASSERT_TRUE(grid.Undo());
        ASSERT_TRUE(grid.Undo());
        ASSERT_TRUE(grid.Undo());

        // A row deleted: the rows left keep their bytes.
        grid.Model().RemoveRows(1, 1);
        Save(p, File("deleted.dat"));
        EXPECT_EQ(ByteDifference(DecodeFile(File("deleted.dat")), PlainFile({records[1], records[2]})), "")
            << "row 1 deleted";
    }
};

const Page kName{0, &TMainForm::LoadSkillNameDatButton, &TMainForm::SaveSkillNameDatButton, &TMainForm::StringGrid1};
const Page kGrp{1, &TMainForm::LoadSkillGrpDatButton, &TMainForm::SaveSkillGrpDatButton, &TMainForm::StringGrid2};
const Page kSound{2, &TMainForm::LoadSkillSoundGrpDatButton, &TMainForm::SaveSkillSoundGrpDatButton,
                  &TMainForm::StringGrid3};

TEST_F(ByteIdentity, SkillNameRowsKeepTheirBytes) { Check<tables::TSkillName_e>(kName); }
TEST_F(ByteIdentity, SkillGrpRowsKeepTheirBytes) { Check<tables::TSkillGrp>(kGrp); }
TEST_F(ByteIdentity, SkillSoundGrpRowsKeepTheirBytes) { Check<tables::TSkillSoundGrp>(kSound); }

}  // namespace
