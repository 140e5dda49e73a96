#pragma once
// How a text from outside (a file name, a cell, a header name, the codec tool's error output) is
// printed to a terminal or a log: its control characters escaped, so that no text a file or
// another user gave can move the cursor, clear the screen, retitle the terminal or begin a line of
// its own. Plain C++, no Qt.
#include <string>
#include <string_view>

namespace celltext {

// The text with every control character and every byte that is not UTF-8 escaped: ESC as "\e",
// a line feed as "\n", a tab as "\t", a carriage return as "\r", a zero byte as "\0" (the text
// goes on after it), any other control character (below U+0020, U+007F, and U+0080 to U+009F,
// byte by byte) and every byte that does not belong to a valid UTF-8 character as "\xHH".
// Valid UTF-8 characters of every script pass unchanged, and so does a backslash (paths keep
// their look): the escapes are for the terminal's sake, not to be read back.
std::string PrintableText(std::string_view text);

// The same, but a line break ("\n", or "\r\n") stays a line break: for a text whose lines are
// meant, such as the codec tool's error output.
std::string PrintableLines(std::string_view text);

}  // namespace celltext
