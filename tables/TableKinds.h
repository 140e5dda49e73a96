#pragma once
// The table kinds the program knows, in one list, in the order of the window's pages: the
// window (its pages, ui/PageKinds.h), skilltable, the file-name rules and the tools all take them
// from here. A new kind is its table class (a TTable over its field list) and one line in each of
// kTableKinds and TableTypes below, side by side (and its page's line in ui/PageKinds.h).
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "SkillSoundGrpUnit.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace tables {

// Every kind's rows begin with the skill's id and its level: the columns that name a row.
inline constexpr int kIdColumns = 2;

// What a kind is; how the window's page shows it is the window's (ui/PageKinds.h).
struct TableKind {
    const char* key;             // the short name: skilltable --table, the sample maker, the bench
    const char* fileNamePrefix;  // what the names of its files begin with (case not significant)
    const char* fileName;        // the usual file name: the page's caption and dialogs' title
};

inline constexpr TableKind kTableKinds[] = {
    {"name", "SkillName", "SkillName-e.dat"},
    {"grp", "SkillGrp", "SkillGrp.dat"},
    {"sound", "SkillSoundGrp", "SkillSoundGrp.dat"},
};
// The table class of each kind, in the order of kTableKinds.
using TableTypes = std::tuple<TSkillName_e, TSkillGrp, TSkillSoundGrp>;

inline constexpr std::size_t kTableKindCount = std::size(kTableKinds);
static_assert(std::tuple_size_v<TableTypes> == kTableKindCount, "one table class for each kind");

// The table class of a kind (an index into kTableKinds), for code that names its kind when it is
// compiled: TableTypeOf<TableKindOfKey("grp").value()> is TSkillGrp.
template <std::size_t Kind>
using TableTypeOf = std::tuple_element_t<Kind, TableTypes>;

// A value that names a table class, for WithTableType's callback.
template <class Table>
struct TableType {
    using type = Table;
};

namespace detail {
template <std::size_t I, class F>
decltype(auto) WithTableTypeFrom(std::size_t kind, F&& f)
{
    if constexpr (I + 1 < kTableKindCount) {
        if (kind != I) return WithTableTypeFrom<I + 1>(kind, std::forward<F>(f));
    }
    return f(TableType<std::tuple_element_t<I, TableTypes>>{});
}
}  // namespace detail

// Calls f(TableType<the table class of kind>{}) and returns what it returns; kind is an index
// into kTableKinds. An index past the end names no kind: it throws std::out_of_range, in every
// build, and f is not called.
template <class F>
decltype(auto) WithTableType(std::size_t kind, F&& f)
{
    if (kind >= kTableKindCount)
        throw std::out_of_range("There is no table kind " + std::to_string(kind) + ": the kinds are 0 to " +
                                std::to_string(kTableKindCount - 1) + ".");
    return detail::WithTableTypeFrom<0>(kind, std::forward<F>(f));
}

// The kind of a short name ("grp"), or none.
constexpr std::optional<std::size_t> TableKindOfKey(std::string_view key)
{
    for (std::size_t i = 0; i < kTableKindCount; ++i)
        if (key == kTableKinds[i].key) return i;
    return std::nullopt;
}
// The kind a file's name (without its folder) shows by how it begins, case not significant, or
// none. No prefix begins another, so the order of the list does not matter.
std::optional<std::size_t> TableKindOfFileName(std::string_view fileName);

// The kinds' short names, file-name prefixes or usual file names in the order of the list, for
// the texts that list them: each followed by mark, separator between two of them and last before
// the last one. KindsText(&TableKind::key, ", ", " or ") is "name, grp or sound";
// KindsText(&TableKind::fileNamePrefix, ", ", " or ", "*") is "SkillName*, SkillGrp* or SkillSoundGrp*".
std::string KindsText(const char* TableKind::*part, std::string_view separator, std::string_view last,
                      std::string_view mark = {});

}  // namespace tables
