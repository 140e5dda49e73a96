// The list of table kinds: a file's name and a short name find their kind, whatever the case,
// and no kind's prefix hides another's.
#include "TableKinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

}  // namespace
