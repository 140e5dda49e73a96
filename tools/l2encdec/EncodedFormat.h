#pragma once
// The layout of an encoded table file (see docs/codec-format.md):
//
//   offset  size  field
//   0       8     magic "SKLENC01"
//   8       4     version, uint32 little-endian, always 413
//   12      8     plain size in bytes, uint64 little-endian
//   20      8     compressed size C in bytes, uint64 little-endian
//   28      C     the plain bytes as one zlib stream (RFC 1950)
//   28+C    4     CRC-32 of the plain bytes (zlib's crc32), uint32 little-endian
//
// The file is exactly 32 + C bytes long.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace l2encdec {

constexpr std::array<std::uint8_t, 8> kMagic = {'S', 'K', 'L', 'E', 'N', 'C', '0', '1'};
constexpr std::uint32_t kVersion = 413;
constexpr std::size_t kHeaderSize = 28;
constexpr std::size_t kTrailerSize = 4;
// Deflate never expands data by more than 1032 to 1 (a 258-byte match in 2 bits), so a plain
// size above 1032 times the compressed size cannot be true.
constexpr std::uint64_t kMaxExpansion = 1032;

struct Header {
    std::uint32_t version = kVersion;
    std::uint64_t plainSize = 0;
    std::uint64_t compressedSize = 0;
};

inline void PutLE(std::uint8_t* p, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint64_t GetLE(const std::uint8_t* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

inline std::array<std::uint8_t, kHeaderSize> PackHeader(const Header& h)
{
    std::array<std::uint8_t, kHeaderSize> b{};
    std::memcpy(b.data(), kMagic.data(), kMagic.size());
    PutLE(b.data() + 8, h.version, 4);
    PutLE(b.data() + 12, h.plainSize, 8);
    PutLE(b.data() + 20, h.compressedSize, 8);
    return b;
}

// False when the bytes do not start with the magic.
inline bool UnpackHeader(const std::uint8_t* b, Header& h)
{
    if (std::memcmp(b, kMagic.data(), kMagic.size()) != 0) return false;
    h.version = static_cast<std::uint32_t>(GetLE(b + 8, 4));
    h.plainSize = GetLE(b + 12, 8);
    h.compressedSize = GetLE(b + 20, 8);
    return true;
}

}  // namespace l2encdec
