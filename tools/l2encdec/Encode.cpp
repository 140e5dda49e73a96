// Encoding: the plain data cut into blocks compressed side by side on several threads, written
// in order as one zlib stream.
#include "Codec.h"

#include "ToolError.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

namespace l2encdec {

namespace {

// The encoder cuts the plain data into blocks of this size and compresses them side by side.
// Each block is primed with the last 32 KB (deflate's window) of the block before it, so the
// ratio stays close to that of one sequential stream.
constexpr std::size_t kBlock = 512 * 1024;
constexpr std::size_t kWindow = 32 * 1024;
constexpr unsigned kMaxThreads = 8;
// The zlib header deflateInit writes at level 1: deflate, 32 KB window, "fastest" level, no
// preset dictionary.
constexpr unsigned char kZlibHeader[2] = {0x78, 0x01};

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

}  // namespace l2encdec
