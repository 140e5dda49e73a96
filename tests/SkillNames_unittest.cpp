// The skill names by id and level that the SkillGrp and SkillSoundGrp pages show beside their
// ids: which rows of a SkillName table name a skill, and what a row's id and level cells say.
#include "SkillNames.h"

#include "PackedRow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using document::SkillKey;
using document::SkillNames;
using gridstore::PackedRow;
using gridstore::RowStore;

// A SkillName store: the header row, then rows of id, level, name, description, desc_add1,
// desc_add2.
RowStore NameRows(const std::vector<std::vector<std::string>>& rows)
{
    RowStore s(6);
    std::vector<std::string> packed{PackedRow::Pack({"id", "level", "name", "description", "desc_add1", "desc_add2"})};
    for (std::vector<std::string> cells : rows) {
        cells.resize(6);
        packed.push_back(PackedRow::Pack(cells));
    }
    s.Replace(s.MakeContent(std::move(packed)), nullptr, 1);
    return s;
}

TEST(SkillNames, EachIdAndLevelHasItsOwnRowAndMissingOnesHaveNone)
{
    const RowStore rows = NameRows({
        {"3", "2", "Power Strike II", "Stronger."},
        {"3", "1", "Power Strike", "Strikes hard.", "Sword or blunt.", "Not with a bow."},
        {"-7", "0", "Mortal Blow", "", "", "Dagger only."},
        {"2147483647", "-2147483648", "Edge"},
        {"3", "1", "Power Strike again"},  // a second row of one skill: the first counts
        {"x", "1", "No id"},
        {"9", "", "No level"},
        {"12", "1", ""},  // a skill with an empty name is still there
    });
    const SkillNames names(rows);
    EXPECT_EQ(names.Count(), 6u);

    const struct {
        SkillKey skill;
        std::optional<std::string> name;
        std::string description;
    } cases[] = {
        {{3, 1}, "Power Strike", "Strikes hard.\nSword or blunt.\nNot with a bow."},
        {{3, 2}, "Power Strike II", "Stronger."},
        {{3, 3}, std::nullopt, ""},  // a level the table does not have
        {{4, 1}, std::nullopt, ""},  // an id it does not have
        {{-7, 0}, "Mortal Blow", "Dagger only."},
        {{2147483647, -2147483648}, "Edge", ""},
        {{12, 1}, "", ""},
        {{9, 0}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.skill.id) + " level " + std::to_string(c.skill.level));
        EXPECT_EQ(names.Name(c.skill), c.name);
        EXPECT_EQ(names.Description(c.skill), c.description);
    }
}

TEST(SkillNames, RowsOfNoDataGiveNoNames)
{
    const RowStore rows = NameRows({});
    const SkillNames names(rows);
    EXPECT_EQ(names.Count(), 0u);
    EXPECT_EQ(names.Name({0, 0}), std::nullopt);
}

TEST(SkillNames, TheSkillOfARowIsItsIdAndLevelWhenBothAreWholeNumbers)
{
    const struct {
        const char* id;
        const char* level;
        bool skill;
        std::int32_t idValue, levelValue;
    } cases[] = {
        {"7", "1", true, 7, 1},
        {"-3", "0", true, -3, 0},
        {"007", "02", true, 7, 2},
        {"2147483647", "-2147483648", true, 2147483647, -2147483648},
        {"2147483648", "1", false, 0, 0},  // beyond an int32
        {"", "1", false, 0, 0},
        {"7", "", false, 0, 0},
        {" 7", "1", false, 0, 0},
        {"7 ", "1", false, 0, 0},
        {"+7", "1", false, 0, 0},
        {"7a", "1", false, 0, 0},
        {"1.5", "1", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + "|" + c.level);
        const std::optional<SkillKey> skill = document::SkillKeyOf(c.id, c.level);
        ASSERT_EQ(skill.has_value(), c.skill);
        if (!skill) continue;
        EXPECT_EQ(skill->id, c.idValue);
        EXPECT_EQ(skill->level, c.levelValue);
    }
}

}  // namespace
