#pragma once
// A table's rows between its plain file and a grid's store, without any window: the load scan
// that keeps the file's bytes (LoadedRecords, one record number per row) and the save that
// writes unedited rows with their loaded bytes and converts the others, driven by each record's
// field list.
#include "CellText.h"
#include "FieldText.h"
#include "FileReplacement.h"
#include "RecordFields.h"
#include "RecordSource.h"
#include "RowStore.h"
#include "TGauge.h"
#include "TTable.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gridstore {

// The records of one loaded plain file, kept as the file's bytes with where each record starts.
// A record's cells are made from its bytes with the same readers and conversions a table and
// its page use.
template <class Info>
class LoadedRecords : public RecordSource {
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

    std::string CellText(std::uint64_t record, int col) const override
    {
        tables::TMemoryStream s = At(record);
        SkipTo(s, col);
        return FieldText(s, Info::Fields()[static_cast<std::size_t>(col)], sep_);
    }

    void RowTexts(std::uint64_t record, std::vector<std::string>& cells) const override
    {
        tables::TMemoryStream s = At(record);
        cells.clear();
        for (const auto& f : Info::Fields()) cells.push_back(FieldText(s, f, sep_));
    }

    // The id search runs over every row: the first column is compared as a number, from a
    // copy of each record's first field kept beside the bytes (four bytes a row, read in row
    // order instead of one scattered read per record). A text that is not the shortest decimal
    // form of an int32 is in no such cell.
    std::size_t FindEqual(const std::uint64_t* records, std::size_t count, int col,
                          std::string_view text) const override
    {
        if (col != 0 || firstNumbers_.empty()) return RecordSource::FindEqual(records, count, col, text);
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
};

// What a save and a load of one table do with a grid's rows (see the top of this file). Holds
// what a load read until it is handed over, and what a save made until it is written.
template <class Table>
class TableRows {
public:
    using Info = typename Table::InfoArray::value_type;
    using Records = LoadedRecords<Info>;

    // The field names, the grid's header row.
    static std::vector<std::string> Header()
    {
        std::vector<std::string> names;
        for (const auto& f : Info::Fields()) names.emplace_back(f.name);
        return names;
    }

    // Reads the whole file and checks every record as the table's file constructor does
    // (the same errors, the same gauge steps), noting where each record starts.
    void Read(const std::string& path, tables::TGauge* gauge)
    {
        Release();
        tables::TMemoryStream s;
        s.LoadFromFile(path);
        s.SetPosition(0);
        const std::int32_t n = Table::ReadCount(s);
        if (gauge) gauge->SetMaxValue(n);
        // The first field of every table is its id; the search compares it as a number.
        const bool firstIsNumber = Info::Fields()[0].kind == tables::FieldKind::Int32;
        offsets_.reserve(static_cast<std::size_t>(n));
        records_.reserve(static_cast<std::size_t>(n));
        if (firstIsNumber) firstNumbers_.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            offsets_.push_back(s.Position());
            if (firstIsNumber) {
                tables::TMemoryStream id = tables::TMemoryStream::View(s.Current(), s.Remaining());
                firstNumbers_.push_back(s.Remaining() >= 4 ? tables::ReadInt32(id) : 0);  // short: the scan throws
            }
            Table::SkipRecord(s);
            records_.push_back(static_cast<std::uint64_t>(i));
            if (gauge) gauge->SetProgress(i + 1);
        }
        end_ = s.Position();
        count_ = n;
        bytes_ = s.TakeBytes();
    }

    std::int32_t Count() const { return count_; }

    // Hands the rows read over to a grid: the records (whose cells show floats with the
    // separator given), and each record's number, one per row in file order.
    std::shared_ptr<const RecordSource> TakeRecords(char sep)
    {
        return std::make_shared<const Records>(std::move(bytes_), std::move(offsets_), end_, std::move(firstNumbers_),
                                               sep);
    }
    const tables::LargeVector<std::uint64_t>& RecordNumbers() const { return records_; }

    void Release()
    {
        offsets_ = {};
        records_ = {};
        firstNumbers_ = {};
        bytes_ = {};
        source_ = nullptr;
        pieces_ = {};
        edited_ = tables::TMemoryStream();
        count_ = 0;
        writeError_ = nullptr;
        failedCol_ = failedRow_ = -1;
    }

    // Converts rows 1..n into the plain file's records. A row still as loaded (not edited, pasted
    // over or appended) is written back with exactly the bytes it was loaded with, whatever they
    // hold (16-bit texts, bytes the readers drop, -0, not-a-number payloads, texts longer than a
    // writer makes). In a row edited or pasted over in place, every cell whose text is still the
    // text its loaded bytes show keeps those bytes too; only the cells that changed, and the cells
    // of rows made anew, go through the cell conversions. Nothing is copied here: the save is a
    // list of pieces, runs of loaded records (read from the grid's loaded bytes, which it keeps
    // until SaveTable has run) and runs of converted rows (kept here), so a save holds no second
    // copy of the table.
    void Format(const RowStore& model, std::int32_t n, char sep)
    {
        Release();
        const auto* records = dynamic_cast<const Records*>(model.Source());
        source_ = records;
        const auto& fields = Info::Fields();
        const int cols = static_cast<int>(fields.size());
        tables::TMemoryStream edited;
        // Neighbouring records of the file, and neighbouring converted rows, make one piece.
        auto add = [this](bool loaded, std::uint64_t first, std::uint64_t last) {
            if (!pieces_.empty() && pieces_.back().loaded == loaded &&
                pieces_.back().last + (loaded ? 1 : 0) == first) {
                pieces_.back().last = last;
                return;
            }
            pieces_.push_back({loaded, first, last});
        };
        Info rec;
        std::vector<std::string_view> cells;
        std::vector<std::string> loadedTexts;
        std::vector<std::string_view> loadedBytes;
        std::vector<bool> kept(static_cast<std::size_t>(cols));
        for (std::int32_t r = 1; r <= n; ++r) {
            std::uint64_t record = 0;
            if (records && model.LoadedRow(r, record)) {
                add(true, record, record);
                continue;
            }
            model.RowCellViews(r, cells);
            const bool hasOrigin = records && model.RowOrigin(r, record);
            if (hasOrigin) records->RecordFields(record, loadedTexts, loadedBytes);
            for (int k = 0; k < cols; ++k) {
                const auto col = static_cast<std::size_t>(k);
                kept[col] = hasOrigin && loadedTexts[col] == cells[col];
                if (kept[col]) continue;
                failedCol_ = k;  // named when the conversion throws
                failedRow_ = r;
                SetFieldFromText(rec, fields[col], cells[col], sep);
            }
            // A text too long for its field is refused when the table is written, after every
            // cell has been converted.
            if (writeError_) continue;
            const std::size_t start = edited.Position();
            try {
                for (int k = 0; k < cols; ++k) {
                    const auto col = static_cast<std::size_t>(k);
                    if (kept[col])
                        edited.Write(loadedBytes[col].data(), loadedBytes[col].size());
                    else
                        Table::WriteField(edited, fields[col], rec);
                }
                add(false, start, edited.Position());
            } catch (const tables::TableError&) {
                writeError_ = std::current_exception();
                failedRecord_ = r - 1;
                unwritableCol_ = UnwritableField(rec, kept);
            }
        }
        failedCol_ = writeError_ ? unwritableCol_ : -1;
        failedRow_ = writeError_ ? failedRecord_ + 1 : -1;
        count_ = n;
        edited_ = std::move(edited);
    }

    // Writes the table in pieces straight to the file: the count, the pieces, the trailer.
    void Save(files::TemporaryFile& file, tables::TGauge* gauge)
    {
        const std::int32_t written = writeError_ ? failedRecord_ : count_;
        if (gauge) gauge->SetMaxValue(count_);
        for (std::int32_t i = 0; i < written; ++i)
            if (gauge) gauge->SetProgress(i + 1);
        if (writeError_) std::rethrow_exception(writeError_);
        tables::TMemoryStream count;
        tables::WriteInt32(count, count_);
        file.Append(count.Data(), count.Size());
        for (const Piece& p : pieces_) {
            if (p.loaded) {
                const auto [bytes, size] = source_->BytesOf(p.first, p.last);
                file.Append(bytes, size);
            } else {
                file.Append(edited_.Data() + p.first, static_cast<std::size_t>(p.last - p.first));
            }
        }
        tables::TMemoryStream trailer;
        tables::WriteTrailer(trailer);
        file.Write(trailer.Data(), trailer.Size());
    }

    bool FailedCell(int& col, int& row) const
    {
        if (failedRow_ < 0) return false;
        col = failedCol_;
        row = failedRow_;
        return true;
    }

private:
    // The column of the first converted text its field cannot hold (a compact text of more than
    // 16382 characters, a wide text whose size does not fit its field); 0 when none is found.
    static int UnwritableField(const Info& rec, const std::vector<bool>& kept)
    {
        const auto& fields = Info::Fields();
        for (std::size_t k = 0; k < fields.size(); ++k)
            if (fields[k].IsText() && !kept[k] && !tables::TextFitsField(fields[k].kind, rec.*fields[k].text))
                return static_cast<int>(k);
        return 0;
    }

    std::int32_t count_ = 0;
    // Filled by a read and handed to a grid by TakeRecords.
    tables::LargeVector<std::uint64_t> offsets_;      // where each record starts
    tables::LargeVector<std::uint64_t> records_;      // each record's number
    tables::LargeVector<std::int32_t> firstNumbers_;  // each record's first field, when a number
    std::uint64_t end_ = 0;                           // where the last record ends
    tables::ByteVector bytes_;
    // A piece of a save: loaded records first..last, or the converted rows' bytes first..last
    // (end excluded) of edited_.
    struct Piece {
        bool loaded;
        std::uint64_t first, last;
    };
    const Records* source_ = nullptr;  // the grid's loaded rows, from FormatTable to SaveTable
    std::vector<Piece> pieces_;
    tables::TMemoryStream edited_;
    std::exception_ptr writeError_;
    std::int32_t failedRecord_ = 0;
    int failedCol_ = -1, failedRow_ = -1;  // the cell that stopped the save
    int unwritableCol_ = 0;                // the field of failedRecord_ the writer refused
};

}  // namespace gridstore
