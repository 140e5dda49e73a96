#pragma once
// A loaded plain file's records as a grid's rows see them: the file's bytes kept whole, with
// where each record starts, and each record's cells made from its bytes on demand by the same
// readers and conversions a table uses.
#include "CellText.h"
#include "FieldText.h"
#include "RecordFields.h"
#include "RecordSource.h"
#include "TMemoryStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace document {

using celltext::FieldText;
using celltext::SetFieldFromText;
using celltext::SkipField;

// The records of one loaded plain file, kept as the file's bytes with where each record starts.
// A record's cells are made from its bytes with the same readers and conversions a table and
// its page use.
template <class Info>
class LoadedRecords : public gridstore::RecordSource {
public:
    // offsets: where each record starts, in file order; end: where the last one ends.
    // firstNumbers: each record's first field, when that is a number (else empty).
    LoadedRecords(tables::ByteVector bytes, tables::LargeVector<std::uint64_t> offsets, std::uint64_t end,
                  tables::LargeVector<std::int32_t> firstNumbers, char sep)
        : bytes_(std::move(bytes)),
          offsets_(std::move(offsets)),
          firstNumbers_(std::move(firstNumbers)),
          end_(end),
          sep_(sep)
    {
    }

    std::uint64_t RecordCount() const override { return offsets_.size(); }

    std::string CellText(std::uint64_t record, int col) const override
    {
        tables::TMemoryStream s = At(record);
        SkipTo(s, col);
        return FieldText(s, Info::Fields()[static_cast<std::size_t>(col)], sep_);
    }

    // Only the field's first bytes are read, as many as make `bytes` bytes of text (two a
    // character of a 16-bit text, one of an 8-bit one): a text's body cut short shows what it
    // holds (see tables::AppendWideText).
    std::string CellPrefix(std::uint64_t record, int col, std::size_t bytes) const override
    {
        tables::TMemoryStream s = At(record);
        SkipTo(s, col);
        constexpr std::size_t kLengthBytes = 8;  // a text's length before its body, and more
        const std::size_t read = std::min(s.Remaining(), 2 * bytes + kLengthBytes);
        tables::TMemoryStream field = tables::TMemoryStream::View(s.Current(), read);
        std::string text = FieldText(field, Info::Fields()[static_cast<std::size_t>(col)], sep_);
        text.resize(gridstore::Utf8PrefixLength(text, bytes));
        return text;
    }

    void RowTexts(std::uint64_t record, std::vector<std::string>& cells) const override
    {
        tables::TMemoryStream s = At(record);
        cells.clear();
        for (const auto& f : Info::Fields()) cells.push_back(FieldText(s, f, sep_));
    }

    // Each field's text packed as it is made, with no string of its own per field.
    std::string PackedRecord(std::uint64_t record) const override
    {
        tables::TMemoryStream s = At(record);
        std::string row, cell;
        for (const auto& f : Info::Fields()) {
            cell.clear();
            celltext::AppendFieldText(s, f, sep_, cell);
            celltext::PackedRow::Append(row, cell.data(), cell.size());
        }
        return row;
    }

    // The id search runs over every row: the first column is compared as a number, from a
    // copy of each record's first field kept beside the bytes (four bytes a row, read in row
    // order instead of one scattered read per record). A text that is not the shortest decimal
    // form of an int32 is in no such cell.
    std::size_t FindEqual(const std::uint64_t* records, std::size_t count, int col,
                          std::string_view text) const override
    {
        if (col != 0 || firstNumbers_.empty()) return gridstore::RecordSource::FindEqual(records, count, col, text);
        std::int32_t wanted = 0;
        char canonical[16];
        if (text.size() > 11 || !celltext::TryStrToInt(std::string(text), wanted) ||
            std::string_view(canonical, celltext::WriteDecimalText(wanted, canonical)) != text)
            return count;
        for (std::size_t i = 0; i < count; ++i)
            if (firstNumbers_[records[i]] == wanted) return i;
        return count;
    }

    // The texts of every field of a record, and each field's bytes as they are in the file.
    void RecordFields(std::uint64_t record, std::vector<std::string>& texts,
                      std::vector<std::string_view>& bytes) const
    {
        tables::TMemoryStream s = At(record);
        texts.clear();
        bytes.clear();
        for (const auto& f : Info::Fields()) {
            const std::size_t start = s.Position();
            texts.push_back(FieldText(s, f, sep_));
            bytes.emplace_back(reinterpret_cast<const char*>(s.Data()) + start, s.Position() - start);
        }
    }

    // A float field whose cell text reads back as other bits (-0.0, a not-a-number value
    // other than the quiet one): its column, the text its cell shows and its exact text
    // (celltext::FloatExactText), which a sheet writes.
    struct InexactFloat {
        int col = 0;
        std::string shown, exact;
    };
    // The record's float fields whose cell text reads back as other bits, in column order.
    void InexactFloats(std::uint64_t record, std::vector<InexactFloat>& floats) const
    {
        floats.clear();
        if (!hasFloats_) return;
        tables::TMemoryStream s = At(record);
        int col = 0;
        for (const auto& f : Info::Fields()) {
            if (f.kind != tables::FieldKind::Float32) {
                SkipField(s, f);
            } else {
                // Most floats read back as their bits: their texts are made only for the others.
                const float value = tables::ReadFloat32(s);
                if (value == 0.0f || std::isnan(value)) {
                    std::string exact = celltext::FloatExactText(value, sep_);
                    std::string shown = celltext::FloatCellText(value, sep_);
                    if (exact != shown) floats.push_back({col, std::move(shown), std::move(exact)});
                }
            }
            ++col;
        }
    }

    // The bytes of records first..last (in file order) as they are in the file.
    std::pair<const std::uint8_t*, std::size_t> BytesOf(std::uint64_t first, std::uint64_t last) const
    {
        const std::uint64_t from = offsets_[first];
        const std::uint64_t to = last + 1 < offsets_.size() ? offsets_[last + 1] : end_;
        return {bytes_.data() + from, static_cast<std::size_t>(to - from)};
    }

private:
    tables::TMemoryStream At(std::uint64_t record) const
    {
        const std::uint64_t offset = offsets_[record];
        return tables::TMemoryStream::View(bytes_.data() + offset, bytes_.size() - offset);
    }
    static void SkipTo(tables::TMemoryStream& s, int col)
    {
        const auto& fields = Info::Fields();
        for (int k = 0; k < col; ++k) SkipField(s, fields[static_cast<std::size_t>(k)]);
    }
    tables::ByteVector bytes_;
    tables::LargeVector<std::uint64_t> offsets_;
    tables::LargeVector<std::int32_t> firstNumbers_;
    std::uint64_t end_;
    char sep_;
    const bool hasFloats_ = [] {
        for (const auto& f : Info::Fields())
            if (f.kind == tables::FieldKind::Float32) return true;
        return false;
    }();
};

}  // namespace document
