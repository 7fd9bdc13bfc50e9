#include <gtest/gtest.h>

#include <atomic>

#include "AudioTestSupport.h"
#include "thread/Thread.h"

namespace zt::audio::core::test {
namespace {

// Four game threads create, change and release voices while the audio thread runs passes; the
// small command buffer keeps filling, so refusals and deferred releases happen all the time.
TEST(AudioEngineStress, VoicesChurnDuringPassesWithoutLossOrLeak) {
    CountingAllocator allocator;
    System* system = System::CreateInstance(&allocator, 640);
    ASSERT_NE(system, nullptr);
    auto* mixer = new Mixer();
    ParameterDescRunTime attrs[2] = {
        {1, PARAMETERTYPE_FLOAT32, Param::Double(0.0), 0, 1, nullptr},
        {1, PARAMETERTYPE_FLOAT32, Param::Double(0.0), 0, 1, nullptr},
    };
    PlugInDescRunTime source = MakeDesc(FourCC('T', 'S', 'r', 'c'), 0, &SourceProcess, &SourcePreProcess);
    source.pParameterDescRunTime = attrs;
    source.numAttributes = 2;
    PlugInDescRunTime processor = MakeDesc(FourCC('T', 'P', 'r', 'c'), 4, &ProcessorProcess, nullptr);
    const int baseline = allocator.live.load();

    struct Shared {
        System* system;
        const PlugInDescRunTime* source;
        const PlugInDescRunTime* processor;
        std::atomic<int> running{4};
        std::atomic<int> created{0};
        std::atomic<int> refused{0};
    } shared{system, &source, &processor};

    auto worker = [](void* context) -> int32_t {
        auto* s = static_cast<Shared*>(context);
        Voice* held[6] = {};
        int next = 0;
        for (int i = 0; i < 300; ++i) {
            const PlugInConfig1 configs[2] = {{nullptr, s->source, 2}, {nullptr, s->processor, 2}};
            s->system->Lock();
            Voice* v = Voice::CreateInstanceBody(s->system, uint8_t(i % 3), 2, configs);
            if (v) {
                ++s->created;
                v->SetPriority(float(i % 50));
                v->GetPlugIn(0)->SetAttribute(i % 2, float(i));
            } else {
                ++s->refused;
            }
            if (v && held[next]) held[next]->Release();
            if (v) {
                held[next] = v;
                next = (next + 1) % 6;
            }
            s->system->Unlock();
            if (!v) Qe::Thread::ThreadSleep(0);
        }
        s->system->Lock();
        for (Voice* v : held)
            if (v) v->Release();
        s->system->Unlock();
        --s->running;
        return 0;
    };

    Qe::Thread::Thread threads[4];
    for (auto& t : threads) t.Begin(worker, &shared);
    int passes = 0;
    while (shared.running.load() > 0) {
        RunPass(system, mixer);
        ++passes;
    }
    for (auto& t : threads) t.WaitForEnd();
    for (int i = 0; i < 3; ++i) RunPass(system, mixer);

    EXPECT_GT(shared.created.load(), 0);
    EXPECT_GT(passes, 0);
    EXPECT_EQ(system->mNumActiveVoices, 0);
    EXPECT_TRUE(system->mExpelledVoiceList.Empty());
    EXPECT_TRUE(system->CommandBufferEmpty());
    EXPECT_EQ(allocator.live.load(), baseline);
    delete mixer;
    system->Release();
    EXPECT_EQ(allocator.live.load(), 0);
}

}  // namespace
}  // namespace zt::audio::core::test
