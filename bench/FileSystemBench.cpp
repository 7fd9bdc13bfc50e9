// Sequential read throughput of a 64 MiB disc file through the file system's asynchronous
// requests, against a plain host read of the same file. The file is made in a temporary folder
// when the benchmark starts and removed at exit.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace zt::core::filesys;
constexpr size_t kFileSize = size_t(64) << 20;

struct BenchDisc {
    std::filesystem::path folder;
    std::filesystem::path file;
    BenchDisc() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvalo-fsbench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) std::abort();
        folder = name.data();
        file = folder / "big.bin";
        std::vector<uint8_t> bytes(kFileSize);
        for (size_t i = 0; i < kFileSize; ++i) bytes[i] = uint8_t(i * 131 + (i >> 12));
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
        platform::dvd::SetDiscRoot(folder.string());
        DVDInit();
        Options options;
        options.mMaxSearchLocations = 6;
        options.mMaxSearchPathLength = 256;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        Manager::CreateInstance(options);
    }
    ~BenchDisc() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

BenchDisc& Disc() {
    static BenchDisc disc;
    return disc;
}

double HostRead(uint8_t* dest) {
    auto t0 = std::chrono::steady_clock::now();
    int fd = ::open(Disc().file.c_str(), O_RDONLY | O_CLOEXEC);
    size_t n = 0;
    while (fd >= 0 && n < kFileSize) {
        ssize_t got = ::read(fd, dest + n, kFileSize - n);
        if (got <= 0) break;
        n += size_t(got);
    }
    if (fd >= 0) ::close(fd);
    if (n != kFileSize) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double AsyncOpRead(uint8_t* dest) {
    auto t0 = std::chrono::steady_clock::now();
    AsyncOp op;
    op.Open("dvd:/big.bin", 0);
    Handle* h = op.GetResultHandle();
    if (!h) std::abort();
    op.Read(h, dest, 0, kFileSize);
    if (op.GetResultSize() != kFileSize) std::abort();
    op.Close(h);
    op.GetStatus(Qe::Thread::kTimeoutNone);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Arg: misalignment of the destination (0: straight into it; otherwise through the bounce buffer).
void BM_AsyncOpVersusHostRead(benchmark::State& state) {
    Disc();
    auto storage = std::make_unique<uint8_t[]>(kFileSize + 64);
    uint8_t* dest = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.get()) + 31) & ~uintptr_t(31)) +
                    state.range(0);
    std::memset(storage.get(), 0, kFileSize + 64);  // no first-touch page faults in either timing
    double host = 0, async = 0;
    HostRead(dest);
    AsyncOpRead(dest);
    // Each iteration reads host, AsyncOp, AsyncOp, host, so neither gains from going second.
    for (auto _ : state) {
        host += HostRead(dest);
        async += AsyncOpRead(dest);
        async += AsyncOpRead(dest);
        host += HostRead(dest);
        benchmark::DoNotOptimize(dest[kFileSize - 1]);
    }
    double mib = 2 * double(kFileSize) / (1 << 20) * double(state.iterations());
    state.counters["host_MiBps"] = mib / host;
    state.counters["asyncop_MiBps"] = mib / async;
    state.counters["asyncop_over_host"] = host / async;  // throughput ratio
}
BENCHMARK(BM_AsyncOpVersusHostRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
