#pragma once
// What the sound-interface and module-bank fuzz targets (and the module bench) share: the heap in
// console memory the broker and the banks link through, the broker started on it afresh, and a
// sample player that costs nothing.
#include <cstdint>
#include <cstdio>

#include "dulk/System.h"
#include "rod9/MivoSamplePlayer.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/ConsoleHeap.h"

namespace corvalo::fuzz {

using MivoHeap = corvalo::test::ConsoleHeap;

// What the target found broken, then the stop the fuzzer reports.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

// The broker, emptied and started over on the heap.
inline void FreshBroker() {
    Dulk::System::Restore();
    Dulk::System::SetAllocator(&MivoHeap::Get());
    Dulk::System::Init();
}

// A player that plays for `ticks` polls (-1: for ever) and then reports its end.
class QuietPlayer final : public Rod9::IMivoSamplePlayer {
public:
    explicit QuietPlayer(int32_t ticks) : mTicks(ticks) {}
    void Release() override { delete this; }
    void Pause() override {}
    void Unpause() override {}
    void SetInput(Rod9::InputSelector, int32_t) override {}
    void SetAzimuth(int32_t, const int32_t*) override {}
    void GetOutputs(int32_t count, int32_t* out) override {
        for (int32_t i = 0; i < count; ++i) out[i] = 0;
        if (count > 1 && mTicks != 0) {
            out[0] = 1, out[1] = 100;
            if (mTicks > 0) --mTicks;
        }
    }

private:
    int32_t mTicks;
};

class QuietFactory final : public Rod9::IMivoSamplePlayerFactory {
public:
    explicit QuietFactory(int32_t ticks) : mTicks(ticks) {}
    Rod9::IMivoSamplePlayer* CreateInstance(const void* sample, uint8_t, const int32_t*, const char*, int32_t,
                                            const Rod9::MivoPlayerInputAccessor& inputs) override {
        if (!sample) return nullptr;
        for (uint32_t i = 0; i < 16; ++i) (void)inputs.GetValue(i), (void)inputs.GetType(i);
        return new QuietPlayer(mTicks);
    }
    void Release() override {}

private:
    int32_t mTicks;
};

}  // namespace corvalo::fuzz
