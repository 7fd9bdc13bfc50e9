// The frame store with the game's settings and record sizes (simulation 24, camera 140, skater
// 2,000, audio 440, movable objects 1,800 bytes): the cost of recording one step and of restoring
// one pair of frames, how many times that fits a 60 Hz step, and how much play the 2 MiB hold
// (frameBytes, secondsHeld). The camera record is the real provider's over a moving camera and
// the audio record the real layout over a skater rolling along; the others are patterned bytes.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "code/camera/CameraManager.h"
#include "code/sim/provideables/AudioProvideable.h"
#include "code/sim/provideables/CameraProvideable.h"
#include "dataman/DataMan.h"
#include "dataman/DataProvider.h"
#include "physout/PhysOut.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace {

using namespace DataSystem;

constexpr std::array<uint32_t, 5> kRecordSizes = {24, 140, 2000, 440, 1800};  // ids 1 to 5

class Writer : public IProvideable {
public:
    Writer(DataMan& store, uint32_t id, uint32_t size) : mBytes(size), mProvider(store.RequestProvider(id, this, size)) {
        for (uint32_t i = 0; i < size; ++i) mBytes[i] = uint8_t(i * 13 + id);
    }
    void SubmitNow() override {
        ++mBytes[0];
        mProvider->BeginSubmissions();
        mProvider->SubmitData(mBytes.data(), int32_t(mBytes.size()));
        mProvider->EndSubmissions();
    }
    std::vector<uint8_t> mBytes;
    DataProvider* mProvider;
};

// The audio provider's two parts over a physics output that changes a little every step.
class AudioWriter : public IProvideable {
public:
    explicit AudioWriter(DataMan& store)
        : mProvider(store.RequestProvider(Vyk::AudioProvideable::kProviderID, this, Vyk::AudioProvideable::kCapacity)) {}
    void SubmitNow() override {
        ++mStep;
        mOut.mSkeleton->mSkeletonHipsPos = {0.1f * float(mStep), 1.0f, 0.0f};
        mOut.mSkateboardReckoning->mDeckPosition = {0.1f * float(mStep), 0.1f, 0.0f};
        mOut.mSystemReckoning->mCentreOfMassVelocity = {6.0f, 0.0f, 0.0f};
        mOut.mSkateboardMotion->mSkateboardSurfaceSpeed = 6.0f;
        mOut.mCollision->mNumWheelsInContact = 4;
        mOut.mScoring2->mLineScore = int32_t(mStep / 30);
        uint8_t global[Vyk::AudioProvideable::kGlobalSize];
        uint8_t skater[Vyk::AudioProvideable::kSkaterSize];
        Vyk::AudioProvideable::WriteGlobal(mOut, global);
        Vyk::AudioProvideable::WriteSkater(mOut, skater);
        mProvider->BeginSubmissions();
        mProvider->SubmitData(global, int32_t(sizeof global), 4);
        mProvider->SubmitData(skater, int32_t(sizeof skater), 4);
        mProvider->EndSubmissions();
    }

private:
    Vyk::Physics::PhysOut mOut;
    DataProvider* mProvider;
    uint32_t mStep = 0;
};

// The camera provider itself, with the camera moving along before each gather.
class CameraWriter {
public:
    explicit CameraWriter(DataMan& store) : mCamera(&mCameras, &store) {}
    void Move() {
        Vyk::CameraCore::CameraFrame frame = mCameras.GetPrimaryCameraMan()->GetFrame();
        frame.mMatrixPrevious = frame.mMatrix;
        frame.mMatrix.wAxis.x += 0.1f;
        frame.mVelocity = {6.0f, 0.0f, 0.0f};
        mCameras.GetPrimaryCameraMan()->SetFrame(frame);
    }

private:
    Vyk::Camera::CameraManager mCameras;
    Vyk::CameraProvideable mCamera;
};

class Reader : public IRestoreable {
public:
    void Restore(const RestoreData& data, float fraction) override {
        benchmark::DoNotOptimize(data.mRestoreDataContainer[0].pdata);
        benchmark::DoNotOptimize(fraction);
    }
};

struct GameStore {
    GameStore() {
        DataSys_SetCoreAllocator(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_DataMan));
        store = std::make_unique<DataMan>(DataManInitialization{});
        store->Ready();
        for (uint32_t i = 0; i < kRecordSizes.size(); ++i) {
            const uint32_t id = i + 1;
            if (id == Vyk::CameraProvideable::kProviderID)
                camera = std::make_unique<CameraWriter>(*store);
            else if (id == Vyk::AudioProvideable::kProviderID)
                audio = std::make_unique<AudioWriter>(*store);
            else
                writers.push_back(std::make_unique<Writer>(*store, id, kRecordSizes[i]));
            store->RegisterIRestoreable(id, &readers[i]);
        }
    }
    void Gather() {
        camera->Move();
        store->GatherAllData();
    }
    uint32_t FramesHeld() const {
        return store->GetDataTracker()->GetLastFrameNumberInBuffer() - store->GetDataTracker()->GetOldestFrameNumberInBuffer() + 1;
    }
    std::unique_ptr<DataMan> store;
    std::vector<std::unique_ptr<Writer>> writers;
    std::unique_ptr<CameraWriter> camera;
    std::unique_ptr<AudioWriter> audio;
    std::array<Reader, kRecordSizes.size()> readers;
};

// Wall time of the timed loop: ns per call, and how many calls fit one 60 Hz step.
class StepTimer {
public:
    StepTimer() : mStart(std::chrono::steady_clock::now()) {}
    void Report(benchmark::State& state) const {
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - mStart).count();
        const double perCall = state.iterations() ? ns / double(state.iterations()) : 0.0;
        state.counters["ns_per_step"] = perCall;
        state.counters["x_60Hz_step"] = perCall > 0 ? (1e9 / 60.0) / perCall : 0.0;
    }

private:
    std::chrono::steady_clock::time_point mStart;
};

void BM_GatherStep(benchmark::State& state) {
    GameStore game;
    for (int i = 0; i < 2000; ++i) game.Gather();  // a full store: every step drops a frame
    const StepTimer timer;
    for (auto _ : state) game.Gather();
    timer.Report(state);
    state.counters["frameBytes"] = double(game.store->GetLastFrameSize());
    state.counters["framesHeld"] = double(game.FramesHeld());
    state.counters["secondsHeld"] = double(game.FramesHeld()) / 60.0;
}
BENCHMARK(BM_GatherStep);

void BM_RestorePair(benchmark::State& state) {
    GameStore game;
    for (int i = 0; i < 2000; ++i) game.Gather();
    const uint32_t newest = game.store->GetLastFrameNumberWritten();
    const uint32_t oldest = game.store->GetOldestFrameNumberWritten();
    uint32_t f = oldest;
    const StepTimer timer;
    for (auto _ : state) {
        // Scrubbing through the whole store: both ends of the time chain get walked.
        game.store->RestoreData(f, 0.5f, 1.0f, false);
        f = f >= newest ? oldest : f + 7;
    }
    timer.Report(state);
}
BENCHMARK(BM_RestorePair);

void BM_RestoreLive(benchmark::State& state) {
    GameStore game;
    for (int i = 0; i < 2000; ++i) game.Gather();
    const StepTimer timer;
    for (auto _ : state) game.store->RestoreData(game.store->GetLastFrameNumberWritten(), 1.0f, 1.0f, false);
    timer.Report(state);
}
BENCHMARK(BM_RestoreLive);

}  // namespace
