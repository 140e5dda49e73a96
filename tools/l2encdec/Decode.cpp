// Decoding: the header checked, the data inflated on one thread and checksummed and written on
// a second.
#include "Codec.h"

#include "ToolError.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

namespace l2encdec {

namespace {

// The decoder reads the compressed data and hands on the plain data in chunks of this size.
constexpr std::size_t kChunk = 256 * 1024;
// Decoded chunks in hand at once: one being filled by inflate, the others waiting for the
// thread that checksums and writes them.
constexpr std::size_t kDecodeChunks = 8;

// Adds decoded chunks, in order, to the Adler-32 and the CRC-32 and writes them to the output,
// on a thread of its own, so the thread that inflates does nothing else. The chunks go round
// in a fixed ring: the inflating side fills chunk number `put_`, this side takes chunk number
// `done_`. Without a thread, each chunk is handled when it is put.
class CheckedWriter {
public:
    explicit CheckedWriter(ReplacingOutput& out) : out_(out), chunks_(kDecodeChunks)
    {
        for (auto& c : chunks_) c.data.resize(kChunk);
        try {
            thread_ = std::thread([this] { Work(); });
        } catch (const std::system_error&) {
        }
    }
    CheckedWriter(const CheckedWriter&) = delete;
    CheckedWriter& operator=(const CheckedWriter&) = delete;
    ~CheckedWriter()
    {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // The next chunk to fill, kChunk bytes: waits while every chunk is still queued. Rethrows
    // a failure to write.
    unsigned char* Next()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_.wait(lock, [&] { return put_ - done_ < chunks_.size() || error_; });
        if (error_) std::rethrow_exception(error_);
        return chunks_[put_ % chunks_.size()].data.data();
    }

    // Queues the first n bytes of the chunk Next gave.
    void Put(std::size_t n)
    {
        if (n == 0) return;
        Chunk& c = chunks_[put_ % chunks_.size()];
        c.size = n;
        if (!thread_.joinable()) {
            Take(c);
            ++put_;
            ++done_;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++put_;
        }
        wake_.notify_one();
    }

    // Waits until every chunk put is written; rethrows a failure to write.
    void Finish()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_.wait(lock, [&] { return done_ == put_ || error_; });
        if (error_) std::rethrow_exception(error_);
    }

    // The checksums of everything written; read after Finish.
    uLong Adler() const { return adler_; }
    uLong Crc() const { return crc_; }

private:
    struct Chunk {
        std::vector<unsigned char> data;
        std::size_t size = 0;
    };

    void Take(const Chunk& c)
    {
        adler_ = adler32(adler_, c.data.data(), static_cast<uInt>(c.size));
        crc_ = crc32(crc_, c.data.data(), static_cast<uInt>(c.size));
        out_.Write(c.data.data(), c.size);
    }

    void Work()
    {
        for (;;) {
            const Chunk* c = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || done_ < put_; });
                if (stopping_) return;
                c = &chunks_[done_ % chunks_.size()];
            }
            std::exception_ptr error;
            try {
                Take(*c);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (error)
                    error_ = error;
                else
                    ++done_;
            }
            freed_.notify_all();
            if (error) return;
        }
    }

    ReplacingOutput& out_;
    std::vector<Chunk> chunks_;
    uLong adler_ = adler32(0L, Z_NULL, 0);
    uLong crc_ = crc32(0L, Z_NULL, 0);
    std::mutex mutex_;
    std::condition_variable wake_, freed_;
    std::size_t put_ = 0;
    std::size_t done_ = 0;
    std::exception_ptr error_;
    bool stopping_ = false;
    std::thread thread_;
};

// A raw inflate stream (no zlib header or Adler-32: the decoder reads and checks those).
struct InflateStream {
    z_stream zs{};
    explicit InflateStream(int windowBits)
    {
        const int rc = inflateInit2(&zs, -windowBits);
        CheckMemory(rc);
        if (rc != Z_OK) throw std::runtime_error("cannot start the decompressor");
    }
    ~InflateStream() { inflateEnd(&zs); }
};

// The compressed data after the header, read in pieces of kChunk bytes: what is left of the
// piece in hand, and how many bytes of the data are still unread.
class CompressedInput {
public:
    CompressedInput(InputFile& in, std::uint64_t size) : in_(in), buffer_(kChunk), unread_(size) {}

    // Reads the next piece of the compressed data; false when it is all read.
    bool Refill()
    {
        if (unread_ == 0) return false;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(unread_, buffer_.size()));
        if (!in_.ReadExactly(buffer_.data(), n)) ThrowCorrupt(in_.Path(), "file is truncated");
        unread_ -= n;
        next_ = buffer_.data();
        available_ = n;
        return true;
    }
    // The next byte; the data ending first is damage.
    unsigned char NextByte()
    {
        if (available_ == 0 && !Refill()) ThrowCorrupt(in_.Path(), "compressed data ends before its end marker");
        --available_;
        return *next_++;
    }
    // Hands what is left of the piece in hand to the inflate stream, and takes back what it left.
    void Give(z_stream& zs) const
    {
        zs.next_in = const_cast<unsigned char*>(next_);
        zs.avail_in = static_cast<uInt>(available_);
    }
    void TakeBack(const z_stream& zs)
    {
        next_ = zs.next_in;
        available_ = zs.avail_in;
    }
    const std::string& Path() const { return in_.Path(); }
    // Whether every byte of the data has been used.
    bool AllUsed() const { return available_ == 0 && unread_ == 0; }

private:
    InputFile& in_;
    std::vector<unsigned char> buffer_;
    std::uint64_t unread_;
    const unsigned char* next_ = nullptr;
    std::size_t available_ = 0;
};

// Reads the zlib header, checked as zlib checks it (deflate, a window of at most 32 KB, the
// header check, no preset dictionary); the window's size as inflate takes it.
int ZlibWindowBits(CompressedInput& input)
{
    const unsigned cmf = input.NextByte();
    const unsigned flg = input.NextByte();
    if ((cmf * 256 + flg) % 31 != 0 || (cmf & 0x0F) != Z_DEFLATED || (cmf >> 4) > 7 || (flg & 0x20) != 0)
        ThrowCorrupt(input.Path(), "damaged compressed data");
    return static_cast<int>(cmf >> 4) + 8;
}

// Inflates the deflate data to its end marker into the writer's chunks; the count of plain bytes.
// Stops as soon as they are more than plainSize, the size the header declares.
std::uint64_t Inflate(CompressedInput& input, InflateStream& f, CheckedWriter& writer, std::uint64_t plainSize)
{
    const std::string& path = input.Path();
    input.Give(f.zs);
    std::uint64_t produced = 0;
    unsigned char* chunk = nullptr;
    std::size_t filled = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (f.zs.avail_in == 0) {
            if (!input.Refill()) ThrowCorrupt(path, "compressed data ends before its end marker");
            input.Give(f.zs);
        }
        if (!chunk) {
            chunk = writer.Next();
            filled = 0;
        }
        f.zs.next_out = chunk + filled;
        f.zs.avail_out = static_cast<uInt>(kChunk - filled);
        rc = inflate(&f.zs, Z_NO_FLUSH);
        CheckMemory(rc);
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR)
            ThrowCorrupt(path, "damaged compressed data");
        // No progress with input still there cannot happen in a sound stream; never spin on it.
        if (rc == Z_BUF_ERROR && f.zs.avail_in != 0) ThrowCorrupt(path, "damaged compressed data");
        const std::size_t have = kChunk - filled - f.zs.avail_out;
        produced += have;
        if (produced > plainSize)
            ThrowCorrupt(path, "data is longer than its declared size " + std::to_string(plainSize));
        filled += have;
        if (filled == kChunk) {
            writer.Put(filled);
            chunk = nullptr;
        }
    }
    if (chunk) writer.Put(filled);
    return produced;
}

}  // namespace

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
    CompressedInput input(in, header.compressedSize);
    InflateStream f(ZlibWindowBits(input));
    CheckedWriter writer(out);
    const std::uint64_t produced = Inflate(input, f, writer, header.plainSize);

    // The Adler-32 of the plain bytes follows the deflate data, big-endian.
    input.TakeBack(f.zs);
    uLong storedAdler = 0;
    for (int i = 0; i < 4; ++i) storedAdler = storedAdler << 8 | input.NextByte();
    writer.Finish();
    if (storedAdler != writer.Adler()) ThrowCorrupt(path, "damaged compressed data");

    if (!input.AllUsed()) ThrowCorrupt(path, "unexpected bytes after the compressed data");
    if (produced != header.plainSize)
        ThrowCorrupt(path, "size mismatch: " + std::to_string(header.plainSize) + " bytes declared, " +
                               std::to_string(produced) + " decoded");

    unsigned char trailer[kTrailerSize];
    if (!in.ReadExactly(trailer, sizeof trailer)) ThrowCorrupt(path, "file is truncated");
    if (GetLE(trailer, 4) != writer.Crc()) ThrowCorrupt(path, "CRC-32 mismatch");
}

}  // namespace l2encdec
