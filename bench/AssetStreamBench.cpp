// Asset streaming on the real clock: 2,000 generated assets in eight Coilpack-compressed
// collections of one world-stream data file.
// - StreamCollections: MB/s of asset bytes from the disc to created assets, through the streamer,
//   its stream and the decompression thread. The thread's 1 ms sleep between batches of four
//   bounds this figure, so it says more about that pacing than about the decoder.
// - DecodeStage: the decompression thread's work alone (AddCompressedAsset per record), as
//   records per second and as a ratio to copying the same bytes (AddAsset of the plain data).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assets/ProcessArenaAsset.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "assman/AssetStreamer.h"
#include "didarez/Didarez.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/OSMemory.h"
#include "thread/ThreadTypes.h"
#include "tools/coilpack/CoilpackWriter.h"
#include "tools/worldstream/WorldStreamWriter.h"
#include "ztarena_base/Arena.h"
#include "ztfilesystem/FileSystem.h"

namespace {

namespace ws = corvalo::tools::worldstream;
using Clock = std::chrono::steady_clock;

constexpr int kAssets = 2000;
constexpr int kCollections = 8;
constexpr assman::cAssetType kBenchType{"bench-plain"};

struct Bench {
    std::filesystem::path folder;
    ws::Stream stream;
    uint64_t assetBytes = 0;
    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    cVykAssetManager* manager = nullptr;
    assman::cAssetStreamer* streamer = nullptr;
    std::vector<ws::Asset> assets;
    std::vector<std::vector<uint8_t>> packed;  // each asset's Coilpack stream

    Bench() {
        using namespace zt::core::arena;
        void* types = OSAllocFromMEM2ArenaLo(0x4000, 32);
        std::memset(types, 0, 0x4000);
        ztArenaOpen(types, 0x4000, GetDefaultArenaMap());
        dizov::XAllocator::Instance();
        didarez::RegisterArenaTypes();
        static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        if (!events.InitEventSystem()) std::abort();

        // Sizes from 1 to 16 KiB; text-like bytes that compress about as level data does.
        stream.name = "bench";
        stream.format = assman::kStreamFormat_Compressed;
        uint32_t seed = 12345;
        for (int c = 0; c < kCollections; ++c) {
            ws::Collection collection;
            collection.id = 0xC0000 + uint64_t(c);
            collection.file = "bench";
            for (int i = 0; i < kAssets / kCollections; ++i) {
                seed = seed * 1103515245u + 12345u;
                const uint32_t size = 1024 + (seed >> 8) % (15 * 1024);
                ws::Asset a;
                a.id = 0xA0000 + uint64_t(c * 1000 + i);
                a.type = kBenchType;
                a.data.resize(size);
                for (uint32_t k = 0; k < size; ++k) a.data[k] = uint8_t("streamed world data "[(k * 7 + (k >> 6) + i) % 20] ^ (k % 97 == 0 ? seed : 0));
                a.descriptor = ws::PlainDescriptor(size, 16);
                assetBytes += size;
                assets.push_back(a);
                packed.push_back(corvalo::tools::coilpack::Compress(a.data, 6));
                collection.assets.push_back(std::move(a));
            }
            stream.collections.push_back(std::move(collection));
        }
        ws::Output out;
        ws::Write(stream, out);
        std::string pattern = (std::filesystem::temp_directory_path() / "corvalo-streambench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) std::abort();
        folder = name.data();
        for (const auto& [file, bytes] : out.files) {
            std::ofstream f(folder / file, std::ios::binary);
            f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        platform::dvd::SetDiscRoot(folder.string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager::CreateInstance(options);

        manager = new cVykAssetManager(&registry, sim, pres);
        streamer = new assman::cAssetStreamer(manager, 0x3968E0, 0x40000);
        for (const ws::Asset& a : assets) manager->AddAssetInfo(a.id, assman::cAssetInfo(a.type, a.descriptor));
        uint32_t offset = 0;
        for (const ws::Collection& c : stream.collections) {
            ws::Output one;
            ws::Stream only = stream;
            only.collections = {c};
            ws::Write(only, one);
            const uint32_t size = uint32_t(one.files["bench.wsf"].size());
            streamer->AddCollection(c.id, "bench.wsf", offset, int32_t(c.assets.size()), int32_t(size),
                                    assman::eStreamFormat(stream.format));
            offset += size;
        }
    }
    ~Bench() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void Collect() {
        for (int i = 0; i < 3; ++i) manager->Update();
    }
};

Bench& B() {
    static Bench bench;
    return bench;
}

struct Done : assman::cAssetRequestCallback {
    int ended = 0;
    void OnComplete(assman::cAssetID) override { ++ended; }
    void OnFail(assman::cAssetID) override { ++ended; }
};

void BM_StreamCollections(benchmark::State& state) {
    Bench& b = B();
    for (auto _ : state) {
        Done loads, unloads;
        const auto start = Clock::now();
        for (const ws::Collection& c : b.stream.collections) b.streamer->LoadCollection(c.id, &loads);
        while (loads.ended < kCollections) {
            b.streamer->Update();
            Qe::Thread::ThreadSleep(0);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        for (const ws::Collection& c : b.stream.collections) b.streamer->UnloadCollection(c.id, &unloads);
        while (unloads.ended < kCollections) b.streamer->Update();
        b.Collect();
    }
    state.counters["MB"] = benchmark::Counter(double(b.assetBytes) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamCollections)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DecodeStage(benchmark::State& state) {
    Bench& b = B();
    zt::IResourceAllocator* allocator = dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_WorldStream);
    double decode = 0, copy = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (size_t i = 0; i < b.assets.size(); ++i) {
            const ws::Asset& a = b.assets[i];
            b.manager->AddCompressedAsset(a.id, assman::cAssetInfo(a.type, a.descriptor), b.packed[i].data(),
                                          uint32_t(b.packed[i].size()), allocator);
        }
        const double d = std::chrono::duration<double>(Clock::now() - start).count();
        for (const ws::Asset& a : b.assets) b.manager->DownLoadedCount(a.id);
        start = Clock::now();
        for (const ws::Asset& a : b.assets)
            b.manager->AddAsset(a.id, assman::cAssetInfo(a.type, a.descriptor), a.data.data(), allocator);
        const double c = std::chrono::duration<double>(Clock::now() - start).count();
        for (const ws::Asset& a : b.assets) b.manager->DownLoadedCount(a.id);
        decode += d;
        copy += c;
        state.SetIterationTime(d);
    }
    state.counters["records/s"] = benchmark::Counter(double(kAssets) * double(state.iterations()) / decode);
    state.counters["decode/copy"] = decode / copy;
}
BENCHMARK(BM_DecodeStage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
