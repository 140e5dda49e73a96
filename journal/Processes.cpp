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

// What /proc/<pid>/stat (Linux) tells of a process: its state (field 3: 'R', 'S', ..., 'Z' for a
// process that ended and is not yet reaped) and when it started (field 22, clock ticks since
// boot). read is false when there is no such file.
struct ProcStat {
    bool read = false;
    char state = 0;
    std::uint64_t start = 0;
};

ProcStat StatOf(std::uint64_t pid)
{
    ProcStat st;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return st;
    // The command name (field 2) is in parentheses and may hold blanks: count after its end.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) return st;
    st.read = true;
    std::istringstream fields(line.substr(end + 1));
    std::string field;
    for (int n = 3; n <= 22 && fields >> field; ++n) {
        if (n == 3) st.state = field.empty() ? 0 : field[0];
        if (n == 22) st.start = std::strtoull(field.c_str(), nullptr, 10);
    }
    return st;
}

}  // namespace

ProcessIdentity ThisProcess()
{
    const auto pid = static_cast<std::uint64_t>(::getpid());
    return {pid, StatOf(pid).start};
}

bool ProcessRunning(const ProcessIdentity& p)
{
    if (p.pid == 0 || p.pid > static_cast<std::uint64_t>(INT32_MAX)) return false;
    if (::kill(static_cast<pid_t>(p.pid), 0) != 0 && errno != EPERM) return false;
    const ProcStat st = StatOf(p.pid);
    // A process that ended but is not yet reaped (a zombie, or one being reaped) still answers
    // kill: it writes nothing any more.
    if (st.read && (st.state == 'Z' || st.state == 'X' || st.state == 'x')) return false;
    if (p.start == 0) return true;
    return st.start == 0 || st.start == p.start;
}

#endif

}  // namespace journal
