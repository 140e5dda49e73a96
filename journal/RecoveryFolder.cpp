#include "RecoveryFolder.h"

#include "FileBackups.h"
#include "FileReplacement.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace journal {

std::string RecoveryFolder()
{
    // The editor's state folder, which the backups of replaced files share (files/FileBackups.h).
    const std::string state = files::EditorStateFolder();
    if (state.empty()) return state;
#ifdef _WIN32
    return state + "\\recovery";
#else
    return state + "/recovery";
#endif
}

std::vector<FolderEntry> FolderEntries(const std::string& folder)
{
    // Listed with the system's calls: std::filesystem::directory_iterator ends the program when
    // an allocation fails inside it (it allocates in functions that may not throw).
    std::vector<FolderEntry> entries;
#ifdef _WIN32
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW((files::PathOf(folder) / L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return entries;
    struct Closer {
        HANDLE h;
        ~Closer() { FindClose(h); }
    } closer{find};
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool plain = !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                                        FILE_ATTRIBUTE_DEVICE));
        entries.push_back({fs::path(name).u8string(), plain});
    } while (FindNextFileW(find, &found));
#else
    DIR* const dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    struct Closer {
        DIR* d;
        ~Closer() { ::closedir(d); }
    } closer{dir};
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        bool plain = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            plain = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        entries.push_back({std::string(name), plain});
    }
#endif
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

bool EndsWith(const std::string& name, std::string_view end)
{
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

std::string InFolder(const std::string& folder, const std::string& name)
{
#ifdef _WIN32
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

std::vector<std::string> JournalFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const FolderEntry& e : FolderEntries(folder))
        // Only plain files: a link or a folder of that name is not a journal of ours.
        if (e.plainFile && EndsWith(e.name, ".journal")) found.push_back(InFolder(folder, e.name));
    return found;
}

std::string RecoveryFolderFault(const std::string& folder)
{
#ifdef _WIN32
    (void)folder;
    return {};
#else
    if (folder.empty()) return {};
    const std::string said = ": changes are not kept for recovery.";
    const std::string named = "The recovery folder \"" + folder + "\"";
    // The folder and the one above it (skilleditor) are the program's own: made by it, private.
    const std::size_t slash = folder.find_last_of('/');
    const std::string parent = slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash);
    for (const std::string& f : {parent, folder}) {
        if (f.empty()) continue;
        const std::string what = f == folder ? named : "The folder \"" + f + "\" of the recovery folder \"" + folder + "\"";
        struct stat st {};
        // Not there (made when the first journal is), or not a folder: nothing to read, and a
        // journal fails to be made there, as any write may.
        if (::lstat(f.c_str(), &st) != 0) return {};
        if (S_ISLNK(st.st_mode)) return what + " is a symbolic link, which is not followed" + said;
        if (!S_ISDIR(st.st_mode)) return {};
        if (st.st_uid != ::geteuid())
            return what + " belongs to another user (user id " + std::to_string(st.st_uid) + "), not to you (user id " +
                   std::to_string(::geteuid()) + ")" + said;
    }
    // Ours, and not a link: private again when its mode is wider (made so by hand, or earlier),
    // on the folder opened, before anything in it is read.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};  // nothing in it can be read either
    struct stat st {};
    std::string fault;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())
        fault = named + " changed while it was looked at" + said;
    else if ((st.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0)
        fault = named + " cannot be made private to you (" + files::SystemReason(errno) + ")" + said;
    ::close(fd);
    return fault;
#endif
}

bool KeptFileName(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

}  // namespace journal
