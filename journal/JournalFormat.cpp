/*
 * Turns journal headers and records into framed bytes and back. Out builds a body of LEB128
 * varints, zigzagged signed integers, length-prefixed texts and places; Framed puts the body's
 * length and a CRC-32 in front, seeded with IdCrc of the journal's id for records and with 0 for
 * the header. Reading runs the other way: ReadFrame checks the length and checksum, then In
 * decodes the body, checking the bytes left at each read so that a damaged body throws
 * std::runtime_error through Damaged. Each writer and its reader must list the same fields in the
 * same order, since DecodeRecord refuses any bytes left over.
 */
#include "JournalFormat.h"

#include <zlib.h>

#include <limits>
#include <stdexcept>

namespace journal {

// zlib's crc32 takes its length as a uInt, so the bytes go in pieces of at most 2^30. Passing the
// previous result as crc continues the checksum, which is how IdCrc seeds a record body's CRC.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc)
{
    const auto* p = static_cast<const Bytef*>(data);
    // zlib takes at most a uInt at a time.
    while (size > 0) {
        const uInt n = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        crc = static_cast<std::uint32_t>(crc32(crc, p, n));
        p += n;
        size -= n;
    }
    return crc;
}

namespace {

// ---- Writing -----------------------------------------------------------------------------

class Out {
public:
    // Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300
    // (0b1_0010_1100) is written as 0xAC 0x02.
    void Unsigned(std::uint64_t v)
    {
        while (v >= 0x80) {
            bytes_.push_back(static_cast<char>((v & 0x7f) | 0x80));
            v >>= 7;
        }
        bytes_.push_back(static_cast<char>(v));
    }
    // Zigzag: v<<1 xor the sign spread over every bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and -3
    // becomes 5, keeping small negatives to one byte.
    void Signed(std::int64_t v) { Unsigned((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
    void Byte(std::uint8_t b) { bytes_.push_back(static_cast<char>(b)); }
    void Text(std::string_view t)
    {
        Unsigned(t.size());
        bytes_.append(t);
    }
    void Place(const GridPlace& p)
    {
        // In::Place reads these six in the same order; -1, meaning no cell, costs one byte.
        for (const int n : {p.col, p.row, p.left, p.top, p.right, p.bottom}) Signed(n);
    }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

void PutU32(std::string& s, std::size_t at, std::uint32_t v)
{
    // Little-endian; the string must already hold at+4 bytes, which Framed ensures by resizing to
    // 8 first.
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// The id's 8 bytes, little-endian; its CRC seeds every record frame's checksum, tying each record
// to its journal's id.
std::uint32_t IdCrc(std::uint64_t id)
{
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>((id >> (8 * i)) & 0xff);
    return Crc32(b, 8);
}

// A frame around a body: its length and checksum first.
std::string Framed(std::string body, std::uint32_t seed)
{
    // The length field is 32 bits. The first 8 bytes are left for the length and checksum that
    // PutU32 fills in.
    if (body.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("A journal record over 4 GB");
    std::string frame;
    frame.reserve(8 + body.size());
    frame.resize(8);
    PutU32(frame, 0, static_cast<std::uint32_t>(body.size()));
    PutU32(frame, 4, Crc32(body.data(), body.size(), seed));
    frame += body;
    return frame;
}

void WriteChange(Out& out, const ChangeRecord& c)
{
    out.Byte(c.name ? 1 : 0);
    if (c.name) out.Text(*c.name);
    out.Place(c.before);
    out.Place(c.after);
    out.Signed(c.fixedAfter);
    out.Byte(c.append ? 1 : 0);
    if (c.append) {
        out.Signed(c.appendCount);
        out.Text(c.appendText);
        return;
    }
    out.Unsigned(c.ranges.size());
    for (const RangeRows& r : c.ranges) {
        out.Signed(r.range.first);
        out.Signed(r.range.removed);
        out.Signed(r.range.inserted);
        out.Byte(static_cast<std::uint8_t>(r.form));
        if (r.form == RangeRows::Form::SharedRows) {
            out.Text(r.rows.at(0));
            continue;
        }
        if (r.form == RangeRows::Form::OwnRows) {
            for (std::size_t k = 0; k < r.rows.size(); ++k) {
                // An origin is stored plus one so that 0 means none: record 0 is written as 1.
                // origins must be as long as rows.
                out.Unsigned(r.origins[k] ? *r.origins[k] + 1 : 0);
                out.Text(r.rows[k]);
            }
            continue;
        }
        // Rows and NewRows write only the texts; their number is not written, and the reader takes
        // it from range.inserted.
        if (r.form != RangeRows::Form::Cells) {
            for (const std::string& row : r.rows) out.Text(row);
            continue;
        }
        // For each row, its count of (column, text) pairs, then the pairs; the row count again
        // comes from range.inserted.
        for (const auto& row : r.cells) {
            out.Unsigned(row.size());
            for (const auto& [col, text] : row) {
                out.Signed(col);
                out.Text(text);
            }
        }
    }
}

void WriteSnapshot(Out& out, const Snapshot& s)
{
    out.Signed(s.fixedRows);
    out.Byte(s.modified ? 1 : 0);
    out.Place(s.place);
    out.Unsigned(s.changes);
    out.Unsigned(s.runs.size());
    for (const Snapshot::Run& run : s.runs) {
        out.Byte(static_cast<std::uint8_t>(run.kind));
        switch (run.kind) {
        case Snapshot::Run::Kind::Loaded:
            out.Unsigned(run.record);
            out.Unsigned(run.count);
            break;
        case Snapshot::Run::Kind::Own:
            // Same plus-one coding as OwnRows origins.
            out.Unsigned(run.origin ? *run.origin + 1 : 0);
            out.Text(run.text);
            break;
        case Snapshot::Run::Kind::Shared:
            out.Unsigned(run.count);
            out.Text(run.text);
            break;
        }
    }
}

// ---- Reading -----------------------------------------------------------------------------

[[noreturn]] void Damaged(const char* what) { throw std::runtime_error(std::string("a damaged record: ") + what); }

class In {
public:
    explicit In(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Unsigned()
    {
        std::uint64_t v = 0;
        // At most ten bytes, covering shifts 0 through 63; a tenth byte that still sets its
        // continuation bit is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= bytes_.size()) Damaged("cut short");
            const auto b = static_cast<std::uint8_t>(bytes_[at_++]);
            v |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        Damaged("a number too long");
    }
    std::int64_t Signed()
    {
        const std::uint64_t u = Unsigned();
        // Inverse zigzag: 5 gives (5>>1) ^ -1, that is 2 ^ -1 = -3.
        return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
    }
    int Int()
    {
        const std::int64_t v = Signed();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) Damaged("a number out of range");
        return static_cast<int>(v);
    }
    // A count of things each at least `least` bytes long: no more than the bytes left can hold.
    std::size_t Count(std::size_t least = 1)
    {
        const std::uint64_t n = Unsigned();
        // Bounds a damaged count by the bytes left, so a resize cannot ask for a huge vector: with
        // 10 bytes left and least 4, the count can be at most 2.
        if (n > (bytes_.size() - at_) / least) Damaged("a count beyond its bytes");
        return static_cast<std::size_t>(n);
    }
    std::uint8_t Byte()
    {
        if (at_ >= bytes_.size()) Damaged("cut short");
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::string Text()
    {
        const std::size_t n = Count();
        // Safe because Count already limited n to the bytes left.
        std::string t(bytes_.substr(at_, n));
        at_ += n;
        return t;
    }
    GridPlace Place()
    {
        GridPlace p;
        for (int* n : {&p.col, &p.row, &p.left, &p.top, &p.right, &p.bottom}) *n = Int();
        return p;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

ChangeRecord ReadChange(In& in)
{
    ChangeRecord c;
    if (in.Byte()) c.name = in.Text();
    c.before = in.Place();
    c.after = in.Place();
    c.fixedAfter = in.Int();
    c.append = in.Byte() != 0;
    if (c.append) {
        c.appendCount = in.Int();
        if (c.appendCount < 0) Damaged("a negative count");
        c.appendText = in.Text();
        return c;
    }
    // A range takes at least four bytes: three varints and a form byte.
    c.ranges.resize(in.Count(4));
    for (RangeRows& r : c.ranges) {
        r.range = {in.Int(), in.Int(), in.Int()};
        if (r.range.first < 0 || r.range.removed < 0 || r.range.inserted < 0) Damaged("a negative row");
        const std::uint8_t form = in.Byte();
        // Checked before the cast, so the enum only ever holds one of the five known forms.
        if (form > 4) Damaged("an unknown form of rows");
        r.form = static_cast<RangeRows::Form>(form);
        if (r.form == RangeRows::Form::Cells && r.range.removed != r.range.inserted) Damaged("cells of rows not in place");
        // Nonnegative by the check above, so this cast cannot wrap.
        const auto rows = static_cast<std::size_t>(r.range.inserted);
        if (r.form == RangeRows::Form::SharedRows) {
            if (r.range.removed != 0) Damaged("shared rows in place of others");
            r.rows.push_back(in.Text());
            continue;
        }
        if (r.form == RangeRows::Form::OwnRows) {
            for (std::size_t k = 0; k < rows; ++k) {
                const std::uint64_t origin = in.Unsigned();
                r.origins.push_back(origin ? std::optional<std::uint64_t>(origin - 1) : std::nullopt);
                r.rows.push_back(in.Text());
            }
            continue;
        }
        if (r.form != RangeRows::Form::Cells) {
            for (std::size_t k = 0; k < rows; ++k) r.rows.push_back(in.Text());
            continue;
        }
        for (std::size_t k = 0; k < rows; ++k) {
            // Each (column, text) pair takes at least two bytes: a column varint and a length
            // varint.
            auto& row = r.cells.emplace_back(in.Count(2));
            for (auto& [col, text] : row) {
                col = in.Int();
                text = in.Text();
            }
        }
    }
    return c;
}

Snapshot ReadSnapshot(In& in)
{
    Snapshot s;
    s.fixedRows = in.Int();
    s.modified = in.Byte() != 0;
    s.place = in.Place();
    s.changes = in.Unsigned();
    // A run takes at least two bytes: its kind and at least one field.
    s.runs.resize(in.Count(2));
    for (Snapshot::Run& run : s.runs) {
        const std::uint8_t kind = in.Byte();
        if (kind > 2) Damaged("an unknown run of rows");
        run.kind = static_cast<Snapshot::Run::Kind>(kind);
        switch (run.kind) {
        case Snapshot::Run::Kind::Loaded:
            run.record = in.Unsigned();
            run.count = in.Unsigned();
            break;
        case Snapshot::Run::Kind::Own:
            if (const std::uint64_t origin = in.Unsigned()) run.origin = origin - 1;
            run.text = in.Text();
            break;
        case Snapshot::Run::Kind::Shared:
            run.count = in.Unsigned();
            run.text = in.Text();
            break;
        }
        // count starts at 1, and Own never reads it, so only a Loaded or Shared run can fail this.
        if (run.count == 0) Damaged("a run of no rows");
    }
    return s;
}

}  // namespace

// For example, a snapshot holding 5 changes, then a Change, an Undo, a Saved and a PlaceAfter
// gives 7. Saved and PlaceAfter do not count.
std::uint64_t CountChanges(const std::vector<Record>& records)
{
    std::uint64_t n = 0;
    for (const Record& r : records) {
        n += r.kind == Record::Kind::Change || r.kind == Record::Kind::Undo || r.kind == Record::Kind::Redo;
        if (r.kind == Record::Kind::Snapshot) n += r.snapshot.changes;
    }
    return n;
}

std::string EncodeHeader(const JournalHeader& h)
{
    Out out;
    // Records start at sequence 1, so DecodeHeader can refuse a record body read in a header's
    // place.
    out.Unsigned(0);  // the header's sequence number
    out.Unsigned(h.id);
    out.Text(h.tableKind);
    out.Text(h.sourcePath);
    out.Unsigned(h.sourceSize);
    out.Signed(h.sourceTime);
    out.Unsigned(h.sourceHash);
    out.Text(h.basePlainFile);
    out.Unsigned(h.writerPid);
    out.Unsigned(h.writerStart);
    out.Signed(h.created);
    // Written only when both are set. DecodeHeader reads them whenever bytes remain after created,
    // so a header without them simply ends there.
    if (h.basePlainSize && h.basePlainHash) {
        out.Unsigned(*h.basePlainSize);
        out.Unsigned(*h.basePlainHash);
    }
    // The header is seeded with 0 because the id is not known until the header has been read.
    return std::string(kMagic, sizeof kMagic) + Framed(std::move(out.Bytes()), 0);
}

std::string EncodeRecord(const Record& record, std::uint64_t journalId, std::uint64_t sequence)
{
    Out out;
    out.Unsigned(sequence);
    out.Byte(static_cast<std::uint8_t>(record.kind));
    out.Signed(record.time);
    // Undo, Redo and Saved carry only the sequence, kind and time.
    if (record.kind == Record::Kind::Change) WriteChange(out, record.change);
    if (record.kind == Record::Kind::PlaceAfter) out.Place(record.place);
    if (record.kind == Record::Kind::Snapshot) WriteSnapshot(out, record.snapshot);
    return Framed(std::move(out.Bytes()), IdCrc(journalId));
}

Frame ReadFrame(std::string_view bytes, std::size_t offset, std::uint64_t journalId, bool header)
{
    Frame f;
    // The caller must pass offset ≤ bytes.size(). Subtracting instead of adding offset+8+length
    // keeps a huge stored length from wrapping.
    if (bytes.size() - offset < 8) {
        f.fault = "cut short";
        return f;
    }
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Little-endian, the mirror of PutU32.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    const std::uint32_t length = u32(offset), crc = u32(offset + 4);
    if (bytes.size() - offset - 8 < length) {
        f.fault = "cut short";
        return f;
    }
    f.body = bytes.substr(offset + 8, length);
    // A record must be read with its own journal's id, the same seed EncodeRecord used.
    if (Crc32(f.body.data(), f.body.size(), header ? 0 : IdCrc(journalId)) != crc) {
        f.fault = "checksum mismatch";
        return f;
    }
    f.whole = true;
    // next is set only for a whole frame, and ReadJournal continues only from a whole frame's
    // next.
    f.next = offset + 8 + length;
    return f;
}

JournalHeader DecodeHeader(std::string_view body)
{
    In in(body);
    if (in.Unsigned() != 0) Damaged("a header out of place");
    JournalHeader h;
    h.id = in.Unsigned();
    h.tableKind = in.Text();
    h.sourcePath = in.Text();
    h.sourceSize = in.Unsigned();
    h.sourceTime = in.Signed();
    h.sourceHash = static_cast<std::uint32_t>(in.Unsigned());
    h.basePlainFile = in.Text();
    h.writerPid = in.Unsigned();
    h.writerStart = in.Unsigned();
    h.created = in.Signed();
    // Leftover bytes can only be the kept plain file's size and hash, which are written after
    // created.
    if (!in.AtEnd()) {
        h.basePlainSize = in.Unsigned();
        const std::uint64_t hash = in.Unsigned();
        if (hash > std::numeric_limits<std::uint32_t>::max()) Damaged("a checksum out of range");
        h.basePlainHash = static_cast<std::uint32_t>(hash);
    }
    return h;
}

Record DecodeRecord(std::string_view body, std::uint64_t& sequence)
{
    In in(body);
    sequence = in.Unsigned();
    Record r;
    const std::uint8_t kind = in.Byte();
    // Kinds 1 through 6 only, refused before the cast like the forms above.
    if (kind < 1 || kind > 6) Damaged("an unknown kind");
    r.kind = static_cast<Record::Kind>(kind);
    r.time = in.Signed();
    if (r.kind == Record::Kind::Change) r.change = ReadChange(in);
    if (r.kind == Record::Kind::PlaceAfter) r.place = in.Place();
    if (r.kind == Record::Kind::Snapshot) r.snapshot = ReadSnapshot(in);
    // A body must end exactly where its fields do, so a reader out of step with the writer fails
    // here instead of returning a wrong record.
    if (!in.AtEnd()) Damaged("bytes after its end");
    return r;
}

}  // namespace journal
