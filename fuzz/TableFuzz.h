#pragma once
// The fuzz target of a table reader: any bytes are either read as a table or refused with a
// TableError. A table that reads is saved and read again and must give the same records, and
// the gauge must move record by record up to the count.
#include "FuzzCheck.h"

#include "TTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzzcheck {

// Checks that SetMaxValue comes first and SetProgress then counts 1, 2, ... up to the maximum.
class CheckingGauge : public tables::TGauge {
public:
    int MaxValue() const override { return max_; }
    void SetMaxValue(int value) override
    {
        FUZZ_CHECK(!maxSet_ && value >= 0);
        maxSet_ = true;
        max_ = value;
    }
    int Progress() const override { return progress_; }
    void SetProgress(int value) override
    {
        FUZZ_CHECK(maxSet_ && value == progress_ + 1 && value <= max_);
        progress_ = value;
    }

private:
    bool maxSet_ = false;
    int max_ = 0;
    int progress_ = 0;
};

template <class Info>
bool SameRecord(const Info& a, const Info& b)
{
    for (const auto& f : Info::Fields()) {
        switch (f.kind) {
        case tables::FieldKind::Int32:
            if (a.*f.int32 != b.*f.int32) return false;
            break;
        case tables::FieldKind::Float32:
            if (FloatBits(a.*f.float32) != FloatBits(b.*f.float32)) return false;
            break;
        case tables::FieldKind::WideText:
        case tables::FieldKind::CompactText:
            if (a.*f.text != b.*f.text) return false;
            break;
        }
    }
    return true;
}

template <class Info>
bool TextsPrintable(const Info& r)
{
    for (const auto& f : Info::Fields())
        if (f.IsText())
            for (char c : r.*f.text)
                if (!Printable(c)) return false;
    return true;
}

template <class Table>
bool HasOverlongCompactText(const Table& table)
{
    for (const auto& r : table.Items)
        for (const auto& f : r.Fields())
            if (f.kind == tables::FieldKind::CompactText && (r.*f.text).size() > tables::MaxCompactTextLength)
                return true;
    return false;
}

template <class Table>
int FuzzTableReader(const std::uint8_t* data, std::size_t size)
{
    tables::TMemoryStream in(std::vector<std::uint8_t>(data, data + size), "fuzz.dat");
    CheckingGauge gauge;
    std::optional<Table> table;
    try {
        table.emplace(in, &gauge);
    } catch (const tables::TableError&) {
        return 0;  // refused as damaged: the expected answer to most inputs
    }
    FUZZ_CHECK(table->Count >= 0 && static_cast<std::size_t>(table->Count) == table->Items.size());
    FUZZ_CHECK(gauge.MaxValue() == table->Count && gauge.Progress() == table->Count);
    FUZZ_CHECK(in.Position() <= size);
    for (const auto& r : table->Items) FUZZ_CHECK(TextsPrintable(r));

    tables::TMemoryStream saved;
    try {
        table->Write(saved, nullptr);
    } catch (const tables::TableError&) {
        // A compact text can read longer than a file may store (up to 32765 letters from a
        // 16-bit body); saving refuses such a table and nothing else.
        FUZZ_CHECK(HasOverlongCompactText(*table));
        return 0;
    }
    saved.SetPosition(0);
    Table back(saved, nullptr);
    FUZZ_CHECK(back.Count == table->Count);
    for (std::size_t i = 0; i < back.Items.size(); ++i) FUZZ_CHECK(SameRecord(back.Items[i], table->Items[i]));
    // Only the "SafePackage" trailer (length byte, 11 letters, closing zero) is left unread.
    FUZZ_CHECK(saved.Remaining() == 13);
    return 0;
}

}  // namespace fuzzcheck
