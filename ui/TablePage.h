#pragma once
// What sets the three table pages apart (grid, dialog title, table class, reading text, columns).
// How a table's records become grid rows and back is gridstore::TableRows'; the load and save
// workflows themselves are TMainForm's and shared by the pages.
#include "FileReplacement.h"
#include "SheetTables.h"
#include "TGauge.h"
#include "TStringGrid.h"
#include "TableRows.h"

#include <QString>

#include <cstdint>
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>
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

    // Why an edited text cannot be kept in column col of a data row, as the message the user
    // reads; empty when it can. No cell keeps a control character or an unpaired surrogate, and
    // a text field holds at most what the form the text will be written in can count
    // (celltext::RefusedTextLength). Number texts are checked by a save.
    virtual QString RefusedEdit(int col, const QString& text) const = 0;

    // Load: reads the plain file into the page's table, held until ReleaseTable.
    virtual void ReadTable(const std::string& path, tables::TGauge* gauge) = 0;
    virtual std::int32_t TableCount() const = 0;
    // Replaces the grid's content with the table read: the header as a fixed row, then one row
    // per record; the gauge's progress is set to i after record i.
    virtual void FillGrid(TStringGrid& grid, tables::TGauge& gauge, char decimalSeparator) = 0;
    virtual void ReleaseTable() = 0;

    // Save: grid rows 1..n made into n records, held as a list of pieces until ReleaseTable. A row
    // still as loaded keeps the bytes it was loaded with; the cells of every other row are
    // converted in row and column order (the first bad cell throws). Then written in pieces
    // straight to the plain file (the count, runs of loaded records and of converted rows, the
    // trailer), the gauge's progress set to i + 1 after record i.
    virtual void FormatTable(const TStringGrid& grid, std::int32_t n, char decimalSeparator) = 0;
    virtual void SaveTable(files::TemporaryFile& file, tables::TGauge* gauge) = 0;
    // The cell that stopped the last FormatTable or SaveTable (a cell that does not convert, or
    // a text too long for its field), in grid coordinates; false when none did.
    virtual bool FailedCell(int& col, int& row) const = 0;

    // Comma- or tab-separated files: the header and grid rows 1..n written as the cells show
    // them, and a sheet's data rows read into packed rows, every cell checked as a save checks
    // it (sheets::SheetError names the first fault).
    virtual void WriteSheet(const TStringGrid& grid, int n, sheets::SheetWriter& writer, tables::TGauge* gauge) = 0;
    virtual std::vector<std::string> ReadSheet(std::string_view text, sheets::SheetForm form, char sep,
                                               tables::TGauge* gauge) = 0;
};

template <class Table>
class TypedTablePage : public TablePage {
public:
    using Info = typename Table::InfoArray::value_type;
    using TablePage::TablePage;

    std::vector<std::string> Header() const override { return gridstore::TableRows<Table>::Header(); }

    QString RefusedEdit(int col, const QString& text) const override
    {
        const QString refused = RefusedCellCharacters(text);
        const auto& fields = Info::Fields();
        if (!refused.isEmpty() || col < 0 || col >= static_cast<int>(fields.size())) return refused;
        const auto& f = fields[static_cast<std::size_t>(col)];
        if (!f.IsText()) return {};
        return QString::fromUtf8(celltext::RefusedTextLength(text.toUtf8().toStdString(), f.kind, f.name));
    }

    void ReadTable(const std::string& path, tables::TGauge* gauge) override { rows_.Read(path, gauge); }
    std::int32_t TableCount() const override { return rows_.Count(); }
    void FillGrid(TStringGrid& grid, tables::TGauge& gauge, char sep) override
    {
        for (std::int32_t i = 0; i < rows_.Count(); ++i) gauge.SetProgress(i);
        grid.SetLoadedContent(Header(), rows_.TakeRecords(sep), rows_.RecordNumbers());
    }
    void ReleaseTable() override { rows_.Release(); }
    void FormatTable(const TStringGrid& grid, std::int32_t n, char sep) override
    {
        rows_.Format(grid.Model().Store(), n, sep);
    }
    void SaveTable(files::TemporaryFile& file, tables::TGauge* gauge) override { rows_.Save(file, gauge); }
    bool FailedCell(int& col, int& row) const override { return rows_.FailedCell(col, row); }
    void WriteSheet(const TStringGrid& grid, int n, sheets::SheetWriter& writer, tables::TGauge* gauge) override
    {
        sheets::WriteGridRows<Table>(grid.Model().Store(), n, writer, gauge);
    }
    std::vector<std::string> ReadSheet(std::string_view text, sheets::SheetForm form, char sep,
                                       tables::TGauge* gauge) override
    {
        return sheets::ReadPackedRows<Table>(text, form, sep, gauge);
    }

private:
    gridstore::TableRows<Table> rows_;
};
