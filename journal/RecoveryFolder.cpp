#include "RecoveryFolder.h"

#include "FileReplacement.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace journal {

namespace {

// An environment variable's value as a path string (UTF-8 on Windows), empty when unset.
std::string Environment(const char* name)
{
#ifdef _WIN32
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    if (!value) return {};
    const std::string utf8 = fs::path(value).u8string();
    return utf8;
#else
    const char* value = std::getenv(name);
    return value ? value : "";
#endif
}

}  // namespace

std::string RecoveryFolder()
{
#ifdef _WIN32
    const std::string base = Environment("LOCALAPPDATA");
    if (base.empty() || !files::PathOf(base).is_absolute()) return {};
    return base + "\\skilleditor\\recovery";
#else
    // The state folder of the XDG base directories: a relative value is ignored, as they say.
    std::string base = Environment("XDG_STATE_HOME");
    if (base.empty() || base.front() != '/') {
        const std::string home = Environment("HOME");
        if (home.empty() || home.front() != '/') return {};
        base = home + "/.local/state";
    }
    return base + "/skilleditor/recovery";
#endif
}

std::vector<std::string> JournalFiles(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(files::PathOf(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".journal") continue;
        // Only plain files: a link or a folder of that name is not a journal of ours.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        found.push_back(it->path().u8string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool KeptFileName(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    return true;
}

}  // namespace journal
