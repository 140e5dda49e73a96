// What is printed of a text from outside: every control character and every byte that is not
// UTF-8 escaped, the characters of every script as they are.
#include "PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

const struct {
    std::string text, printed;
} kCases[] = {
    {"", ""},
    {"plain SkillGrp.csv", "plain SkillGrp.csv"},
    {"id\x1B[31mRED\a", "id\\e[31mRED\\x07"},
    {"=1+1\x1B[2J\x1B]0;PWNED\a", "=1+1\\e[2J\\e]0;PWNED\\x07"},
    {"two\nlines", "two\\nlines"},
    {"tab\there\r", "tab\\there\\r"},
    {"nul\0after"s, "nul\\0after"},
    {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
    {"back\\slash C:\\Users", "back\\slash C:\\Users"},
    // Every script passes: Cyrillic, Korean, Chinese, Thai, an emoji beyond U+FFFF.
    {"\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 \xED\x95\x9C\xEA\xB8\x80 \xE4\xB8\xAD\xE6\x96\x87 \xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2 "
     "\xF0\x9F\x98\x80",
     "\xD0\xA3\xD0\xB4\xD0\xB0\xD1\x80 \xED\x95\x9C\xEA\xB8\x80 \xE4\xB8\xAD\xE6\x96\x87 \xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2 "
     "\xF0\x9F\x98\x80"},
    {"\xC2\xA0no-break \xC3\xA9", "\xC2\xA0no-break \xC3\xA9"},
    // C1 control characters (U+009B is a terminal's CSI): each byte escaped.
    {"\xC2\x9B" "31m \xC2\x85", "\\xC2\\x9B" "31m \\xC2\\x85"},
    // Bytes that are not UTF-8: a Latin-1 byte, a lone continuation byte, a cut sequence, an
    // overlong form, a surrogate, a value beyond U+10FFFF.
    {"caf\xE9", "caf\\xE9"},
    {"\x80x", "\\x80x"},
    {"\xE4\xB8", "\\xE4\\xB8"},
    {"\xC0\xAF", "\\xC0\\xAF"},
    {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
};

TEST(PrintableText, EscapesControlCharactersAndBytesThatAreNotUtf8)
{
    for (const auto& c : kCases) {
        EXPECT_EQ(celltext::PrintableText(c.text), c.printed) << c.printed;
        // Nothing printed is a control character, so nothing reaches the terminal raw.
        for (const char ch : celltext::PrintableText(c.text))
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << c.printed;
    }
}

TEST(PrintableText, LinesKeepTheirBreaks)
{
    EXPECT_EQ(celltext::PrintableLines("Program: l2encdec.exe\nerror \x1B[2J\r\nlast\r"),
              "Program: l2encdec.exe\nerror \\e[2J\nlast\\r");
    EXPECT_EQ(celltext::PrintableLines("id\x1B[31mRED\a\tx\0"s), "id\\e[31mRED\\x07\\tx\\0");
}

}  // namespace
