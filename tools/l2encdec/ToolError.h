#pragma once
// How a run of the tool ends: the exit code the editor acts on and a one-line message.
#include <new>
#include <stdexcept>
#include <string>
#include <zlib.h>

namespace l2encdec {

enum ExitCode : int {
    ExitDone = 0,
    ExitFailed = 1,  // bad arguments, corrupt input, or any other failure
    ExitInputNotFound = 2,
    ExitOutputFolderNotFound = 3,
    ExitAccessDenied = 5,
    ExitOutOfMemory = 8,
};

class ToolError : public std::runtime_error {
public:
    ToolError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// A path as it appears in a message: control characters become '?', so the message stays on
// one line whatever the path holds.
inline std::string ShownPath(const std::string& path)
{
    std::string out = "\"";
    for (char c : path) {
        const unsigned char b = static_cast<unsigned char>(c);
        out.push_back(b < 0x20 || b == 0x7F ? '?' : c);
    }
    out.push_back('"');
    return out;
}

[[noreturn]] inline void ThrowCorrupt(const std::string& path, const std::string& what)
{
    throw ToolError(ExitFailed, ShownPath(path) + ": corrupt input: " + what);
}

// zlib reports memory shortage by return code; the tool reports it as exit code 8 (as every
// std::bad_alloc).
inline void CheckMemory(int rc)
{
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
}

}  // namespace l2encdec
