#include "TableDocument.h"

#include "CellText.h"
#include "FileReplacement.h"
#include "LoadedRecords.h"
#include "PlainTableSave.h"
#include "SheetTables.h"
#include "TMemoryStream.h"

#include <utility>

namespace document {

namespace {

// The document of one table class: its field list drives the load scan, the save, the sheets
// and the column rules.
template <class Table>
class TypedTableDocument final : public TableDocument {
public:
    using Info = typename Table::InfoArray::value_type;
    using Records = LoadedRecords<Info>;

    explicit TypedTableDocument(const tables::TableKind& kind)
        : TableDocument(kind, tables::FieldNames<Info>(), FieldKinds())
    {
    }

private:
    static std::vector<tables::FieldKind> FieldKinds()
    {
        std::vector<tables::FieldKind> kinds;
        for (const auto& f : Info::Fields()) kinds.push_back(f.kind);
        return kinds;
    }

    // Reads the whole file and checks every record as the table's file constructor does (the
    // same errors, the same gauge steps), noting where each record starts.
    ReadRecordsResult ReadRecords(const std::string& path, tables::TGauge* gauge) const override
    {
        tables::TMemoryStream s;
        s.LoadFromFile(path);
        s.SetPosition(0);
        const std::int32_t n = Table::ReadCount(s);
        if (gauge) gauge->SetMaxValue(n);
        // The first field of every table is its id; the search compares it as a number.
        const bool firstIsNumber = Info::Fields()[0].kind == tables::FieldKind::Int32;
        tables::LargeVector<std::uint64_t> offsets;      // where each record starts
        tables::LargeVector<std::int32_t> firstNumbers;  // each record's first field, when a number
        offsets.reserve(static_cast<std::size_t>(n));
        if (firstIsNumber) firstNumbers.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            offsets.push_back(s.Position());
            if (firstIsNumber) {
                tables::TMemoryStream id = tables::TMemoryStream::View(s.Current(), s.Remaining());
                firstNumbers.push_back(s.Remaining() >= 4 ? tables::ReadInt32(id) : 0);  // short: the scan throws
            }
            Table::SkipRecord(s);
            if (gauge) gauge->SetProgress(i + 1);
        }
        const std::uint64_t end = s.Position();
        return {std::make_shared<const Records>(s.TakeBytes(), std::move(offsets), end, std::move(firstNumbers),
                                                DecimalSeparator()),
                n};
    }

    std::unique_ptr<PlainTable> Format(std::optional<CellPlace>& failed) const override
    {
        // The rows' loaded records, when they are still the ones this document read.
        auto records = std::static_pointer_cast<const Records>(LoadedSource());
        return std::make_unique<PlainTableSave<Table>>(Rows(), std::move(records), DecimalSeparator(), failed);
    }

    // The rows as a sheet shows them: their cells' texts, but a float cell still as loaded whose
    // text would read back as other bits (-0.0, a not-a-number payload) in its exact form, so
    // the sheet loaded back saves the same bits.
    class SheetRows {
    public:
        SheetRows(const gridstore::RowStore& rows, const Records* records) : rows_(rows), records_(records) {}
        void RowCellViews(int row, std::vector<std::string_view>& views) const
        {
            rows_.RowCellViews(row, views);
            std::uint64_t record = 0;
            if (!records_) return;
            const bool loaded = rows_.LoadedRow(row, record);
            if (!loaded && !rows_.RowOrigin(row, record)) return;
            records_->InexactFloats(record, floats_);
            for (const auto& cell : floats_) {
                std::string_view& view = views[static_cast<std::size_t>(cell.col)];
                if (loaded || view == cell.shown) view = cell.exact;
            }
        }

    private:
        const gridstore::RowStore& rows_;
        const Records* records_;
        mutable std::vector<typename Records::InexactFloat> floats_;
    };

    void WriteSheet(sheets::SheetWriter& writer, tables::TGauge* gauge) const override
    {
        const auto records = std::static_pointer_cast<const Records>(LoadedSource());
        sheets::WriteGridRows<Table>(SheetRows(Rows(), records.get()), Rows().RowCount() - 1, writer, gauge);
    }

    std::vector<std::string> ReadSheetRows(std::string_view text, sheets::SheetForm form,
                                           tables::TGauge* gauge) const override
    {
        return sheets::ReadPackedRows<Table>(text, form, DecimalSeparator(), gauge);
    }
};

}  // namespace

TableDocument::TableDocument(const tables::TableKind& kind, std::vector<std::string> header,
                             std::vector<tables::FieldKind> kinds)
    : kind_(kind), header_(std::move(header)), kinds_(std::move(kinds)), rows_(static_cast<int>(header_.size()))
{
    rows_.Replace(rows_.MakeContent({gridstore::PackedRow::Pack(header_)}), nullptr, 1);
}

TableDocument::~TableDocument() = default;

TableDocument::LoadedTable TableDocument::ReadPlainFile(const std::string& path, tables::TGauge* gauge) const
{
    ReadRecordsResult read = ReadRecords(path, gauge);
    LoadedTable table;
    table.rows_ = rows_.MakeLoaded(header_, static_cast<std::uint64_t>(read.count));  // one row per record
    table.source_ = std::move(read.source);
    table.count_ = read.count;
    return table;
}

void TableDocument::PutLoaded(LoadedTable table) noexcept
{
    loaded_ = table.source_;
    rows_.Replace(std::move(table.rows_), std::move(table.source_), 1);
}

std::shared_ptr<const gridstore::RecordSource> TableDocument::LoadedSource() const
{
    return rows_.Source() == loaded_.get() ? loaded_ : nullptr;
}

std::unique_ptr<TableDocument::PlainTable> TableDocument::FormatPlainTable()
{
    failedCell_.reset();
    return Format(failedCell_);
}

std::size_t TableDocument::MaxTextLength(int col) const
{
    if (col < 0 || col >= static_cast<int>(kinds_.size())) return 0;
    return celltext::MaxTextLength(kinds_[static_cast<std::size_t>(col)]);
}

gridstore::ColumnKind TableDocument::KindOf(int col) const
{
    if (col < 0 || col >= static_cast<int>(kinds_.size())) return gridstore::ColumnKind::Text;
    switch (kinds_[static_cast<std::size_t>(col)]) {
    case tables::FieldKind::Int32: return gridstore::ColumnKind::Integer;
    case tables::FieldKind::Float32: return gridstore::ColumnKind::Float;
    case tables::FieldKind::WideText:
    case tables::FieldKind::CompactText: break;
    }
    return gridstore::ColumnKind::Text;
}

std::string TableDocument::RefusedText(int col, std::u16string_view text) const
{
    std::string refused = celltext::RefusedCharacterMessage(text);
    if (!refused.empty() || MaxTextLength(col) == 0) return refused;
    const auto c = static_cast<std::size_t>(col);
    return celltext::RefusedTextLength(text, kinds_[c], header_[c]);
}

std::string TableDocument::CheckNumber(int col, std::string& text) const
{
    if (col < 0 || col >= static_cast<int>(kinds_.size())) return {};
    // The conversion a save makes, with the separator the float cells show.
    return celltext::CheckNumberText(kinds_[static_cast<std::size_t>(col)], text, DecimalSeparator());
}

std::unique_ptr<TableDocument> MakeTableDocument(std::size_t kind)
{
    return tables::WithTableType(kind, [kind](auto table) -> std::unique_ptr<TableDocument> {
        return std::make_unique<TypedTableDocument<typename decltype(table)::type>>(tables::kTableKinds[kind]);
    });
}

}  // namespace document
