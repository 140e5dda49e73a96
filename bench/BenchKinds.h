#pragma once
// The tables the bench measures: each table kind under its short name and usual file name, and
// after SkillName "name-local": a SkillName table of a localized client (Russian and Korean
// texts of 10 to 200 characters, half longer than 63: 16-bit texts in the two-byte length form).
#include <vector>

namespace bench {

struct Kind {
    const char* name;  // samplemaker's kind, and the bench's --table word
    const char* file;  // the table's file name
    int page;          // page index, the table kind's
};

extern const std::vector<Kind> kKinds;

}  // namespace bench
