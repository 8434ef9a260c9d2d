// Times a frame for a benchmark by the CPU time of the thread that ran it, which is what the
// frame costs whatever else the machine does meanwhile, and by the wall clock beside it.
#pragma once

#include <time.h>

#include <chrono>

namespace engine {

class FrameClock {
public:
    FrameClock() { restart(); }
    void restart() {
        cpu_ = threadCpuMs();
        wall_ = std::chrono::steady_clock::now();
    }
    double cpuMs() const { return threadCpuMs() - cpu_; }
    double wallMs() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_)
            .count();
    }

    static double threadCpuMs() {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

private:
    double cpu_ = 0;
    std::chrono::steady_clock::time_point wall_;
};

}  // namespace engine
