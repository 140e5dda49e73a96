#pragma once
// Failures of the table layer. Every failure is an exception whose text is the message the
// user sees in the error box.
#include <stdexcept>
#include <string>

namespace tables {

class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Range check error": a negative record count or text size.
[[noreturn]] void ThrowRangeError();
// The data ends before a number, a text size or the records its count promises.
[[noreturn]] void ThrowTruncated(const std::string& path);

}  // namespace tables
