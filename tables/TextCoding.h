#pragma once
// How a text field's bytes become the characters a cell shows, and how a cell's characters become
// bytes again. Texts in memory are UTF-8. A file holds a text either as 8-bit characters (each
// byte the character of the same value, as in Latin-1) or as 16-bit UTF-16 little-endian code
// units.
//
// A cell shows every character except the control characters (below U+0020 and U+007F to
// U+009F): a zero terminator, an unpaired surrogate and the odd last byte of a 16-bit body show
// nothing either. In compact texts the byte 0x19 shows as an apostrophe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tables {

// Whether a cell can hold the character: anything but a control character, a surrogate (which is
// only ever half a character) or a value beyond U+10FFFF.
constexpr bool IsCellCharacter(char32_t c)
{
    return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

// Appends the characters a cell shows of an 8-bit body p[0..size), as UTF-8.
void AppendEightBitText(const std::uint8_t* p, std::size_t size, bool apostrophes, std::string& out);
// Appends the characters a cell shows of a 16-bit body p[0..size) (UTF-16 little-endian; an odd
// last byte is not shown), as UTF-8.
void AppendSixteenBitText(const std::uint8_t* p, std::size_t size, bool apostrophes, std::string& out);

// Whether every byte of the text is below 0x80: such a text is written as 8-bit characters,
// exactly as it always was. Any other text is written as UTF-16.
bool IsAsciiText(std::string_view text);

// The number of UTF-16 code units of a UTF-8 text. Throws TableError when the text is not UTF-8.
std::size_t Utf16Length(std::string_view utf8);
// The same, false when the text is not UTF-8.
bool TryUtf16Length(std::string_view utf8, std::size_t& units) noexcept;
// Writes the UTF-16 little-endian code units of a UTF-8 text (checked by Utf16Length) through
// `write`, called with pieces of the bytes: write(const std::uint8_t*, std::size_t).
template <class Write>
void ForEachUtf16Piece(std::string_view utf8, Write write);

// ---- implementation of the template

namespace detail {
// Decodes the UTF-8 sequence at p (end excluded) into c; returns its length, or 0 when the
// bytes there are not UTF-8.
std::size_t DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& c);
}  // namespace detail

template <class Write>
void ForEachUtf16Piece(std::string_view utf8, Write write)
{
    std::uint8_t body[512];
    std::size_t n = 0;
    auto put = [&](char16_t u) {
        body[n++] = static_cast<std::uint8_t>(u & 0xFF);
        body[n++] = static_cast<std::uint8_t>(u >> 8);
        if (n + 4 > sizeof body) {
            write(body, n);
            n = 0;
        }
    };
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p != end) {
        char32_t c = 0;
        const std::size_t used = detail::DecodeUtf8(p, end, c);
        if (used == 0) break;  // Utf16Length has refused such a text already
        p += used;
        if (c >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
    }
    if (n) write(body, n);
}

}  // namespace tables
