#pragma once
// What a spreadsheet did to a sheet: an exported sheet and the same sheet saved back from a
// spreadsheet, compared cell by cell, and the cells whose change looks like the spreadsheet's own
// doing rather than the user's edit. Plain C++17, no Qt.
//
// A spreadsheet that opens a sheet with its default options rewrites texts that look like
// numbers and runs texts that look like formulas; saved back, the sheet holds what it showed.
// SpreadsheetChange tells such a change from an edit by the two texts alone:
// - a number reformatted: both texts read as the same number ("1.50" and "1.5", "1E5" and
//   "100000", "1,000" and "1000", "+5" and "5"), or the edited text is in exponent form and is
//   the original rounded to the digits it shows ("12345678901234567" and "1.23457E+16");
// - leading zeros dropped: the same number, the original's whole part written with leading
//   zeros and the edited one's without ("007" and "7");
// - a formula evaluated: the original is a formula to a spreadsheet ("=" or "@" and anything
//   after it, "+" or "-" and anything after it but a number) and the edited text differs.
// Any other difference is taken for the user's edit.
#include "SheetTables.h"
#include "SheetText.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheets {

enum class SheetChange { None, NumberReformatted, LeadingZerosDropped, FormulaEvaluated };
constexpr std::size_t kSheetChangeKinds = 4;

// What a spreadsheet may have done to a cell whose text was `original` and is now `edited`;
// None when the texts are equal or the change is not one a spreadsheet makes.
SheetChange SpreadsheetChange(std::string_view original, std::string_view edited);

// The words for a change in a report: "number reformatted", "leading zeros dropped", "formula
// evaluated" (empty for None).
const char* SheetChangeText(SheetChange change);

// One sheet to compare: its whole text, its form, and the name its errors begin with.
struct SheetInput {
    std::string_view text;
    SheetForm form;
    std::string name;
};

struct SheetComparison {
    std::int64_t originalRows = 0;
    std::int64_t editedRows = 0;
    // Cells reported, in all and by change (indexed by SheetChange).
    std::int64_t reported = 0;
    std::array<std::int64_t, kSheetChangeKinds> byChange{};
};

// Throws the error that `read` throws with the sheet's name before its message.
template <class Read>
void ReadNaming(const std::string& name, Read read)
{
    try {
        read();
    } catch (const SheetError& e) {
        throw SheetError(e.ErrorKind(), name + ": " + e.what(), e.Line(), e.Row(), e.Column());
    }
}

// Reads both sheets as sheets of Table (the header and every row's shape checked as an import
// checks them: a fault throws the import's SheetError, its message beginning with the sheet's
// name; the cells are compared as texts and not converted) and compares the rows they share by
// position, cells by column. Calls onCell(row, column, columnName, original, edited, change) for
// each cell SpreadsheetChange reports, in file order (row from 1, column from 0), and
// between(bytesRead) every few thousand rows with the bytes of both sheets read so far (to stop a
// long run, or show progress).
template <class Table, class OnCell, class Between>
SheetComparison CompareSheets(const SheetInput& original, const SheetInput& edited, OnCell onCell, Between between)
{
    const auto& fields = InfoOf<Table>::Fields();
    std::optional<SheetReader> originalReader, editedReader;
    ReadNaming(original.name, [&] { originalReader.emplace(ReaderAfterHeader<Table>(original.text, original.form)); });
    ReadNaming(edited.name, [&] { editedReader.emplace(ReaderAfterHeader<Table>(edited.text, edited.form)); });
    // Reads the sheet's next row into cells (views valid until its reader reads again).
    const auto nextRow = [](const SheetInput& sheet, SheetReader& reader, std::int64_t row,
                            std::vector<std::string_view>& cells) {
        bool read = false;
        ReadNaming(sheet.name, [&] {
            ReadSheetRows<Table>(reader, row, 1,
                                 [&](const std::vector<std::string_view>& rowCells, bool, std::int64_t, std::uint64_t) {
                                     cells.assign(rowCells.begin(), rowCells.end());
                                     read = true;
                                 });
        });
        return read;
    };
    SheetComparison result;
    std::vector<std::string_view> before, after;
    bool originalLeft = true, editedLeft = true;
    for (std::int64_t row = 1; originalLeft || editedLeft; ++row) {
        if (row % kRowsPerBlock == 0) between(originalReader->Offset() + editedReader->Offset());
        originalLeft = originalLeft && nextRow(original, *originalReader, row, before);
        editedLeft = editedLeft && nextRow(edited, *editedReader, row, after);
        if (originalLeft) result.originalRows = row;
        if (editedLeft) result.editedRows = row;
        if (!originalLeft || !editedLeft) continue;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const SheetChange change = SpreadsheetChange(before[k], after[k]);
            if (change == SheetChange::None) continue;
            ++result.reported;
            ++result.byChange[static_cast<std::size_t>(change)];
            onCell(row, static_cast<int>(k), std::string_view(fields[k].name), before[k], after[k], change);
        }
    }
    return result;
}

}  // namespace sheets
