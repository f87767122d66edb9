// Rounds of the benchmarks that set one size of a step against another. Each
// runs in rounds, and the rounds of all of them are shuffled together: a
// machine whose speed drifts while the program runs (other programs starting
// and ending on the shared cores) then slows every size alike instead of the
// one that happened to run last, and the fastest round of each size stands
// for it (NxBenchReporter's Fastest and FastestCpu).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

constexpr int kNxBenchRounds = 5;

inline double NxBenchLeast(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

inline void NxBenchRounds(benchmark::internal::Benchmark *b)
{
    b->Repetitions(kNxBenchRounds)->ReportAggregatesOnly()->ComputeStatistics("min", NxBenchLeast);
}

// The name a benchmark's rounds report under.
inline std::string NxBenchRoundsName(const std::string &name)
{
    return name + "/repeats:" + std::to_string(kNxBenchRounds);
}

// The command line with the rounds shuffled, unless it says otherwise. The
// returned vector holds the arguments (and a final null) for
// benchmark::Initialize; its strings live as long as argv's and the literal.
inline std::vector<char *> NxBenchShuffledRounds(int argc, char **argv)
{
    static char shuffle[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> args(argv, argv + argc);
    bool chosen = false;
    for (int i = 1; i < argc; ++i)
        chosen = chosen || !strncmp(argv[i], "--benchmark_enable_random_interleaving", 38);
    if (!chosen)
        args.push_back(shuffle);
    args.push_back(nullptr);
    return args;
}

// Runs the program's benchmarks, their rounds shuffled as above, each
// reported to reporter.
inline void NxBenchRunShuffled(int argc, char **argv, benchmark::BenchmarkReporter &reporter)
{
    std::vector<char *> args = NxBenchShuffledRounds(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}
