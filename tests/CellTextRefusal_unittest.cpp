// The messages that refuse an edited cell text: the first character outside " " to "~" with its
// position in characters, and a text longer than its field holds.
#include "CellText.h"

#include <gtest/gtest.h>

using celltext::RefusedCharacterMessage;
using celltext::RefusedLengthMessage;

namespace {
const std::string kRule = " cannot be kept in a cell: a cell holds only the characters from \" \" to \"~\".";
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
        {u"\u001F", "The character U+001F at position 1"},
        {u"abc\u007F", "The character U+007F at position 4"},
        {u"a\u0080", "The character U+0080 at position 2"},
        {u"x\u00FF", "The character \"\xC3\xBF\" (U+00FF) at position 2"},
        {u"ab\u0100\t", "The character \"\xC4\x80\" (U+0100) at position 3"},
        {u"\t\u0100", "The character U+0009 (tab) at position 1"},
        {u"a\u200Bb", "The character U+200B at position 2"},
        {u"a\uFEFF", "The character U+FEFF at position 2"},
        // A surrogate pair is one character, named by its code point; a lone surrogate is named
        // by its code.
        {u"a\U0010FFFFb", "The character \"\xF4\x8F\xBF\xBF\" (U+10FFFF) at position 2"},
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

TEST(CellTextRefusal, ALengthIsRefusedOnlyAboveTheFieldsMost)
{
    EXPECT_EQ(RefusedLengthMessage(16382, 16382, "name"), "");
    EXPECT_EQ(RefusedLengthMessage(0, 16382, "name"), "");
    EXPECT_EQ(RefusedLengthMessage(16383, 16382, "name"),
              "This text has 16383 characters; a text in column \"name\" can hold at most 16382.");
    EXPECT_EQ(RefusedLengthMessage(40003, 16382, "desc_add1"),
              "This text has 40003 characters; a text in column \"desc_add1\" can hold at most 16382.");
}
