#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

struct Benchmark
{
    const char *name;
    std::function<void()> run;
};

inline std::vector<Benchmark> &benchmarks()
{
    static std::vector<Benchmark> list;
    return list;
}

struct BenchmarkRegistration
{
    BenchmarkRegistration(const char *name, std::function<void()> run)
    {
        benchmarks().push_back({name, std::move(run)});
    }
};

// Median of the given timings in milliseconds.
inline double median_ms(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Runs f repeatedly and returns each run's time in milliseconds.
template <typename F> std::vector<double> time_runs(int runs, F &&f)
{
    std::vector<double> out;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        out.push_back(t.nsecsElapsed() / 1e6);
    }
    return out;
}

// Runs measure() in this process when OMP_THREAD_LIMIT=1 is set, else in a child of this
// benchmark program that has it: libgomp reads the limit when it loads, before main.
void with_openmp_thread_limit(const char *benchmark_name, const std::function<void()> &measure);

// Peak resident memory of this process in MiB (VmHWM).
double peak_resident_mib();
// Resident memory of this process now, in MiB (VmRSS).
double resident_mib();
