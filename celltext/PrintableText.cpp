/*
 * Makes a text fit to print by escaping whatever could act on a terminal. Printable ASCII passes,
 * a few control bytes get named escapes, and other bytes are decoded as UTF-8 and kept only when
 * they form a cell character.
 */
#include "PrintableText.h"

#include "TextCoding.h"

namespace celltext {

namespace {

void AppendHex(unsigned char byte, std::string& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

std::string Printable(std::string_view text, bool keepLines)
{
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        const unsigned char b = *p;
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
            ++p;
            continue;
        }
        // With keepLines a lone "\r" is still escaped, while "\r\n" becomes a single "\n".
        if (keepLines && (b == '\n' || (b == '\r' && end - p > 1 && p[1] == '\n'))) {
            out += '\n';
            p += b == '\r' ? 2 : 1;
            continue;
        }
        switch (b) {
        case 0x1B: out += "\\e"; ++p; continue;
        case '\n': out += "\\n"; ++p; continue;
        case '\t': out += "\\t"; ++p; continue;
        case '\r': out += "\\r"; ++p; continue;
        case 0: out += "\\0"; ++p; continue;
        default: break;
        }
        char32_t c = 0;
        // ASCII bytes that reach here are the remaining control bytes, which are never decoded:
        // 0x07 comes out as "\x07".
        const std::size_t used = b < 0x80 ? 0 : tables::detail::DecodeUtf8(p, end, c);
        if (used == 0 || !tables::IsCellCharacter(c)) {
            // A control character, or a byte that is not UTF-8: each of its bytes escaped.
            const std::size_t n = used == 0 ? 1 : used;
            for (std::size_t k = 0; k < n; ++k) AppendHex(p[k], out);
            p += n;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), used);
        p += used;
    }
    return out;
}

}  // namespace

std::string PrintableText(std::string_view text) { return Printable(text, false); }

std::string PrintableLines(std::string_view text) { return Printable(text, true); }

}  // namespace celltext
