#include "scaffold/WiiInputTestModule.h"

#include <algorithm>
#include <cmath>

#include "code/input/InputManager.h"
#include "dizov/FileLoader.h"
#include "dizov/SingletonHolder.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "motionkit/lmInterface.h"
#include "platform/pad/WPAD.h"
#include "ztcore/Stdc.h"

namespace Vyk {

namespace {

constexpr uint32_t kNoSize = 0xFFFFFFFFu;
constexpr uint32_t kLoadFlags = 0x20;

Qe::Allocator::ICoreAllocator* Mem2() {
    return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_SystemMEM2);
}

void* WPADAlloc(uint32_t size) { return Mem2()->Alloc(size, "WPADAlloc", 1); }
int32_t WPADFree(void* block) {
    Mem2()->Free(block, 0);
    return 1;
}
void* LMAlloc(uint32_t size) { return Mem2()->Alloc(size, "LMAlloc", 1); }
void LMFree(void* block) { Mem2()->Free(block, 0); }

float Clamp(float v, float low, float high) { return std::min(high, std::max(low, v)); }
float Sgn(float v) { return v > 0.0f ? 1.0f : -1.0f; }

}  // namespace

WiiInputTestModule::~WiiInputTestModule() {
    if (mSystemInitialized) SystemExit();
}

float WiiInputTestModule::Renormalize(float v, float low, float high) {
    return Clamp((std::fabs(v) - low) / (high - low), 0.0f, 1.0f) * Sgn(v);
}

void WiiInputTestModule::SystemInit() {
    WPADRegisterAllocator(WPADAlloc, WPADFree);
    KPADInit();
    // The kit opens once per process: the input manager's recogniser gives it up meanwhile.
    if (Vyk::Input::InputManager* input = dizov::SingletonHolder<Vyk::Input::InputManager>::Get())
        input->GetGestureRecognizer()->Exit();
    lmOpenMemoryCallback(LMAlloc, LMFree);
    mLMAcc = lmNewAcc(0);
    LoadClassifier(kClassifierFile);
    mSystemInitialized = true;
}

void WiiInputTestModule::SystemExit() {
    if (mMotionInProgress) lmEndClassify(mLMAcc);
    mMotionInProgress = false;
    lmDeleteAcc(mLMAcc);
    mLMAcc = nullptr;
    mLMClassifier = nullptr;  // it lived on the kit heap, which goes now
    lmClose();
    mSystemInitialized = false;
    if (Vyk::Input::InputManager* input = dizov::SingletonHolder<Vyk::Input::InputManager>::Get())
        if (input->IsInitialised()) input->GetGestureRecognizer()->Init();
}

void* WiiInputTestModule::LoadFile(const char* name, uint32_t* size) {
    char path[128];
    *size = kNoSize;
    if (zt::core::stdc::Snprintf(path, sizeof path, "data\\%s", name) < 0) return nullptr;
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    if (!loader) return nullptr;
    *size = loader->SyncSize(path);
    if (*size == kNoSize) return nullptr;
    return loader->SyncLoad(path, nullptr, kLoadFlags, 16, Mem2());
}

void WiiInputTestModule::LoadClassifier(const char* name) {
    uint32_t size = 0;
    void* buffer = LoadFile(name, &size);
    if (!buffer) return;  // no classifier: classification runs without one
    mLMClassifier = lmUnserializeClassifier(static_cast<const char*>(buffer), int32_t(size));
    Mem2()->Free(buffer, size);
}

void WiiInputTestModule::ProcessSample(const KPADStatus& status) {
    ++mPadTick;
    const float x = status.acc.x, y = status.acc.y, z = status.acc.z;
    const float d = std::fabs(std::sqrt(x * x + y * y + z * z) - 1.0f);
    if (status.trig & WPAD_BUTTON_PLUS) mSteeringOn = !mSteeringOn;
    if (status.trig & WPAD_BUTTON_MINUS) mManualOn = !mManualOn;
    if (mMotionInProgress) {
        if (d < kQuietBelow && ++mTimer > kQuietSamples) {
            mMotionInProgress = false;
            mTimer = 0;
            if (mLMClassifier) {
                mLastGuess = lmGetBestGuessSoFarClassification(mLMAcc);
                lmEndClassify(mLMAcc);
            }
        }
    } else if (d > kStartAbove) {
        mMotionInProgress = true;
        mTimer = 0;
        if (mLMClassifier) lmBeginClassify(mLMAcc, mLMClassifier);
    } else if (mPadTick % kSteeringEvery == 0) {
        mSteering = mSteeringOn ? Renormalize(-x, 0.3f, 0.8f) : 0.0f;
        mManual = mManualOn ? Renormalize(-z, 0.3f, 0.5f) : 0.0f;
    }
    const lmAccState sample{x, y, z};
    lmUpdate(mLMAcc, &sample);
}

void WiiInputTestModule::Update() {
    if (!mSystemInitialized) SystemInit();
    const int32_t read = KPADRead(0, mKPADStatus, KPAD_MAX_READ_BUFS);
    // Only the records the read filled; the oldest is last.
    const int32_t count = std::clamp(read, 0, int32_t(KPAD_MAX_READ_BUFS));
    for (int32_t i = count - 1; i >= 0; --i) ProcessSample(mKPADStatus[i]);
}

}  // namespace Vyk
