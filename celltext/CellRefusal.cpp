// Which characters and lengths a cell can keep, and the messages that say why one is refused.
#include "CellText.h"

#include "FieldEncodings.h"
#include "TextCoding.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace celltext {

namespace {

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters that show nothing of their own: controls, lone surrogates, line and paragraph
// separators, and the invisible format characters (soft hyphen, zero-width and direction marks,
// byte order mark). A message names them by their code only.
bool ShowsNothing(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0xD800 && c <= 0xDFFF) ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || c == 0xFFFE || c == 0xFFFF;
}

// The common name of a control character a person may type or paste, or null.
const char* ControlName(char32_t c)
{
    switch (c) {
    case 0x00: return "null";
    case 0x09: return "tab";
    case 0x0A: return "line feed";
    case 0x0D: return "carriage return";
    default: return nullptr;
    }
}

// "U+" and the code in upper-case hexadecimal, at least four digits.
std::string CodeText(char32_t c)
{
    char digits[8];
    int n = 0;
    for (std::uint32_t v = c; v != 0 || n < 4; v >>= 4) digits[n++] = "0123456789ABCDEF"[v & 0xF];
    std::string text = "U+";
    while (n > 0) text.push_back(digits[--n]);
    return text;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string RefusedCharacterMessage(std::u16string_view text)
{
    // A surrogate pair is one character: positions count characters, not code units.
    std::size_t position = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        ++position;
        char32_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        if (tables::IsCellCharacter(c)) continue;
        std::string message = "The character ";
        if (ShowsNothing(c)) {
            message += CodeText(c);
            if (const char* name = ControlName(c)) message += std::string(" (") + name + ")";
        } else {
            message += '"';
            AppendUtf8(message, c);
            message += "\" (" + CodeText(c) + ")";
        }
        message += " at position " + std::to_string(position) +
                   " cannot be kept in a cell: a cell holds no control characters and no unpaired surrogates.";
        return message;
    }
    return {};
}

std::string RefusedLengthMessage(std::size_t length, std::size_t maxLength, std::string_view column)
{
    if (length <= maxLength) return {};
    return "This text has " + std::to_string(length) + " characters; a text in column \"" + std::string(column) +
           "\" can hold at most " + std::to_string(maxLength) + ".";
}

std::size_t MaxTextLength(tables::FieldKind kind)
{
    switch (kind) {
    case tables::FieldKind::CompactText: return tables::MaxCompactTextLength;
    case tables::FieldKind::WideText: return tables::MaxWideTextLength;
    default: return 0;
    }
}

namespace {

// Why a text of `length` in the form it will be written in (characters of an ASCII text, UTF-16
// code units of any other) cannot be kept in a field of the kind; empty when it fits.
std::string RefusedStoredLength(bool ascii, std::size_t length, tables::FieldKind kind, std::string_view column)
{
    const std::size_t most = MaxTextLength(kind);
    if (most == 0) return {};
    if (ascii) return RefusedLengthMessage(length, most, column);
    if (length <= most) return {};
    return "This text takes " + std::to_string(length) + " UTF-16 code units; a text in column \"" +
           std::string(column) + "\" with characters beyond \"~\" is saved as UTF-16 and can hold at most " +
           std::to_string(most) + ".";
}

}  // namespace

std::string RefusedTextLength(std::string_view text, tables::FieldKind kind, std::string_view column)
{
    if (MaxTextLength(kind) == 0) return {};
    if (tables::IsAsciiText(text)) return RefusedStoredLength(true, text.size(), kind, column);
    std::size_t units = 0;
    if (!tables::TryUtf16Length(text, units)) return {};
    return RefusedStoredLength(false, units, kind, column);
}

std::string RefusedTextLength(std::u16string_view text, tables::FieldKind kind, std::string_view column)
{
    // A text of ASCII characters is as many characters as code units.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; });
    return RefusedStoredLength(ascii, text.size(), kind, column);
}

}  // namespace celltext
