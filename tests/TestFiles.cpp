/*
 * Helpers for the tests, all taking paths through files::PathOf. TempDir makes a new folder under
 * the system's temporary folder: on Windows by trying random names until one can be created,
 * elsewhere with mkdtemp. Its destructor gives the owner full access back throughout the tree and
 * then removes it, reporting errors only through error codes. ReadAll and WriteAll move whole
 * files as raw bytes, Hex turns digit pairs into bytes, and Utf32 decodes UTF-8 text into code
 * points.
 */
#include "TestFiles.h"

#include "FileReplacement.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace testfiles {

using files::PathOf;

TempDir::TempDir()
{
#ifdef _WIN32
    // No mkdtemp: a random name, made only when no folder has it yet.
    std::random_device seed;
    std::mt19937_64 random(seed());
    // The loop ends once path_ is set or after 100 tries; create_directory returns false for a
    // name already taken, so that case just tries another random name.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("skilleditor-test-" + std::to_string(random()));
        std::error_code ec;
        if (std::filesystem::create_directory(folder, ec)) path_ = folder.generic_u8string();
    }
    if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "skilleditor-test-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in the buffer itself, so pattern then holds the name
    // of the folder it made.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
#endif
}

TempDir::~TempDir()
{
    // Every call below reports into ec instead of throwing, so a failed step never throws out of
    // the destructor.
    std::error_code ec;
    // Tests may make folders read-only; give write access back so everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(PathOf(path_), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    std::filesystem::permissions(PathOf(path_), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(PathOf(path_), ec);
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) { return std::filesystem::exists(PathOf(path)); }

Bytes Hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\n') digits.push_back(c);
    // Only spaces and newlines are dropped; a trailing odd digit is ignored, so "ABC" gives
    // {0xAB}.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes EmptyTableFile() { return Hex("00 00 00 00 0C 53 61 66 65 50 61 63 6B 61 67 65 00"); }

std::string BuiltProgram(const std::string& name) { return std::string(SKILLEDITOR_BIN_DIR) + "/" + name; }

std::u32string Utf32(const std::string& utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the count of continuation bytes: below 0x80 none, below 0xE0 one,
        // below 0xF0 two, otherwise three.
        const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        // The mask keeps the lead byte's payload bits; for "é" (C3 A9): 0xC3 & 0x1F = 0x03, then
        // (0x03 << 6) | (0xA9 & 0x3F) = 0xE9.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        // A sequence cut short at the end keeps the bits read so far; i then moves past the end,
        // which ends the loop.
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace testfiles
