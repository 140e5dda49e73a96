// Tables through comma- and tab-separated sheets and back: export then import giving the same
// plain file on all three tables, the forms a spreadsheet makes of numbers, a grid's rows
// exported and imported as a save converts them, and a damaged table reported as its reader does.
#include "CellText.h"
#include "FileReplacement.h"
#include "KindTypes.h"
#include "SheetFixture.h"
#include "SheetTables.h"
#include "TableDocument.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "SkillSoundGrpUnit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using sheets::SheetError;
using sheets::SheetForm;

namespace {

using sheetfixture::Export;
using sheetfixture::HeaderLine;
using sheetfixture::Import;
using sheetfixture::kBlockSizes;
using sheetfixture::PlainBytes;
using sheetfixture::ReadAllRows;

// Texts of every script among them (UTF-8): Russian, Korean, Chinese, Thai, Greek, Portuguese,
// an emoji beyond U+FFFF, written as 16-bit texts, and a quoted one.
const char* const kTexts[] = {"",
                              "plain",
                              "a,b",
                              "say \"hi\"",
                              " lead",
                              "trail ",
                              "007",
                              "0",
                              "1e10",
                              "-",
                              "\"",
                              "  ",
                              "x\"",
                              "1,5",
                              "'q'",
                              "~",
                              "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 \xD1\x81\xD0\xB8\xD0\xBB\xD1\x8B",
                              "\xED\x95\x9C\xEA\xB8\x80, \xE4\xB8\xAD\xE6\x96\x87",
                              "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2 \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
                              "R\xC3\xA1pido \"\xF0\x9F\x98\x80\""};

float FromBits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
std::uint32_t BitsOf(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Floats whose cell text reads back as other bits, with the text a sheet writes for each; and
// floats whose sheet text is their cell text (nullptr).
const struct {
    std::uint32_t bits;
    const char* sheetText;
} kFloatBits[] = {
    {0x80000000u, "-0.00000000"},     {0x7FA00001u, "NAN(0x7FA00001)"}, {0xFFC00000u, "NAN(0xFFC00000)"},
    {0x7F800001u, "NAN(0x7F800001)"}, {0xFFFFFFFFu, "NAN(0xFFFFFFFF)"}, {0x7FC00000u, nullptr},
    {0x00000000u, nullptr},           {0x00000001u, nullptr},           {0x80000001u, nullptr},
    {0x3F8CCCCDu, nullptr},           {0xFF800000u, nullptr},           {0x7F7FFFFFu, nullptr},
};

// Every float form the cells show: fixed with 8 decimals, rounded to 10 digits, scientific from
// 1E10, the shortest exact digits of small values, the limits, infinities and not-a-number.
const float kFloats[] = {0.0f,
                         1500.0f,
                         -1.5f,
                         1.1f,
                         0.1f,
                         123456.789f,
                         1.5e10f,
                         -3.4028235e38f,
                         std::numeric_limits<float>::max(),
                         1.17549435e-38f,
                         1e-45f,
                         0.001234567f,
                         1e-9f,
                         16777217.0f,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         FromBits(0x80000000u),   // -0.0
                         FromBits(0x7FA00001u),   // a NaN with a payload
                         FromBits(0xFFC00000u)};  // the NaN of an invalid operation

const std::int32_t kInts[] = {0, 1, -1, 7, 2147483647, -2147483647 - 1, 1000000, -99740};

// Fills every field of every record from the lists above, each field a different mix.
template <class Table>
Table AwkwardTable(int count)
{
    Table table(count);
    const auto& fields = sheets::InfoOf<Table>::Fields();
    for (int r = 0; r < count; ++r) {
        auto& rec = table.Items[static_cast<std::size_t>(r)];
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const std::size_t pick = static_cast<std::size_t>(r) * 7 + k * 3;
            switch (fields[k].kind) {
            case tables::FieldKind::Int32: rec.*fields[k].int32 = kInts[pick % std::size(kInts)]; break;
            case tables::FieldKind::Float32: rec.*fields[k].float32 = kFloats[pick % std::size(kFloats)]; break;
            case tables::FieldKind::WideText:
            case tables::FieldKind::CompactText: rec.*fields[k].text = kTexts[pick % std::size(kTexts)]; break;
            }
        }
    }
    return table;
}

template <class T>
class SheetTables : public ::testing::Test {
};
TYPED_TEST_SUITE(SheetTables, kindtypes::TableTypes);

TYPED_TEST(SheetTables, ExportThenImportGivesTheSamePlainFile)
{
    auto table = AwkwardTable<TypeParam>(60);
    const std::string plain = PlainBytes(table);
    for (const SheetForm form : {SheetForm::Csv, SheetForm::Tsv}) {
        const std::string sheet = Export<TypeParam>(plain, form);
        EXPECT_EQ(sheet.rfind(HeaderLine<TypeParam>(sheets::Delimiter(form)), 0), 0u);
        for (const std::int64_t rowsPerBlock : kBlockSizes) {
            SCOPED_TRACE(rowsPerBlock);
            EXPECT_EQ(Export<TypeParam>(plain, form, '.', rowsPerBlock), sheet);
            EXPECT_EQ(Import<TypeParam>(sheet, form, '.', rowsPerBlock), plain);
        }
    }
}

TYPED_TEST(SheetTables, ExportShowsTheGridsCellTexts)
{
    auto table = AwkwardTable<TypeParam>(5);
    const std::string plain = PlainBytes(table);
    // The grid's cells are the loaded file's cell texts; the sheet's rows must read back as them.
    testfiles::TempDir dir;
    const std::string path = dir.File("table.dat");
    testfiles::WriteAll(path, testfiles::Bytes(plain.begin(), plain.end()));
    const auto doc = document::MakeTableDocumentOf<TypeParam>();
    doc->SetDecimalSeparator(',');
    doc->PutLoaded(doc->ReadPlainFile(path, nullptr));
    gridstore::RowStore& store = doc->Rows();
    store.Commit(store.MakeCellChange(0, 2, " edited, \"text\""), {});  // an edited row: its own texts

    std::string fromGrid;
    sheets::SheetWriter writer(SheetForm::Csv, [&](const char* d, std::size_t n) { fromGrid.append(d, n); });
    sheets::WriteGridRows<TypeParam>(store, store.RowCount() - 1, writer, nullptr);

    const auto read = ReadAllRows(fromGrid, SheetForm::Csv);
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[0], doc->Header());
    const auto& fields = sheets::InfoOf<TypeParam>::Fields();
    for (int r = 1; r <= 5; ++r) {
        std::vector<std::string_view> cells;
        store.RowCellViews(r, cells);
        std::vector<std::string> shown(cells.begin(), cells.end());
        // A sheet's floats have ".", whatever the grid's separator.
        for (std::size_t k = 0; k < shown.size(); ++k)
            if (fields[k].kind == tables::FieldKind::Float32) std::replace(shown[k].begin(), shown[k].end(), ',', '.');
        EXPECT_EQ(read[static_cast<std::size_t>(r)], shown);
    }
    EXPECT_EQ(read[2][0], " edited, \"text\"");
    // The page's sheet: the grid's decimal comma becomes the sheet's ".", and a float still as
    // loaded is written as the plain export writes it (its exact form where its cell text would
    // read back as other bits).
    std::string fromPage;
    sheets::SheetWriter pageWriter(SheetForm::Csv, [&](const char* d, std::size_t n) { fromPage.append(d, n); });
    doc->WriteSheet(pageWriter, nullptr);
    const std::string withDot = Export<TypeParam>(plain, SheetForm::Csv, '.');
    EXPECT_EQ(ReadAllRows(withDot, SheetForm::Csv)[3], ReadAllRows(fromPage, SheetForm::Csv)[3]);
}

TYPED_TEST(SheetTables, GridImportSavesAsThePlainImport)
{
    auto table = AwkwardTable<TypeParam>(40);
    const std::string plain = PlainBytes(table);
    const std::string sheet = Export<TypeParam>(plain, SheetForm::Tsv);
    const std::vector<std::string> packed = sheets::ReadPackedRows<TypeParam>(sheet, SheetForm::Tsv, '.', nullptr);
    ASSERT_EQ(packed.size(), 40u);

    // The rows as the window puts them in a grid, then saved as the window saves.
    const auto doc = document::MakeTableDocumentOf<TypeParam>();
    const auto header = doc->Header();
    std::vector<std::string> content{gridstore::PackedRow::Pack(header)};
    content.insert(content.end(), packed.begin(), packed.end());
    gridstore::RowStore& store = doc->Rows();
    store.Replace(store.MakeContent(content), nullptr, 1);
    EXPECT_EQ(store.Cell(0, 1), ReadAllRows(sheet, SheetForm::Tsv)[1][0]);
    testfiles::TempDir dir;
    ASSERT_EQ(store.RowCount() - 1, 40);
    const auto rows = doc->FormatPlainTable();
    {
        files::TemporaryFile file(dir.File("saved.ses"));
        rows->WriteTo(file, nullptr);
        const testfiles::Bytes saved = testfiles::ReadAll(file.Path());
        EXPECT_EQ(std::string(saved.begin(), saved.end()), plain);
    }
}

// Every float's bits go through a sheet and back: exported from the plain file and imported
// again, and exported from a page's loaded rows (a row as loaded, and an edited row whose float
// cell is still as loaded) and loaded back into a page as the window's sheet load does, then
// saved. A float whose cell text would read back as other bits is written in its exact form; the
// grid still shows its cell text.
TEST(SheetTables, FloatBitsComeBackFromASheet)
{
    using Table = tables::TSkillGrp;
    constexpr int kHitTime = 7;  // SkillGrp's float column
    const int n = static_cast<int>(std::size(kFloatBits));
    Table table(n);
    for (int r = 0; r < n; ++r) {
        table.Items[static_cast<std::size_t>(r)].skill_id = r;
        table.Items[static_cast<std::size_t>(r)].hit_time = FromBits(kFloatBits[r].bits);
    }
    const std::string plain = PlainBytes(table);
    for (const SheetForm form : {SheetForm::Csv, SheetForm::Tsv}) {
        const std::string sheet = Export<Table>(plain, form);
        const auto cells = ReadAllRows(sheet, form);
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(n + 1));
        for (int r = 0; r < n; ++r) {
            const auto& c = kFloatBits[r];
            SCOPED_TRACE(::testing::Message() << std::hex << c.bits);
            const std::string shown = celltext::FloatCellText(FromBits(c.bits), '.');
            EXPECT_EQ(cells[static_cast<std::size_t>(r + 1)][kHitTime], c.sheetText ? c.sheetText : shown);
        }
        for (const std::int64_t rowsPerBlock : kBlockSizes) EXPECT_EQ(Import<Table>(sheet, form, '.', rowsPerBlock), plain);
    }

    // A page: the rows loaded, row 2 edited in another cell, with "," as its separator.
    testfiles::TempDir dir;
    const std::string path = dir.File("table.dat");
    testfiles::WriteAll(path, testfiles::Bytes(plain.begin(), plain.end()));
    const auto doc = document::MakeTableDocumentOf<Table>();
    doc->SetDecimalSeparator(',');
    doc->PutLoaded(doc->ReadPlainFile(path, nullptr));
    gridstore::RowStore& store = doc->Rows();
    store.Commit(store.MakeCellChange(0, 2, "100"), {});
    std::string fromPage;
    sheets::SheetWriter writer(SheetForm::Csv, [&](const char* d, std::size_t size) { fromPage.append(d, size); });
    doc->WriteSheet(writer, nullptr);
    EXPECT_EQ(store.Cell(kHitTime, 1), "0,00000000");  // the grid shows -0.0 as it always did
    EXPECT_EQ(store.Cell(kHitTime, 2), "NAN");
    const auto pageCells = ReadAllRows(fromPage, SheetForm::Csv);
    EXPECT_EQ(pageCells[1][kHitTime], "-0.00000000");
    EXPECT_EQ(pageCells[2][kHitTime], "NAN(0x7FA00001)");

    // Loaded back into a page and saved: the same bits, and the edited id.
    const std::vector<std::string> packed = doc->ReadSheetRows(fromPage, SheetForm::Csv, nullptr);
    std::vector<std::string> content{gridstore::PackedRow::Pack(doc->Header())};
    content.insert(content.end(), packed.begin(), packed.end());
    store.Replace(store.MakeContent(content), nullptr, 1);
    table.Items[1].skill_id = 100;  // the edit
    const std::string expected = PlainBytes(table);
    files::TemporaryFile file(dir.File("saved.ses"));
    doc->FormatPlainTable()->WriteTo(file, nullptr);
    const testfiles::Bytes saved = testfiles::ReadAll(file.Path());
    tables::TMemoryStream back(std::vector<std::uint8_t>(saved.begin(), saved.end()));
    const Table read(back, nullptr);
    for (int r = 0; r < n; ++r)
        EXPECT_EQ(BitsOf(read.Items[static_cast<std::size_t>(r)].hit_time), kFloatBits[r].bits) << r;
    EXPECT_EQ(std::string(saved.begin(), saved.end()), expected);
}

TEST(SheetImport, TakesTheFormsASpreadsheetMakesOfNumbers)
{
    // hit_time is SkillGrp's float, column 8; skill_id and skill_level are integers.
    const struct {
        const char* cell;
        float value;
    } floats[] = {
        {"1500", 1500.0f},    {"1500.00000000", 1500.0f},
        {"1.5E+10", 1.5e10f}, {"1.5e10", 1.5e10f},
        {"1.5E10", 1.5e10f},  {"-.5", -0.5f},
        {"+2", 2.0f},         {"1.10000002", 1.1f},
        {"1.1", 1.1f},        {"3.4028235E+38", 3.4028235e38f},
        {"1.2E-5", 1.2e-5f},  {" 7 ", 7.0f},
        {"0", 0.0f},          {"INF", std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(c.cell);
        const std::string sheet =
            HeaderLine<tables::TSkillGrp>() + "+12,0012,0,0,0,0,0," + c.cell + ",0,,,,,0,0,0,0,0,0\r\n";
        const std::string plain = Import<tables::TSkillGrp>(sheet, SheetForm::Csv);
        tables::TMemoryStream s =
            tables::TMemoryStream::View(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
        tables::TSkillGrp table(s, nullptr);
        ASSERT_EQ(table.Count, 1);
        EXPECT_EQ(table.Items[0].hit_time, c.value);
        EXPECT_EQ(table.Items[0].skill_id, 12);
        EXPECT_EQ(table.Items[0].skill_level, 12);
    }
}

TEST(SheetExport, ADamagedTableIsReportedAsTheTableReaderReportsIt)
{
    auto table = AwkwardTable<tables::TSkillGrp>(30);
    const std::string plain = PlainBytes(table);
    // Cut inside a late record, and a negative text length in a middle record: the table's
    // reader names each, and an export in blocks names the same, not a fault of a later block.
    tables::TMemoryStream s =
        tables::TMemoryStream::View(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
    tables::TSkillGrp::ReadCount(s);
    for (int r = 0; r < 12; ++r) tables::TSkillGrp::SkipRecord(s);
    for (const auto& f : sheets::InfoOf<tables::TSkillGrp>::Fields()) {
        if (f.kind == tables::FieldKind::WideText) break;
        gridstore::SkipField(s, f);
    }
    std::string badLength = plain.substr(0, plain.size() * 9 / 10);
    badLength.replace(s.Position(), 4, "\xFF\xFF\xFF\xFF");
    const std::string cutShort = plain.substr(0, plain.size() * 9 / 10);
    for (const std::string& damaged : {cutShort, badLength}) {
        std::string expected;
        try {
            tables::TMemoryStream whole(std::vector<std::uint8_t>(damaged.begin(), damaged.end()));
            tables::TSkillGrp reader(whole, nullptr);
            ADD_FAILURE() << "the reader took it";
        } catch (const tables::TableError& e) {
            expected = e.what();
        }
        for (const std::int64_t rowsPerBlock : kBlockSizes) {
            SCOPED_TRACE(rowsPerBlock);
            try {
                Export<tables::TSkillGrp>(damaged, SheetForm::Csv, '.', rowsPerBlock);
                ADD_FAILURE() << "no error";
            } catch (const tables::TableError& e) {
                EXPECT_EQ(e.what(), expected);
            }
        }
    }
}

}  // namespace
