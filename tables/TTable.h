#pragma once
// The shape the three skill tables share: a record count, a flag for the gauge and the records.
// Each record type lists its fields once (Info::Fields()); reading and writing walk that list.
//
// File: a 32-bit record count, the records field by field, then the "SafePackage" trailer,
// which is never read back.
#include "FieldEncodings.h"
#include "RecordFields.h"
#include "TGauge.h"
#include "TableError.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tables {

// Moves past the field at the stream's position, failing as reading it would.
template <class Info>
void SkipField(TMemoryStream& s, const FieldDef<Info>& f)
{
    VisitField(f, KindCases{[&](Int32Kind) { SkipInt32(s); }, [&](Float32Kind) { SkipInt32(s); },
                            [&](WideTextKind) { SkipWideText(s); }, [&](CompactTextKind) { SkipCompactText(s); }});
}

template <class Info>
class TTable {
public:
    using InfoArray = std::vector<Info>;

    // Count constructor: n new records (numbers 0, texts empty).
    explicit TTable(std::int32_t n)
    {
        if (n < 0) ThrowRangeError();
        Count = n;
        Items.resize(static_cast<std::size_t>(n));
    }

    // File constructor: reads the whole plain file, moving the gauge (if given) per record.
    TTable(const std::string& fileName, TGauge* gauge)
    {
        UseGauge = gauge != nullptr;
        TMemoryStream s;
        s.LoadFromFile(fileName);
        s.SetPosition(0);
        Read(s, gauge);
    }

    // Reads from a stream already in memory, at its position.
    TTable(TMemoryStream& s, TGauge* gauge)
    {
        UseGauge = gauge != nullptr;
        Read(s, gauge);
    }

    // Writes the whole table to a stream in memory.
    void Write(TMemoryStream& s, TGauge* gauge)
    {
        UseGauge = gauge != nullptr;
        s.Reserve(static_cast<std::size_t>(Count) * MinRecordBytes() + 32);
        WriteInt32(s, Count);
        if (gauge) gauge->SetMaxValue(Count);
        for (std::int32_t i = 0; i < Count; ++i) {
            WriteRecord(s, Items[static_cast<std::size_t>(i)]);
            if (gauge) gauge->SetProgress(i + 1);
        }
        WriteTrailer(s);
    }

    // Writes the table to a file, created or replaced whole.
    void Save(const std::string& fileName, TGauge* gauge)
    {
        TMemoryStream s;
        Write(s, gauge);
        s.SetPosition(0);
        s.SaveToFile(fileName);
    }

    static std::size_t MinRecordBytes()
    {
        std::size_t n = 0;
        for (const auto& f : Info::Fields()) n += f.MinBytes();
        return n;
    }

    std::int32_t Count = 0;
    bool UseGauge = false;
    InfoArray Items;

    // Reads the record count and checks that the remaining bytes can hold that many records.
    static std::int32_t ReadCount(TMemoryStream& s)
    {
        const std::int32_t n = ReadInt32(s);
        if (n < 0) ThrowRangeError();
        // A count the remaining bytes cannot hold is a damaged file: say so before allocating.
        if (static_cast<std::uint64_t>(n) * MinRecordBytes() > s.Remaining()) ThrowTruncated(s.Name());
        return n;
    }

    static void ReadRecord(TMemoryStream& s, Info& r)
    {
        for (const auto& f : Info::Fields())
            VisitField(f, KindCases{[&](Int32Kind) { r.*f.int32 = ReadInt32(s); },
                                    [&](Float32Kind) { r.*f.float32 = ReadFloat32(s); },
                                    [&](WideTextKind) { r.*f.text = ReadWideText(s); },
                                    [&](CompactTextKind) { r.*f.text = ReadCompactText(s); }});
    }

    static void WriteRecord(TMemoryStream& s, const Info& r)
    {
        for (const auto& f : Info::Fields()) WriteField(s, f, r);
    }

    static void WriteField(TMemoryStream& s, const FieldDef<Info>& f, const Info& r)
    {
        VisitField(f, KindCases{[&](Int32Kind) { WriteInt32(s, r.*f.int32); },
                                [&](Float32Kind) { WriteFloat32(s, r.*f.float32); },
                                [&](WideTextKind) { WriteWideText(s, r.*f.text); },
                                [&](CompactTextKind) { WriteCompactText(s, r.*f.text); }});
    }

    // Moves past one record, failing as reading it would, without making its texts. Numbers and
    // wide texts are skipped in place; a field the data ends inside, and compact texts, go
    // through the stream's skipping readers, which report the failure.
    static void SkipRecord(TMemoryStream& s)
    {
        const std::uint8_t* const base = s.Data();
        const std::uint8_t* const end = base + s.Size();
        const std::uint8_t* p = s.Current();
        for (const auto& f : Info::Fields()) {
            if (end - p >= 4) {
                if (f.kind == FieldKind::Int32 || f.kind == FieldKind::Float32) {
                    p += 4;
                    continue;
                }
                const std::uint32_t size = LoadU32(p);
                if (f.kind == FieldKind::WideText && size < 0x80000000u) {
                    p += 4;
                    // A body cut short by the end of the data reads as what is there.
                    p += std::min<std::size_t>(size, static_cast<std::size_t>(end - p));
                    continue;
                }
            }
            s.SetPosition(static_cast<std::size_t>(p - base));
            SkipField(s, f);
            p = s.Current();
        }
        s.SetPosition(static_cast<std::size_t>(p - base));
    }

private:
    void Read(TMemoryStream& s, TGauge* gauge)
    {
        Count = ReadCount(s);
        Items.resize(static_cast<std::size_t>(Count));
        if (gauge) gauge->SetMaxValue(Count);
        for (std::int32_t i = 0; i < Count; ++i) {
            ReadRecord(s, Items[static_cast<std::size_t>(i)]);
            if (gauge) gauge->SetProgress(i + 1);
        }
    }
};

}  // namespace tables
