// Messages quote at most the first 60 characters of a text the user gave, then "..." and its
// length: a huge cell or header name makes a message of one line.
#include "CellText.h"
#include "QuotedText.h"
#include "SheetText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(QuotedText, QuotesShortTextsWholeAndLongOnesByTheirBeginning)
{
    const std::string sixty(60, 'a');
    // "é" is two bytes of UTF-8, one character.
    std::string accented;
    for (int i = 0; i < 61; ++i) accented += "\xC3\xA9";
    struct Case {
        const char* name;
        std::string text;
        char quote;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", '"', "\"\""},
        {"short", "abc", '\'', "'abc'"},
        {"sixty characters, whole", sixty, '"', "\"" + sixty + "\""},
        {"sixty-one characters", sixty + "b", '"', "\"" + sixty + "...\" (61 characters)"},
        {"characters, not bytes, counted and never cut", accented, '\'',
         "'" + accented.substr(0, 120) + "...' (61 characters)"},
        {"control characters escaped, a zero byte too", std::string("id\x1B[31m\0\a", 9), '"',
         "\"id\\e[31m\\0\\x07\""},
        {"escaped after the cut", std::string(59, 'a') + "\n\n", '"',
         "\"" + std::string(59, 'a') + "\\n...\" (61 characters)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(celltext::QuotedText(c.text, c.quote), c.expected);
    }
}

// The conversions' and the sheet header's messages, with a 50,000-character text.
TEST(QuotedText, MessagesAboutAHugeTextStayShort)
{
    const std::string huge(50000, '7');
    const std::string shown = "'" + std::string(60, '7') + "...' (50000 characters)";
    const auto message = [](auto convert) {
        try {
            convert();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { celltext::StrToInt(huge); }), shown + " is not a valid integer value");
    EXPECT_EQ(message([&] { celltext::StrToFloat(huge + "x", '.'); }),
              "'" + std::string(60, '7') + "...' (50001 characters) is not a valid floating point value");
    const std::string header = message([&] { sheets::CheckHeader({"id", huge}, {"id", "level"}); });
    EXPECT_LT(header.size(), 200u) << header.substr(0, 200);
    EXPECT_NE(header.find("...\" (50000 characters)"), std::string::npos) << header.substr(0, 200);
}
