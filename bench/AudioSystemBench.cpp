// One game sound frame, AudioSystem::Update, with the main state (master volumes, pause) and the
// player state (the physics and two position controllers and its eight sound objects: board,
// contacts, spin-down, grind, seams, flips, clothing, treatments) attached over a scripted skater
// that rides past the camera, over an edge between two materials twice a second and off the
// ground for a third of each second; the counter gives its share of a 30 Hz frame. No engine or mix map is
// loaded, so the frame is the sound states' own work (mixmap_bench measures the mixer).

#include <benchmark/benchmark.h>

#include <chrono>

#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/tests/ScriptedSoundFrame.h"
#include "dizov/MemCategoryMap.h"
#include "scaffold/PauseMan.h"

namespace {

void BM_AudioSystemUpdate(benchmark::State& state) {
    using namespace Vyk::Audio;
    dizov::SingletonHolder<MicrophoneMan>::Create(dizov::kMemCategory_Audio);
    dizov::SingletonHolder<Vyk::PauseMan>::Create(dizov::kMemCategory_Audio);
    {
        AudioSystem audio;
        audio.Initialize();
        audio.EnterGamePlay();
        corvalo::test::sound::ScriptedSoundFrame frame;
        frame.Camera(0, 1, -4, 0, 0, 1);
        frame.Position(0, 0, 0, 0);
        audio.Update(1.0f / 30.0f, frame.Present());  // the game play switch
        audio.Update(1.0f / 30.0f, frame.Present());  // the player state attaches
        CSTATEMGR_Base* player = audio.GetStateManager(eMM_PLAYER);
        if (!player || !player->m_pHeadStateObj || !player->m_pHeadStateObj->bIsAttached) {
            state.SkipWithError("the player state did not attach");
        } else {
            int32_t objects = 0;
            for (int32_t number = 0; number < 16; ++number) objects += player->m_pHeadStateObj->GetSFXObject(number) != nullptr;
            state.counters["player_objects"] = objects;
            float z = 0.0f;
            uint32_t tick = 0;
            const auto start = std::chrono::steady_clock::now();
            for (auto _ : state) {
                z = z > 20.0f ? -20.0f : z + 0.1f;
                ++tick;
                const bool inAir = tick % 30 >= 20;
                frame.Position(0, 0.5f, 0, z);
                frame.BoardSpeed(3.0f);
                frame.F32(0, 112, 3.0f);  // the skater's speed: the clothes flap
                frame.WheelsDown(inAir ? 0 : 4);
                frame.InAir(inAir, inAir ? float(tick % 30 - 20) / 30.0f : 0.0f);
                for (uint32_t w = 0; w < 4; ++w) frame.U32(0, 348 + 4 * w, tick % 15 < 7 ? 0u : 1u);  // the wheels' materials
                audio.Update(1.0f / 30.0f, frame.Present());
                benchmark::ClobberMemory();
            }
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                              double(state.iterations() ? state.iterations() : 1);
            state.counters["us_per_frame"] = us;
            state.counters["share_of_30Hz_frame"] = us / (1e6 / 30.0);
        }
        audio.ExitGamePlay();
        audio.Update(1.0f / 30.0f, {});
        audio.Shutdown();
    }
    SetPresentedAudioFrame({});
    dizov::SingletonHolder<Vyk::PauseMan>::Destroy();
    dizov::SingletonHolder<MicrophoneMan>::Destroy();
}
BENCHMARK(BM_AudioSystemUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
