#pragma once

// Side-by-side timing for the benchmarks: the program's work and its lean engine baseline run
// in turns, so that a neighbour's load falls on both alike. CPU time is the process's (the
// embedded engine works in this process); wall time is printed beside it. The ratio is the
// ratio of the CPU medians.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace vx::bench {

struct Sample {
    double cpuMs = 0;
    double wallMs = 0;
};

inline double clockMs(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline Sample timeOnce(const std::function<void()>& work) {
    const double c0 = clockMs(CLOCK_PROCESS_CPUTIME_ID), w0 = clockMs(CLOCK_MONOTONIC);
    work();
    return {clockMs(CLOCK_PROCESS_CPUTIME_ID) - c0, clockMs(CLOCK_MONOTONIC) - w0};
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs both `rounds` times in turns after one warm-up each; prints one line and returns the
// CPU ratio.
inline double Compare(const std::string& name, int rounds, const std::function<void()>& program,
                      const std::function<void()>& lean) {
    program();
    lean();
    std::vector<double> pc, pw, lc, lw;
    for (int i = 0; i < rounds; ++i) {
        const Sample p = timeOnce(program);
        const Sample l = timeOnce(lean);
        pc.push_back(p.cpuMs);
        pw.push_back(p.wallMs);
        lc.push_back(l.cpuMs);
        lw.push_back(l.wallMs);
    }
    const double ratio = median(pc) / median(lc);
    std::printf("%-34s program cpu %8.2f ms wall %8.2f ms | lean cpu %8.2f ms wall %8.2f ms | "
                "ratio (cpu medians) %.3f | wall ratio %.3f | %d rounds\n",
                name.c_str(), median(pc), median(pw), median(lc), median(lw), ratio, median(pw) / median(lw),
                rounds);
    std::fflush(stdout);
    return ratio;
}

// Peak resident memory (VmHWM) in KiB; ResetPeak starts a new peak from the current size.
inline long PeakKiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

inline void ResetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// "--name=value" taken out of argv (so that the benchmark library does not see it).
inline long TakeOption(int& argc, char** argv, const char* name, long fallback) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(prefix, 0) == 0) {
            const long v = std::stol(std::string(argv[i]).substr(prefix.size()));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return v;
        }
    return fallback;
}

} // namespace vx::bench
