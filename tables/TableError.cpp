/*
 * Builds and throws the table layer's TableError messages.
 */
#include "TableError.h"

namespace tables {

void ThrowRangeError() { throw TableError("Range check error"); }

void ThrowTruncated(const std::string& path)
{
    // An empty path is named "the data"; any other is quoted.
    const std::string name = path.empty() ? std::string("the data") : "\"" + path + "\"";
    throw TableError("File " + name + " is truncated or damaged: its data ends before the records it declares");
}

}  // namespace tables
