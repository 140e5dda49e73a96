#pragma once
// What the model-based test of the grids holds beside its run: the plain reference of what a grid
// must hold and show, the bytes a save of the reference's rows must write (or the failure that
// stops it), and the starting file, a table of each kind full of values whose bytes a writer
// would not give back.
#include "CellReference.h"
#include "CellText.h"
#include "PageFixture.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "SkillSoundGrpUnit.h"
#include "TableDocument.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace gridmodel {

using Rows = std::vector<std::vector<std::string>>;
using testfiles::Bytes;

inline const char* const kNotANumber = "This is not a number.";

// The text an error box shows for an exception's message.
inline QString Box(const std::string& message)
{
    std::string text = message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return QStringLiteral("error:") + QString::fromLatin1(ApplicationTitle) + QLatin1Char('|') +
           QString::fromUtf8(text);
}

// ---- The reference -----------------------------------------------------------------------

// A row buffer entry: the row's cells, each followed by CR LF.
inline QString RowText(const std::vector<std::string>& cells)
{
    std::string text;
    for (const std::string& c : cells) text += c + "\r\n";
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The cells a pasted row text gives: lines end at CR LF, CR or LF; line j fills column j, an
// empty line as an empty cell; a text ending in a line end has no line after it.
inline std::vector<std::string> PastedCells(const QString& rowText, int cols)
{
    const std::string text = rowText.toUtf8().toStdString();
    std::string unified;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            unified += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            unified += text[i];
        }
    }
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(unified);
    while (std::getline(in, line)) lines.push_back(line);
    std::vector<std::string> cells(static_cast<std::size_t>(cols));
    for (std::size_t j = 0; j < lines.size() && j < cells.size(); ++j) cells[j] = lines[j];
    return cells;
}

// Whether a cell can keep a text (UTF-8): no control character.
inline bool Keepable(const std::string& text)
{
    for (const char32_t c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4())
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    return true;
}

// What the grid must hold and show.
struct Reference {
    Rows rows;  // every row, the header included
    int fixed = 1;
    int cur = 1;                             // current row
    int col = 0;                             // current column
    bool curValid = false;                   // whether the view has a current cell at all
    std::optional<std::pair<int, int>> sel;  // the selected rows, when the steps determine them
    bool wholeRows = false;                  // the selection covers whole rows
    QStringList clip;
    // The loaded record each copied row came from (-1: none), and the load it is a record of: a
    // row written back or inserted keeps its record while the grid shows that load.
    std::vector<int> clipOrigin;
    int clipLoad = -1;
    int load = 0;  // which load the grid shows: one more at every load
    QString searchId, searchName;
    bool rowSelecting = false;
    // For each row, the number of the loaded record it still is, or -1 once it was edited,
    // pasted over or appended (and for the header); records: the loaded file's record bytes.
    std::vector<int> loaded;
    const std::vector<Bytes>* records = nullptr;
    // For each row, the loaded record it was made from, kept when it is edited or pasted over in
    // place (-1 for the header and for rows appended); a save writes each cell of such a row
    // that still shows its loaded text with the record's bytes. loadedCells: the rows the grid
    // showed once loaded.
    std::vector<int> origin;
    const Rows* loadedCells = nullptr;

    // A row's cells are changed: it is no longer the record it was loaded as.
    void Changed(int row) { loaded[static_cast<std::size_t>(row)] = -1; }

    int Count() const { return static_cast<int>(rows.size()); }

    // Making a row current: nothing happens when it already is; otherwise the selection
    // collapses onto the new current cell.
    void SetRow(int row)
    {
        if (row == cur && curValid) return;
        if (!curValid) col = 0;
        cur = row;
        curValid = true;
        sel = std::make_pair(row, row);
        wholeRows = false;
    }
};

// Why a number field cannot keep a new text, by its save's conversion (empty when it can, text
// then as the save writes it back: the integer's shortest decimal text, the float's cell text
// when that reads back as the same float).
template <class Info>
std::string RefusedNumber(const tables::FieldDef<Info>& f, std::string& text, char sep)
{
    try {
        if (f.kind == tables::FieldKind::Int32) {
            text = std::to_string(celltext::StrToInt(text));
        } else if (f.kind == tables::FieldKind::Float32) {
            const float value = celltext::StrToFloat(text, sep);
            const std::string shown = celltext::FloatCellText(value, sep);
            const float back = celltext::StrToFloat(shown, sep);
            if (std::memcmp(&back, &value, sizeof value) == 0) text = shown;
        }
    } catch (const celltext::ConversionError& e) {
        if (std::string(e.what()) != "Floating point overflow") return e.what();
        return "Floating point overflow: '" + text + "' is beyond the largest float, 3" + sep + "402823466E38";
    }
    return {};
}

// What stops a save: the message and the cell at fault, which the save makes current.
struct SaveFailure {
    std::string message;
    int col = 0, row = 0;
};

// The table a save of the reference's rows writes: rows still as loaded keep their record's
// bytes; the others are converted cell by cell, in row and column order, then written. Either
// the file's bytes or the first failure.
template <class Table>
std::variant<Bytes, SaveFailure> Encode(const Reference& ref, char sep)
{
    using Info = typename Table::InfoArray::value_type;
    const auto& fields = Info::Fields();
    const Rows& rows = ref.rows;
    Table t(static_cast<std::int32_t>(rows.size()) - 1);
    // Whether cell k of row r still shows its loaded text, and then the bytes it was loaded with.
    auto keptBytes = [&](std::size_t r, std::size_t k, Bytes* bytes) {
        const int o = ref.origin[r];
        if (o < 0 || rows[r][k] != (*ref.loadedCells)[static_cast<std::size_t>(o) + 1][k]) return false;
        if (bytes) {
            const Bytes& record = (*ref.records)[static_cast<std::size_t>(o)];
            tables::TMemoryStream s = tables::TMemoryStream::View(record.data(), record.size());
            for (std::size_t i = 0; i < k; ++i) gridstore::SkipField(s, fields[i]);
            const std::size_t start = s.Position();
            gridstore::SkipField(s, fields[k]);
            bytes->assign(record.begin() + static_cast<std::ptrdiff_t>(start),
                          record.begin() + static_cast<std::ptrdiff_t>(s.Position()));
        }
        return true;
    };
    SaveFailure at;
    try {
        for (std::size_t r = 1; r < rows.size(); ++r) {
            if (ref.loaded[r] >= 0) continue;
            Info& rec = t.Items[r - 1];
            for (std::size_t k = 0; k < fields.size(); ++k) {
                if (keptBytes(r, k, nullptr)) continue;
                at.col = static_cast<int>(k);
                at.row = static_cast<int>(r);
                const std::string& cell = rows[r][k];
                // A save that meets a cell it cannot convert names it.
                std::string kept = cell;
                if (const std::string why = RefusedNumber(fields[k], kept, sep); !why.empty())
                    throw std::runtime_error("The text for row " + std::to_string(r) + ", column " + fields[k].name +
                                             " cannot be saved. " + why);
                switch (fields[k].kind) {
                case tables::FieldKind::Int32: rec.*fields[k].int32 = celltext::StrToInt(cell); break;
                case tables::FieldKind::Float32: rec.*fields[k].float32 = celltext::StrToFloat(cell, sep); break;
                default: rec.*fields[k].text = cell; break;
                }
            }
        }
        tables::TMemoryStream s;
        tables::WriteInt32(s, t.Count);
        for (std::size_t r = 1; r < rows.size(); ++r) {
            if (ref.loaded[r] >= 0) {
                const Bytes& bytes = (*ref.records)[static_cast<std::size_t>(ref.loaded[r])];
                s.Write(bytes.data(), bytes.size());
            } else {
                // A text too long for the file: the first converted text over its field's limit.
                at.row = static_cast<int>(r);
                at.col = 0;
                for (std::size_t k = fields.size(); k-- > 0;)
                    if (fields[k].IsText() && !keptBytes(r, k, nullptr) &&
                        !tables::TextFitsField(fields[k].kind, t.Items[r - 1].*fields[k].text))
                        at.col = static_cast<int>(k);
                Bytes kept;
                for (std::size_t k = 0; k < fields.size(); ++k) {
                    if (keptBytes(r, k, &kept))
                        s.Write(kept.data(), kept.size());
                    else
                        tables::TTable<Info>::WriteField(s, fields[k], t.Items[r - 1]);
                }
            }
        }
        tables::WriteTrailer(s);
        return s.Bytes();
    } catch (const std::exception& e) {
        at.message = e.what();
        return at;
    }
}

// The bytes of each record of a plain file, in file order.
template <class Table>
std::vector<Bytes> RecordBytes(const Bytes& file)
{
    using Info = typename Table::InfoArray::value_type;
    tables::TMemoryStream s(file);
    s.SetPosition(0);
    const std::int32_t n = tables::ReadInt32(s);
    std::vector<Bytes> records;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::size_t start = s.Position();
        Info rec;
        tables::TTable<Info>::ReadRecord(s, rec);
        records.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(start),
                             file.begin() + static_cast<std::ptrdiff_t>(s.Position()));
    }
    return records;
}

// Whether a cell would stop a save, and the text that replaces it when it must go.
template <class Info>
bool BadCell(const tables::FieldDef<Info>& f, const std::string& cell, char sep, std::string& replacement)
{
    try {
        switch (f.kind) {
        case tables::FieldKind::Int32: celltext::StrToInt(cell); return false;
        case tables::FieldKind::Float32: celltext::StrToFloat(cell, sep); return false;
        case tables::FieldKind::CompactText:
        case tables::FieldKind::WideText: replacement = ""; return !tables::TextFitsField(f.kind, cell);
        }
    } catch (const celltext::ConversionError&) {
        replacement = "0";
        return true;
    }
    return false;
}

// ---- The starting file --------------------------------------------------------------------

inline const char* const kWords[] = {"Power", "Strike", "Heal", "Shot", "Mortal", "Blow", "of", "Wind", "Aura", "Flame"};

inline float FloatOfBits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A table of the given kind whose records hold awkward values; about half the records are
// plain (their bytes come back unchanged when written again).
template <class Table>
Bytes AwkwardTable(std::mt19937& rng, int records)
{
    using Info = typename Table::InfoArray::value_type;
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Table t(records);
    // Texts beyond ASCII (UTF-8 here) are written as 16-bit characters.
    const std::string awkwardTexts[] = {"",
                                        "Pow\x01"
                                        "er Sh\x7F"
                                        "ot",
                                        "caf\xC3\xA9",
                                        "it\x19s heal",
                                        "a  b",
                                        " lead",
                                        "trail ",
                                        std::string("nul\0in", 6),
                                        "\xC2\x80\xC3\xBF",
                                        "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 \xD1\x81\xD0\xB8\xD0\xBB\xD1\x8B",
                                        "Heal"};
    const float awkwardFloats[] = {0.001234567f,
                                   -0.0f,
                                   FloatOfBits(0x7FC00001u),
                                   FloatOfBits(0xFFC00000u),
                                   FloatOfBits(0x7F800000u),
                                   FloatOfBits(0xFF800000u),
                                   1e-30f,
                                   3.4028235e38f,
                                   FloatOfBits(0x00000001u),
                                   -2.25f};
    for (Info& rec : t.Items) {
        const bool plain = below(2) == 0;
        int k = 0;
        for (const auto& f : Info::Fields()) {
            switch (f.kind) {
            case tables::FieldKind::Int32: {
                const int values[] = {0, -1, 1, INT_MIN, INT_MAX, 42, -7};
                rec.*f.int32 = k == 0 ? 1 + below(records / 3 + 1) : (below(3) ? below(2001) - 1000 : values[below(7)]);
                break;
            }
            case tables::FieldKind::Float32:
                rec.*f.float32 = plain || below(2) ? static_cast<float>(below(20001) - 10000) / 64.0f
                                                   : awkwardFloats[below(static_cast<int>(std::size(awkwardFloats)))];
                break;
            default: {
                std::string text;
                const int words = below(4);
                for (int w = 0; w < words; ++w) text += (w ? " " : "") + std::string(kWords[below(10)]);
                rec.*f.text = plain || below(2) ? text : awkwardTexts[below(static_cast<int>(std::size(awkwardTexts)))];
            }
            }
            ++k;
        }
    }
    tables::TMemoryStream s;
    t.Write(s, nullptr);
    return s.Bytes();
}

// The rows the grid must show for a plain file: the header of field names, then each record's
// fields as their cell texts.
template <class Table>
Rows CellsOf(const std::string& path, char sep)
{
    using Info = typename Table::InfoArray::value_type;
    Rows rows(1);
    for (const auto& f : Info::Fields()) rows[0].emplace_back(f.name);
    for (auto& cells : cellreference::RecordCellTexts(Table(path, nullptr), sep)) rows.push_back(std::move(cells));
    return rows;
}

}  // namespace gridmodel
