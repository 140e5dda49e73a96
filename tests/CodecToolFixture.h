#pragma once
// What the codec tool tests share: the built tool, l2encdec.exe, run as a child process with an
// argument vector (no shell) and its exit code and messages, the names left in a folder, random
// bytes, little-endian fields, and an encoded "abc" written by hand. POSIX only.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace codectoolfixture {

using testfiles::Bytes;
using testfiles::TempDir;

struct RunResult {
    int exitCode = -1;
    std::string errorText;  // what the tool wrote to stderr
};

// Runs the tool with these arguments in folder cwd (no shell anywhere) and waits for it.
inline RunResult RunTool(const std::vector<std::string>& args, const std::string& cwd)
{
    const std::string program = testfiles::BuiltProgram("l2encdec.exe");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) ADD_FAILURE() << "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    RunResult result;
    char buf[512];
    for (;;) {
        const ssize_t got = read(pipeFds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.errorText.append(buf, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    EXPECT_TRUE(WIFEXITED(status)) << "the tool did not exit normally";
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::vector<std::string> Encode(const std::string& src, const std::string& dst) { return {"-e", "413", src, dst}; }
inline std::vector<std::string> Decode(const std::string& src, const std::string& dst) { return {"-d", src, dst}; }

// The names in a folder, so a test sees any file the tool left behind.
inline std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

inline void ExpectOneLineMessage(const RunResult& r)
{
    EXPECT_FALSE(r.errorText.empty()) << "a failure must say why";
    EXPECT_EQ(std::count(r.errorText.begin(), r.errorText.end(), '\n'), 1) << r.errorText;
}

inline Bytes RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

inline std::uint64_t LE(const Bytes& b, std::size_t at, int n)
{
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// An encoded "abc" written by hand: a zlib stream with one stored block, so the decoder is
// checked against the documented layout rather than only against our own encoder.
inline const Bytes kEncodedAbc = testfiles::Hex(
    "53 4B 4C 45 4E 43 30 31  9D 01 00 00"         // magic, version 413
    "03 00 00 00 00 00 00 00"                      // plain size 3
    "0E 00 00 00 00 00 00 00"                      // compressed size 14
    "78 01  01 03 00 FC FF 61 62 63  02 4D 01 27"  // zlib: header, stored "abc", Adler-32
    "C2 41 24 35");                                // CRC-32 of "abc"

}  // namespace codectoolfixture
