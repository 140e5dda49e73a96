#pragma once
// The word match of the name search, on 8-bit cell texts.
#include <string>
#include <string_view>
#include <vector>

// A name query cut into words. Each blank ends a word, so two blanks in a row or a leading blank
// give an empty word, which never occurs; the text after the last blank is a word only when it
// is not empty. Only the blank separates words. Letters A to Z match either case.
class WordQuery {
public:
    explicit WordQuery(std::string_view query);
    // True when every word occurs somewhere in the cell (always for a query without words).
    bool Matches(std::string_view cell) const;

private:
    std::vector<std::string> words_;  // folded to lower case
    bool hasEmptyWord_ = false;
};

// True when every word of query occurs in cell; see WordQuery.
bool ContainsAllWords(std::string_view query, std::string_view cell);
