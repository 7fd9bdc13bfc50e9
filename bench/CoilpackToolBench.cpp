// The whole run of "corvalo-tool coilpack decompress" (start, read, decode, write, exit) on a
// 48 MiB file, against a plain zlib program doing the same job on the same data compressed by
// zlib. Both are separate processes, timed in turns from start to exit; tool_over_zlib is the
// tool's speed over the zlib program's. The files are made in a temporary folder once, when the
// benchmark starts (compressing at the best level takes some seconds), and removed at exit.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tools/coilpack/CoilpackCorpus.h"
#include "tools/coilpack/CoilpackWriter.h"

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kRawSize = size_t(48) << 20;

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) std::abort();
}

Bytes ReadFile(const std::filesystem::path& path) {
    Bytes bytes(std::filesystem::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    return bytes;
}

struct Files {
    std::filesystem::path folder, coilpack, zlib, out;
    Bytes raw;
    Files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvalo-toolbench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) std::abort();
        folder = name.data();
        coilpack = folder / "mix.coilpack";
        zlib = folder / "mix.zlib";
        out = folder / "mix.out";
        for (auto& s : corvalo::tools::coilpack::Corpus(kRawSize)) raw.insert(raw.end(), s.bytes.begin(), s.bytes.end());
        raw.resize(kRawSize);
        Bytes z;
        std::thread zlibSide([&] {
            uLongf size = compressBound(uLong(raw.size()));
            z.resize(size);
            if (compress2(z.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) std::abort();
            z.resize(size);
        });
        WriteFile(coilpack, corvalo::tools::coilpack::Compress(raw, 9));
        zlibSide.join();
        WriteFile(zlib, z);
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Files& TheFiles() {
    static Files files;
    return files;
}

struct Times {
    double wall = 0, cpu = 0;  // seconds; cpu is user + system time of the process
    Times& operator+=(const Times& t) {
        wall += t.wall;
        cpu += t.cpu;
        return *this;
    }
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

// Runs the program with the arguments and returns its times; aborts unless it exits with 0.
// The output file of the run before is removed first, untimed: truncating a file whose pages
// the system is still writing back waits for the disc, which would charge a run for the one
// before it.
Times Run(const std::vector<std::string>& args) {
    std::error_code ec;
    std::filesystem::remove(TheFiles().out, ec);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
            Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

void CheckOutput(benchmark::State& state) {
    if (ReadFile(TheFiles().out) != TheFiles().raw) state.SkipWithError("a program wrote different bytes");
}

void BM_ToolOverZlibProgram(benchmark::State& state) {
    Files& f = TheFiles();
    const std::vector<std::string> tool = {CORVALO_TOOL_PATH, "coilpack", "decompress", f.coilpack.string(), f.out.string()};
    const std::vector<std::string> zlib = {ZLIB_PROGRAM_PATH, f.zlib.string(), f.out.string()};
    Run(tool);
    CheckOutput(state);
    Run(zlib);
    CheckOutput(state);
    Times toolTime, zlibTime;
    // Each iteration runs tool, zlib, zlib, tool, so neither gains from going second.
    for (auto _ : state) {
        toolTime += Run(tool);
        zlibTime += Run(zlib);
        zlibTime += Run(zlib);
        toolTime += Run(tool);
    }
    const double runs = 2.0 * double(state.iterations());
    state.counters["tool_ms"] = 1000 * toolTime.wall / runs;
    state.counters["zlib_program_ms"] = 1000 * zlibTime.wall / runs;
    state.counters["tool_over_zlib"] = toolTime.wall > 0 ? zlibTime.wall / toolTime.wall : 0;
    // The same from the processes' own processor time, which other work on the machine disturbs less.
    state.counters["tool_over_zlib_cpu"] = toolTime.cpu > 0 ? zlibTime.cpu / toolTime.cpu : 0;
}
BENCHMARK(BM_ToolOverZlibProgram)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
