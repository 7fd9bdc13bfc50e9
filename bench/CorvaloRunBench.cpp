// The corvalo executable of this build as a whole: 3,000 retraces (50 s of console time) of the
// demo disc without frame dumps, against real time (goal: at least twice as fast), and the same
// run with every frame dumped, as host milliseconds a dumped frame over the run without; once
// from the boot (the health-and-safety screen, left alone), once with `--start-game` (the skater
// on the demo level, riding tools/disc/rides/start.txt). Each
// run starts with a fresh flash folder; what the runs write stays in the bench's build folder
// and is removed after. A third case rides tools/disc/rides/push_ollie.txt for 3,600 retraces
// (60 s of console time) without dumps, on every core and on two (`taskset -c 0,1`), and prints
// its speed against real time, the host cores it kept busy and its context switches a retrace.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 3000;
constexpr double kConsoleSeconds = kFrames / 60.0;

// Wall seconds of one run, or a negative number when it fails.
double Run(const std::string& extra) {
    const fs::path dir = fs::path(CORVALO_RUN_SCRATCH);
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    const std::string command = std::string(CORVALO_EXE) + " --disc " + CORVALO_DEMO_DISC + " --nand " + (dir / "nand").string() +
                                " --frames " + std::to_string(kFrames) + " --log " + (dir / "run.log").string() + " " + extra +
                                " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1.0;
}

void BM_CorvaloRun(benchmark::State& state) {
    const std::string game = state.range(0) ? "--start-game " : "";
    double plain = 0, dumped = 0;
    size_t frames = 0;
    for (auto _ : state) {
        plain = Run(game);
        const fs::path folder = fs::path(CORVALO_RUN_SCRATCH) / "frames";
        dumped = Run(game + "--dump-frames " + folder.string());
        frames = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) frames += e.is_regular_file();
        if (plain < 0 || dumped < 0 || frames == 0) {
            state.SkipWithError("corvalo did not run to its frame limit");
            break;
        }
    }
    fs::remove_all(CORVALO_RUN_SCRATCH);
    state.counters["run_s"] = plain;
    state.counters["times_real_time"] = kConsoleSeconds / plain;
    state.counters["dumped_run_s"] = dumped;
    state.counters["frames_dumped"] = double(frames);
    state.counters["ms_a_dumped_frame"] = frames ? (dumped - plain) * 1000.0 / double(frames) : 0.0;
}
// The children's processor seconds and context switches so far (std::system waits for its shell,
// which waits for the program).
struct ChildUse {
    double cpu = 0, switches = 0;
};
ChildUse ChildrenSoFar() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {seconds(u.ru_utime) + seconds(u.ru_stime), double(u.ru_nvcsw + u.ru_nivcsw)};
}

void BM_CorvaloRide(benchmark::State& state) {
    constexpr int kRideFrames = 3600;
    const bool twoCores = state.range(0) == 2;
    if (twoCores && std::system("taskset -c 0,1 true >/dev/null 2>&1") != 0) {
        state.SkipWithError("taskset cannot run this process on cores 0 and 1");
        return;
    }
    double seconds = 0;
    ChildUse used;
    for (auto _ : state) {
        const fs::path dir = fs::path(CORVALO_RUN_SCRATCH);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string command = std::string(twoCores ? "taskset -c 0,1 " : "") + CORVALO_EXE + " --disc " + CORVALO_DEMO_DISC +
                                    " --nand " + (dir / "nand").string() + " --start-game --input " + CORVALO_RIDE +
                                    " --frames " + std::to_string(kRideFrames) + " >/dev/null 2>&1";
        const ChildUse before = ChildrenSoFar();
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const ChildUse after = ChildrenSoFar();
        used = {after.cpu - before.cpu, after.switches - before.switches};
        if (status != 0) {
            state.SkipWithError("corvalo did not run to its frame limit");
            break;
        }
    }
    fs::remove_all(CORVALO_RUN_SCRATCH);
    state.counters["run_s"] = seconds;
    state.counters["times_real_time"] = kRideFrames / 60.0 / seconds;
    state.counters["cpus"] = used.cpu / seconds;
    state.counters["switches_a_retrace"] = used.switches / kRideFrames;
}
BENCHMARK(BM_CorvaloRide)->Arg(0)->Arg(2)->ArgName("all_cores0_two_cores2")->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK(BM_CorvaloRun)->Arg(0)->Arg(1)->ArgName("boot0_start_game1")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
