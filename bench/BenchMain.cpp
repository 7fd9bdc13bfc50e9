// Benchmarks run on the platform, brought up as the game would have it.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/os/Host.h"

// A benchmark that must see wall-clock time (sleeps included) builds this file with
// CORVALO_BENCH_CLOCK=Real.
#ifndef CORVALO_BENCH_CLOCK
#define CORVALO_BENCH_CLOCK Virtual
#endif

int main(int argc, char** argv) {
    if (!platform::os::Init({platform::os::ClockMode::CORVALO_BENCH_CLOCK, 0})) {
        std::fprintf(stderr, "bench: the platform could not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
