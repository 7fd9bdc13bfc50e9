// The frame store with the game's providers and settings: the cost of recording one step and of
// restoring one pair of frames, how many times that fits a 60 Hz step, and how much play the 2 MiB
// hold (frameBytes, secondsHeld). The camera record is the real provider's over a moving camera;
// the audio, skater and movable-object records are the real layouts written by the providers'
// writers over a skater rolling along (a rig of 62 rotated bones, the two trucks also moved, a few
// hand tokens) and eight objects drifting; the simulation's 24-byte record is patterned bytes.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "code/sim/provideables/AudioProvideable.h"
#include "code/sim/provideables/CameraProvideable.h"
#include "duvi/testsupport/TestCameraMan.h"
#include "code/sim/provideables/MovableObjectProvideable.h"
#include "code/sim/provideables/RecordWriter.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "dataman/DataMan.h"
#include "dataman/DataProvider.h"
#include "physout/PhysOut.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace {

using namespace DataSystem;

constexpr uint32_t kProviders = 5;  // ids 1 to 5
constexpr uint32_t kSimRecordSize = 24;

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

// The skater provider's record: its data, two short hand streams and the pose of a full rig,
// over a skater rolling along with its bones turning a little every step.
class SkaterWriter : public IProvideable {
public:
    static constexpr uint32_t kRotated = 62, kTranslated = 2, kHandTokens = 6;
    using Affine = Vyk::SkaterProvideable::Affine;

    explicit SkaterWriter(DataMan& store)
        : mProvider(store.RequestProvider(Vyk::SkaterProvideable::kProviderID, this, Vyk::SkaterProvideable::kCapacity)) {
        for (uint32_t i = 0; i < kRotated; ++i) mRotated[i] = uint8_t(i);
        mTranslated[0] = kRotated - 2, mTranslated[1] = kRotated - 1;
        for (Affine& bone : mPose) bone = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    }
    void SubmitNow() override {
        ++mStep;
        const float a = 0.01f * float(mStep);
        for (uint32_t i = 0; i < kRotated; ++i) {
            const float c = std::cos(a + 0.1f * float(i)), s = std::sin(a + 0.1f * float(i));
            mPose[i] = Affine(c, 0, -s, 0, 1, 0, s, 0, c, 0.01f * float(i % 7), 0.1f, 0.0f);
        }
        Vyk::SkaterProvideable::Record r;
        r.rootPos = {0.1f * float(mStep), 0.0f, 0.0f};
        r.boardSpeed = 6.0f;
        r.localHips = mPose[1];
        r.localSkateboard = mPose[kRotated - 3];
        r.leftHandOffset = Vyk::SkaterProvideable::kSkaterDataSize;
        r.rightHandOffset = r.leftHandOffset + 4 * kHandTokens;
        r.poseOffset = r.rightHandOffset + 4 * kHandTokens;
        r.wipingOut = mStep % 200 < 40 ? mStep % 200 : 0;
        uint8_t data[Vyk::SkaterProvideable::kSkaterDataSize];
        Vyk::SkaterProvideable::WriteSkaterData(r, data);
        uint8_t hands[8 * kHandTokens];
        Vyk::RecordWriter w(hands);
        for (uint32_t i = 0; i < 2 * kHandTokens; ++i) w.U32(4 * i, (mStep / 10 + i) % 128 << 23);
        uint8_t pose[8 * kRotated + 6 * kTranslated];
        const uint32_t n = Vyk::SkaterProvideable::WritePose(mPose, kRotated, mRotated, mTranslated, pose);
        mProvider->BeginSubmissions();
        mProvider->SubmitData(data, int32_t(sizeof data), 4);
        mProvider->SubmitData(hands, int32_t(sizeof hands), 4);
        mProvider->SubmitData(pose, int32_t(8 * kRotated), 2);
        mProvider->SubmitData(pose + 8 * kRotated, int32_t(n - 8 * kRotated), 2);
        mProvider->EndSubmissions();
    }

private:
    DataProvider* mProvider;
    Affine mPose[kRotated];
    uint8_t mRotated[kRotated];
    uint8_t mTranslated[kTranslated];
    uint32_t mStep = 0;
};

// The movable-object record (count, padding, 56-byte entries) of eight objects drifting apart.
class MovableObjectWriter : public IProvideable {
public:
    static constexpr uint32_t kObjects = 8;
    explicit MovableObjectWriter(DataMan& store)
        : mProvider(store.RequestProvider(Vyk::MovableObjectProvideable::kProviderID, this,
                                          Vyk::MovableObjectProvideable::kCapacity)) {}
    void SubmitNow() override {
        ++mStep;
        uint8_t bytes[8 + 56 * kObjects] = {};
        Vyk::RecordWriter w(bytes);
        w.U32(0, kObjects);
        for (uint32_t i = 0; i < kObjects; ++i) {
            const uint32_t at = 8 + 56 * i;
            w.U32(at, 0x5100 + i);
            w.U32(at + 4, 0x22 + i);
            w.M43(at + 8, zt::math::fpu::Matrix44AffineTemplate<float>(1, 0, 0, 0, 1, 0, 0, 0, 1, float(i),
                                                                          0.001f * float(mStep * i), 0.0f));
        }
        mProvider->BeginSubmissions();
        mProvider->SubmitData(bytes, int32_t(sizeof bytes), 4);
        mProvider->EndSubmissions();
    }

private:
    DataProvider* mProvider;
    uint32_t mStep = 0;
};

// The camera provider itself, with the camera moving along before each gather.
class CameraWriter {
public:
    explicit CameraWriter(DataMan& store) : mCamera(&mCameraMan, &store) {}
    void Move() {
        Vyk::CameraCore::CameraFrame frame = *mCameraMan.GetFrame();
        frame.mMatrixPrevious = frame.mMatrix;
        frame.mMatrix.wAxis.x += 0.1f;
        frame.mVelocity = {6.0f, 0.0f, 0.0f};
        mCameraMan.SetFrame(frame);
    }

private:
    Duvi::Test::TestCameraMan mCameraMan;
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
        sim = std::make_unique<Writer>(*store, 1, kSimRecordSize);
        camera = std::make_unique<CameraWriter>(*store);
        skater = std::make_unique<SkaterWriter>(*store);
        audio = std::make_unique<AudioWriter>(*store);
        objects = std::make_unique<MovableObjectWriter>(*store);
        for (uint32_t id = 1; id <= kProviders; ++id) store->RegisterIRestoreable(id, &readers[id - 1]);
    }
    void Gather() {
        camera->Move();
        store->GatherAllData();
    }
    uint32_t FramesHeld() const {
        return store->GetDataTracker()->GetLastFrameNumberInBuffer() - store->GetDataTracker()->GetOldestFrameNumberInBuffer() + 1;
    }
    std::unique_ptr<DataMan> store;
    std::unique_ptr<Writer> sim;
    std::unique_ptr<CameraWriter> camera;
    std::unique_ptr<SkaterWriter> skater;
    std::unique_ptr<AudioWriter> audio;
    std::unique_ptr<MovableObjectWriter> objects;
    std::array<Reader, kProviders> readers;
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
