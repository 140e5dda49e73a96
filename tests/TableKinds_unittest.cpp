// The list of table kinds: a file's name and a short name find their kind, whatever the case,
// and no kind's prefix hides another's.
#include "KindTypes.h"
#include "TableDocument.h"
#include "TableKinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

using tables::kTableKindCount;
using tables::kTableKinds;

TEST(TableKinds, AFileNameShowsItsKindByHowItBegins)
{
    const struct {
        const char* name;
        std::optional<std::size_t> kind;
    } cases[] = {
        {"SkillName-e.dat", 0},
        {"skillname-ru.dat", 0},
        {"SKILLGRP.DAT", 1},
        {"SkillGrp_backup.csv", 1},
        {"SkillSoundGrp.dat", 2},  // not SkillGrp: the prefixes do not begin one another
        {"skillsoundgrp.tsv", 2},
        {"Skill.dat", std::nullopt},
        {"MySkillGrp.dat", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(tables::TableKindOfFileName(c.name), c.kind) << c.name;
}

TEST(TableKinds, EachKindIsFoundByItsShortNameAndItsOwnFileName)
{
    for (std::size_t i = 0; i < kTableKindCount; ++i) {
        EXPECT_EQ(tables::TableKindOfKey(kTableKinds[i].key), i);
        EXPECT_EQ(tables::TableKindOfFileName(kTableKinds[i].fileName), i) << kTableKinds[i].fileName;
    }
    EXPECT_EQ(tables::TableKindOfKey("Grp"), std::nullopt);  // short names are exact
    EXPECT_EQ(tables::TableKindOfKey(""), std::nullopt);
}

TEST(TableKinds, EachKindHasTheTableClassOfItsPlace)
{
    // The SkillSoundGrp record is the wide one (65 fields), SkillName the narrow one (6).
    const auto fieldCount = [](std::size_t kind) {
        return tables::WithTableType(kind, [](auto table) {
            return decltype(table)::type::InfoArray::value_type::Fields().size();
        });
    };
    EXPECT_EQ(fieldCount(*tables::TableKindOfKey("name")), 6u);
    EXPECT_EQ(fieldCount(*tables::TableKindOfKey("grp")), 19u);
    EXPECT_EQ(fieldCount(*tables::TableKindOfKey("sound")), 65u);
}

// The texts that list the kinds, as the program's messages and help show them.
TEST(TableKinds, TextsListTheKindsInTheirOrder)
{
    using tables::TableKind;
    EXPECT_EQ(tables::KindsText(&TableKind::key, ", ", " or "), "name, grp or sound");
    EXPECT_EQ(tables::KindsText(&TableKind::key, "|", "|"), "name|grp|sound");
    EXPECT_EQ(tables::KindsText(&TableKind::fileNamePrefix, ", ", " or "), "SkillName, SkillGrp or SkillSoundGrp");
    EXPECT_EQ(tables::KindsText(&TableKind::fileNamePrefix, ", ", ", ", "*"), "SkillName*, SkillGrp*, SkillSoundGrp*");
    EXPECT_EQ(tables::KindsText(&TableKind::fileName, ", ", " and "), "SkillName-e.dat, SkillGrp.dat and SkillSoundGrp.dat");
}

// An index past the end of the list names no kind: refused, whatever the build, and never taken
// as some other kind.
TEST(TableKinds, AnIndexPastTheEndIsRefused)
{
    for (const std::size_t kind : {kTableKindCount, kTableKindCount + 1, std::size_t{255}}) {
        SCOPED_TRACE(kind);
        bool called = false;
        EXPECT_THROW(tables::WithTableType(kind, [&](auto) { called = true; }), std::out_of_range);
        EXPECT_FALSE(called);
        EXPECT_THROW(document::MakeTableDocument(kind), std::out_of_range);
    }
    for (std::size_t kind = 0; kind < kTableKindCount; ++kind)
        EXPECT_EQ(&document::MakeTableDocument(kind)->Kind(), &kTableKinds[kind]);
}

// The typed suites' list is the kinds' classes, in the order of the list.
template <class T>
class EveryKind : public ::testing::Test {
};
TYPED_TEST_SUITE(EveryKind, kindtypes::TableTypes);

TYPED_TEST(EveryKind, IsTheKindOfItsPlaceInTheList)
{
    const std::size_t kind = document::TableKindOf<TypeParam>();
    ASSERT_LT(kind, kTableKindCount);
    tables::WithTableType(kind, [](auto table) {
        EXPECT_TRUE((std::is_same_v<typename decltype(table)::type, TypeParam>));
    });
}

}  // namespace
