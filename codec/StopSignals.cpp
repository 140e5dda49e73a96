#include "StopSignals.h"

#include "CodecRunner.h"

#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace codec {

namespace {

// Written by the handler, read anywhere: lock-free, so safe in a handler.
std::atomic<int> received{0};

#ifdef _WIN32
// Set once the program has cleaned up, for a console close, which ends the process as soon as
// the handler returns.
std::atomic<bool> cleanedUp{false};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    int expected = 0;
    received.compare_exchange_strong(expected, event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system gives a handler about five seconds before it ends the process.
        for (int i = 0; i < 45 && !cleanedUp; ++i) Sleep(100);
    }
    return TRUE;
}
#else
int wakeUp[2] = {-1, -1};
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];

extern "C" void OnSignal(int signal)
{
    int expected = 0;
    received.compare_exchange_strong(expected, signal);
    const int savedErrno = errno;
    const char byte = 1;
    (void)!::write(wakeUp[1], &byte, 1);
    errno = savedErrno;
}
#endif

}  // namespace

StopSignals::StopSignals(std::function<void(int)> onStop) : onStop_(std::move(onStop))
{
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    // No descriptor to watch for a console event: the event loop looks at the flag.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
        if (received) Notice();
    });
    poll->start(100);
#else
    if (::pipe(wakeUp) == 0) {
        for (const int fd : wakeUp) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
        }
        auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(wakeUp[0], bytes, sizeof bytes) > 0) {
            }
            Notice();
        });
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous[i]);
#endif
}

StopSignals::~StopSignals()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
    for (int& fd : wakeUp) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
#endif
    received = 0;
}

void StopSignals::Notice()
{
    if (!received) return;
    StopRunning();
    if (onStop_) onStop_(received);
}

int StopSignal() noexcept { return received; }

void EndBySignal(int signal)
{
    std::fflush(nullptr);
#ifdef _WIN32
    cleanedUp = true;
    std::_Exit(128 + signal);
#else
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
#endif
}

}  // namespace codec
