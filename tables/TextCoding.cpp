#include "TextCoding.h"

#include "TableError.h"

#include <cstring>

namespace tables {

namespace {

// Collects UTF-8 in a small buffer before appending: a table has millions of texts, and a
// capacity check per byte costs more than the bytes. What is left in the buffer is appended by
// Flush, an ordinary call that may run out of memory; nothing is appended in a destructor, where
// a failing allocation would end the program.
class Utf8Out {
public:
    explicit Utf8Out(std::string& out) : out_(out) {}
    void Flush()
    {
        out_.append(buffer_, n_);
        n_ = 0;
    }
    Utf8Out(const Utf8Out&) = delete;
    Utf8Out& operator=(const Utf8Out&) = delete;

    void Put(char32_t c)
    {
        if (n_ + 4 > sizeof buffer_) {
            out_.append(buffer_, n_);
            n_ = 0;
        }
        if (c < 0x80) {
            buffer_[n_++] = static_cast<char>(c);
        } else if (c < 0x800) {
            buffer_[n_++] = static_cast<char>(0xC0 | (c >> 6));
            buffer_[n_++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buffer_[n_++] = static_cast<char>(0xE0 | (c >> 12));
            buffer_[n_++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buffer_[n_++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            buffer_[n_++] = static_cast<char>(0xF0 | (c >> 18));
            buffer_[n_++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            buffer_[n_++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buffer_[n_++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }

private:
    std::string& out_;
    char buffer_[256];
    std::size_t n_ = 0;
};

// What a cell shows of one character of a text: itself, an apostrophe for 0x19 in a compact
// text, or nothing.
inline void PutShown(Utf8Out& out, char32_t c, bool apostrophes)
{
    if (IsCellCharacter(c))
        out.Put(c);
    else if (apostrophes && c == 0x19)
        out.Put(U'\'');
}

}  // namespace

void AppendEightBitText(const std::uint8_t* p, std::size_t size, bool apostrophes, std::string& out)
{
    Utf8Out o(out);
    for (std::size_t i = 0; i < size; ++i) PutShown(o, p[i], apostrophes);
    o.Flush();
}

void AppendSixteenBitText(const std::uint8_t* p, std::size_t size, bool apostrophes, std::string& out)
{
    Utf8Out o(out);
    const std::size_t units = size / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = char32_t(p[2 * i]) | char32_t(p[2 * i + 1]) << 8;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t next = char32_t(p[2 * i + 2]) | char32_t(p[2 * i + 3]) << 8;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                o.Put(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        PutShown(o, u, apostrophes);  // an unpaired surrogate is not a cell character
    }
    o.Flush();
}

bool IsAsciiText(std::string_view text)
{
    // Eight bytes at a time: every text of a save is looked at.
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; n > 0; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

namespace detail {

std::size_t DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& c)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t n;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        c = c << 6 | (p[k] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if (c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    return n;
}

}  // namespace detail

bool TryUtf16Length(std::string_view utf8, std::size_t& units) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    units = 0;
    while (p != end) {
        char32_t c = 0;
        const std::size_t used = detail::DecodeUtf8(p, end, c);
        if (used == 0) return false;
        p += used;
        units += c >= 0x10000 ? 2 : 1;
    }
    return true;
}

std::size_t Utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    if (!TryUtf16Length(utf8, units)) throw TableError("A text to save is not valid UTF-8");
    return units;
}

}  // namespace tables
