#include "Codec.h"

#include "ToolError.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>
#include <zlib.h>

namespace l2encdec {

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// zlib reports memory shortage by return code; the tool reports it as exit code 8.
void CheckMemory(int rc)
{
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
}

struct DeflateStream {
    z_stream zs{};
    DeflateStream() { CheckMemory(deflateInit(&zs, Z_BEST_SPEED)); }
    ~DeflateStream() { deflateEnd(&zs); }
};

struct InflateStream {
    z_stream zs{};
    InflateStream() { CheckMemory(inflateInit(&zs)); }
    ~InflateStream() { inflateEnd(&zs); }
};

}  // namespace

void Encode(InputFile& in, ReplacingOutput& out)
{
    DeflateStream d;
    std::vector<unsigned char> inBuf(kChunk), outBuf(kChunk);
    Header header;
    uLong crc = crc32(0L, Z_NULL, 0);

    // The sizes are known only at the end: write the header then, over these bytes.
    const auto placeholder = PackHeader(header);
    out.Write(placeholder.data(), placeholder.size());

    bool atEnd = false;
    while (!atEnd) {
        const std::size_t got = in.Read(inBuf.data(), inBuf.size());
        atEnd = got == 0;
        crc = crc32(crc, inBuf.data(), static_cast<uInt>(got));
        header.plainSize += got;
        d.zs.next_in = inBuf.data();
        d.zs.avail_in = static_cast<uInt>(got);
        do {
            d.zs.next_out = outBuf.data();
            d.zs.avail_out = static_cast<uInt>(outBuf.size());
            const int rc = deflate(&d.zs, atEnd ? Z_FINISH : Z_NO_FLUSH);
            CheckMemory(rc);
            const std::size_t have = outBuf.size() - d.zs.avail_out;
            out.Write(outBuf.data(), have);
            header.compressedSize += have;
        } while (d.zs.avail_out == 0);
    }

    unsigned char trailer[kTrailerSize];
    PutLE(trailer, crc, 4);
    out.Write(trailer, sizeof trailer);
    const auto packed = PackHeader(header);
    out.WriteAt(0, packed.data(), packed.size());
}

Header ReadHeader(InputFile& in)
{
    const std::string& path = in.Path();
    unsigned char bytes[kHeaderSize];
    if (in.Size() < kHeaderSize + kTrailerSize || !in.ReadExactly(bytes, sizeof bytes))
        ThrowCorrupt(path, "file too short to be an encoded table (truncated)");
    Header h;
    if (!UnpackHeader(bytes, h)) ThrowCorrupt(path, "not an encoded table (wrong magic)");
    if (h.version != kVersion)
        ThrowCorrupt(path, "unsupported version " + std::to_string(h.version) + ", only " + std::to_string(kVersion) +
                               " is known");
    const std::uint64_t present = in.Size() - kHeaderSize - kTrailerSize;
    if (h.compressedSize > present)
        ThrowCorrupt(path, "file is truncated: " + std::to_string(h.compressedSize) + " compressed bytes declared, " +
                               std::to_string(present) + " present");
    if (h.compressedSize < present)
        ThrowCorrupt(path, "unexpected bytes after the data: " + std::to_string(h.compressedSize) +
                               " compressed bytes declared, " + std::to_string(present) + " present");
    if (h.plainSize > h.compressedSize * kMaxExpansion)
        ThrowCorrupt(path, "declared plain size " + std::to_string(h.plainSize) + " is more than " +
                               std::to_string(h.compressedSize) + " compressed bytes can hold");
    return h;
}

void DecodeBody(InputFile& in, const Header& header, ReplacingOutput& out)
{
    const std::string& path = in.Path();
    InflateStream f;
    std::vector<unsigned char> inBuf(kChunk), outBuf(kChunk);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t unread = header.compressedSize;
    std::uint64_t produced = 0;

    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (f.zs.avail_in == 0) {
            if (unread == 0) ThrowCorrupt(path, "compressed data ends before its end marker");
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(unread, inBuf.size()));
            if (!in.ReadExactly(inBuf.data(), n)) ThrowCorrupt(path, "file is truncated");
            unread -= n;
            f.zs.next_in = inBuf.data();
            f.zs.avail_in = static_cast<uInt>(n);
        }
        f.zs.next_out = outBuf.data();
        f.zs.avail_out = static_cast<uInt>(outBuf.size());
        rc = inflate(&f.zs, Z_NO_FLUSH);
        CheckMemory(rc);
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR)
            ThrowCorrupt(path, "damaged compressed data");
        // No progress with input still there cannot happen in a sound stream; never spin on it.
        if (rc == Z_BUF_ERROR && f.zs.avail_in != 0) ThrowCorrupt(path, "damaged compressed data");
        const std::size_t have = outBuf.size() - f.zs.avail_out;
        produced += have;
        if (produced > header.plainSize)
            ThrowCorrupt(path, "data is longer than its declared size " + std::to_string(header.plainSize));
        crc = crc32(crc, outBuf.data(), static_cast<uInt>(have));
        out.Write(outBuf.data(), have);
    }
    if (f.zs.avail_in != 0 || unread != 0) ThrowCorrupt(path, "unexpected bytes after the compressed data");
    if (produced != header.plainSize)
        ThrowCorrupt(path, "size mismatch: " + std::to_string(header.plainSize) + " bytes declared, " +
                               std::to_string(produced) + " decoded");

    unsigned char trailer[kTrailerSize];
    if (!in.ReadExactly(trailer, sizeof trailer)) ThrowCorrupt(path, "file is truncated");
    if (GetLE(trailer, 4) != crc) ThrowCorrupt(path, "CRC-32 mismatch");
}

}  // namespace l2encdec
