#pragma once
// The window's pages, one for each table kind, in the order of tables::kTableKinds: the names of
// a page's parts (its grid's name is also its section of Options.ini) and how the page shows its
// table. A new kind's page is one line here, beside its line in the kinds list.
#include "TableKinds.h"

#include <cstddef>
#include <iterator>
#include <string_view>

struct PageKind {
    const char* tableKey;  // the page's table kind: its short name in tables::kTableKinds
    const char* sheetName;  // the object name of the page's tab
    const char* gridName;   // the object name of the page's grid and its section of Options.ini
    bool idleAfterSave;     // a save shows "Idle." between writing the plain file and encoding it
    bool idColumnsFrozen;   // the grid keeps the id columns in view while the others scroll, until the user says otherwise
    bool namesSkills;       // its rows are the skills' names, which the pages of the others show beside their ids
    bool showsSkillNames;   // the page shows each row's skill name beside its id
};

inline constexpr PageKind kPageKinds[] = {
    {"name", "TabSheet1", "StringGrid1", true, false, true, false},
    {"grp", "TabSheet2", "StringGrid2", true, true, false, true},
    {"sound", "TabSheet3", "StringGrid3", false, true, false, true},
};

namespace detail {
constexpr bool PagesFollowTheKinds()
{
    if (std::size(kPageKinds) != tables::kTableKindCount) return false;
    for (std::size_t i = 0; i < tables::kTableKindCount; ++i)
        if (std::string_view(kPageKinds[i].tableKey) != tables::kTableKinds[i].key) return false;
    return true;
}
}  // namespace detail
static_assert(detail::PagesFollowTheKinds(), "one page for each table kind, in the order of the kinds list");
