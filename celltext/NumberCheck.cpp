// What a number cell keeps of a new text: refused in the words of the save's conversion, or put
// in the form the save writes back, so a cell never shows one number and saves another.
#include "CellText.h"
#include "QuotedText.h"

#include <cfloat>
#include <cstring>

namespace celltext {

namespace {

std::string CheckIntegerText(std::string& text)
{
    std::int32_t value = 0;
    if (!TryStrToInt(text, value)) return QuotedText(text, '\'') + " is not a valid integer value";
    char shown[11];
    const std::size_t n = WriteDecimalText(value, shown);
    if (text.size() != n || text.compare(0, n, shown, n) != 0) text.assign(shown, n);
    return {};
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string CheckFloatText(std::string& text, char sep)
{
    float value = 0.0f;
    try {
        value = StrToFloat(text, sep);
    } catch (const ConversionError& e) {
        // The conversion's overflow names no text: the cell's message does, and the limit.
        if (std::strcmp(e.what(), "Floating point overflow") != 0) return e.what();
        return std::string(e.what()) + ": " + QuotedText(text, '\'') + " is beyond the largest float, " +
               FloatCellText(FLT_MAX, sep);
    }
    char shown[kFloatCellTextCapacity];
    const std::size_t n = WriteFloatCellText(value, sep, shown);
    if (text.size() == n && text.compare(0, n, shown, n) == 0) return {};
    // Only a text that reads back as the very same float takes the place of what was typed.
    if (SameBits(StrToFloat(std::string_view(shown, n), sep), value)) text.assign(shown, n);
    return {};
}

}  // namespace

std::string CheckNumberText(tables::FieldKind kind, std::string& text, char decimalSeparator)
{
    switch (kind) {
    case tables::FieldKind::Int32: return CheckIntegerText(text);
    case tables::FieldKind::Float32: return CheckFloatText(text, decimalSeparator);
    case tables::FieldKind::WideText:
    case tables::FieldKind::CompactText: break;
    }
    return {};
}

}  // namespace celltext
