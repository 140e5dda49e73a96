/*
 * Times a step over several runs and reads the process's memory figures from the kernel's status
 * file.
 */
#include "Measure.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Stat Measure(int runs, const std::function<void()>& before, const std::function<void()>& timed)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        const auto t0 = Clock::now();
        timed();
        ms.push_back(Ms(Clock::now() - t0));
    }
    std::sort(ms.begin(), ms.end());
    // With 4 runs, ms[2] is taken as the median, the upper of the two middle values.
    return {ms[ms.size() / 2], ms.back() - ms.front()};
}

long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

}  // namespace bench
