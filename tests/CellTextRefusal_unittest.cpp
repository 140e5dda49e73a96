// The messages that refuse an edited cell text: the first control character or unpaired
// surrogate with its position in characters, and a text longer than its field holds in the form
// it will be written in.
#include "CellText.h"

#include <gtest/gtest.h>

using celltext::RefusedCharacterMessage;
using celltext::RefusedLengthMessage;
using celltext::RefusedTextLength;

namespace {
const std::string kRule = " cannot be kept in a cell: a cell holds no control characters and no unpaired surrogates.";
}

TEST(CellTextRefusal, NamesTheFirstCharacterACellCannotKeepAndItsPosition)
{
    struct Case {
        std::u16string text;
        std::string message;  // up to " cannot be kept"; empty when the text is kept
    };
    const Case cases[] = {
        {u"", ""},
        {u" ~azAZ09", ""},
        // Every script, and characters beyond U+FFFF as surrogate pairs.
        {u"\u0423\u0434\u0430\u0440 \uD55C\uAE00 \u4E2D\u6587 \u0E44\u0E17\u0E22 \u0639\u0631\u0628\u064A R\u00E1pido", ""},
        {u"a\U0001F600b\U0010FFFF\u00A0\u00FF\u200B\uFEFF", ""},
        {u"\u001F", "The character U+001F at position 1"},
        {u"abc\u007F", "The character U+007F at position 4"},
        {u"a\u0080", "The character U+0080 at position 2"},
        {u"\u00E9\u009F", "The character U+009F at position 2"},
        {u"\t\u0100", "The character U+0009 (tab) at position 1"},
        {u"a\nb", "The character U+000A (line feed) at position 2"},
        // A surrogate pair is one character, so the position after one counts it once; a lone
        // surrogate is named by its code.
        {u"\U0001F600\U0001F600\r", "The character U+000D (carriage return) at position 3"},
        {u"ab\xDC00", "The character U+DC00 at position 3"},
        {u"ab\xD83D", "The character U+D83D at position 3"},
        {u"\xD83D"
         "a",
         "The character U+D83D at position 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(RefusedCharacterMessage(c.text), c.message.empty() ? std::string() : c.message + kRule);
    }
}

// A text of ASCII characters is written as 8-bit characters and counts them, as it always did;
// any other text is written as UTF-16 and counts code units (a character beyond U+FFFF twice).
TEST(CellTextRefusal, ALengthIsCountedInTheFormTheTextWillBeWrittenIn)
{
    std::string cyrillic;
    for (int i = 0; i < 16382; ++i) cyrillic += "\xD0\x96";
    std::string emoji;
    for (int i = 0; i < 8191; ++i) emoji += "\xF0\x9F\x98\x80";
    const auto compact = tables::FieldKind::CompactText;
    EXPECT_EQ(RefusedTextLength(std::string(16382, 'x'), compact, "name"), "");
    EXPECT_EQ(RefusedTextLength(std::string(16383, 'x'), compact, "name"),
              "This text has 16383 characters; a text in column \"name\" can hold at most 16382.");
    EXPECT_EQ(RefusedTextLength(cyrillic, compact, "name"), "");
    EXPECT_EQ(RefusedTextLength(emoji, compact, "name"), "");
    const std::string expected = "This text takes 16383 UTF-16 code units; a text in column \"description\" with "
                                 "characters beyond \"~\" is saved as UTF-16 and can hold at most 16382.";
    EXPECT_EQ(RefusedTextLength(cyrillic + "a", compact, "description"), expected);
    EXPECT_EQ(RefusedTextLength("a" + emoji, compact, "description"), expected);
    EXPECT_EQ(RefusedTextLength(cyrillic + "a", tables::FieldKind::WideText, "ani_char"), "");
    EXPECT_EQ(RefusedTextLength(std::string(20000, '1'), tables::FieldKind::Int32, "id"), "");
}

TEST(CellTextRefusal, ALengthIsRefusedOnlyAboveTheFieldsMost)
{
    EXPECT_EQ(RefusedLengthMessage(16382, 16382, "name"), "");
    EXPECT_EQ(RefusedLengthMessage(0, 16382, "name"), "");
    EXPECT_EQ(RefusedLengthMessage(16383, 16382, "name"),
              "This text has 16383 characters; a text in column \"name\" can hold at most 16382.");
    EXPECT_EQ(RefusedLengthMessage(40003, 16382, "desc_add1"),
              "This text has 40003 characters; a text in column \"desc_add1\" can hold at most 16382.");
}
