#pragma once
// The tool's two files: the input, read from start to end, and the output, written to a
// temporary file in the target's folder and renamed over the target only when complete.
// Failures are ToolErrors carrying the exit code the editor expects (2, 3, 5 or 1). Paths are
// the system's bytes, UTF-8 on Windows, where they are opened as UTF-16.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace l2encdec {

class InputFile {
public:
    // Opens a regular file for reading: 2 when it is not there, 5 when it may not be read.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& Path() const { return path_; }
    std::uint64_t Size() const { return size_; }
    // Reads up to n bytes; 0 only at the end of the file.
    std::size_t Read(void* dest, std::size_t n);
    // Reads exactly n bytes; false when the file ends first.
    bool ReadExactly(void* dest, std::size_t n);

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

class ReplacingOutput {
public:
    // Makes the temporary file beside the target: 3 when the target's folder is not there,
    // 5 when it may not be written or the existing target may not be replaced.
    explicit ReplacingOutput(const std::string& target);
    // Removes the temporary file unless Commit succeeded; the target is never touched then.
    ~ReplacingOutput();
    ReplacingOutput(const ReplacingOutput&) = delete;
    ReplacingOutput& operator=(const ReplacingOutput&) = delete;

    // Appends. On Linux, every 32 MB appended are handed to the disk to write at once, so the
    // flush in Commit has little left to wait for.
    void Write(const void* data, std::size_t n);
    // Overwrites bytes already written, for a header whose sizes are known only at the end.
    void WriteAt(std::uint64_t offset, const void* data, std::size_t n);
    // Flushes the data to disk and renames the temporary file over the target.
    void Commit();

private:
    [[noreturn]] void ThrowWriteError(int err) const;

    std::string target_;
    std::filesystem::path temp_;  // in the system's own characters, for the signal handler
    int fd_ = -1;
    unsigned mode_ = 0;
    std::uint64_t end_ = 0;          // bytes appended by Write
    std::uint64_t writtenBack_ = 0;  // the first bytes already handed to the disk to write
    bool committed_ = false;
};

// Removes a pending temporary file when the tool is stopped by SIGINT, SIGTERM or (where there
// is one) SIGHUP.
void InstallInterruptCleanup();

}  // namespace l2encdec
