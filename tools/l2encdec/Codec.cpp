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
// The encoder cuts the plain data into blocks of this size and compresses them side by side.
// Each block is primed with the last 32 KB (deflate's window) of the block before it, so the
// ratio stays close to that of one sequential stream.
constexpr std::size_t kBlock = 512 * 1024;
constexpr std::size_t kWindow = 32 * 1024;
constexpr unsigned kMaxThreads = 8;
// The zlib header deflateInit writes at level 1: deflate, 32 KB window, "fastest" level, no
// preset dictionary.
constexpr unsigned char kZlibHeader[2] = {0x78, 0x01};

// zlib reports memory shortage by return code; the tool reports it as exit code 8.
void CheckMemory(int rc)
{
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
}

unsigned ThreadCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads); }

// Reads until n bytes are there or the file ends; the count read.
std::size_t ReadFull(InputFile& in, unsigned char* dest, std::size_t n)
{
    std::size_t total = 0;
    while (total < n) {
        const std::size_t got = in.Read(dest + total, n - total);
        if (got == 0) break;
        total += got;
    }
    return total;
}

void PutBE32(unsigned char* p, uLong v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}

// ---- Encoding ----

// One block of plain data and what compressing it gave.
struct Block {
    std::vector<unsigned char> plain;       // kBlock bytes, fewer only in the last block
    std::vector<unsigned char> dictionary;  // the kWindow bytes before the block; empty for the first
    bool last = false;
    std::vector<unsigned char> packed;  // raw deflate data, packedSize bytes of it used
    std::size_t packedSize = 0;
    uLong adler = 0;
    uLong crc = 0;
    std::exception_ptr error;  // what stopped the compression of this block
    bool done = false;         // set under the pool's lock
    bool pending = false;      // the encoding loop's own: submitted and not yet written
};

// A raw deflate stream at level 1, made on first use and reset for every block.
class BlockCompressor {
public:
    BlockCompressor() = default;
    BlockCompressor(const BlockCompressor&) = delete;
    BlockCompressor& operator=(const BlockCompressor&) = delete;
    ~BlockCompressor()
    {
        if (ready_) deflateEnd(&zs_);
    }

    void Compress(Block& b)
    {
        if (!ready_) {
            CheckMemory(deflateInit2(&zs_, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY));
            ready_ = true;
        } else {
            deflateReset(&zs_);
        }
        if (!b.dictionary.empty())
            CheckMemory(deflateSetDictionary(&zs_, b.dictionary.data(), static_cast<uInt>(b.dictionary.size())));
        const auto size = static_cast<uInt>(b.plain.size());
        b.adler = adler32(adler32(0L, Z_NULL, 0), b.plain.data(), size);
        b.crc = crc32(crc32(0L, Z_NULL, 0), b.plain.data(), size);

        // A sync flush ends the block's data on a byte boundary without ending the stream, so
        // the next block's data follows it directly; the last block ends the stream.
        const int flush = b.last ? Z_FINISH : Z_SYNC_FLUSH;
        const std::size_t bound = deflateBound(&zs_, size) + 16;
        if (b.packed.size() < bound) b.packed.resize(bound);
        zs_.next_in = b.plain.data();
        zs_.avail_in = size;
        std::size_t have = 0;
        for (;;) {
            zs_.next_out = b.packed.data() + have;
            zs_.avail_out = static_cast<uInt>(b.packed.size() - have);
            const int rc = deflate(&zs_, flush);
            CheckMemory(rc);
            have = b.packed.size() - zs_.avail_out;
            if (flush == Z_FINISH ? rc == Z_STREAM_END : zs_.avail_out != 0) break;
            b.packed.resize(b.packed.size() * 2);
        }
        b.packedSize = have;
    }

private:
    z_stream zs_{};
    bool ready_ = false;
};

// Threads compressing blocks. Blocks finish in any order; the caller waits for each in turn.
// When no thread can be started, Submit compresses on the caller's thread.
class CompressorPool {
public:
    explicit CompressorPool(unsigned threads)
    {
        threads_.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads than hoped; the ones started do the work.
        }
    }
    CompressorPool(const CompressorPool&) = delete;
    CompressorPool& operator=(const CompressorPool&) = delete;
    // Stops the threads after the blocks they are on; blocks still queued are dropped.
    ~CompressorPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    void Submit(Block& b)
    {
        b.error = nullptr;
        if (threads_.empty()) {
            Run(own_, b);
            b.done = true;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            b.done = false;
            queue_.push_back(&b);
        }
        wake_.notify_one();
    }

    // Waits until the block is compressed; rethrows what stopped it.
    void Wait(Block& b)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return b.done; });
        if (b.error) std::rethrow_exception(b.error);
    }

private:
    static void Run(BlockCompressor& compressor, Block& b)
    {
        try {
            compressor.Compress(b);
        } catch (...) {
            b.error = std::current_exception();
        }
    }

    void Work()
    {
        BlockCompressor compressor;
        for (;;) {
            Block* b = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || head_ < queue_.size(); });
                if (stopping_) return;
                b = queue_[head_++];
                if (head_ == queue_.size()) {
                    queue_.clear();
                    head_ = 0;
                }
            }
            Run(compressor, *b);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                b->done = true;
            }
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<Block*> queue_;  // blocks waiting for a thread, from head_ on
    std::size_t head_ = 0;
    bool stopping_ = false;
    BlockCompressor own_;  // for the caller's thread when no thread could be started
    std::vector<std::thread> threads_;
};

// ---- Decoding ----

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

}  // namespace

void Encode(InputFile& in, ReplacingOutput& out)
{
    const unsigned threads = ThreadCount();
    // Two blocks a thread: while one is compressed the next is read, and the writer never
    // waits on more than the oldest.
    std::vector<Block> blocks(2 * threads);
    CompressorPool pool(threads);  // after the blocks, so its threads stop before they go
    Header header;
    uLong adler = adler32(0L, Z_NULL, 0);
    uLong crc = crc32(0L, Z_NULL, 0);

    // The sizes are known only at the end: write the header then, over these bytes.
    const auto placeholder = PackHeader(header);
    out.Write(placeholder.data(), placeholder.size());
    out.Write(kZlibHeader, sizeof kZlibHeader);
    header.compressedSize = sizeof kZlibHeader;

    // Writes a block's data once compressed and adds its checksums to the whole's.
    auto writeOut = [&](Block& b) {
        pool.Wait(b);
        out.Write(b.packed.data(), b.packedSize);
        header.compressedSize += b.packedSize;
        adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.plain.size()));
        crc = crc32_combine(crc, b.crc, static_cast<z_off_t>(b.plain.size()));
        b.pending = false;
    };

    std::size_t next = 0;
    const Block* previous = nullptr;
    for (bool last = false; !last;) {
        Block& b = blocks[next];
        if (b.pending) writeOut(b);
        b.plain.resize(kBlock);
        const std::size_t got = ReadFull(in, b.plain.data(), kBlock);
        b.plain.resize(got);
        // Every block but the last is full, so the one before holds a whole window.
        last = got < kBlock;
        b.last = last;
        if (previous)
            b.dictionary.assign(previous->plain.end() - kWindow, previous->plain.end());
        else
            b.dictionary.clear();
        header.plainSize += got;
        b.pending = true;
        pool.Submit(b);
        previous = &b;
        next = (next + 1) % blocks.size();
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        Block& b = blocks[(next + i) % blocks.size()];
        if (b.pending) writeOut(b);
    }

    // The zlib stream ends with the Adler-32 of the plain bytes, big-endian.
    unsigned char adlerBytes[4];
    PutBE32(adlerBytes, adler);
    out.Write(adlerBytes, sizeof adlerBytes);
    header.compressedSize += sizeof adlerBytes;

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
    std::vector<unsigned char> inBuf(kChunk);
    std::uint64_t unread = header.compressedSize;
    const unsigned char* nextIn = nullptr;
    std::size_t availIn = 0;
    // Reads the next piece of the compressed data; false when it is all read.
    auto refill = [&] {
        if (unread == 0) return false;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(unread, inBuf.size()));
        if (!in.ReadExactly(inBuf.data(), n)) ThrowCorrupt(path, "file is truncated");
        unread -= n;
        nextIn = inBuf.data();
        availIn = n;
        return true;
    };
    auto nextByte = [&] {
        if (availIn == 0 && !refill()) ThrowCorrupt(path, "compressed data ends before its end marker");
        --availIn;
        return *nextIn++;
    };

    // The zlib header, checked as zlib checks it: deflate, a window of at most 32 KB, the
    // header check, no preset dictionary.
    const unsigned cmf = nextByte();
    const unsigned flg = nextByte();
    if ((cmf * 256 + flg) % 31 != 0 || (cmf & 0x0F) != Z_DEFLATED || (cmf >> 4) > 7 || (flg & 0x20) != 0)
        ThrowCorrupt(path, "damaged compressed data");

    InflateStream f(static_cast<int>(cmf >> 4) + 8);
    f.zs.next_in = const_cast<unsigned char*>(nextIn);
    f.zs.avail_in = static_cast<uInt>(availIn);
    CheckedWriter writer(out);
    std::uint64_t produced = 0;
    unsigned char* chunk = nullptr;
    std::size_t filled = 0;

    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (f.zs.avail_in == 0) {
            if (!refill()) ThrowCorrupt(path, "compressed data ends before its end marker");
            f.zs.next_in = const_cast<unsigned char*>(nextIn);
            f.zs.avail_in = static_cast<uInt>(availIn);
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
        if (produced > header.plainSize)
            ThrowCorrupt(path, "data is longer than its declared size " + std::to_string(header.plainSize));
        filled += have;
        if (filled == kChunk) {
            writer.Put(filled);
            chunk = nullptr;
        }
    }
    if (chunk) writer.Put(filled);

    // The Adler-32 of the plain bytes follows the deflate data, big-endian.
    nextIn = f.zs.next_in;
    availIn = f.zs.avail_in;
    uLong storedAdler = 0;
    for (int i = 0; i < 4; ++i) storedAdler = storedAdler << 8 | nextByte();
    writer.Finish();
    if (storedAdler != writer.Adler()) ThrowCorrupt(path, "damaged compressed data");

    if (availIn != 0 || unread != 0) ThrowCorrupt(path, "unexpected bytes after the compressed data");
    if (produced != header.plainSize)
        ThrowCorrupt(path, "size mismatch: " + std::to_string(header.plainSize) + " bytes declared, " +
                               std::to_string(produced) + " decoded");

    unsigned char trailer[kTrailerSize];
    if (!in.ReadExactly(trailer, sizeof trailer)) ThrowCorrupt(path, "file is truncated");
    if (GetLE(trailer, 4) != writer.Crc()) ThrowCorrupt(path, "CRC-32 mismatch");
}

}  // namespace l2encdec
