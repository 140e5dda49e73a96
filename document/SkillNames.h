#pragma once
// The names of skills by their id and level, as the rows of a SkillName table hold them, for the
// pages of the other tables, which show each row's skill name beside its id. An index over the
// rows as they are when it is made: a change of the rows' ids, levels or order needs a new one
// (the texts themselves are read from the rows when asked for).
#include "RowStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace document {

// A skill as the first two cells of a row name it.
struct SkillKey {
    std::int32_t id = 0;
    std::int32_t level = 0;
};

// The skill of a row whose id and level cells are whole decimal int32 numbers ("7", "-3", "007");
// none otherwise (an empty cell, a blank, a sign of "+", anything after the digits).
std::optional<SkillKey> SkillKeyOf(std::string_view idCell, std::string_view levelCell);

class SkillNames {
public:
    // Indexes the data rows of a SkillName table's store (its columns those of TSkillInfo's field
    // list); rows whose id or level is no number are left out, and of rows with the same id and
    // level the first in file order is the one. The store outlives the index.
    explicit SkillNames(const gridstore::RowStore& rows);

    // The texts of the skill's row (the name; the description and its two additions), or none
    // when no row has the skill.
    std::optional<std::string> Name(SkillKey skill) const { return Text(skill, nameCol_); }
    // The description and the additional descriptions that are not empty, each on a line of its
    // own; empty when the skill has none (or no row).
    std::string Description(SkillKey skill) const;
    // How many skills (id and level) the index holds.
    std::size_t Count() const { return keys_.size(); }
    // What the index takes in memory.
    std::size_t Bytes() const { return keys_.capacity() * sizeof(Key); }

private:
    struct Key {
        std::int32_t id, level, row;
    };
    // The store row of the skill, or -1.
    int RowOf(SkillKey skill) const;
    std::optional<std::string> Text(SkillKey skill, int col) const;
    // The text of column col of store row `row` (-1: none).
    std::optional<std::string> RowText(int row, int col) const;

    const gridstore::RowStore& rows_;
    std::vector<Key> keys_;  // by id, then level, then row
    int nameCol_, descriptionCol_, addCol1_, addCol2_;
};

}  // namespace document
