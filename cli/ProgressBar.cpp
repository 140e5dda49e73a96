#include "ProgressBar.h"

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {

namespace {

// Work that ends sooner shows no bar at all.
constexpr auto kMoment = std::chrono::milliseconds(500);
// The bar is redrawn at most this often.
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

}  // namespace

namespace {

bool ErrorOutputIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

}  // namespace

ProgressBar::ProgressBar() : enabled_(ErrorOutputIsTerminal()), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { Clear(); }

void ProgressBar::Stage(const std::string& label)
{
    label_ = label;
    max_ = progress_ = 0;
    shownPercent_ = -1;
    Draw(true);
}

void ProgressBar::Tick()
{
    ++ticks_;
    Draw(true);
}

void ProgressBar::Clear()
{
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

void ProgressBar::SetMaxValue(int value)
{
    max_ = value;
    progress_ = 0;
    shownPercent_ = -1;
}

void ProgressBar::SetProgress(int value)
{
    progress_ = value;
    // Called once a row: only a change of the percentage shown is worth a look at the clock.
    const int percent = max_ > 0 ? static_cast<int>(100LL * progress_ / max_) : 0;
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    Draw(false);
}

void ProgressBar::Draw(bool force)
{
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < kMoment) return;
    if (!force && drawn_ && now - lastDraw_ < kRedraw) return;
    lastDraw_ = now;
    char bar[kBarWidth + 1];
    if (max_ > 0) {
        const int filled = static_cast<int>(static_cast<long long>(kBarWidth) * progress_ / max_);
        for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kBarWidth] = 0;
        std::fprintf(stderr, "\r\033[K%s [%s] %3d%%", label_.c_str(), bar, static_cast<int>(100LL * progress_ / max_));
    } else {
        // Progress not known: a marker moving along the bar.
        const int at = ticks_ % kBarWidth;
        for (int i = 0; i < kBarWidth; ++i) bar[i] = i == at ? '#' : '.';
        bar[kBarWidth] = 0;
        std::fprintf(stderr, "\r\033[K%s [%s]", label_.c_str(), bar);
    }
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace cli
