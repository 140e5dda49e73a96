/*
 * Matches a file name to a kind of kTableKinds by prefix, ignoring ASCII case, and joins one field
 * of every kind into a listing text.
 */
#include "TableKinds.h"

namespace tables {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // A shorter name cannot begin with the prefix, and this check keeps text[i] within the name.
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
    return true;
}

}  // namespace

std::optional<std::size_t> TableKindOfFileName(std::string_view fileName)
{
    for (std::size_t i = 0; i < kTableKindCount; ++i)
        if (BeginsWithIgnoringCase(fileName, kTableKinds[i].fileNamePrefix)) return i;
    return std::nullopt;
}

std::string KindsText(const char* TableKind::*part, std::string_view separator, std::string_view last,
                      std::string_view mark)
{
    std::string text;
    for (std::size_t i = 0; i < kTableKindCount; ++i) {
        // With three kinds, kind 1 gets separator and kind 2 gets last: "name, grp or sound".
        if (i > 0) text += i + 1 == kTableKindCount ? last : separator;
        text += kTableKinds[i].*part;
        text += mark;
    }
    return text;
}

}  // namespace tables
