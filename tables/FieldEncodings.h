#pragma once
// The primitive field kinds of the plain table files: 32-bit integers and floats, wide texts,
// compact texts and the "SafePackage" trailer. All little-endian, no gaps, no alignment.
#include "RecordFields.h"
#include "TMemoryStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

// The little-endian 32-bit value of the 4 bytes at p: the one decoding of a number's or a text
// size's bytes, for the readers here and the load's record skip.
inline std::uint32_t LoadU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

using TdynByteArray = std::vector<std::uint8_t>;

// The longest text WriteCompactText can store, in characters of an 8-bit text or code units of
// a 16-bit one: its length plus the closing zero must fit in a compact length (at most 16383).
constexpr std::size_t MaxCompactTextLength = 16382;
// The longest text WriteWideText can store, in code units: its size in bytes must fit the
// field's signed 32-bit size.
constexpr std::size_t MaxWideTextLength = 0x3FFFFFFF;

struct CompactLength {
    std::uint8_t first;
    std::uint8_t second;  // 0 when one byte suffices
};

// Readers. A number or text size that the data ends before is reported as a truncated file;
// a text body cut short keeps what was there.
std::int32_t ReadInt32(TMemoryStream& s);
float ReadFloat32(TMemoryStream& s);
// Texts come back as UTF-8, holding the characters a cell shows (see TextCoding.h).
// Size N, then N bytes of UTF-16 little-endian. A negative N is a range error.
std::string ReadWideText(TMemoryStream& s);
// Compact length, then an 8-bit or 16-bit body; 0x19 shows as "'".
std::string ReadCompactText(TMemoryStream& s);
// The same readers appending the text to `out`, for callers that turn many fields into text
// without a string per field (an export to a spreadsheet file).
void AppendWideText(TMemoryStream& s, std::string& out);
void AppendCompactText(TMemoryStream& s, std::string& out);

// Moves past one field of the given kind exactly as reading it would, without making its
// text; fails the same way reading would.
void SkipInt32(TMemoryStream& s);
void SkipWideText(TMemoryStream& s);
void SkipCompactText(TMemoryStream& s);

CompactLength EncodeCompactLength(int n);
TdynByteArray TextToBytes(const std::string& text);

// Writers. Numbers are written as their 4 in-memory bytes. A text (UTF-8) of characters below
// 0x80 only is written as 8-bit characters (a wide text as bytes with a zero high byte); any
// other text as UTF-16 code units. A text its field cannot hold, or one that is not UTF-8, is
// refused with a TableError and nothing is written.
void WriteInt32(TMemoryStream& s, std::int32_t v);
void WriteFloat32(TMemoryStream& s, float v);
// An 8-bit text: the compact length of its size + 1, the bytes, a zero byte. A 16-bit text: the
// length byte 0x80 + n (n below 64) or the bytes 0xC0 OR (n AND 0x3F), n >> 6, then the code
// units and a zero unit, n counting both. At most MaxCompactTextLength characters or units.
void WriteCompactText(TMemoryStream& s, std::string_view text);
// The body's size in bytes, then the body. At most MaxWideTextLength code units.
void WriteWideText(TMemoryStream& s, std::string_view text);
// Whether a field of the kind can hold the text (always for a number's field).
bool TextFitsField(FieldKind kind, std::string_view text) noexcept;
// The compact text "SafePackage" that ends every table file.
void WriteTrailer(TMemoryStream& s);

}  // namespace tables
