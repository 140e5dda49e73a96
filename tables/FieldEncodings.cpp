#include "FieldEncodings.h"

#include "TableError.h"
#include "TextCoding.h"

#include <algorithm>
#include <cstring>

namespace tables {

namespace {

std::uint32_t ReadU32(TMemoryStream& s)
{
    // Read in place when the bytes are there: this runs for every number of a table.
    if (s.Remaining() >= 4) {
        const std::uint32_t v = LoadU32(s.Current());
        s.Skip(4);
        return v;
    }
    std::uint8_t b[4];
    if (s.Read(b, 4) != 4) ThrowTruncated(s.Name());
    return LoadU32(b);
}

void WriteU32(TMemoryStream& s, std::uint32_t v)
{
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    s.Write(b, 4);
}

}  // namespace

std::int32_t ReadInt32(TMemoryStream& s) { return static_cast<std::int32_t>(ReadU32(s)); }

float ReadFloat32(TMemoryStream& s)
{
    const std::uint32_t bits = ReadU32(s);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

namespace {

// A compact text's body: its size in bytes, and whether it holds 16-bit code units.
struct CompactBody {
    std::size_t size;
    bool sixteenBit;
};

// Reads a compact length and works out the body that follows.
//   00..3F  an 8-bit body of that many bytes
//   80..BF  a 16-bit body of (b0 - 0x80) code units
//   C0..FF  with a second byte: a 16-bit body of (b0 AND 0x3F) + 64 * b1 code units
//   40..7F  with a second byte: (b0 AND 0x3F) + 64 * b1 characters, 8-bit or 16-bit by a look
//           at the body (the writer uses this form for long 8-bit texts)
CompactBody ReadCompactBody(TMemoryStream& s)
{
    std::uint8_t b0;
    if (s.Read(&b0, 1) != 1) ThrowTruncated(s.Name());
    if (b0 < 0x40) return {b0, false};
    if (b0 >= 0x80 && b0 < 0xC0) return {2u * (b0 - 0x80u), true};
    std::uint8_t b1;
    if (s.Read(&b1, 1) != 1) ThrowTruncated(s.Name());
    const std::size_t len = (b0 & 0x3Fu) + 64u * b1;
    if (b0 >= 0xC0) return {2 * len, true};
    // Look at the first two body bytes: a zero second byte is the high byte of a 16-bit
    // character, so the length counts characters and the body is twice as long. A byte
    // beyond the end of the data counts as zero.
    std::uint8_t look[2] = {0, 0};
    const std::size_t got = s.Read(look, 2);
    s.SetPosition(s.Position() - got);
    if (look[1] == 0) return {2 * len, true};
    return {len, false};
}

// Reads a wide text's size; a negative size is a range error.
std::size_t WideBodySize(TMemoryStream& s)
{
    const std::int32_t n = ReadInt32(s);
    if (n < 0) ThrowRangeError();
    return static_cast<std::size_t>(n);
}

}  // namespace

void AppendWideText(TMemoryStream& s, std::string& out)
{
    const std::size_t n = WideBodySize(s);
    if (n == 0) return;
    // Only the bytes actually present are read: a body cut short keeps what was there, and a
    // huge size in a damaged file never allocates more than the file holds.
    const std::uint8_t* p = s.Current();
    AppendSixteenBitText(p, s.Skip(n), false, out);
}

void AppendCompactText(TMemoryStream& s, std::string& out)
{
    const CompactBody body = ReadCompactBody(s);
    if (body.size == 0) return;
    const std::uint8_t* p = s.Current();
    const std::size_t size = s.Skip(body.size);
    if (body.sixteenBit)
        AppendSixteenBitText(p, size, true, out);
    else
        AppendEightBitText(p, size, true, out);
}

std::string ReadWideText(TMemoryStream& s)
{
    std::string out;
    AppendWideText(s, out);
    return out;
}

std::string ReadCompactText(TMemoryStream& s)
{
    std::string out;
    AppendCompactText(s, out);
    return out;
}

void SkipInt32(TMemoryStream& s)
{
    if (s.Skip(4) != 4) ThrowTruncated(s.Name());
}

void SkipWideText(TMemoryStream& s) { s.Skip(WideBodySize(s)); }

void SkipCompactText(TMemoryStream& s) { s.Skip(ReadCompactBody(s).size); }

CompactLength EncodeCompactLength(int n)
{
    if (n < 64) return {static_cast<std::uint8_t>(n), 0};
    return {static_cast<std::uint8_t>(0x40 | (n & 0x3F)), static_cast<std::uint8_t>((n >> 6) & 0xFF)};
}

TdynByteArray TextToBytes(const std::string& text)
{
    TdynByteArray bytes(text.size() + 1, 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

void WriteInt32(TMemoryStream& s, std::int32_t v) { WriteU32(s, static_cast<std::uint32_t>(v)); }

void WriteFloat32(TMemoryStream& s, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteU32(s, bits);
}

namespace {

[[noreturn]] void ThrowTooLong(std::size_t length, const char* unit, std::size_t most, const char* field)
{
    throw TableError("Text too long to save: " + std::to_string(length) + " " + unit + ", the most " + field +
                     " can hold is " + std::to_string(most));
}

// Writes a text's UTF-16 code units.
void WriteUtf16(TMemoryStream& s, std::string_view text)
{
    ForEachUtf16Piece(text, [&s](const std::uint8_t* p, std::size_t n) { s.Write(p, n); });
}

}  // namespace

bool TextFitsField(FieldKind kind, std::string_view text) noexcept
{
    if (kind != FieldKind::CompactText && kind != FieldKind::WideText) return true;
    std::size_t length = text.size();
    if (!IsAsciiText(text) && !TryUtf16Length(text, length)) return false;
    return length <= (kind == FieldKind::CompactText ? MaxCompactTextLength : MaxWideTextLength);
}

void WriteCompactText(TMemoryStream& s, std::string_view text)
{
    const std::uint8_t end[2] = {0, 0};
    if (IsAsciiText(text)) {
        // 8-bit characters and a closing zero byte, counted by the length.
        if (text.size() > MaxCompactTextLength)
            ThrowTooLong(text.size(), "characters", MaxCompactTextLength, "a name or description");
        const CompactLength len = EncodeCompactLength(static_cast<int>(text.size() + 1));
        s.Write(&len.first, 1);
        if (len.second != 0) s.Write(&len.second, 1);
        s.Write(text.data(), text.size());
        s.Write(end, 1);
        return;
    }
    // UTF-16 code units and a closing zero unit, counted by the length: the one-byte form
    // 0x80 + n, or the two-byte form 0xC0 OR (n AND 0x3F), n >> 6.
    const std::size_t units = Utf16Length(text);
    if (units > MaxCompactTextLength)
        ThrowTooLong(units, "16-bit characters", MaxCompactTextLength, "a name or description in 16-bit characters");
    const std::size_t n = units + 1;
    const std::uint8_t len[2] = {static_cast<std::uint8_t>(n < 64 ? 0x80 | n : 0xC0 | (n & 0x3F)),
                                 static_cast<std::uint8_t>(n >> 6)};
    s.Write(len, n < 64 ? 1 : 2);
    WriteUtf16(s, text);
    s.Write(end, 2);
}

void WriteWideText(TMemoryStream& s, std::string_view text)
{
    if (!IsAsciiText(text)) {
        const std::size_t units = Utf16Length(text);
        if (units > MaxWideTextLength) ThrowTooLong(units, "16-bit characters", MaxWideTextLength, "a text");
        WriteInt32(s, static_cast<std::int32_t>(2 * units));
        WriteUtf16(s, text);
        return;
    }
    // The size must fit the field's signed 32-bit size, or the file could not be read back.
    if (text.size() > MaxWideTextLength) ThrowTooLong(text.size(), "characters", MaxWideTextLength, "a text");
    const std::size_t n = 2 * text.size();
    WriteInt32(s, static_cast<std::int32_t>(n));
    // Each character becomes its byte and a zero, made in a small buffer: a save converts
    // millions of texts, and a heap buffer per text would cost more than the bytes themselves.
    std::uint8_t body[512];
    for (std::size_t done = 0; done < text.size();) {
        const std::size_t part = std::min(text.size() - done, sizeof body / 2);
        for (std::size_t i = 0; i < part; ++i) {
            body[2 * i] = static_cast<std::uint8_t>(text[done + i]);
            body[2 * i + 1] = 0;
        }
        s.Write(body, 2 * part);
        done += part;
    }
}

void WriteTrailer(TMemoryStream& s) { WriteCompactText(s, "SafePackage"); }

}  // namespace tables
