#pragma once
// What sets the three table pages apart (grid, dialog title, table class, reading text, columns),
// and the conversions between a table's records and the grid's rows, driven by each record's
// field list. The load and save workflows themselves are TMainForm's and shared by the pages.
#include "CellText.h"
#include "RecordFields.h"
#include "TGauge.h"
#include "TStringGrid.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TablePage {
public:
    TablePage(TStringGrid* grid, QString dialogTitle, bool idleAfterSave)
        : Grid(grid), DialogTitle(std::move(dialogTitle)), IdleAfterSave(idleAfterSave)
    {
    }
    virtual ~TablePage() = default;

    TStringGrid* Grid;
    // The dialogs' title, which is also the table's file name.
    QString DialogTitle;
    // Whether a save shows "Idle." between writing the plain file and encoding it.
    bool IdleAfterSave;
    // "Reading", two blanks, the table's file name and " data.".
    QString ReadingText() const { return QStringLiteral("Reading  ") + DialogTitle + QStringLiteral(" data."); }

    virtual std::vector<std::string> Header() const = 0;

    // Load: reads the plain file into the page's table, held until ReleaseTable.
    virtual void ReadTable(const std::string& path, tables::TGauge* gauge) = 0;
    virtual std::int32_t TableCount() const = 0;
    // Replaces the grid's content with the table read: the header as a fixed row, then one row
    // per record; the gauge's progress is set to i after record i.
    virtual void FillGrid(TStringGrid& grid, tables::TGauge& gauge, char decimalSeparator) const = 0;
    virtual void ReleaseTable() = 0;

    // Save: a table of n records filled from grid rows 1..n, converting each cell in row and
    // column order (the first bad cell throws), held until ReleaseTable.
    virtual void FormatTable(const TStringGrid& grid, std::int32_t n, char decimalSeparator) = 0;
    virtual void SaveTable(const std::string& path, tables::TGauge* gauge) = 0;
};

// The text of one field of a record, appended to a packed grid row.
template <class Info>
void AppendFieldText(std::string& row, const Info& r, const tables::FieldDef<Info>& f, char sep)
{
    switch (f.kind) {
    case tables::FieldKind::Int32: {
        const std::string t = celltext::DecimalText(r.*f.int32);
        PackedRow::Append(row, t.data(), t.size());
        break;
    }
    case tables::FieldKind::Float32: {
        const std::string t = celltext::FloatCellText(r.*f.float32, sep);
        PackedRow::Append(row, t.data(), t.size());
        break;
    }
    case tables::FieldKind::WideText:
    case tables::FieldKind::CompactText: {
        const std::string& t = r.*f.text;
        PackedRow::Append(row, t.data(), t.size());
        break;
    }
    }
}

// Stores a cell's text into one field of a record, by the field's conversion.
template <class Info>
void SetFieldFromText(Info& r, const tables::FieldDef<Info>& f, const std::string& text, char sep)
{
    switch (f.kind) {
    case tables::FieldKind::Int32: r.*f.int32 = celltext::StrToInt(text); break;
    case tables::FieldKind::Float32: r.*f.float32 = celltext::StrToFloat(text, sep); break;
    case tables::FieldKind::WideText:
    case tables::FieldKind::CompactText: r.*f.text = text; break;
    }
}

template <class Table>
class TypedTablePage : public TablePage {
public:
    using Info = typename Table::InfoArray::value_type;
    using TablePage::TablePage;

    std::vector<std::string> Header() const override
    {
        std::vector<std::string> names;
        for (const auto& f : Info::Fields()) names.emplace_back(f.name);
        return names;
    }

    void ReadTable(const std::string& path, tables::TGauge* gauge) override
    {
        table_ = std::make_unique<Table>(path, gauge);
    }

    std::int32_t TableCount() const override { return table_ ? table_->Count : 0; }

    void FillGrid(TStringGrid& grid, tables::TGauge& gauge, char sep) const override
    {
        std::vector<std::string> rows;
        rows.reserve(static_cast<std::size_t>(table_->Count) + 1);
        rows.push_back(PackedRow::Pack(Header()));
        const auto& fields = Info::Fields();
        for (std::int32_t i = 0; i < table_->Count; ++i) {
            std::string row;
            for (const auto& f : fields) AppendFieldText(row, table_->Items[static_cast<std::size_t>(i)], f, sep);
            rows.push_back(std::move(row));
            gauge.SetProgress(i);
        }
        grid.SetContent(std::move(rows), 1);
    }

    void ReleaseTable() override { table_.reset(); }

    void FormatTable(const TStringGrid& grid, std::int32_t n, char sep) override
    {
        auto table = std::make_unique<Table>(n);
        const auto& fields = Info::Fields();
        const int cols = static_cast<int>(fields.size());
        for (std::int32_t r = 1; r <= n; ++r) {
            const std::vector<std::string> cells = PackedRow::Unpack(grid.Model().PackedRowAt(r), cols);
            Info& rec = table->Items[static_cast<std::size_t>(r - 1)];
            for (int k = 0; k < cols; ++k) SetFieldFromText(rec, fields[static_cast<std::size_t>(k)], cells[static_cast<std::size_t>(k)], sep);
        }
        table_ = std::move(table);
    }

    void SaveTable(const std::string& path, tables::TGauge* gauge) override { table_->Save(path, gauge); }

private:
    std::unique_ptr<Table> table_;
};
