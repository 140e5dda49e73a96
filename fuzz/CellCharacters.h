#pragma once
// What the text checks of the table targets share: a text a reader gives is UTF-8 of characters
// a cell shows.
#include "TextCoding.h"

#include <cstddef>
#include <string_view>

namespace fuzzcheck {

// The number of characters of a text a cell can show: UTF-8 holding only characters a cell
// keeps (tables::IsCellCharacter); -1 for any other text.
inline long CellCharacters(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    long count = 0;
    while (p != end) {
        char32_t c = 0;
        const std::size_t used = tables::detail::DecodeUtf8(p, end, c);
        if (used == 0 || !tables::IsCellCharacter(c)) return -1;
        p += used;
        ++count;
    }
    return count;
}

}  // namespace fuzzcheck
