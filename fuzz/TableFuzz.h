#pragma once
// The fuzz target of a table reader: any bytes are either read as a table or refused with a
// TableError. A table that reads is saved and read again and must give the same records, and
// the gauge must move record by record up to the count.
//
// The window loads a file another way: it reads the count and skips each record without making
// its texts (TTable::SkipRecord), keeping the bytes, which a save of unedited rows copies. The
// same bytes are skipped too: the skip must refuse exactly what the reader refuses, with the
// same message, and end each record where reading it ends.
#include "CellCharacters.h"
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
bool TextsShowable(const Info& r)
{
    for (const auto& f : Info::Fields())
        if (f.IsText() && CellCharacters(r.*f.text) < 0) return false;
    return true;
}

template <class Table>
bool HasOverlongText(const Table& table)
{
    for (const auto& r : table.Items)
        for (const auto& f : r.Fields())
            if (!tables::TextFitsField(f.kind, r.*f.text)) return true;
    return false;
}

// Scans the bytes as the window's load does and checks each record against the reader. Returns
// the scan's error message, empty when the whole table scanned.
template <class Table>
std::string ScanLikeTheWindow(const std::uint8_t* data, std::size_t size)
{
    using Info = typename Table::InfoArray::value_type;
    tables::TMemoryStream s(std::vector<std::uint8_t>(data, data + size), "fuzz.dat");
    try {
        const std::int32_t n = Table::ReadCount(s);
        for (std::int32_t i = 0; i < n; ++i) {
            const std::size_t start = s.Position();
            Table::SkipRecord(s);
            const std::size_t length = s.Position() - start;

            tables::TMemoryStream view = tables::TMemoryStream::View(data + start, size - start);
            Info r;
            Table::ReadRecord(view, r);  // a record the skip passed must read
            FUZZ_CHECK(view.Position() == length);
        }
    } catch (const tables::TableError& e) {
        return e.what();
    }
    return {};
}

template <class Table>
int FuzzTableReader(const std::uint8_t* data, std::size_t size)
{
    const std::string scanError = ScanLikeTheWindow<Table>(data, size);

    tables::TMemoryStream in(std::vector<std::uint8_t>(data, data + size), "fuzz.dat");
    CheckingGauge gauge;
    std::optional<Table> table;
    try {
        table.emplace(in, &gauge);
    } catch (const tables::TableError& e) {
        // Refused as damaged, the expected answer to most inputs; the scan refuses it alike.
        FUZZ_CHECK(!scanError.empty() && scanError == e.what());
        return 0;
    }
    FUZZ_CHECK(scanError.empty());
    FUZZ_CHECK(table->Count >= 0 && static_cast<std::size_t>(table->Count) == table->Items.size());
    FUZZ_CHECK(gauge.MaxValue() == table->Count && gauge.Progress() == table->Count);
    FUZZ_CHECK(in.Position() <= size);
    for (const auto& r : table->Items) FUZZ_CHECK(TextsShowable(r));

    tables::TMemoryStream saved;
    try {
        table->Write(saved, nullptr);
    } catch (const tables::TableError&) {
        // A compact text can read longer than a file may store (up to 16383 characters from an
        // 8-bit body); saving refuses such a table and nothing else.
        FUZZ_CHECK(HasOverlongText(*table));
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
