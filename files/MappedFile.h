#pragma once
// A whole file's bytes for reading. On POSIX systems a plain file is mapped into memory: its
// pages come straight from the system's file cache, with no copy and no zeroed buffer of the
// file's size, which for a file of hundreds of megabytes costs more than reading it. An empty
// file, or any file on Windows, is read whole into memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace files {

// Fails with FileError "Cannot open file "<path>". <reason>" unless path names a plain file (or
// a link to one) this process may read. A pipe, a device or a folder is refused without being
// read, and without waiting: an open of a pipe would wait for a writer, a device may never end.
void RequirePlainFile(const std::string& path);

// Why path is no input, looked at without opening it (links followed): NotPlainFileReason's
// text when it names a folder, a pipe, a device or a socket; empty when it names a plain file,
// or nothing that can be looked at (whatever opens it then says why).
std::string NotPlainFileReasonOf(const std::string& path);

// Reads the whole file at path into a buffer of the caller's (the tables' large blocks):
// resize(n) makes the buffer n bytes long, keeping what it holds, and returns where it starts.
// The file is read straight into a buffer of its size, then whatever follows is taken too, in
// case the file grew meanwhile (the buffer grows only then, so a read never holds two copies).
// Unlike MappedFile, any path that opens is read (the program's own temporary files); a folder
// fails as unreadable. Throws FileError "Cannot open file "<path>". <reason>".
void ReadWholeFile(const std::string& path, const std::function<std::uint8_t*(std::size_t)>& resize);

class MappedFile {
public:
    // Throws FileError "Cannot open file "<path>". <reason>" when the file cannot be opened or
    // read; only a plain file (or a link to one) is read, as RequirePlainFile says.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;         // the mapped pages, when mapped
    std::vector<std::uint8_t> read_;  // the bytes, when read
};

}  // namespace files
