#include "FieldEncodings.h"

#include "TableError.h"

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

bool Printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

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

// Reads a compact length and works out the size of the body that follows, in bytes.
std::size_t CompactBodySize(TMemoryStream& s)
{
    std::uint8_t b0;
    if (s.Read(&b0, 1) != 1) ThrowTruncated(s.Name());
    if (b0 < 0x40) return b0;
    if (b0 >= 0x80 && b0 < 0xC0) return 2u * (b0 - 0x80u);
    std::uint8_t b1;
    if (s.Read(&b1, 1) != 1) ThrowTruncated(s.Name());
    std::size_t len = (b0 & 0x3Fu) + 64u * b1;
    // Look at the first two body bytes: a zero second byte is the high byte of a 16-bit
    // character, so the length counts characters and the body is twice as long. A byte
    // beyond the end of the data counts as zero.
    std::uint8_t look[2] = {0, 0};
    const std::size_t got = s.Read(look, 2);
    s.SetPosition(s.Position() - got);
    if (look[1] == 0) len *= 2;
    return len;
}

// Reads a wide text's size; a negative size is a range error.
std::size_t WideBodySize(TMemoryStream& s)
{
    const std::int32_t n = ReadInt32(s);
    if (n < 0) ThrowRangeError();
    return static_cast<std::size_t>(n);
}

}  // namespace

namespace {

// Appends the bytes of p[0..size) a cell keeps: those from 0x20 to 0x7E, and 0x19 as "'" when
// apostrophes is set (compact texts). Collected in a small buffer first: a table has millions of
// texts, and a capacity check per byte costs more than the bytes.
void AppendKept(const std::uint8_t* p, std::size_t size, bool apostrophes, std::string& out)
{
    char kept[256];
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (Printable(p[i]))
            kept[n++] = static_cast<char>(p[i]);
        else if (apostrophes && p[i] == 0x19)
            kept[n++] = '\'';
        else
            continue;
        if (n == sizeof kept) {
            out.append(kept, n);
            n = 0;
        }
    }
    out.append(kept, n);
}

}  // namespace

void AppendWideText(TMemoryStream& s, std::string& out)
{
    const std::size_t n = WideBodySize(s);
    if (n == 0) return;
    // Only the bytes actually present are scanned: a body cut short keeps what was there, and a
    // huge size in a damaged file never allocates more than the file holds.
    const std::uint8_t* p = s.Current();
    AppendKept(p, s.Skip(n), false, out);
}

void AppendCompactText(TMemoryStream& s, std::string& out)
{
    const std::size_t len = CompactBodySize(s);
    if (len == 0) return;
    const std::uint8_t* p = s.Current();
    AppendKept(p, s.Skip(len), true, out);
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

void SkipCompactText(TMemoryStream& s) { s.Skip(CompactBodySize(s)); }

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

void WriteCompactText(TMemoryStream& s, std::string_view text)
{
    if (text.size() > MaxCompactTextLength)
        throw TableError("Text too long to save: " + std::to_string(text.size()) +
                         " characters, the most a name or description can hold is " +
                         std::to_string(MaxCompactTextLength));
    const CompactLength len = EncodeCompactLength(static_cast<int>(text.size() + 1));
    s.Write(&len.first, 1);
    if (len.second != 0) s.Write(&len.second, 1);
    const std::uint8_t end = 0;
    s.Write(text.data(), text.size());
    s.Write(&end, 1);
}

void WriteWideText(TMemoryStream& s, std::string_view text)
{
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
