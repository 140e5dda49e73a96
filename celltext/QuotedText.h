#pragma once
// How a message quotes a text the user gave (a cell, a header name): whole when it is short, and
// otherwise its beginning, "..." and its length, so a message stays a line long whatever the
// text (a 50 MB cell makes no 50 MB message box). Plain C++, no Qt.
#include <cstddef>
#include <string>
#include <string_view>

namespace celltext {

// The most characters of a text a message shows.
constexpr std::size_t kQuotedCharacters = 60;

// The text between two `quote`s: "abc" whole when it has at most kQuotedCharacters characters;
// else its first kQuotedCharacters characters and "..." inside the quotes, then its length:
// "abcd..." (50000000 characters). Characters are counted in UTF-8 (a byte that does not
// continue a character begins one), and a text is never cut inside a character. What is shown
// has its control characters escaped (PrintableText: "\e", "\n", "\0", "\x07", ...), so a
// message holds none, and no zero byte cuts it short.
std::string QuotedText(std::string_view text, char quote = '"');

}  // namespace celltext
