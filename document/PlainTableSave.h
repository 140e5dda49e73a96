#pragma once
// A save of a table's rows to its plain file, made as a list of pieces: runs of loaded records
// (the loaded file's bytes, kept alive by the save) and runs of converted rows, written in
// order straight to the file, so a save holds no second copy of the table.
#include "CellText.h"
#include "FileReplacement.h"
#include "LoadedRecords.h"
#include "RowStore.h"
#include "TTable.h"
#include "TableDocument.h"
#include "TableError.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace document {

template <class Table>
class PlainTableSave : public TableDocument::PlainTable {
public:
    using Info = typename Table::InfoArray::value_type;
    using Records = LoadedRecords<Info>;

    // Converts data rows 1..n of rows (loaded from records, or made anew when records is null).
    // A row still as loaded is written back with exactly the bytes it was loaded with, whatever
    // they hold (16-bit texts, bytes the readers drop, -0, not-a-number payloads, texts longer
    // than a writer makes). In a row edited or pasted over in place, every cell whose text is
    // still the text its loaded bytes show keeps those bytes too; only the cells that changed,
    // and the cells of rows made anew, go through the cell conversions. The first cell that does
    // not convert throws, named in failed and in the message; a text too long for its field is named in failed and
    // thrown by WriteTo, after every cell has been converted.
    PlainTableSave(const gridstore::RowStore& rows, std::shared_ptr<const Records> records, char sep,
                   std::optional<CellPlace>& failed)
        : records_(std::move(records)), count_(rows.RowCount() - 1)
    {
        const auto& fields = Info::Fields();
        const int cols = static_cast<int>(fields.size());
        Info rec;
        std::vector<std::string_view> cells;
        std::vector<std::string> loadedTexts;
        std::vector<std::string_view> loadedBytes;
        std::vector<bool> kept(static_cast<std::size_t>(cols));
        for (std::int32_t r = 1; r <= count_; ++r) {
            std::uint64_t record = 0;
            if (records_ && rows.LoadedRow(r, record)) {
                Add(true, record, record);
                continue;
            }
            rows.RowCellViews(r, cells);
            const bool hasOrigin = records_ && rows.RowOrigin(r, record);
            if (hasOrigin) records_->RecordFields(record, loadedTexts, loadedBytes);
            for (int k = 0; k < cols; ++k) {
                const auto col = static_cast<std::size_t>(k);
                kept[col] = hasOrigin && loadedTexts[col] == cells[col];
                if (kept[col]) continue;
                failed = CellPlace{k, r};  // named when the conversion throws
                try {
                    SetFieldFromText(rec, fields[col], cells[col], sep);
                } catch (const celltext::ConversionError&) {
                    ThrowUnconverted(r, fields[col], cells[col], sep);
                }
            }
            failed.reset();
            if (!writeError_) WriteRow(r, rec, kept, loadedBytes);
        }
        if (writeError_) failed = CellPlace{unwritableCol_, failedRecord_ + 1};
    }

    void WriteTo(files::TemporaryFile& file, tables::TGauge* gauge) override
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
                const auto [bytes, size] = records_->BytesOf(p.first, p.last);
                file.Append(bytes, size);
            } else {
                file.Append(edited_.Data() + p.first, static_cast<std::size_t>(p.last - p.first));
            }
        }
        tables::TMemoryStream trailer;
        tables::WriteTrailer(trailer);
        file.Write(trailer.Data(), trailer.Size());
    }

private:
    // A cell that does not convert (one kept from before cells were checked as they were
    // committed: a recovered journal, an old sheet) named by its row and column, and the
    // conversion's reason.
    [[noreturn]] static void ThrowUnconverted(std::int32_t r, const tables::FieldDef<Info>& field, std::string_view cell,
                                              char sep)
    {
        std::string text(cell);
        throw celltext::ConversionError("The text for row " + std::to_string(r) + ", column " + field.name +
                                        " cannot be saved. " + celltext::CheckNumberText(field.kind, text, sep));
    }

    // Writes row r's record: the kept cells' loaded bytes, the others by the table's writer. A
    // text too long for its field is kept as the error WriteTo throws.
    void WriteRow(std::int32_t r, const Info& rec, const std::vector<bool>& kept,
                  const std::vector<std::string_view>& loadedBytes)
    {
        const auto& fields = Info::Fields();
        const std::size_t start = edited_.Position();
        try {
            for (std::size_t col = 0; col < fields.size(); ++col) {
                if (kept[col])
                    edited_.Write(loadedBytes[col].data(), loadedBytes[col].size());
                else
                    Table::WriteField(edited_, fields[col], rec);
            }
            Add(false, start, edited_.Position());
        } catch (const tables::TableError&) {
            writeError_ = std::current_exception();
            failedRecord_ = r - 1;
            unwritableCol_ = UnwritableField(rec, kept);
        }
    }

    // Neighbouring records of the file, and neighbouring converted rows, make one piece.
    void Add(bool loaded, std::uint64_t first, std::uint64_t last)
    {
        if (!pieces_.empty() && pieces_.back().loaded == loaded && pieces_.back().last + (loaded ? 1 : 0) == first) {
            pieces_.back().last = last;
            return;
        }
        pieces_.push_back({loaded, first, last});
    }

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

    // A piece of the save: loaded records first..last, or the converted rows' bytes first..last
    // (end excluded) of edited_.
    struct Piece {
        bool loaded;
        std::uint64_t first, last;
    };
    std::shared_ptr<const Records> records_;
    std::int32_t count_;
    std::vector<Piece> pieces_;
    tables::TMemoryStream edited_;
    std::exception_ptr writeError_;
    std::int32_t failedRecord_ = 0;
    int unwritableCol_ = 0;  // the field of failedRecord_ the writer refused
};

}  // namespace document
