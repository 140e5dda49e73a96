#pragma once
// A program asked to stop (SIGINT from Ctrl+C, SIGTERM at a logout, SIGHUP when its terminal
// closes; on Windows the console's Ctrl+C, Ctrl+Break and close) ends without leaving anything
// behind. The handler only notes the signal, as a handler safely can (a flag, and a byte written
// to a pipe that the event loop watches); the program acts on it where that is safe: the codec
// tool being waited for is stopped (ExecCodecTool then returns Aborted), no new run starts, the
// workflow under way unwinds and its files of its own go with it (they are owned by RAII
// objects), and then the program ends by the signal.
#include <QObject>

#include <functional>

namespace codec {

class StopSignals : public QObject {
public:
    // Installs the handlers. onStop is called from the event loop once a signal came, after a
    // codec run being waited for was told to stop.
    explicit StopSignals(std::function<void(int signal)> onStop);
    // Puts back the handlers there were and forgets a signal received.
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void Notice();

    std::function<void(int)> onStop_;
};

// The stop signal received, or 0. Work that runs outside the event loop looks at it to end early.
int StopSignal() noexcept;

// Ends the program by the signal received, as it would have ended without a handler (the shell
// sees the signal in its exit status). Called once everything is cleaned up.
[[noreturn]] void EndBySignal(int signal);

}  // namespace codec
