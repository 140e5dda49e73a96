#pragma once
// The conversions between a field's bytes in a plain table file and the text of its cell, by the
// field's kind: the one way a field becomes the text its cell shows, and a cell's text becomes
// the field's value or bytes. The grid's loaded rows, a save and the sheets all use them.
#include "CellText.h"
#include "FieldEncodings.h"
#include "RecordFields.h"
#include "TMemoryStream.h"
#include "TTable.h"

#include <string>
#include <string_view>

namespace celltext {

// How a float field becomes a text: as its cell shows it, or exactly (FloatExactText: a sheet's
// form, which reads back as the same bits, -0.0 and not-a-number payloads included).
enum class FloatForm { Shown, Exact };

// Appends the cell text of the field at the stream's position to `out`, by the field's
// conversion; the one way a field becomes the text its cell shows (or, FloatForm::Exact, a sheet
// writes: the same text but for a float whose cell text would read back as other bits).
template <class Info>
void AppendFieldText(tables::TMemoryStream& s, const tables::FieldDef<Info>& f, char sep, std::string& out,
                     FloatForm floats = FloatForm::Shown)
{
    char number[kFloatCellTextCapacity];
    tables::VisitField(
        f, tables::KindCases{
               [&](tables::Int32Kind) { out.append(number, WriteDecimalText(tables::ReadInt32(s), number)); },
               [&](tables::Float32Kind) {
                   const float value = tables::ReadFloat32(s);
                   out.append(number, floats == FloatForm::Exact ? WriteFloatExactText(value, sep, number)
                                                                 : WriteFloatCellText(value, sep, number));
               },
               [&](tables::WideTextKind) { tables::AppendWideText(s, out); },
               [&](tables::CompactTextKind) { tables::AppendCompactText(s, out); }});
}

// The cell text of the field at the stream's position, by the field's conversion.
template <class Info>
std::string FieldText(tables::TMemoryStream& s, const tables::FieldDef<Info>& f, char sep)
{
    std::string text;
    AppendFieldText(s, f, sep, text);
    return text;
}

// Moving past a field is the table reader's own.
using tables::SkipField;

// Stores a cell's text into one field of a record, by the field's conversion.
template <class Info>
void SetFieldFromText(Info& r, const tables::FieldDef<Info>& f, std::string_view text, char sep)
{
    const auto setText = [&] { (r.*f.text).assign(text.data(), text.size()); };
    tables::VisitField(f, tables::KindCases{[&](tables::Int32Kind) { r.*f.int32 = StrToInt(std::string(text)); },
                                            [&](tables::Float32Kind) { r.*f.float32 = StrToFloat(text, sep); },
                                            [&](tables::WideTextKind) { setText(); },
                                            [&](tables::CompactTextKind) { setText(); }});
}

// Writes a cell's text as the bytes of one field: what SetFieldFromText and then the table's
// writer make, without a record in between (an import converts millions of cells).
template <class Info>
void WriteFieldFromText(tables::TMemoryStream& s, const tables::FieldDef<Info>& f, std::string_view text, char sep)
{
    tables::VisitField(
        f, tables::KindCases{
               [&](tables::Int32Kind) { tables::WriteInt32(s, StrToInt(std::string(text))); },
               [&](tables::Float32Kind) { tables::WriteFloat32(s, StrToFloat(text, sep)); },
               [&](tables::WideTextKind) { tables::WriteWideText(s, text); },
               [&](tables::CompactTextKind) { tables::WriteCompactText(s, text); }});
}

}  // namespace celltext
