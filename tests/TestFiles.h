#pragma once
// Small helpers shared by the tests: temporary folders, whole-file reads and writes, hex bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace testfiles {

using Bytes = std::vector<std::uint8_t>;

// Paths are std::strings in the form files::PathOf reads: UTF-8 on Windows.

// A fresh folder under the system's temporary folder, removed with everything in it on scope exit.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

Bytes ReadAll(const std::string& path);
void WriteAll(const std::string& path, const Bytes& bytes);
bool Exists(const std::string& path);
// "01 0A ff" -> {0x01, 0x0A, 0xFF}; blanks are ignored.
Bytes Hex(const std::string& text);
// The 17 bytes of an empty table file: a count of 0 and the trailer.
Bytes EmptyTableFile();
// Path of a program built with the project (the codec tool, the sample maker).
std::string BuiltProgram(const std::string& name);
// The characters of a UTF-8 text (which must be UTF-8).
std::u32string Utf32(const std::string& utf8);

}  // namespace testfiles
