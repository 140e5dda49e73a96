#include "FileBackups.h"

#include "AppendOnlyFile.h"
#include "FileCalls.h"
#include "FileReplacement.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace files {

using namespace detail;

namespace {

// An environment variable's value as a path string (UTF-8 on Windows), empty when unset.
std::string Environment(const char* name)
{
#ifdef _WIN32
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    if (!value) return {};
    return StringOf(fs::path(value));
#else
    const char* value = std::getenv(name);
    return value ? value : "";
#endif
}

constexpr char kSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// The name the index file of a file's folder has.
constexpr const char* kIndexName = "original";

// The file's absolute path with every link followed, as its versions are found by.
std::string CanonicalName(const std::string& file)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(PathOf(file), ec), ec);
    if (ec) p = fs::absolute(PathOf(file), ec).lexically_normal();
    return StringOf(p);
}

// FNV-1a, 64 bits, as 16 hexadecimal digits.
std::string HashName(const std::string& text)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// The extension of a file name (".dat"), kept in the versions' names; empty when it has none
// or an odd one.
std::string ExtensionOf(const std::string& path)
{
    const std::string name = NameOf(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > 16) return {};
    for (std::size_t i = dot + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return {};
    return name.substr(dot);
}

// "20261218T054101.123456789Z" for a time in nanoseconds since 1970.
std::string TimeName(std::int64_t ns)
{
    const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
    std::tm tm {};
#ifdef _WIN32
    gmtime_s(&tm, &seconds);
#else
    gmtime_r(&seconds, &tm);
#endif
    char out[64];
    std::snprintf(out, sizeof out, "%04d%02d%02dT%02d%02d%02d.%09lldZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(ns % 1000000000));
    return out;
}

bool Digits(const std::string& s, std::size_t from, std::size_t count)
{
    if (s.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Reads a version's name; false when it is none of ours.
bool ParseVersionName(const std::string& name, KeptVersion& v)
{
    // 20261218T054101.123456789Z.<rows>[.ext]
    if (name.size() < 28 || !Digits(name, 0, 8) || name[8] != 'T' || !Digits(name, 9, 6) || name[15] != '.' ||
        !Digits(name, 16, 9) || name[25] != 'Z' || name[26] != '.')
        return false;
    std::tm tm {};
    tm.tm_year = std::atoi(name.substr(0, 4).c_str()) - 1900;
    tm.tm_mon = std::atoi(name.substr(4, 2).c_str()) - 1;
    tm.tm_mday = std::atoi(name.substr(6, 2).c_str());
    tm.tm_hour = std::atoi(name.substr(9, 2).c_str());
    tm.tm_min = std::atoi(name.substr(11, 2).c_str());
    tm.tm_sec = std::atoi(name.substr(13, 2).c_str());
#ifdef _WIN32
    const std::int64_t seconds = _mkgmtime(&tm);
#else
    const std::int64_t seconds = timegm(&tm);
#endif
    v.keptNanoseconds = seconds * 1000000000 + std::atoll(name.substr(16, 9).c_str());
    char when[32];
    std::snprintf(when, sizeof when, "%s-%s-%s %s:%s:%s", name.substr(0, 4).c_str(), name.substr(4, 2).c_str(),
                  name.substr(6, 2).c_str(), name.substr(9, 2).c_str(), name.substr(11, 2).c_str(),
                  name.substr(13, 2).c_str());
    v.keptAt = when;
    const std::size_t end = name.find('.', 27);
    const std::string rows = name.substr(27, end == std::string::npos ? std::string::npos : end - 27);
    // Then the extension, if any: letters and digits after one dot (a ".copy" being made is none).
    if (end != std::string::npos) {
        if (end + 1 >= name.size() || name.size() - end > 16) return false;
        for (std::size_t i = end + 1; i < name.size(); ++i)
            if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    if (rows != "-" && !Digits(rows, 0, rows.size())) return false;
    v.rows = !rows.empty() && Digits(rows, 0, rows.size()) && rows.size() < 18 ? std::atoll(rows.c_str()) : -1;
    return true;
}

// The size and modification time of a plain file that is no link; false otherwise.
bool StatPlain(const std::string& path, std::uint64_t& size, std::int64_t& modified)
{
#ifdef _WIN32
    std::error_code ec;
    const fs::path p = PathOf(path);
    if (!fs::is_regular_file(fs::symlink_status(p, ec))) return false;
    size = fs::file_size(p, ec);
    struct _stat64 st {};
    modified = _wstat64(p.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : 0;
    return !ec;
#else
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    modified = static_cast<std::int64_t>(st.st_mtime);
    return true;
#endif
}

// The versions in one file's folder, oldest first.
std::vector<KeptVersion> VersionsIn(const std::string& folder)
{
    std::vector<KeptVersion> found;
    std::error_code ec;
    for (fs::directory_iterator it(PathOf(folder), ec), end; !ec && it != end; it.increment(ec)) {
        KeptVersion v;
        if (!ParseVersionName(StringOf(it->path().filename()), v)) continue;
        v.path = StringOf(it->path());
        if (!StatPlain(v.path, v.size, v.modified)) continue;
        found.push_back(std::move(v));
    }
    std::sort(found.begin(), found.end(),
              [](const KeptVersion& a, const KeptVersion& b) { return NameOf(a.path) < NameOf(b.path); });
    return found;
}

// Why a folder of the program's own cannot be used (a link, not a folder, someone else's), or
// empty when it can; a folder open to others is made private.
std::string FolderFault(const std::string& path)
{
#ifdef _WIN32
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(PathOf(path), ec);
    if (fs::is_symlink(st)) return "\"" + path + "\" is a link";
    if (!fs::is_directory(st)) return "\"" + path + "\" is not a folder";
    return {};
#else
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "\"" + path + "\": " + SystemReason(errno);
    if (S_ISLNK(st.st_mode)) return "\"" + path + "\" is a link";
    if (!S_ISDIR(st.st_mode)) return "\"" + path + "\" is not a folder";
    if (st.st_uid != ::geteuid()) return "\"" + path + "\" belongs to another user";
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return "\"" + path + "\": " + SystemReason(errno);
    return {};
#endif
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::symlink_status(PathOf(path), ec).type() != fs::file_type::not_found;
}

// A file's first line.
std::string FirstLine(const std::string& path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

// Gives a copy the modification time of the file it copies (a version's time is its own).
void CopyTime(const std::string& from, const std::string& to) noexcept
{
#ifndef _WIN32
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::utimensat(AT_FDCWD, to.c_str(), times, 0);
#else
    try {
        std::error_code ec;
        fs::last_write_time(PathOf(to), fs::last_write_time(PathOf(from), ec), ec);
    } catch (...) {
    }
#endif
}

std::string Grouped(std::uint64_t n)
{
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

}  // namespace

std::string EditorStateFolder()
{
#ifdef _WIN32
    const std::string base = Environment("LOCALAPPDATA");
    if (base.empty() || !PathOf(base).is_absolute()) return {};
    return base + "\\skilleditor";
#else
    // The state folder of the XDG base directories: a relative value is ignored, as they say.
    std::string base = Environment("XDG_STATE_HOME");
    if (base.empty() || base.front() != '/') {
        const std::string home = Environment("HOME");
        if (home.empty() || home.front() != '/') return {};
        base = home + "/.local/state";
    }
    return base + "/skilleditor";
#endif
}

std::string BackupsFolder()
{
    const std::string state = EditorStateFolder();
    return state.empty() ? state : state + kSeparator + "backups";
}

std::string VersionText(const KeptVersion& v)
{
    const std::time_t modified = static_cast<std::time_t>(v.modified);
    std::tm tm {};
#ifdef _WIN32
    localtime_s(&tm, &modified);
#else
    localtime_r(&modified, &tm);
#endif
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    std::string text = std::string(when) + ", " + Grouped(v.size) + (v.size == 1 ? " byte, " : " bytes, ");
    text += v.rows < 0 ? std::string("rows not known") : Grouped(static_cast<std::uint64_t>(v.rows)) + (v.rows == 1 ? " row" : " rows");
    return text + ", replaced " + v.keptAt + " UTC";
}

FileBackups::FileBackups(std::string folder, Limits limits) : folder_(std::move(folder)), limits_(limits) {}

std::string FileBackups::FileFolder(const std::string& file, bool make) const
{
    const std::string original = CanonicalName(file);
    const std::string key = HashName(original);
    for (int n = 0; n < 100; ++n) {
        const std::string candidate = folder_ + kSeparator + key + (n ? "-" + std::to_string(n) : std::string());
        if (!Exists(candidate)) {
            if (!make) return {};
            if (MakeFolder(candidate) != 0) ThrowCreateError(candidate, errno);
            Created(candidate);
            AppendOnlyFile index(candidate + kSeparator + kIndexName);
            const std::string line = original + "\n";
            index.Append(line.data(), line.size());
            index.Sync();
            return candidate;
        }
        // Another file's folder (the same hash) or one that is not ours: the next name.
        if (!FolderFault(candidate).empty()) continue;
        if (FirstLine(candidate + kSeparator + kIndexName) == original) return candidate;
    }
    if (make) ThrowCreateError(folder_ + kSeparator + key, EEXIST);
    return {};
}

std::vector<KeptVersion> FileBackups::Versions(const std::string& file) const
{
    if (folder_.empty() || !FolderFault(folder_).empty()) return {};
    const std::string folder = FileFolder(file, false);
    return folder.empty() ? std::vector<KeptVersion>() : VersionsIn(folder);
}

FileBackups::Kept FileBackups::Keep(const std::string& file, std::int64_t rows) const
{
    Kept kept;
    if (folder_.empty()) {
        kept.notKept = "No folder for backups: neither XDG_STATE_HOME nor HOME is set.";
        return kept;
    }
    if (!Exists(folder_)) {
        try {
            MakePrivateFolders(folder_);
        } catch (const FileError& e) {
            kept.notKept = e.what();
            return kept;
        }
    }
    if (std::string fault = FolderFault(folder_); !fault.empty()) {
        kept.notKept = "The backups folder cannot be used: " + fault + ".";
        return kept;
    }
    const std::string source = LinkedFile(file);
    const std::string fileFolder = FileFolder(source, true);
    const std::string tail = "." + (rows < 0 ? std::string("-") : std::to_string(rows)) + ExtensionOf(source);
    std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    std::string path;
    for (int n = 0; n < kNames; ++n, ++ns) {
        path = fileFolder + kSeparator + TimeName(ns) + tail;
        if (!Exists(path)) break;
    }
    // The name is recorded before the version is made: whatever fails after (an allocation
    // included) removes it, and no link stays on the user's file.
    kept.path = path;
    try {
        std::error_code ec;
        fs::create_hard_link(PathOf(source), PathOf(path), ec);
        if (!ec) {
            kept.linked = true;
        } else {
            // Another disk, a file system without hard links, or a file the system lets no one
            // else link (fs.protected_hardlinks): a private copy, of the old file's time.
            CopyToPrivateFile(source, path);
            CopyTime(source, path);
        }
        Created(path);
        // Not synced on its own: the sync of the target's folder after the move commits the link
        // with it where the file system journals its folders in order (ext4, XFS), and a power
        // cut elsewhere can cost the version, never the file.
        KeepWithinLimits(fileFolder, path);
    } catch (...) {
        Drop(kept);
        throw;
    }
    return kept;
}

void FileBackups::Drop(const Kept& kept) noexcept
{
    if (!kept.path.empty() && IsPlainFile(kept.path)) RemoveFile(kept.path);
}

void FileBackups::KeepWithinLimits(const std::string& fileFolder, const std::string& keep) const
{
    std::vector<KeptVersion> own = VersionsIn(fileFolder);
    for (std::size_t i = 0; own.size() - i > limits_.versions && i < own.size(); ++i)
        if (own[i].path != keep) RemoveFile(own[i].path);
    // Every file's versions, oldest first, until the whole fits.
    std::vector<KeptVersion> all;
    std::error_code ec;
    for (fs::directory_iterator it(PathOf(folder_), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string folder = StringOf(it->path());
        if (!FolderFault(folder).empty()) continue;
        for (KeptVersion& v : VersionsIn(folder)) all.push_back(std::move(v));
    }
    std::sort(all.begin(), all.end(),
              [](const KeptVersion& a, const KeptVersion& b) { return NameOf(a.path) < NameOf(b.path); });
    std::uint64_t total = 0;
    for (const KeptVersion& v : all) total += v.size;
    for (const KeptVersion& v : all) {
        if (total <= limits_.bytes) break;
        if (v.path == keep) continue;
        if (RemoveFile(v.path) == 0) total -= v.size;
    }
}

bool FileBackups::Unshare(const std::string& file) const
{
    if (folder_.empty() || !FolderFault(folder_).empty()) return false;
    const std::string source = LinkedFile(file);
    const std::string folder = FileFolder(source, false);
    if (folder.empty()) return false;
    bool unshared = false;
    for (const KeptVersion& v : VersionsIn(folder)) {
        if (!SameFile(v.path, source)) continue;
        const std::string copy = v.path + ".copy";
        if (IsPlainFile(copy)) RemoveFile(copy);
        CopyToPrivateFile(source, copy);
        CopyTime(source, copy);
        if (detail::MoveOver(copy, v.path) != 0) {
            const int err = errno;
            RemoveFile(copy);
            ThrowCreateError(v.path, err);
        }
        unshared = true;
    }
    return unshared;
}

}  // namespace files
