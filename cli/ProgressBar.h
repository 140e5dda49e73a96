#pragma once
// The command-line tool's progress bar on standard error: drawn only when standard error is a
// terminal and the work has taken more than a moment, so scripts and quick runs see nothing.
#include "TGauge.h"

#include <chrono>
#include <string>

namespace cli {

class ProgressBar : public tables::TGauge {
public:
    ProgressBar();
    // Clears the bar's line when one was drawn.
    ~ProgressBar() override;
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Names the stage now running; its progress starts over.
    void Stage(const std::string& label);
    // Redraws a stage whose progress is not known (a run of the codec tool), so it shows that
    // it is alive.
    void Tick();
    // Removes the bar from the terminal (before a message is printed, and at the end).
    void Clear();

    int MaxValue() const override { return max_; }
    void SetMaxValue(int value) override;
    int Progress() const override { return progress_; }
    void SetProgress(int value) override;

private:
    void Draw(bool force);
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, lastDraw_;
    std::string label_;
    int max_ = 0, progress_ = 0;
    int shownPercent_ = -1;
    int ticks_ = 0;
};

}  // namespace cli
