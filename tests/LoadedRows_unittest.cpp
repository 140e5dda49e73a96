// Rows kept as the loaded file's bytes must show exactly what rows of cell texts would: every
// cell shows the text its field's conversion gives. A save writes a row the user has not changed
// with exactly the bytes it was loaded with, and an edited row as converting its cells' texts
// back writes it. The reference here follows that text pipeline literally, on files full of
// awkward bytes: -0, not-a-number floats with payloads, unprintable and high bytes, odd
// wide-text sizes, 16-bit compact texts, long length forms for short texts.
#include "CellReference.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "SkillSoundGrpUnit.h"
#include "RowStore.h"
#include "FileReplacement.h"
#include "TableDocument.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <random>

using gridstore::PackedRow;
using testfiles::Bytes;

namespace {

// Records what the table operations set.
class Gauge : public tables::TGauge {
public:
    int MaxValue() const override { return max_; }
    void SetMaxValue(int value) override { max_ = value; }
    int Progress() const override { return progress_; }
    void SetProgress(int value) override { progress_ = value; }

private:
    int max_ = 0;
    int progress_ = 0;
};

// A document of the table holding the plain file read, as the window's load fills its grid.
template <class Table>
std::unique_ptr<document::TableDocument> Loaded(const std::string& path, char sep, tables::TGauge* gauge)
{
    auto doc = document::MakeTableDocumentOf<Table>();
    doc->SetDecimalSeparator(sep);
    doc->PutLoaded(doc->ReadPlainFile(path, gauge));
    return doc;
}

class AwkwardBytes {
public:
    explicit AwkwardBytes(unsigned seed) : rng_(seed) {}

    void Int(Bytes& b) { Put32(b, Bits()); }

    void Float(Bytes& b)
    {
        static const std::uint32_t special[] = {0x80000000u, 0x7FC00000u, 0xFFC00001u, 0x7F800001u, 0x7F800000u,
                                                0xFF800000u, 0x00000001u, 0x3F8CCCCDu, 0x3A21D1ADu, 0u};
        Put32(b, Below(3) == 0 ? Bits() : special[Below(std::size(special))]);
    }

    void Wide(Bytes& b)
    {
        const std::uint32_t n = Below(4) == 0 ? 0 : Below(13);
        Put32(b, n);
        for (std::uint32_t i = 0; i < n; ++i) b.push_back(i % 2 && Below(3) ? 0 : Byte());
    }

    void Compact(Bytes& b)
    {
        switch (Below(4)) {
        case 0: {  // as the writer writes it
            const std::uint8_t n = static_cast<std::uint8_t>(Below(10));
            b.push_back(static_cast<std::uint8_t>(n + 1));
            for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(0x20 + Below(0x5F)));
            b.push_back(0);
            break;
        }
        case 1: {  // one-byte length of 16-bit characters
            const std::uint8_t chars = static_cast<std::uint8_t>(Below(8));
            b.push_back(static_cast<std::uint8_t>(0x80 + chars));
            for (int i = 0; i < 2 * chars; ++i) b.push_back(i % 2 ? 0 : Byte());
            break;
        }
        case 2: {  // two-byte length 0x40, 8- or 16-bit body as its second byte says
            Bytes body;
            const std::uint32_t size = 2 + Below(12);
            for (std::uint32_t i = 0; i < size; ++i) body.push_back(Byte());
            if (body[1] == 0 && size % 2) body.push_back(0);
            const std::uint32_t v =
                body[1] == 0 ? static_cast<std::uint32_t>(body.size() / 2) : static_cast<std::uint32_t>(body.size());
            b.push_back(static_cast<std::uint8_t>(0x40 | (v & 0x3F)));
            b.push_back(static_cast<std::uint8_t>(v >> 6));
            b.insert(b.end(), body.begin(), body.end());
            break;
        }
        default: {  // two-byte length 0xC0: 16-bit characters, whatever they are
            const std::uint32_t chars = Below(9);
            b.push_back(static_cast<std::uint8_t>(0xC0 | chars));
            b.push_back(0);
            for (std::uint32_t i = 0; i < 2 * chars; ++i) b.push_back(Byte());
        }
        }
    }

    template <class Info>
    Bytes File(int records)
    {
        Bytes b;
        Put32(b, static_cast<std::uint32_t>(records));
        for (int r = 0; r < records; ++r)
            for (const auto& f : Info::Fields()) {
                switch (f.kind) {
                case tables::FieldKind::Int32: Int(b); break;
                case tables::FieldKind::Float32: Float(b); break;
                case tables::FieldKind::WideText: Wide(b); break;
                case tables::FieldKind::CompactText: Compact(b); break;
                }
            }
        return b;
    }

private:
    std::uint32_t Bits() { return static_cast<std::uint32_t>(rng_()); }
    std::uint32_t Below(std::size_t n) { return static_cast<std::uint32_t>(rng_() % n); }
    std::uint8_t Byte()
    {
        // ASCII, controls, Latin-1 letters, and the halves of Cyrillic letters and surrogates.
        static const std::uint8_t pool[] = {'A', 'z', ' ', '~', 0x19, 0x00, 0x01, 0x7F, 0x85,
                                            0xE9, 0xFF, '0', 0x04, 0xD8, 0xDC, 0x3D};
        return pool[Below(std::size(pool))];
    }
    static void Put32(Bytes& b, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::mt19937 rng_;
};

// The text pipeline, literally: the table's file constructor, every field to its cell text,
// every text back through its conversion into a new table, and the table's Save.
template <class Table>
std::vector<std::vector<std::string>> ReferenceCells(const std::string& path, char sep)
{
    return cellreference::RecordCellTexts(Table(path, nullptr), sep);
}

template <class Table>
Bytes ReferenceSave(const std::vector<std::vector<std::string>>& rows, char sep)
{
    using Info = typename Table::InfoArray::value_type;
    Table t(static_cast<std::int32_t>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t k = 0; k < Info::Fields().size(); ++k)
            gridstore::SetFieldFromText(t.Items[r], Info::Fields()[k], rows[r][k], sep);
    tables::TMemoryStream s;
    t.Write(s, nullptr);
    return s.Bytes();
}

// What a save of a loaded file must write: the count, each unedited record's bytes as they are
// in the file, each edited row (its cell texts given) field by field: a field whose cell still
// shows the loaded text with its loaded bytes, any other through the text pipeline; the trailer.
template <class Table>
Bytes ExpectedSave(const Bytes& file, const std::vector<std::vector<std::string>>& loaded,
                   const std::vector<std::vector<std::string>>& cells, const std::vector<bool>& edited, char sep)
{
    using Info = typename Table::InfoArray::value_type;
    const auto& fields = Info::Fields();
    tables::TMemoryStream in(file);
    in.SetPosition(0);
    tables::TMemoryStream out;
    tables::WriteInt32(out, tables::ReadInt32(in));
    for (std::size_t r = 0; r < cells.size(); ++r) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const std::size_t start = in.Position();
            gridstore::SkipField(in, fields[k]);
            if (edited[r] && cells[r][k] != loaded[r][k]) {
                Info rec;
                gridstore::SetFieldFromText(rec, fields[k], cells[r][k], sep);
                Table::WriteField(out, fields[k], rec);
            } else {
                out.Write(file.data() + start, in.Position() - start);
            }
        }
    }
    tables::WriteTrailer(out);
    return out.Bytes();
}

template <class Table>
void CheckAgainstTheTextPipeline(unsigned seed, char sep)
{
    using Info = typename Table::InfoArray::value_type;
    const int cols = static_cast<int>(Info::Fields().size());
    testfiles::TempDir dir;
    AwkwardBytes gen(seed);
    const Bytes file = gen.File<Info>(60);
    testfiles::WriteAll(dir.File("in.tmp"), file);
    const auto expectedCells = ReferenceCells<Table>(dir.File("in.tmp"), sep);

    Gauge gauge;
    const auto doc = Loaded<Table>(dir.File("in.tmp"), sep, &gauge);
    gridstore::RowStore& grid = doc->Rows();
    ASSERT_EQ(grid.RowCount(), 61);
    for (int r = 1; r <= 60; ++r) {
        for (int c = 0; c < cols; ++c)
            ASSERT_EQ(grid.Cell(c, r), expectedCells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)])
                << "row " << r << " column " << c;
        // A loaded row packed whole (as a copy or a replace makes it) holds the same texts.
        ASSERT_EQ(grid.PackedRowAt(r), PackedRow::Pack(expectedCells[static_cast<std::size_t>(r - 1)])) << "row " << r;
    }

    // Some rows edited (made texts), the others as loaded: every seventh row has one cell set to
    // the text it shows (a row of its own texts, every cell unchanged), every fourteenth also
    // gets a new number in its first column, and from row 3 on, every 21st row has a text
    // pasted over it (a row of its own texts again).
    std::vector<bool> edited(60, false);
    auto cells = expectedCells;
    for (int r = 1; r <= 60; r += 7) {
        const auto i = static_cast<std::size_t>(r - 1);
        edited[i] = true;
        grid.Commit(grid.MakeCellChange(cols - 1, r, grid.Cell(cols - 1, r)), {});
        std::vector<std::string> again;
        for (int c = 0; c < cols; ++c) again.push_back(grid.Cell(c, r));
        EXPECT_EQ(again, expectedCells[i]);
        if (r % 2 == 0) {
            cells[i][0] = "123";
            grid.Commit(grid.MakeCellChange(0, r, "123"), {});
        }
    }
    std::size_t lastText = 0;
    for (std::size_t k = 0; k < Info::Fields().size(); ++k)
        if (Info::Fields()[k].IsText()) lastText = k;
    for (int r = 3; r <= 60; r += 21) {
        const auto i = static_cast<std::size_t>(r - 1);
        edited[i] = true;
        cells[i][lastText] = "Удар силы";
        grid.Commit(grid.MakeRowsChange(r, 1, {PackedRow::Pack(cells[i])}, 1), {});
    }
    const auto table = doc->FormatPlainTable();
    files::TemporaryFile out(dir.File("out.ses"));
    table->WriteTo(out, &gauge);
    EXPECT_EQ(testfiles::ReadAll(out.Path()), ExpectedSave<Table>(file, expectedCells, cells, edited, sep));
    EXPECT_EQ(gauge.MaxValue(), 60);
    EXPECT_EQ(gauge.Progress(), 60);
}

}  // namespace

TEST(LoadedRows, ShowTheTextPipelineAndSaveUnchangedRowsByteForByte)
{
    for (unsigned seed = 1; seed <= 5; ++seed)
        for (char sep : {'.', ','}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " separator " << sep);
            CheckAgainstTheTextPipeline<tables::TSkillName_e>(seed, sep);
            CheckAgainstTheTextPipeline<tables::TSkillGrp>(seed, sep);
            CheckAgainstTheTextPipeline<tables::TSkillSoundGrp>(seed, sep);
        }
}

TEST(LoadedRows, ReadingAndSavingFailAsTheTableDoes)
{
    testfiles::TempDir dir;
    // A negative wide-text size in the second record.
    Bytes b = testfiles::Hex("02 00 00 00");
    tables::TSkillGrp two(2);
    tables::TMemoryStream s;
    two.Write(s, nullptr);
    const Bytes all = s.Bytes();
    Bytes rec(all.begin() + 4, all.end() - 13);
    b.insert(b.end(), rec.begin(), rec.end());
    // ani_char's size, 36 bytes into the second record.
    for (int i = 0; i < 4; ++i) b[4 + 76 + 36 + static_cast<std::size_t>(i)] = 0xFF;
    testfiles::WriteAll(dir.File("bad.tmp"), b);
    const auto page = document::MakeTableDocumentOf<tables::TSkillGrp>();
    try {
        tables::TSkillGrp t(dir.File("bad.tmp"), nullptr);
        FAIL() << "the table read it";
    } catch (const tables::TableError& e) {
        EXPECT_THROW(
            {
                try {
                    page->ReadPlainFile(dir.File("bad.tmp"), nullptr);
                } catch (const tables::TableError& mine) {
                    EXPECT_STREQ(mine.what(), e.what());
                    throw;
                }
            },
            tables::TableError);
    }

    // A name too long for a compact text is refused when the table is written, after every
    // cell converted: a bad number further down is reported first.
    const auto namePage = document::MakeTableDocumentOf<tables::TSkillName_e>();
    gridstore::RowStore& names = namePage->Rows();
    names.Replace(
        names.MakeContent({PackedRow::Filled(6, "h"), PackedRow::Pack({"1", "1", std::string(16383, 'x'), "", "", ""}),
                           PackedRow::Pack({"2", "oops", "", "", "", ""})}),
        nullptr, 1);
    EXPECT_THROW(namePage->FormatPlainTable(), celltext::ConversionError);
    names.Commit(names.MakeCellChange(1, 2, "2"), {});
    const auto table = namePage->FormatPlainTable();
    Gauge gauge;
    {
        files::TemporaryFile out(dir.File("long.ses"));
        EXPECT_THROW(table->WriteTo(out, &gauge), tables::TableError);
        EXPECT_EQ(testfiles::ReadAll(out.Path()), Bytes{}) << "nothing is written";
    }
    ASSERT_TRUE(namePage->FailedCell());
    EXPECT_EQ(namePage->FailedCell()->col, 2);
    EXPECT_EQ(namePage->FailedCell()->row, 1);
    EXPECT_EQ(gauge.MaxValue(), 2);
    EXPECT_EQ(gauge.Progress(), 0);
}

// The search compares loaded number cells as numbers, in batches, reading ahead; what it finds
// must be the first row whose cell text is the query, as a row-by-row look at the texts finds.
namespace {

template <class Table>
void CheckFindEqual(const std::vector<int>& columnsSearched)
{
    using Info = typename Table::InfoArray::value_type;
    const int cols = static_cast<int>(Info::Fields().size());
    const int records = 2600;  // more than two batches of the search
    testfiles::TempDir dir;
    AwkwardBytes gen(7);
    testfiles::WriteAll(dir.File("in.tmp"), gen.File<Info>(records));
    const auto doc = Loaded<Table>(dir.File("in.tmp"), '.', nullptr);
    gridstore::RowStore& grid = doc->Rows();
    const gridstore::RowStore& model = grid;

    // Some rows become texts: a cell copied from a later loaded row (the earlier text row must
    // win) or a number written in a form no loaded cell shows. Rows 939 to 2599 stay loaded, a
    // run longer than the search's batch of 1024.
    for (int r : {5, 316, 627, 938, 2600})
        for (int c = 0; c < cols; ++c)
            grid.Commit(grid.MakeCellChange(
                            c, r, r % 2 ? grid.Cell(c, r + 200 <= records ? r + 200 : 1) : "0" + grid.Cell(c, r)),
                        {});

    for (const int c : columnsSearched) {
        std::vector<std::string> column(static_cast<std::size_t>(records) + 1);
        for (int r = 1; r <= records; ++r) column[static_cast<std::size_t>(r)] = grid.Cell(c, r);
        std::vector<std::string> queries = {"", "-0", "+1", "$10", "id", std::string(40, '9')};
        for (const int r : {1, 2, 5, 205, 938, 939, 940, 1962, 1963, 1964, 2599, 2600}) {
            const std::string& cell = column[static_cast<std::size_t>(r)];
            for (const std::string& q : {cell, "0" + cell, " " + cell, "+" + cell, cell + " "}) queries.push_back(q);
        }
        for (const std::string& q : queries)
            for (const int from : {1, 3, 1000}) {
                int expected = -1;
                for (int r = from; r <= records && expected < 0; ++r)
                    if (column[static_cast<std::size_t>(r)] == q) expected = r;
                ASSERT_EQ(model.FindEqual(c, from, records, q), expected)
                    << "column " << c << " from row " << from << " query \"" << q << '"';
            }
    }
}

}  // namespace

TEST(LoadedRows, FindEqualFindsTheFirstRowShowingTheText)
{
    // Every column of the skill groups: numbers before and after the texts.
    std::vector<int> all(tables::TSkillGrpInfo::Fields().size());
    for (std::size_t c = 0; c < all.size(); ++c) all[c] = static_cast<int>(c);
    CheckFindEqual<tables::TSkillGrp>(all);
    // The sound table's numbers, a text and a float.
    CheckFindEqual<tables::TSkillSoundGrp>({0, 1, 2, 5, 64});
}
