#pragma once
// What a folder holds, as a test compares it before and after an operation: each entry's kind,
// mode, and bytes or link text, by name. Links are not followed. POSIX only.
#include "TestFiles.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace foldersnapshot {

struct Entry {
    std::string kind;  // "file", "link", "folder", "fifo" or "other"
    unsigned mode = 0;
    testfiles::Bytes bytes;
    std::string linkTo;
    bool operator==(const Entry& o) const
    {
        return kind == o.kind && mode == o.mode && bytes == o.bytes && linkTo == o.linkTo;
    }
};
using Snapshot = std::map<std::string, Entry>;

inline std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << e.kind << " mode " << std::oct << e.mode << std::dec << " " << e.bytes.size() << " bytes"
              << (e.linkTo.empty() ? "" : " -> " + e.linkTo);
}

inline Snapshot Take(const std::string& folder)
{
    Snapshot s;
    for (const auto& d : std::filesystem::directory_iterator(folder)) {
        const std::string path = d.path().string();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        Entry e;
        e.mode = st.st_mode & 07777;
        if (S_ISLNK(st.st_mode)) {
            e = Entry{"link", 0, {}, std::filesystem::read_symlink(path).string()};
        } else if (S_ISREG(st.st_mode)) {
            e.kind = "file";
            e.bytes = testfiles::ReadAll(path);
        } else {
            e.kind = S_ISDIR(st.st_mode) ? "folder" : S_ISFIFO(st.st_mode) ? "fifo" : "other";
        }
        s[d.path().filename().string()] = e;
    }
    return s;
}

// Writes a file with the bytes and mode given.
inline bool Put(const std::string& path, const testfiles::Bytes& bytes, unsigned mode)
{
    testfiles::WriteAll(path, bytes);
    return ::chmod(path.c_str(), mode) == 0;
}

}  // namespace foldersnapshot
