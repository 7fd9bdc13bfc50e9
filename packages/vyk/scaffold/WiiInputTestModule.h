#pragma once
// A developer's module for trying the motion classifier on raw Remote data: it reads controller 0
// straight from the controller library, feeds every accelerometer sample to the motion kit,
// starts a classification when the Remote moves hard and ends it once the Remote has been quiet
// for a while. The game never names it.

#include <cstdint>

#include "motionkit/lmInterface.h"
#include "platform/pad/KPAD.h"
#include "scaffold/AppModule.h"

namespace Vyk {

class WiiInputTestModule : public AppModule {
public:
    static constexpr float kStartAbove = 1.75f;   // |(|a| - 1 g)| that starts a motion
    static constexpr float kQuietBelow = 0.4f;    // ... that counts as quiet during one
    static constexpr uint32_t kQuietSamples = 25;  // a motion ends when the quiet count exceeds this
    static constexpr uint32_t kSteeringEvery = 15;  // samples between the steering and manual values
    static constexpr const char* kClassifierFile = "Buttonless.lmc";

    WiiInputTestModule() = default;
    ~WiiInputTestModule() override;  // SystemExit, when the system was started

    int32_t GetType() override { return AppModuleType::kInputTest; }
    bool PreUpdate(bool) override { return true; }
    void Update() override;  // the first one starts the system
    bool Render(float) override { return true; }

    void SystemInit();
    void SystemExit();
    void LoadClassifier(const char* name);
    // "data\" + name whole, from SystemMEM2; null (size all ones) when it cannot be read.
    void* LoadFile(const char* name, uint32_t* size);
    void ProcessSample(const KPADStatus& status);

    // The values a steering and a manual control would take, in -1..1.
    static float Renormalize(float v, float low, float high);

    void* mFileInfo = nullptr;  // not used
    lmAcc* mLMAcc = nullptr;
    lmClassifier* mLMClassifier = nullptr;
    void* mBuffer = nullptr;     // not used
    uint32_t mBufferSize = 0;    // not used
    uint32_t mTimer = 0;         // quiet samples during a motion
    uint32_t mPadTick = 0;       // samples processed
    bool mMotionInProgress = false;
    bool mSystemInitialized = false;
    bool mSteeringOn = false;
    bool mManualOn = false;
    KPADStatus mKPADStatus[KPAD_MAX_READ_BUFS] = {};

    float mSteering = 0.0f;  // the last values worked out; nothing uses them
    float mManual = 0.0f;
    int32_t mLastGuess = -1;  // the last motion's best guess
};

}  // namespace Vyk
