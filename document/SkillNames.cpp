/*
 * Builds an index of each data row's skill id, level and store row, sorted so that a binary search
 * finds a skill's row. The name and description texts are read from the store only when asked for,
 * so they may change without a new index. A row of -1, or a column missing from the field list,
 * reads as no text.
 */
#include "SkillNames.h"

#include "SkillNameUnit.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace document {

namespace {

std::optional<std::int32_t> WholeInt32(std::string_view text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars takes a leading '-' but not '+' or spaces, and the at != end test refuses
    // trailing text: "-3" gives -3, while "3x" and " 3" give none.
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

// The column of a SkillName field, by its name in the field list.
int ColumnOf(const char* field)
{
    const auto& fields = tables::TSkillInfo::Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (std::strcmp(fields[i].name, field) == 0) return static_cast<int>(i);
    // A name missing from the field list gives -1, which RowText treats as no text.
    return -1;
}

}  // namespace

std::optional<SkillKey> SkillKeyOf(std::string_view idCell, std::string_view levelCell)
{
    const auto id = WholeInt32(idCell);
    const auto level = id ? WholeInt32(levelCell) : std::nullopt;
    if (!level) return std::nullopt;
    return SkillKey{*id, *level};
}

SkillNames::SkillNames(const gridstore::RowStore& rows)
    : rows_(rows),
      nameCol_(ColumnOf("name")),
      descriptionCol_(ColumnOf("description")),
      addCol1_(ColumnOf("desc_add1")),
      addCol2_(ColumnOf("desc_add2"))
{
    // With fewer than two columns there is no id and level pair, so the index stays empty.
    if (rows.ColCount() < 2) return;
    keys_.reserve(static_cast<std::size_t>(rows.RowCount() - rows.FixedRows()));
    for (int row = rows.FixedRows(); row < rows.RowCount(); ++row)
        if (const auto skill = SkillKeyOf(rows.Cell(0, row), rows.Cell(1, row)))
            keys_.push_back({skill->id, skill->level, row});
    // In file order within one skill, so the first row of a skill is found first.
    std::sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) {
        // Ties on id and level fall back to the row, so duplicates stay in file order.
        return a.id != b.id ? a.id < b.id : a.level != b.level ? a.level < b.level : a.row < b.row;
    });
}

int SkillNames::RowOf(SkillKey skill) const
{
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), skill, [](const Key& k, SkillKey s) {
        // The row is ignored here, so lower_bound stops at the first row of a duplicated skill.
        return k.id != s.id ? k.id < s.id : k.level < s.level;
    });
    if (at == keys_.end() || at->id != skill.id || at->level != skill.level) return -1;
    return at->row;
}

std::optional<std::string> SkillNames::Text(SkillKey skill, int col) const { return RowText(RowOf(skill), col); }

std::optional<std::string> SkillNames::RowText(int row, int col) const
{
    // A row past the end would be one of rows the index was not made for: nothing is shown.
    if (row < 0 || row >= rows_.RowCount() || col < 0 || col >= rows_.ColCount()) return std::nullopt;
    return rows_.Cell(col, row);
}

std::string SkillNames::Description(SkillKey skill) const
{
    // An unknown skill gives -1, so every part is none and the result is empty.
    const int row = RowOf(skill);
    std::string text;
    for (const int col : {descriptionCol_, addCol1_, addCol2_}) {
        const std::optional<std::string> part = RowText(row, col);
        if (!part || part->empty()) continue;
        if (!text.empty()) text += '\n';
        text += *part;
    }
    return text;
}

}  // namespace document
