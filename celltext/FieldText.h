#pragma once
// The conversions between a field's bytes in a plain table file and the text of its cell, by the
// field's kind: the one way a field becomes the text its cell shows, and a cell's text becomes
// the field's value or bytes. The grid's loaded rows, a save and the sheets all use them.
#include "CellText.h"
#include "FieldEncodings.h"
#include "RecordFields.h"
#include "TMemoryStream.h"

#include <string>
#include <string_view>

namespace celltext {

// Appends the cell text of the field at the stream's position to `out`, by the field's
// conversion; the one way a field becomes the text its cell shows.
template <class Info>
void AppendFieldText(tables::TMemoryStream& s, const tables::FieldDef<Info>& f, char sep, std::string& out)
{
    char number[kFloatCellTextCapacity];
    switch (f.kind) {
    case tables::FieldKind::Int32: out.append(number, WriteDecimalText(tables::ReadInt32(s), number)); break;
    case tables::FieldKind::Float32:
        out.append(number, WriteFloatCellText(tables::ReadFloat32(s), sep, number));
        break;
    case tables::FieldKind::WideText: tables::AppendWideText(s, out); break;
    case tables::FieldKind::CompactText: tables::AppendCompactText(s, out); break;
    }
}

// The cell text of the field at the stream's position, by the field's conversion.
template <class Info>
std::string FieldText(tables::TMemoryStream& s, const tables::FieldDef<Info>& f, char sep)
{
    std::string text;
    AppendFieldText(s, f, sep, text);
    return text;
}

// Moves past the field at the stream's position.
template <class Info>
void SkipField(tables::TMemoryStream& s, const tables::FieldDef<Info>& f)
{
    switch (f.kind) {
    case tables::FieldKind::Int32:
    case tables::FieldKind::Float32: tables::SkipInt32(s); break;
    case tables::FieldKind::WideText: tables::SkipWideText(s); break;
    case tables::FieldKind::CompactText: tables::SkipCompactText(s); break;
    }
}

// Stores a cell's text into one field of a record, by the field's conversion.
template <class Info>
void SetFieldFromText(Info& r, const tables::FieldDef<Info>& f, std::string_view text, char sep)
{
    switch (f.kind) {
    case tables::FieldKind::Int32: r.*f.int32 = StrToInt(std::string(text)); break;
    case tables::FieldKind::Float32: r.*f.float32 = StrToFloat(text, sep); break;
    case tables::FieldKind::WideText:
    case tables::FieldKind::CompactText: (r.*f.text).assign(text.data(), text.size()); break;
    }
}

// Writes a cell's text as the bytes of one field: what SetFieldFromText and then the table's
// writer make, without a record in between (an import converts millions of cells).
template <class Info>
void WriteFieldFromText(tables::TMemoryStream& s, const tables::FieldDef<Info>& f, std::string_view text, char sep)
{
    switch (f.kind) {
    case tables::FieldKind::Int32: tables::WriteInt32(s, StrToInt(std::string(text))); break;
    case tables::FieldKind::Float32: tables::WriteFloat32(s, StrToFloat(text, sep)); break;
    case tables::FieldKind::WideText: tables::WriteWideText(s, text); break;
    case tables::FieldKind::CompactText: tables::WriteCompactText(s, text); break;
    }
}

}  // namespace celltext
