// The three skill tables: what they share as one typed suite, then each table's own bytes.
#include "KindTypes.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "SkillSoundGrpUnit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

using namespace tables;
using testfiles::Bytes;
using testfiles::Hex;

namespace {

// Records every gauge call in order.
class RecordingGauge : public TGauge {
public:
    // The gauge keeps what was last set, so reads return it, but only the two setters add to
    // calls; tests therefore compare the exact order of set calls and nothing else.
    int MaxValue() const override { return max; }
    void SetMaxValue(int v) override
    {
        max = v;
        calls.push_back("max=" + std::to_string(v));
    }
    int Progress() const override { return progress; }
    void SetProgress(int v) override
    {
        progress = v;
        calls.push_back("progress=" + std::to_string(v));
    }
    // These starting values are never recorded, so a table that only reads the gauge leaves calls
    // empty.
    int max = 100, progress = 0;
    std::vector<std::string> calls;
};

// The gauge is passed straight to Write; with the default nullptr the table is written without
// one.
template <class Table>
Bytes Saved(Table& t, TGauge* gauge = nullptr)
{
    TMemoryStream s;
    t.Write(s, gauge);
    return s.Bytes();
}

template <class Table>
Table Loaded(const Bytes& bytes, TGauge* gauge = nullptr)
{
    // The stream is given a file name, and the table's stream constructor reads from it.
    TMemoryStream s(bytes, "table.dat");
    return Table(s, gauge);
}

std::string RandomText(std::mt19937& rng, int maxLen)
{
    // Lengths run from 0 to maxLen inclusive, so empty texts occur; characters are printable ASCII
    // 0x20 to 0x7E only.
    std::uniform_int_distribution<int> len(0, maxLen), ch(0x20, 0x7E);
    std::string t(static_cast<std::size_t>(len(rng)), ' ');
    for (char& c : t) c = static_cast<char>(ch(rng));
    return t;
}

// Fills every field of a record with random values; texts printable only.
template <class Info>
void Randomize(Info& r, std::mt19937& rng)
{
    // Covers the whole int32 range, negatives and both limits included.
    std::uniform_int_distribution<std::int32_t> i32(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (const auto& f : Info::Fields()) {
        switch (f.kind) {
        case FieldKind::Int32: r.*f.int32 = i32(rng); break;
        case FieldKind::Float32: {
            // A float made from 32 random bits can be NaN or infinite, which is why the round-trip
            // test compares written bytes rather than field values.
            const std::uint32_t b = bits(rng);
            std::memcpy(&(r.*f.float32), &b, 4);
            break;
        }
        // Every kind other than Int32 and Float32 is filled as text.
        default: r.*f.text = RandomText(rng, 40); break;
        }
    }
}

// Only TableError is caught, so any other exception still fails the test; a call that throws
// nothing gives "(no error)", which no expected message matches.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const TableError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

template <class T>
class AnyTable : public ::testing::Test {
};
// Each TYPED_TEST below runs once for every table type listed in kindtypes::TableTypes.
TYPED_TEST_SUITE(AnyTable, kindtypes::TableTypes);

TYPED_TEST(AnyTable, EmptyFileIsCountZeroAndTrailer)
{
    TypeParam empty(0);
    EXPECT_EQ(Saved(empty), testfiles::EmptyTableFile());
    RecordingGauge g;
    TypeParam t = Loaded<TypeParam>(testfiles::EmptyTableFile(), &g);
    EXPECT_EQ(t.Count, 0);
    EXPECT_TRUE(t.Items.empty());
    // Reading zero records sets the maximum to 0 and never calls SetProgress.
    EXPECT_EQ(g.calls, std::vector<std::string>{"max=0"});
}

TYPED_TEST(AnyTable, RandomTablesSurviveWriteReadWriteByteForByte)
{
    // A fixed seed makes every run produce the same 25 records, so a failure can be reproduced.
    std::mt19937 rng(1234);
    TypeParam t(25);
    for (auto& r : t.Items) Randomize(r, rng);
    const Bytes first = Saved(t);
    TypeParam back = Loaded<TypeParam>(first);
    ASSERT_EQ(back.Count, 25);
    EXPECT_EQ(Saved(back), first);
}

TYPED_TEST(AnyTable, TrailerIsNeverRead)
{
    TypeParam t(2);
    // The first field of each record type is taken to be an int32; a nonzero value in the last
    // record shows that reading stops after Count records, not at the end of the file.
    t.Items[1].*TypeParam::InfoArray::value_type::Fields()[0].int32 = 77;
    const Bytes full = Saved(t);
    // The last 13 bytes are the trailer; both cut and padded files must read back to the same
    // records and save as the full file.
    const Bytes withoutTrailer(full.begin(), full.end() - 13);
    Bytes withExtra = full;
    withExtra.insert(withExtra.end(), {1, 2, 3, 4, 5});
    for (const Bytes& b : {withoutTrailer, withExtra}) {
        TypeParam back = Loaded<TypeParam>(b);
        EXPECT_EQ(Saved(back), full);
    }
}

TYPED_TEST(AnyTable, GaugeMovesPerRecordOnReadAndWrite)
{
    TypeParam t(3);
    RecordingGauge g;
    const Bytes b = Saved(t, &g);
    // Writing three records sets the maximum to the count, then moves progress once per record,
    // from 1 to 3.
    const std::vector<std::string> expected = {"max=3", "progress=1", "progress=2", "progress=3"};
    EXPECT_EQ(g.calls, expected);
    EXPECT_TRUE(t.UseGauge);
    RecordingGauge r;
    TypeParam back = Loaded<TypeParam>(b, &r);
    EXPECT_EQ(r.calls, expected);
    Saved(back);
    // After a save without a gauge, UseGauge is false again, so it follows the most recent Write.
    EXPECT_FALSE(back.UseGauge);
}

TYPED_TEST(AnyTable, HostileFilesAreRefusedBeforeAllocating)
{
    TypeParam two(2);
    const Bytes good = Saved(two);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // Keeps the 4-byte count and only half of the first record's first 4-byte number.
    Bytes cutInNumber(good.begin(), good.begin() + 6);
    Bytes farCount = good;
    // A little-endian count of 0x7FFFFFFF must be refused as truncated instead of reserving room
    // for that many records.
    farCount[0] = 0xFF, farCount[1] = 0xFF, farCount[2] = 0xFF, farCount[3] = 0x7F;
    Bytes oneMore = good;
    // Claims three records while holding two, with the trailer removed so no bytes remain to be
    // misread as a third.
    oneMore[0] = 3;
    oneMore.resize(oneMore.size() - 13);
    const Case cases[] = {
        {"negative count", Hex("FF FF FF FF"), "Range check error"},
        {"count far beyond the file", farCount, "truncated"},
        {"count one beyond the records", oneMore, "truncated"},
        {"cut inside a number", cutInNumber, "truncated"},
        {"cut inside the count", Hex("01 00"), "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case passes when the message contains the expected text; the full message is printed
        // otherwise.
        const std::string msg = ErrorOf([&] { Loaded<TypeParam>(c.bytes); });
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    }
    // A negative count is refused by the constructor as well as when read from a file.
    EXPECT_EQ(ErrorOf([] { TypeParam t(-1); }), "Range check error");
}

TYPED_TEST(AnyTable, FileErrorsNameThePath)
{
    testfiles::TempDir dir;
    const std::string missing = dir.File("missing.tmp");
    EXPECT_EQ(ErrorOf([&] { TypeParam t(missing, nullptr); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
#ifndef _WIN32
    // A folder opens on POSIX systems but holds no table: said as such, not as a lack of memory.
    EXPECT_EQ(ErrorOf([&] { TypeParam t(dir.Path(), nullptr); }),
              "Cannot open file \"" + dir.Path() + "\". Is a directory");
#endif
    // A failed save must leave the table intact: the next save to a valid path writes the same
    // bytes as a save to memory.
    TypeParam t(1);
    const std::string noFolder = dir.File("no/such/folder.ses");
    EXPECT_EQ(ErrorOf([&] { t.Save(noFolder, nullptr); }),
              "Cannot create file \"" + noFolder + "\". No such file or directory");
    // The table is unchanged and can be saved again.
    t.Save(dir.File("ok.ses"), nullptr);
    EXPECT_EQ(testfiles::ReadAll(dir.File("ok.ses")), Saved(t));
}

TEST(SkillNameTable, OneRecordIs35Bytes)
{
    TSkillName_e t(1);
    t.Items[0].id = 3;
    t.Items[0].level = 1;
    t.Items[0].name = "Ab";
    // The 35 bytes are the count, id and level (4 each), the name as length byte 3 (counting the
    // closing zero) with A, b and 0, three empty descriptions of 2 bytes each, and the 13-byte
    // trailer.
    const Bytes expected =
        Hex("01 00 00 00 03 00 00 00 01 00 00 00 03 41 62 00 01 00 01 00 01 00"
            "0C 53 61 66 65 50 61 63 6B 61 67 65 00");
    EXPECT_EQ(Saved(t), expected);
    TSkillName_e back = Loaded<TSkillName_e>(expected);
    EXPECT_EQ(back.Items[0].name, "Ab");
    EXPECT_EQ(back.Items[0].id, 3);
}

TEST(SkillNameTable, SixteenBitTextsAreWrittenBackAsEightBit)
{
    // id 7, level 2, name "Hi" stored as 16-bit characters, the descriptions empty 16-bit.
    const Bytes sixteen = Hex("01 00 00 00 07 00 00 00 02 00 00 00 82 48 00 69 00 80 80 80");
    TSkillName_e t = Loaded<TSkillName_e>(sixteen);
    EXPECT_EQ(t.Items[0].name, "Hi");
    EXPECT_EQ(Saved(t), Hex("01 00 00 00 07 00 00 00 02 00 00 00 03 48 69 00 01 00 01 00 01 00"
                            "0C 53 61 66 65 50 61 63 6B 61 67 65 00"));
}

// A localized client stores a long description as 16-bit characters behind the two-byte length
// form 0xC0..0xFF; the first character's high byte (0x04 for Cyrillic) is not zero, so only the
// form says the body is 16-bit. Read as 8-bit, every later field and record would be misplaced.
TEST(SkillNameTable, LongSixteenBitDescriptionsKeepLaterRecordsInPlace)
{
    std::string description;
    // The name, 0x84, is four 16-bit characters, the last being zero; EB 01 is the two-byte length
    // form for the 107 characters added below.
    Bytes file = Hex("02 00 00 00  01 00 00 00 01 00 00 00  84 1F 04 34 04 30 04 00 00  EB 01");
    for (int i = 0; i < 107; ++i) {  // 107 characters: 0xC0 | (107 AND 0x3F), 107 >> 6
        description += "\xD1\x8F";  // я, U+044F
        file.push_back(0x4F);
        file.push_back(0x04);
    }
    // Two empty descriptions end the first record, then the second record begins with id 0x2A (42)
    // and level 3.
    const Bytes rest = Hex("01 00 01 00  2A 00 00 00 03 00 00 00 03 41 62 00 01 00 01 00 01 00"
                           "0C 53 61 66 65 50 61 63 6B 61 67 65 00");
    file.insert(file.end(), rest.begin(), rest.end());
    TSkillName_e t = Loaded<TSkillName_e>(file);
    ASSERT_EQ(t.Count, 2);
    EXPECT_EQ(t.Items[0].name, "\xD0\x9F\xD0\xB4\xD0\xB0");  // Пда
    EXPECT_EQ(t.Items[0].description, description);
    EXPECT_EQ(t.Items[1].id, 42);
    EXPECT_EQ(t.Items[1].level, 3);
    EXPECT_EQ(t.Items[1].name, "Ab");
    // And the load scan of the window skips each record exactly as far.
    TMemoryStream s(file, "table.dat");
    ASSERT_EQ(TSkillName_e::ReadCount(s), 2);
    TSkillName_e::SkipRecord(s);
    // After one SkipRecord, the stream must sit on the second record's id.
    EXPECT_EQ(LoadU32(s.Current()), 42u);
}

TEST(SkillGrpTable, RecordBytes)
{
    TSkillGrp t(1);
    t.Items[0].skill_id = 1;
    t.Items[0].skill_level = 1;
    t.Items[0].hit_time = 1.5f;
    Bytes b = Saved(t);
    // A record is 76 bytes, between the 4-byte count and the 13-byte trailer.
    ASSERT_EQ(b.size(), 4u + 76u + 13u);
    Bytes expected = Hex("01 00 00 00 01 00 00 00");
    // skill_id and skill_level fill the first 8 bytes; after 20 zero bytes, hit_time sits at
    // record bytes 28 to 31 as little-endian 1.5f (0x3FC00000).
    expected.resize(expected.size() + 20, 0);
    const Bytes hit = Hex("00 00 C0 3F");
    expected.insert(expected.end(), hit.begin(), hit.end());
    expected.resize(expected.size() + 44, 0);
    EXPECT_EQ(Bytes(b.begin() + 4, b.end() - 13), expected);

    t.Items[0].icon_name = "Ab";
    b = Saved(t);
    // icon_name follows is_magic (byte 36 of the record), ani_char and desc (4 bytes each).
    EXPECT_EQ(Bytes(b.begin() + 4 + 44, b.begin() + 4 + 52), Hex("04 00 00 00 41 00 62 00"));
    EXPECT_EQ(Loaded<TSkillGrp>(b).Items[0].icon_name, "Ab");
}

TEST(SkillSoundGrpTable, RecordBytes)
{
    TSkillSoundGrp t(1);
    Bytes b = Saved(t);
    ASSERT_EQ(b.size(), 4u + 260u + 13u);
    // A default record is 260 zero bytes.
    EXPECT_EQ(Bytes(b.begin() + 4, b.end() - 13), Bytes(260, 0));

    t.Items[0].sound_vol = 1.0f;
    b = Saved(t);
    // 1.0f (0x3F800000 little-endian) is the second-to-last 4-byte value of the record, and a zero
    // value follows it.
    EXPECT_EQ(Bytes(b.end() - 13 - 8, b.end() - 13), Hex("00 00 80 3F 00 00 00 00"));

    TSkillSoundGrp v(1);
    v.Items[0].spelleffect_sound_vol_1 = 1.0f;
    b = Saved(v);
    Bytes expected(260, 0);
    // spelleffect_sound_vol_1 takes record bytes 20 to 23; only the top two bytes of 1.0f are
    // nonzero.
    expected[22] = 0x80;
    expected[23] = 0x3F;
    EXPECT_EQ(Bytes(b.begin() + 4, b.end() - 13), expected);

    TSkillSoundGrp s(1);
    s.Items[0].spelleffect_sound_1 = "Ab";
    b = Saved(s);
    // File bytes 12 to 19 are record bytes 8 to 15, where spelleffect_sound_1 begins.
    EXPECT_EQ(Bytes(b.begin() + 12, b.begin() + 20), Hex("04 00 00 00 41 00 62 00"));
    EXPECT_EQ(Loaded<TSkillSoundGrp>(b).Items[0].spelleffect_sound_1, "Ab");
}

TEST(SkillSoundGrpTable, FieldListHasTheColumnsInOrder)
{
    const auto& f = TSkillSoundInfo::Fields();
    EXPECT_STREQ(f[5].name, "spelleffect_sound_vol_1");
    EXPECT_STREQ(f[29].name, "mfighter_sub");
    EXPECT_STREQ(f[61].name, "mextra_throw");
    EXPECT_STREQ(f[64].name, "sound_rad");
    // Only the floats and the 16-bit texts are counted; fields of other kinds are not checked.
    int floats = 0, texts = 0;
    for (const auto& x : f) {
        floats += x.kind == FieldKind::Float32;
        texts += x.kind == FieldKind::WideText;
    }
    EXPECT_EQ(floats, 20);
    EXPECT_EQ(texts, 43);
}
