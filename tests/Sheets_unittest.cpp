// Comma- and tab-separated sheets of the tables: the writer's quoting and the reader's parsing on
// awkward cells, export then import giving the same plain file on all three tables, the forms a
// spreadsheet makes of numbers, a grid's rows exported and imported as a save converts them,
// and each malformed sheet giving its own error that names where the fault is.
#include "CellText.h"
#include "FileReplacement.h"
#include "KindTypes.h"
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

std::string Written(SheetForm form, const std::vector<std::vector<std::string>>& rows)
{
    std::string out;
    sheets::SheetWriter writer(form, [&](const char* data, std::size_t size) { out.append(data, size); });
    for (const auto& row : rows) {
        for (const auto& cell : row) writer.Cell(cell);
        writer.EndRow();
    }
    writer.Finish();
    return out;
}

std::vector<std::vector<std::string>> ReadAllRows(std::string_view text, SheetForm form)
{
    sheets::SheetReader reader(text, form);
    std::vector<std::string_view> cells;
    std::vector<std::vector<std::string>> rows;
    while (reader.NextRow(cells)) rows.emplace_back(cells.begin(), cells.end());
    return rows;
}

template <class Table>
std::string HeaderLine(char delimiter = ',')
{
    std::string line;
    for (const auto& name : tables::FieldNames<typename Table::InfoArray::value_type>()) {
        if (!line.empty()) line += delimiter;
        line += name;
    }
    return line + "\r\n";
}

template <class Table>
std::string PlainBytes(Table& table)
{
    tables::TMemoryStream s;
    table.Write(s, nullptr);
    return std::string(reinterpret_cast<const char*>(s.Data()), s.Position());
}

// Export and import in blocks of this many rows: the default, and blocks so small that every
// row is cut and converted apart from its neighbours, on another thread.
const std::int64_t kBlockSizes[] = {sheets::kRowsPerBlock, 1, 7};

template <class Table>
std::string Export(const std::string& plain, SheetForm form, char sep = '.',
                   std::int64_t rowsPerBlock = sheets::kRowsPerBlock)
{
    std::string out;
    sheets::SheetWriter writer(form, [&](const char* data, std::size_t size) { out.append(data, size); });
    tables::TMemoryStream s =
        tables::TMemoryStream::View(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
    sheets::WritePlainTable<Table>(s, writer, sep, nullptr, rowsPerBlock);
    return out;
}

template <class Table>
std::string Import(const std::string& sheet, SheetForm form, char sep = '.',
                   std::int64_t rowsPerBlock = sheets::kRowsPerBlock)
{
    std::string out;
    const sheets::PlainFileSink sink{
        [&](const char* data, std::size_t size) { out.append(data, size); },
        [&](std::uint64_t offset, const char* data, std::size_t size) { out.replace(offset, size, data, size); }};
    sheets::ReadPlainTable<Table>(sheet, form, sep, sink, nullptr, rowsPerBlock);
    return out;
}

// ---- Writing and reading cells -----------------------------------------------------------------

struct CellCase {
    const char* cell;
    const char* csv;
    const char* tsv;
};

// Each cell as the writer puts it in each form: quoted where a spreadsheet would otherwise split,
// join or trim it, doubled quotes inside; left alone otherwise (leading zeros included: the
// sheet keeps them, what a spreadsheet shows is its own affair).
const CellCase kCells[] = {
    {"plain", "plain", "plain"},
    {"", "", ""},
    {"a,b", "\"a,b\"", "a,b"},
    {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
    {"\"", "\"\"\"\"", "\"\"\"\""},
    {" lead", "\" lead\"", "\" lead\""},
    {"trail ", "\"trail \"", "\"trail \""},
    {" ", "\" \"", "\" \""},
    {"in side", "in side", "in side"},
    {"007", "007", "007"},
    {"1,50000000", "\"1,50000000\"", "1,50000000"},
    {"-1.5E-30", "-1.5E-30", "-1.5E-30"},
    {"~!#$%&'()*+-./:;<=>?@[\\]^_`{|}", "~!#$%&'()*+-./:;<=>?@[\\]^_`{|}", "~!#$%&'()*+-./:;<=>?@[\\]^_`{|}"},
};

TEST(SheetWriter, QuotesOnlyWhatASpreadsheetWouldMisread)
{
    for (const CellCase& c : kCells) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(Written(SheetForm::Csv, {{"x", c.cell, "y"}}), std::string("x,") + c.csv + ",y\r\n");
        EXPECT_EQ(Written(SheetForm::Tsv, {{"x", c.cell, "y"}}), std::string("x\t") + c.tsv + "\ty\r\n");
    }
}

TEST(SheetWriter, EveryCellReadsBackInBothForms)
{
    std::vector<std::string> row;
    for (const CellCase& c : kCells) row.push_back(c.cell);
    for (const SheetForm form : {SheetForm::Csv, SheetForm::Tsv}) {
        // Many rows, so the text is handed over in more than one piece.
        std::vector<std::vector<std::string>> rows(20000, row);
        const std::string text = Written(form, rows);
        EXPECT_EQ(ReadAllRows(text, form), rows);
    }
}

TEST(SheetReader, TakesWhatSpreadsheetsAndEditorsWrite)
{
    using Rows = std::vector<std::vector<std::string>>;
    const struct {
        const char* text;
        Rows rows;
    } cases[] = {
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"\xEF\xBB\xBF"
         "a,b\r\nc,d\r\n",
         {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\nc,d\r\n\r\n\n", {{"a", "b"}, {"c", "d"}}},
        {"a,\r\n,\r\n", {{"a", ""}, {"", ""}}},
        {"\"a\r\nb\",c\r\nd,e\r\n", {{"a\r\nb", "c"}, {"d", "e"}}},
        {"5\" gun,x\r\n", {{"5\" gun", "x"}}},
        {"\"\",\"\"\"\"\r\n", {{"", "\""}}},
        {"\"a\"\"b\"\"c\",\"\"\"x\"\r\n", {{"a\"b\"c", "\"x"}}},
        {"", {}},
        {"\xEF\xBB\xBF", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadAllRows(c.text, SheetForm::Csv), c.rows);
        EXPECT_EQ(sheets::SheetReader::CountRows(c.text, SheetForm::Csv), static_cast<std::int64_t>(c.rows.size()));
    }
}

TEST(SheetReader, NamesTheLineOfEachRowAcrossQuotedLineBreaks)
{
    sheets::SheetReader reader("a,b\r\n\"x\ny\",z\r\nc,d\n\"p\rq\",r\rs,t", SheetForm::Csv);
    std::vector<std::string_view> cells;
    std::vector<std::uint64_t> lines;
    while (reader.NextRow(cells)) lines.push_back(reader.Line());
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{1, 2, 4, 5, 7}));
}

// A reader that skipped rows reads on exactly as one that read them: the same next row, on the
// same line, whatever the line ends, quoted line breaks and faults on the way.
TEST(SheetReader, SkippingRowsLeavesTheReaderWhereReadingThemWould)
{
    const char* const texts[] = {
        "a,b\r\nc,d\r\ne,f\r\n",
        "a,b\nc,d\ne,f",
        "a,b\rc,d\r\ne,f\n\ng,h\r\n\r\n",
        "\xEF\xBB\xBF" "a,\"x\r\ny\"\r\n\"p\rq\",r\rs,\"t\"\"u\"\n5\" gun,v\r\n",
        "a,b\r\nc,\"open\r\nd,e\r\n",
        "a,b\r\n\"x\"y,z\r\nc,d\r\n",
        "\r\n\r\na,b\r\n",
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        sheets::SheetReader reading(text, SheetForm::Csv);
        std::vector<std::string_view> cells;
        std::int64_t read = 0;
        try {
            while (reading.NextRow(cells)) ++read;
        } catch (const SheetError&) {
            // The rows before the fault count; skipping stops before it.
        }
        EXPECT_EQ(sheets::SheetReader::CountRows(text, SheetForm::Csv), read);
        for (std::int64_t k = 0; k <= read; ++k) {
            sheets::SheetReader skipping(text, SheetForm::Csv);
            sheets::SheetReader stepping(text, SheetForm::Csv);
            EXPECT_EQ(skipping.SkipRows(k), k);
            for (std::int64_t i = 0; i < k; ++i) stepping.NextRow(cells);
            std::vector<std::string> expected, found;
            std::string expectedError, foundError;
            try {
                if (stepping.NextRow(cells)) expected.assign(cells.begin(), cells.end());
            } catch (const SheetError& e) {
                expectedError = e.what();
            }
            try {
                if (skipping.NextRow(cells)) found.assign(cells.begin(), cells.end());
            } catch (const SheetError& e) {
                foundError = e.what();
            }
            EXPECT_EQ(found, expected) << "after skipping " << k;
            EXPECT_EQ(foundError, expectedError) << "after skipping " << k;
            EXPECT_EQ(skipping.Line(), stepping.Line()) << "after skipping " << k;
        }
    }
}

TEST(SheetForms, ComeFromTheExtension)
{
    EXPECT_EQ(sheets::FormOfFileName("a/SkillGrp.csv"), SheetForm::Csv);
    EXPECT_EQ(sheets::FormOfFileName("SkillGrp.TSV"), SheetForm::Tsv);
    EXPECT_EQ(sheets::FormOfFileName("SkillGrp.dat"), std::nullopt);
    EXPECT_EQ(sheets::FormOfFileName("csv"), std::nullopt);
}

// ---- Tables through a sheet and back ------------------------------------------------------------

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

// ---- Malformed sheets ---------------------------------------------------------------------------

struct FaultCase {
    const char* what;
    std::string sheet;  // after SkillGrp's header line, unless it begins the file itself
    bool withHeader;
    SheetError::Kind kind;
    std::string message;
    std::uint64_t line;
    std::int64_t row;
    int column;
};

const std::string kGoodRow = "1,1,0,0,0,0,0,1.5,0,a,b,c,d,0,0,0,0,0,0\r\n";

std::vector<FaultCase> FaultCases()
{
    using K = SheetError::Kind;
    const std::string refusedNel = celltext::RefusedCharacterMessage(u"ab\u0085");
    const std::string refusedTab = celltext::RefusedCharacterMessage(u"a\tb");
    return {
        {"empty file", "", false, K::Format,
         "The file is empty: its first line must be the field names of the table, beginning with \"skill_id\".", 1, -1,
         -1},
        {"wrong header", "skill_id,level,UNK_a\r\n", false, K::Format,
         "Line 1 must be the field names of the table, column 2: expected \"skill_level\", found \"level\".", 1, 0, 1},
        {"short header", "skill_id,skill_level\r\n", false, K::Format,
         "Line 1 must be the field names of the table, column 3: expected \"UNK_a\", but the line ends after 2 "
         "names.",
         1, 0, 2},
        {"long header",
         HeaderLine<tables::TSkillGrp>().substr(0, HeaderLine<tables::TSkillGrp>().size() - 2) + ",extra\r\n", false,
         K::Format,
         "Line 1 must be the field names of the table, column 20: expected the line to end after \"UNK_3\", found "
         "\"extra\".",
         1, 0, 19},
        {"short row", kGoodRow + "2,1,0,0,0\r\n", true, K::Format,
         "Line 3 (row 2) is short: it has 5 cells, the table has 19 columns (the first missing is column 6, "
         "\"cast_range\").",
         3, 2, 5},
        {"long row", "1,1,0,0,0,0,0,1.5,0,a,b,c,d,0,0,0,0,0,0,9\r\n", true, K::Format,
         "Line 2 (row 1) is long: it has 20 cells, the table has 19 columns.", 2, 1, 19},
        {"empty line inside", kGoodRow + "\r\n" + kGoodRow, true, K::Format,
         "Line 3 (row 2) is short: it has 1 cell, the table has 19 columns (the first missing is column 2, "
         "\"skill_level\").",
         3, 2, 1},
        {"unclosed quote", kGoodRow + "1,1,0,0,0,0,0,1.5,0,\"a,b,c,d,0,0,0,0,0,0\r\n" + kGoodRow, true, K::Format,
         "Line 3, column 10: the quoted cell that begins here is not closed; the file ends inside it.", 3, -1, 9},
        {"text after a closing quote", "1,1,0,0,0,0,0,1.5,0,\"a\"b,b,c,d,0,0,0,0,0,0\r\n", true, K::Format,
         "Line 2, column 10: a quoted cell must end at its closing quote, but \"b,b,c,d,0,0,0,0,0,0\" follows it (a "
         "quote inside a quoted cell is written twice).",
         2, -1, 9},
        {"bad integer", kGoodRow + "1,1,0,0,12x,0,0,1.5,0,a,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 2, column 5 (\"mp_consume\"), line 3: '12x' is not a valid integer value", 3, 2, 4},
        {"bad float", "1,1,0,0,0,0,0,1.5.0,0,a,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 8 (\"hit_time\"), line 2: '1.5.0' is not a valid floating point value", 2, 1, 7},
        {"thousands separator", "1,1,0,0,0,0,0,\"1,500.00\",0,a,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 8 (\"hit_time\"), line 2: '1,500.00' is not a valid floating point value", 2, 1, 7},
        {"float overflow", "1,1,0,0,0,0,0,1E39,0,a,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 8 (\"hit_time\"), line 2: Floating point overflow", 2, 1, 7},
        {"integer out of range", "1,2147483648,0,0,0,0,0,1,0,a,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 2 (\"skill_level\"), line 2: '2147483648' is not a valid integer value", 2, 1, 1},
        {"refused character", kGoodRow + kGoodRow + "1,1,0,0,0,0,0,1.5,0,a,b,ab\xC2\x85,d,0,0,0,0,0,0\r\n", true,
         K::Cell, "Row 3, column 12 (\"icon_name\"), line 4: " + refusedNel, 4, 3, 11},
        {"refused tab", "1,1,0,0,0,0,0,1.5,0,a\tb,b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 10 (\"ani_char\"), line 2: " + refusedTab, 2, 1, 9},
        {"line break in a quoted cell", "1,1,0,0,0,0,0,1.5,0,\"a\r\nb\",b,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 10 (\"ani_char\"), line 2: " + celltext::RefusedCharacterMessage(u"a\r\nb"), 2, 1, 9},
        {"not UTF-8", "1,1,0,0,0,0,0,1.5,0,a,caf\xE9,c,d,0,0,0,0,0,0\r\n", true, K::Cell,
         "Row 1, column 11 (\"desc\"), line 2: The byte 0xE9 at position 4 is not UTF-8 text: save the file as "
         "UTF-8.",
         2, 1, 10},
        {"first fault in file order", "1,1,0,0,0,0,0,x,0,a,b,c,d,0,0,0,0,0,0\r\n1,1\r\n", true, K::Cell,
         "Row 1, column 8 (\"hit_time\"), line 2: 'x' is not a valid floating point value", 2, 1, 7},
    };
}

TEST(SheetImport, EachMalformedSheetGivesItsOwnError)
{
    for (const FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.what);
        const std::string sheet = (c.withHeader ? HeaderLine<tables::TSkillGrp>() : std::string()) + c.sheet;
        // A plain file in blocks of every size, and a grid's rows.
        for (int target = 0; target < 4; ++target) {
            try {
                if (target < 3)
                    Import<tables::TSkillGrp>(sheet, SheetForm::Csv, '.', kBlockSizes[target]);
                else
                    sheets::ReadPackedRows<tables::TSkillGrp>(sheet, SheetForm::Csv, '.', nullptr);
                ADD_FAILURE() << "no error";
            } catch (const SheetError& e) {
                EXPECT_EQ(e.what(), c.message);
                EXPECT_EQ(e.ErrorKind(), c.kind);
                EXPECT_EQ(e.Line(), c.line);
                EXPECT_EQ(e.Row(), c.row);
                EXPECT_EQ(e.Column(), c.column);
            }
        }
    }
}

TEST(SheetImport, RefusesANameTooLongForItsField)
{
    const std::string longText(tables::MaxCompactTextLength + 1, 'n');
    const std::string fits(tables::MaxCompactTextLength, 'n');
    const std::string header = HeaderLine<tables::TSkillName_e>();
    EXPECT_NO_THROW(Import<tables::TSkillName_e>(header + "1,1," + fits + ",,,\r\n", SheetForm::Csv));
    try {
        Import<tables::TSkillName_e>(header + "1,1,," + longText + ",,\r\n", SheetForm::Csv);
        ADD_FAILURE() << "no error";
    } catch (const SheetError& e) {
        EXPECT_EQ(e.what(),
                  "Row 1, column 4 (\"description\"), line 2: " +
                      celltext::RefusedLengthMessage(longText.size(), tables::MaxCompactTextLength, "description"));
        EXPECT_EQ(e.ErrorKind(), SheetError::Kind::Cell);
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
