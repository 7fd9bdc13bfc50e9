// Benchmarks run on the platform, brought up as the game would have it.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/os/Host.h"

int main(int argc, char** argv) {
    if (!platform::os::Init({platform::os::ClockMode::Virtual, 0})) {
        std::fprintf(stderr, "bench: the platform could not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
