/*
 * Keeps a row's cells in one string, each a length prefix followed by its bytes. Append writes one
 * cell, and Pack and Filled build whole rows from it. Reading always walks from the first cell, so
 * reaching column col takes col steps, and a column past the row's end reads as an empty cell.
 * SetCell rewrites one cell's prefix and bytes in place, moving every later cell.
 */
#include "PackedRow.h"

namespace celltext {

namespace {

// Reads a cell length at pos and moves pos past it.
std::size_t ReadLength(const std::string& row, std::size_t& pos)
{
    std::size_t len = 0;
    int shift = 0;
    for (;;) {
        // Each byte adds its low 7 bits at the next higher place, and a clear high bit ends the
        // length: for the bytes AC 02, 0x2C is 44 and 2 shifted by 7 is 256, so the length is 300.
        const auto b = static_cast<unsigned char>(row[pos++]);
        len |= std::size_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return len;
        shift += 7;
    }
}

// Finds cell col: its first byte and its size.
void Locate(const std::string& row, int col, std::size_t& start, std::size_t& size)
{
    std::size_t pos = 0;
    for (int c = 0;; ++c) {
        // A column past the last cell gives a start at the row's end and a size of 0, which Cell
        // and CellView turn into an empty text.
        if (pos >= row.size()) {
            start = row.size();
            size = 0;
            return;
        }
        const std::size_t len = ReadLength(row, pos);
        if (c == col) {
            start = pos;
            size = len;
            return;
        }
        pos += len;
    }
}

}  // namespace

void PackedRow::Append(std::string& row, const char* text, std::size_t size)
{
    std::size_t n = size;
    // The least significant 7 bits go first, with the high bit set while more bytes follow: 300 is
    // written as AC 02.
    while (n >= 0x80) {
        row.push_back(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    row.push_back(static_cast<char>(n));
    row.append(text, size);
}

std::string PackedRow::Pack(const std::vector<std::string>& cells)
{
    std::string row;
    for (const auto& c : cells) Append(row, c.data(), c.size());
    return row;
}

std::string PackedRow::Filled(int count, const std::string& text)
{
    std::string row;
    for (int i = 0; i < count; ++i) Append(row, text.data(), text.size());
    return row;
}

std::string PackedRow::Cell(const std::string& row, int col)
{
    std::size_t start, size;
    Locate(row, col, start, size);
    return row.substr(start, size);
}

std::vector<std::string> PackedRow::Unpack(const std::string& row, int count)
{
    std::vector<std::string_view> views;
    Views(row, count, views);
    // Copies the views into strings the result owns, so the cells outlive row.
    return std::vector<std::string>(views.begin(), views.end());
}

void PackedRow::SetCell(std::string& row, int col, const std::string& text)
{
    // Rows always hold every cell, so the cell is found; rebuild the length and the bytes.
    std::size_t pos = 0;
    // Skips col cells: ReadLength moves pos past a length, and adding the length then passes that
    // cell's bytes.
    for (int c = 0; c < col && pos < row.size(); ++c) pos += ReadLength(row, pos);
    const std::size_t cellStart = pos;
    std::size_t cellEnd = pos;
    // When the row ends before col, nothing is replaced and the new cell is added at the row's
    // end.
    if (pos < row.size()) {
        std::size_t p = pos;
        const std::size_t len = ReadLength(row, p);
        cellEnd = p + len;
    }
    std::string cell;
    Append(cell, text.data(), text.size());
    row.replace(cellStart, cellEnd - cellStart, cell);
}

std::string_view PackedRow::CellView(const std::string& row, int col)
{
    std::size_t start, size;
    Locate(row, col, start, size);
    return std::string_view(row).substr(start, size);
}

void PackedRow::Views(const std::string& row, int count, std::vector<std::string_view>& views)
{
    // Cleared first so that one vector can be reused across rows; each view points into row and
    // holds only while row is unchanged.
    views.clear();
    std::size_t pos = 0;
    for (int c = 0; c < count; ++c) {
        if (pos >= row.size()) {
            views.emplace_back();
            continue;
        }
        const std::size_t len = ReadLength(row, pos);
        views.push_back(std::string_view(row).substr(pos, len));
        pos += len;
    }
}

}  // namespace celltext
