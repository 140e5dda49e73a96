#include "Processes.h"

#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#ifndef PROCESS_QUERY_LIMITED_INFORMATION  // older SDK headers name it only for Vista and later
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#endif
#else
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace journal {

#ifdef _WIN32

namespace {

// The process's creation time, or 0 when it cannot be asked (it ended, or it is not ours to ask).
std::uint64_t StartOf(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (std::uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace

ProcessIdentity ThisProcess() { return {GetCurrentProcessId(), StartOf(GetCurrentProcess())}; }

bool ProcessRunning(const ProcessIdentity& p)
{
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(p.pid));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // a process of another user's
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE && (p.start == 0 || StartOf(h) == p.start);
    CloseHandle(h);
    return running;
}

#else

namespace {

// When the process started, in clock ticks since boot: field 22 of /proc/<pid>/stat (Linux);
// 0 when there is no such file.
std::uint64_t StartOf(std::uint64_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The command name (field 2) is in parentheses and may hold blanks: count after its end.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(line.substr(end + 1));
    std::string field;
    for (int n = 3; n <= 22 && fields >> field; ++n)
        if (n == 22) return std::strtoull(field.c_str(), nullptr, 10);
    return 0;
}

}  // namespace

ProcessIdentity ThisProcess()
{
    const auto pid = static_cast<std::uint64_t>(::getpid());
    return {pid, StartOf(pid)};
}

bool ProcessRunning(const ProcessIdentity& p)
{
    if (p.pid == 0 || p.pid > static_cast<std::uint64_t>(INT32_MAX)) return false;
    if (::kill(static_cast<pid_t>(p.pid), 0) != 0 && errno != EPERM) return false;
    if (p.start == 0) return true;
    const std::uint64_t start = StartOf(p.pid);
    return start == 0 || start == p.start;
}

#endif

}  // namespace journal
