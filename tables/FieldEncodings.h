#pragma once
// The primitive field kinds of the plain table files: 32-bit integers and floats, wide texts,
// compact texts and the "SafePackage" trailer. All little-endian, no gaps, no alignment.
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

// The longest text WriteCompactText can store: its length plus the closing zero must fit in
// a compact length (at most 16383).
constexpr std::size_t MaxCompactTextLength = 16382;

struct CompactLength {
    std::uint8_t first;
    std::uint8_t second;  // 0 when one byte suffices
};

// Readers. A number or text size that the data ends before is reported as a truncated file;
// a text body cut short keeps what was there.
std::int32_t ReadInt32(TMemoryStream& s);
float ReadFloat32(TMemoryStream& s);
// Size N, then N bytes; keeps the bytes 0x20..0x7E. A negative N is a range error.
std::string ReadWideText(TMemoryStream& s);
// Compact length, then an 8-bit or 16-bit body; keeps 0x20..0x7E and turns 0x19 into "'".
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

// Writers. Numbers are written as their 4 in-memory bytes.
void WriteInt32(TMemoryStream& s, std::int32_t v);
void WriteFloat32(TMemoryStream& s, float v);
// Refuses (and writes nothing for) a text longer than MaxCompactTextLength.
void WriteCompactText(TMemoryStream& s, std::string_view text);
void WriteWideText(TMemoryStream& s, std::string_view text);
// The compact text "SafePackage" that ends every table file.
void WriteTrailer(TMemoryStream& s);

}  // namespace tables
