/*
 * Quotes a text for a message, cut after kQuotedCharacters UTF-8 characters, with the shown part
 * escaped by PrintableText.
 */
#include "QuotedText.h"

#include "PrintableText.h"

namespace celltext {

namespace {

bool ContinuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string QuotedText(std::string_view text, char quote)
{
    // Where the character after the first kQuotedCharacters begins, if there is one.
    std::size_t characters = 0, cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ContinuesCharacter(text[i])) continue;
        // Tested only at a character's first byte, so the cut never splits a character, and a text
        // of exactly kQuotedCharacters characters stays whole.
        if (characters == kQuotedCharacters) {
            cut = i;
            break;
        }
        ++characters;
    }
    std::string out(1, quote);
    out += PrintableText(text.substr(0, cut));
    if (cut == text.size()) return out + quote;
    // Counting goes on from the cut: 70 ASCII bytes are shown as the first 60, then "...", then
    // "(70 characters)".
    for (std::size_t i = cut; i < text.size(); ++i) characters += ContinuesCharacter(text[i]) ? 0 : 1;
    return out + "..." + quote + " (" + std::to_string(characters) + " characters)";
}

}  // namespace celltext
