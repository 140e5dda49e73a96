#pragma once
// One list of fields per record type drives the file reader and writer, the grid's header row
// and the cell conversions. Each entry names a field, its kind and where it lives in the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace tables {

enum class FieldKind { Int32, Float32, WideText, CompactText };

// One tag per field kind. Code that depends on a field's kind is a visitor with one case per tag
// (KindCases), called through VisitField, the one place that lists the kinds: a kind added to
// FieldKind and left out there draws the compiler's warning, and a visitor without a case for
// every tag does not compile.
struct Int32Kind {};
struct Float32Kind {};
struct WideTextKind {};
struct CompactTextKind {};

// A visitor made of one lambda per kind: KindCases{[&](Int32Kind) {...}, [&](Float32Kind) {...}, ...}.
template <class... Case>
struct KindCases : Case... {
    using Case::operator()...;
};
template <class... Case>
KindCases(Case...) -> KindCases<Case...>;

template <class Info>
struct FieldDef {
    const char* name;
    FieldKind kind;
    std::int32_t Info::*int32 = nullptr;
    float Info::*float32 = nullptr;
    std::string Info::*text = nullptr;

    bool IsText() const { return kind == FieldKind::WideText || kind == FieldKind::CompactText; }
    // The fewest bytes the field takes in a file: 4 for a number or a wide text's size,
    // 1 for a compact text's length.
    std::size_t MinBytes() const { return kind == FieldKind::CompactText ? 1 : 4; }
};

// Calls the visitor with the tag of the field's kind.
template <class Info, class Visitor>
decltype(auto) VisitField(const FieldDef<Info>& field, Visitor&& visitor)
{
    switch (field.kind) {
    case FieldKind::Int32: return visitor(Int32Kind{});
    case FieldKind::Float32: return visitor(Float32Kind{});
    case FieldKind::WideText: return visitor(WideTextKind{});
    case FieldKind::CompactText: return visitor(CompactTextKind{});
    }
    std::abort();  // a field's kind is always one of the above
}

// The field names of a record, in file order: a grid's header row and a sheet's first line.
template <class Info>
std::vector<std::string> FieldNames()
{
    std::vector<std::string> names;
    for (const auto& f : Info::Fields()) names.emplace_back(f.name);
    return names;
}

template <class Info>
constexpr FieldDef<Info> IntField(const char* name, std::int32_t Info::*m)
{
    return {name, FieldKind::Int32, m, nullptr, nullptr};
}
template <class Info>
constexpr FieldDef<Info> FloatField(const char* name, float Info::*m)
{
    return {name, FieldKind::Float32, nullptr, m, nullptr};
}
template <class Info>
constexpr FieldDef<Info> WideField(const char* name, std::string Info::*m)
{
    return {name, FieldKind::WideText, nullptr, nullptr, m};
}
template <class Info>
constexpr FieldDef<Info> CompactField(const char* name, std::string Info::*m)
{
    return {name, FieldKind::CompactText, nullptr, nullptr, m};
}

}  // namespace tables
