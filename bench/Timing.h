#pragma once
// Timing a piece of work inside the process, for the benchmarks that have no process to start.
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

// The median of repeat runs of work, in microseconds, after one run that warms up.
inline double medianMicroseconds(int repeat, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < repeat + 1; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        if (i > 0) // the first run warms up
            times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
