#pragma once
// One row's cells packed into one string: per cell a length (7 bits a byte, high bit set on all
// but the last byte) followed by the cell's bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace celltext {

class PackedRow {
public:
    static std::string Pack(const std::vector<std::string>& cells);
    // A row of count cells, each holding the same text.
    static std::string Filled(int count, const std::string& text);
    static std::string Cell(const std::string& row, int col);
    // A view of a cell's bytes inside the row.
    static std::string_view CellView(const std::string& row, int col);
    // Views of the first count cells, in column order (missing cells are empty).
    static void Views(const std::string& row, int count, std::vector<std::string_view>& views);
    static void SetCell(std::string& row, int col, const std::string& text);
    static std::vector<std::string> Unpack(const std::string& row, int count);
    // Appends one cell to a row being built.
    static void Append(std::string& row, const char* text, std::size_t size);
};

}  // namespace celltext
