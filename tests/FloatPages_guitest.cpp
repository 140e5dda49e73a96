// The SkillGrp and SkillSoundGrp pages: float cells, conversions on save, and round trips that
// must not change a number.
#include "FileReplacement.h"
#include "PageFixture.h"
#include "SkillGrpUnit.h"
#include "SkillSoundGrpUnit.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using tables::TSkillGrp;
using tables::TSkillSoundGrp;
using testfiles::Bytes;

namespace {

// Copies the 32 bits into a float, so any bit pattern can be built, including denormals.
// FromBits(1) is the smallest denormal, whose cell text is "1E-45" below.
float FromBits(std::uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

std::string RandomText(std::mt19937& rng)
{
    // The length may be 0, so empty texts are drawn too. Characters come from the printable ASCII
    // range, space included.
    std::uniform_int_distribution<int> len(0, 12), ch(0x20, 0x7E);
    std::string t(static_cast<std::size_t>(len(rng)), ' ');
    for (char& c : t) c = static_cast<char>(ch(rng));
    return t;
}

// Any finite float, printable texts, any integers.
template <class Table>
Table RandomTable(int n, std::mt19937& rng)
{
    using Info = typename Table::InfoArray::value_type;
    Table t(n);
    std::uniform_int_distribution<std::uint32_t> bits;
    // Each field descriptor's kind decides which member pointer of the row is written. Every field
    // of every row gets a random value.
    for (Info& r : t.Items)
        for (const auto& f : Info::Fields()) {
            switch (f.kind) {
            case tables::FieldKind::Int32: r.*f.int32 = static_cast<std::int32_t>(bits(rng)); break;
            case tables::FieldKind::Float32: {
                float v;
                // Redraws until the pattern is finite and nonzero. Both +0 and -0 compare equal to
                // 0.0f, so both are drawn again.
                do v = FromBits(bits(rng));
                while (!std::isfinite(v) || v == 0.0f);
                r.*f.float32 = v;
                break;
            }
            // Any kind other than Int32 and Float32 is treated as text.
            default: r.*f.text = RandomText(rng); break;
            }
        }
    return t;
}

// Loads plain bytes into a grid through a table document and saves the grid again, as the
// workflows do.
template <class Table>
Bytes ThroughTheGrid(const Bytes& plain, char sep)
{
    testfiles::TempDir dir;
    // The plain bytes go through a real file, so the document reads them the same way a load does.
    testfiles::WriteAll(dir.File("in.tmp"), plain);
    const auto doc = document::MakeTableDocumentOf<Table>();
    // The separator is set before reading, so the grid's float cells are written with it and
    // parsed back with it on save.
    doc->SetDecimalSeparator(sep);
    TStringGrid grid(doc->Rows());
    TProgressGauge gauge;
    auto table = doc->ReadPlainFile(dir.File("in.tmp"), &gauge);
    // The loaded table reaches the grid only inside ReplaceContent. The grid's cell texts are then
    // the ones saved.
    grid.Model().ReplaceContent([&] { doc->PutLoaded(std::move(table)); });
    files::TemporaryFile out(dir.File("out.ses"));
    doc->FormatPlainTable()->WriteTo(out, nullptr);
    return testfiles::ReadAll(out.Path());
}

}  // namespace

TEST(FloatPages, RandomTablesComeBackByteForByteThroughTheGrid)
{
    // A fixed seed makes a failing table repeatable.
    std::mt19937 rng(20261215);
    // The same generator continues across both passes, so the ',' pass checks different tables
    // from the '.' pass.
    for (char sep : {'.', ','}) {
        SCOPED_TRACE(sep);
        TSkillGrp grp = RandomTable<TSkillGrp>(300, rng);
        const Bytes grpBytes = PlainBytes(grp);
        // Equal bytes mean every float read back from its cell text has the same bits.
        EXPECT_EQ(ThroughTheGrid<TSkillGrp>(grpBytes, sep), grpBytes);

        TSkillSoundGrp sound = RandomTable<TSkillSoundGrp>(100, rng);
        const Bytes soundBytes = PlainBytes(sound);
        EXPECT_EQ(ThroughTheGrid<TSkillSoundGrp>(soundBytes, sep), soundBytes);
    }
}

using SkillGrpPage = PageTest;

TEST_F(SkillGrpPage, FloatCellsShowTheirTextAndSaveBackTheSameFloats)
{
    // Each value is matched by position to its expected text in hit_time. Values in fixed form
    // show eight fraction digits of the float's actual value: 1.1f shows as "1.10000002". 1.6e10f
    // and the tiny values use the E form.
    const float values[] = {0.5f, 1.1f, 1234.5678f, -2.5f, 0.0f, 0.001234567f, 1.6e10f, FromBits(1)};
    const char* texts[] = {"0.50000000", "1.10000002",  "1234.56774900", "-2.50000000",
                           "0.00000000", "1.234567E-3", "1.6E10",        "1E-45"};
    TSkillGrp t(8);
    for (int i = 0; i < 8; ++i) {
        t.Items[static_cast<std::size_t>(i)].skill_id = i;
        t.Items[static_cast<std::size_t>(i)].hit_time = values[i];
        t.Items[static_cast<std::size_t>(i)].icon_name = "icon.skill000" + std::to_string(i);
    }
    EncodeTo(File("SkillGrp.dat"), PlainBytes(t));
    Choose(File("SkillGrp.dat"));
    f.LoadSkillGrpDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    // Row 0 is the header, so table item i sits in grid row i + 1. Index 7 in this header is
    // hit_time.
    EXPECT_EQ(Row(*f.StringGrid2, 0),
              "skill_id|skill_level|UNK_a|UNK_b|mp_consume|cast_range|UNK_0|hit_time|is_magic|ani_char|desc|"
              "icon_name|icon_name2|is_ench|ench_skill_id|hp_consume|UNK_1|UNK_2|UNK_3");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.StringGrid2->Cells(7, i + 1), texts[i]) << i;
    // Column 11 is icon_name, and row 3 holds item 2.
    EXPECT_EQ(f.StringGrid2->Cells(11, 3), "icon.skill0002");
    EXPECT_EQ(statuses.value(0), QStringLiteral("Reading  SkillGrp.dat data."));

    Choose(File("out.dat"));
    f.SaveSkillGrpDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.dialogs.log.value(1), QStringLiteral("save:SkillGrp.dat"));
    // The shown texts, such as "1.10000002", must save back as the very same floats.
    EXPECT_EQ(DecodeFile(File("out.dat")), PlainBytes(t));
}

TEST_F(SkillGrpPage, SaveStopsAtTheFirstBadCellInRowAndColumnOrder)
{
    struct Case {
        const char* name;
        // (column, row, text) edits on a grid of two "0" rows
        std::vector<std::tuple<int, int, const char*>> edits;
        const char* message;
    };
    // The '.' form "2,5" is rejected, an empty float is rejected, and 1e39 overflows. The search
    // runs row by row, then column by column. In row 1, column 7 is reported before column 8. Row
    // 1, column 18 is reported before row 2, column 0.
    const Case cases[] = {
        {"float letters", {{7, 1, "abc"}},
         "The text for row 1, column hit_time cannot be saved. 'abc' is not a valid floating point value."},
        {"other separator", {{7, 2, "2,5"}},
         "The text for row 2, column hit_time cannot be saved. '2,5' is not a valid floating point value."},
        {"empty float", {{7, 1, ""}},
         "The text for row 1, column hit_time cannot be saved. '' is not a valid floating point value."},
        {"overflow", {{7, 1, "1e39"}},
         "The text for row 1, column hit_time cannot be saved. Floating point overflow: '1e39' is beyond the largest "
         "float, 3.402823466E38."},
        {"first column wins in a row", {{8, 1, "x8"}, {7, 1, "x7"}},
         "The text for row 1, column hit_time cannot be saved. 'x7' is not a valid floating point value."},
        {"first row wins", {{0, 2, "r2"}, {18, 1, "r1"}},
         "The text for row 1, column UNK_3 cannot be saved. 'r1' is not a valid integer value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid is reset for every case: a 19-column header of "h" and two rows of "0". Only
        // the edits differ between cases.
        f.StringGrid2->SetContent({PackedRow::Filled(19, "h"), PackedRow::Filled(19, "0"), PackedRow::Filled(19, "0")},
                                  1);
        for (const auto& [col, row, text] : c.edits) f.StringGrid2->SetCells(col, row, text);
        // Cleared so that each case sees only the error from its own save.
        w.dialogs.errors.clear();
        Choose(File("target.dat"));
        f.SaveSkillGrpDatButton->click();
        ASSERT_EQ(w.dialogs.errors.size(), 1);
        // Only the text after the first '|' is compared.
        EXPECT_EQ(w.dialogs.errors[0].section(QLatin1Char('|'), 1), QString::fromLatin1(c.message));
        // The save stops while formatting, and no output file is left.
        EXPECT_EQ(f.StatusText(), QStringLiteral("Formatting data."));
        EXPECT_TRUE(Files().isEmpty());
    }
}

TEST_F(SkillGrpPage, FloatTextsAreConvertedOnSave)
{
    f.StringGrid2->SetContent({PackedRow::Filled(19, "h"), PackedRow::Filled(19, "0"), PackedRow::Filled(19, "0"),
                               PackedRow::Filled(19, "0"), PackedRow::Filled(19, "0")},
                              1);
    // "1e3" is read as an exponent form, giving 1000.
    f.StringGrid2->SetCells(7, 1, "1e3");
    // Spaces around the number are trimmed.
    f.StringGrid2->SetCells(7, 2, "  2.5  ");
    // "INF" is saved as positive infinity.
    f.StringGrid2->SetCells(7, 3, "INF");
    // -1e-50 is below the smallest denormal, so it rounds to -0.0f with its sign kept.
    f.StringGrid2->SetCells(7, 4, "-1e-50");
    // Column 10 is desc, and an empty text column saves as an empty string.
    f.StringGrid2->SetCells(10, 1, "");
    Choose(File("out.dat"));
    f.SaveSkillGrpDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    TSkillGrp expected(4);
    // Every other cell held "0": text fields keep "0", while integers and floats become 0.
    for (auto& r : expected.Items) r.ani_char = r.desc = r.icon_name = r.icon_name2 = "0";
    expected.Items[0].hit_time = 1000.0f;
    expected.Items[0].desc = "";
    expected.Items[1].hit_time = 2.5f;
    expected.Items[2].hit_time = std::numeric_limits<float>::infinity();
    expected.Items[3].hit_time = -0.0f;
    EXPECT_EQ(DecodeFile(File("out.dat")), PlainBytes(expected));
}

using SkillSoundGrpPage = PageTest;

TEST_F(SkillSoundGrpPage, LoadsShowsAndSavesWithoutIdleBeforeEncoding)
{
    TSkillSoundGrp t(2);
    t.Items[0].skill_id = 1001;
    t.Items[0].sound_vol = 1.0f;
    t.Items[0].sound_rad = 1500.0f;
    t.Items[0].spelleffect_sound_1 = "SkillSound.spell_01";
    t.Items[1].mextra_throw = "throw";
    EncodeTo(File("SkillSoundGrp.dat"), PlainBytes(t));
    Choose(File("SkillSoundGrp.dat"));
    f.LoadSkillSoundGrpDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    const TStringGrid& g = *f.StringGrid3;
    // The header texts confirm the column order that the indices below rely on.
    EXPECT_EQ(g.Cells(5, 0), "spelleffect_sound_vol_1");
    EXPECT_EQ(g.Cells(29, 0), "mfighter_sub");
    // 1.0f shows in fixed form with eight fraction digits.
    EXPECT_EQ(g.Cells(63, 1), "1.00000000");
    EXPECT_EQ(g.Cells(64, 1), "1500.00000000");
    EXPECT_EQ(g.Cells(2, 1), "SkillSound.spell_01");
    EXPECT_EQ(g.Cells(61, 2), "throw");

    // Cleared so that only the statuses of the save are compared.
    statuses.clear();
    Choose(File("out.dat"));
    f.SaveSkillSoundGrpDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty());
    // "Idle." appears only once, at the end, with no Idle step between exporting and encoding.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Formatting data."), QStringLiteral("Exporting data."),
                                     QStringLiteral("Encoding (413)."), QStringLiteral("Deleting temporary file."),
                                     QStringLiteral("Idle.")}));
    EXPECT_EQ(DecodeFile(File("out.dat")), PlainBytes(t));
}

TEST_F(SkillSoundGrpPage, TextColumnsBetweenFloatsKeepAnyTextWhileFloatColumnsStopTheSave)
{
    // One data row of "0" across all 65 columns.
    f.StringGrid3->SetContent({PackedRow::Filled(65, "h"), PackedRow::Filled(65, "0")}, 1);
    // Column 11 is a text column, so any text is saved as it stands.
    f.StringGrid3->SetCells(11, 1, "letters ok");
    Choose(File("ok.dat"));
    f.SaveSkillSoundGrpDatButton->click();
    ASSERT_TRUE(w.dialogs.errors.isEmpty());
    TSkillSoundGrp expected(1);
    // Every text field starts at "0", matching the grid, and then column 11's text is applied.
    for (const auto& fd : tables::TSkillSoundInfo::Fields())
        if (fd.IsText()) expected.Items[0].*fd.text = "0";
    expected.Items[0].shoteffect_sound_1 = "letters ok";
    EXPECT_EQ(DecodeFile(File("ok.dat")), PlainBytes(expected));

    // Column 10 is the float spelleffect_sound_rad_3, so the same text now stops the save.
    f.StringGrid3->SetCells(10, 1, "letters ok");
    Choose(File("bad.dat"));
    f.SaveSkillSoundGrpDatButton->click();
    ASSERT_EQ(w.dialogs.errors.size(), 1);
    EXPECT_EQ(w.dialogs.errors[0].section(QLatin1Char('|'), 1),
              QStringLiteral("The text for row 1, column spelleffect_sound_rad_3 cannot be saved. 'letters ok' is not "
                             "a valid floating point value."));
    // The failed save creates no file.
    EXPECT_FALSE(testfiles::Exists(File("bad.dat")));
}
