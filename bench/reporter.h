// The console reporter of the benchmark programs: it keeps each benchmark's
// time and rate for the comparisons a program prints after the runs. With
// repetitions the median stands for the benchmark, else its last run. A
// benchmark that also computes a "min" statistic over its repetitions gives
// its fastest run and the least of each counter (Fastest, FastestCounter).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class NxBenchReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            bool aggregate = r.run_type == Run::RT_Aggregate;
            bool median = aggregate && r.aggregate_name == "median";
            bool least = aggregate && r.aggregate_name == "min";
            if (aggregate && !median && !least)
                continue;
            Figures &f = (least ? mins_ : median ? medians_ : lasts_)[r.run_name.str()];
            // The time comes in the run's unit; the multiplier is that unit per second.
            f.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            f.cpuSeconds = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            auto it = r.counters.find("bytes_per_second");
            f.megabytesPerSecond = it == r.counters.end() ? 0.0 : it->second.value / 1e6;
            for (const auto &[counter, value] : r.counters)
                f.counters[counter] = value.value;
        }
    }
    // The benchmark's MB/s (named with its arguments); 0 when unknown.
    double Rate(const std::string &name) const { return Of(name).megabytesPerSecond; }
    // The benchmark's real time per iteration in seconds; 0 when unknown.
    double Seconds(const std::string &name) const { return Of(name).seconds; }
    // The same in CPU time, which a busy machine disturbs less; 0 when unknown.
    double CpuSeconds(const std::string &name) const { return Of(name).cpuSeconds; }
    // The fastest repetition's real time per iteration in seconds; 0 when
    // the benchmark computed no "min" statistic.
    double Fastest(const std::string &name) const
    {
        auto m = mins_.find(name);
        return m == mins_.end() ? 0.0 : m->second.seconds;
    }
    // The same in CPU time; 0 when the benchmark computed no "min" statistic.
    double FastestCpu(const std::string &name) const
    {
        auto m = mins_.find(name);
        return m == mins_.end() ? 0.0 : m->second.cpuSeconds;
    }
    // The least value a counter took over the repetitions; 0 when unknown.
    double FastestCounter(const std::string &name, const std::string &counter) const
    {
        auto m = mins_.find(name);
        if (m == mins_.end())
            return 0.0;
        auto c = m->second.counters.find(counter);
        return c == m->second.counters.end() ? 0.0 : c->second;
    }
    // Prints how many times b's time a's is (higher: a is faster).
    void Ratio(const char *what, const char *a, const char *b) const
    {
        double sa = Seconds(a), sb = Seconds(b);
        if (sa > 0 && sb > 0)
            printf("%-40s %6.2f\n", what, sb / sa);
    }

private:
    struct Figures {
        double seconds = 0.0, cpuSeconds = 0.0, megabytesPerSecond = 0.0;
        std::map<std::string, double> counters;
    };
    const Figures &Of(const std::string &name) const
    {
        static const Figures none;
        auto m = medians_.find(name);
        if (m != medians_.end())
            return m->second;
        auto l = lasts_.find(name);
        return l == lasts_.end() ? none : l->second;
    }
    std::map<std::string, Figures> lasts_, medians_, mins_;
};
