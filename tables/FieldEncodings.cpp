#include "FieldEncodings.h"

#include "TableError.h"

#include <cstring>

namespace tables {

namespace {

std::uint32_t ReadU32(TMemoryStream& s)
{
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

std::string ReadWideText(TMemoryStream& s)
{
    const std::size_t n = WideBodySize(s);
    std::string out;
    if (n == 0) return out;
    // Only the bytes actually present are scanned: a body cut short keeps what was there, and a
    // huge size in a damaged file never allocates more than the file holds.
    const std::uint8_t* p = s.Current();
    const std::size_t got = s.Skip(n);
    out.reserve(got / 2 + 1);
    for (std::size_t i = 0; i < got; ++i)
        if (Printable(p[i])) out.push_back(static_cast<char>(p[i]));
    return out;
}

std::string ReadCompactText(TMemoryStream& s)
{
    const std::size_t len = CompactBodySize(s);
    std::string out;
    if (len == 0) return out;
    const std::uint8_t* p = s.Current();
    const std::size_t got = s.Skip(len);
    out.reserve(got);
    for (std::size_t i = 0; i < got; ++i) {
        if (Printable(p[i]))
            out.push_back(static_cast<char>(p[i]));
        else if (p[i] == 0x19)
            out.push_back('\'');
    }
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

void WriteCompactText(TMemoryStream& s, const std::string& text)
{
    if (text.size() > MaxCompactTextLength)
        throw TableError("Text too long to save: " + std::to_string(text.size()) +
                         " characters, the most a name or description can hold is " +
                         std::to_string(MaxCompactTextLength));
    const CompactLength len = EncodeCompactLength(static_cast<int>(text.size() + 1));
    s.Write(&len.first, 1);
    if (len.second != 0) s.Write(&len.second, 1);
    const TdynByteArray bytes = TextToBytes(text);
    s.Write(bytes.data(), bytes.size());
}

void WriteWideText(TMemoryStream& s, const std::string& text)
{
    const std::size_t n = 2 * text.size();
    WriteInt32(s, static_cast<std::int32_t>(n));
    if (n == 0) return;
    TdynByteArray body(n, 0);
    for (std::size_t i = 0; i < text.size(); ++i) body[2 * i] = static_cast<std::uint8_t>(text[i]);
    s.Write(body.data(), n);
}

void WriteTrailer(TMemoryStream& s) { WriteCompactText(s, "SafePackage"); }

}  // namespace tables
