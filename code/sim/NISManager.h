#pragma once
// The cutscene manager: built and started by the simulation and updated every active step
// (the update has nothing to do), and the start of a basic cutscene. Cutscene playback comes with
// the cutscene work; until then a started one runs until Stop. Main thread.

#include <cstdint>

namespace Vyk {

class NISManager {
public:
    static constexpr uint32_t kMaxName = 64;

    void Init();
    void Update();

    static bool IsInNIS() { return sRunning; }
    static void RunBasicNIS(const char* name, int32_t a, bool b, int32_t c, int32_t d, bool e, int32_t f, bool g);
    static void Stop() { sRunning = false; }
    static const char* GetLastNIS() { return sLast; }

private:
    static inline bool sRunning = false;
    static inline char sLast[kMaxName] = {};
};

}  // namespace Vyk
