#include "code/wii/be/BackEndManager.h"

#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/be/WipeoutBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::BE::BackEndManager>::sName = "Vyk::BE::TheBackEnd";

namespace Vyk::BE {

namespace {

template <typename T> IBackEndModule* Make() { return new (dizov::kMemCategory_BE, "BE", 0) T(); }

struct tModuleMaker {
    eBE_MODULE mSlot;
    IBackEndModule* (*mMake)();
    const char* mNewCall;  // the call-trace names of its creation and of its Init
    const char* mInitCall;
};

// In creation order; Init follows slot order.
constexpr tModuleMaker kModules[] = {
    {eBE_MODULE_Players, &Make<PlayersBackEnd>, "new PlayersBackEnd", "PlayersBackEnd::Init"},
    {eBE_MODULE_Game, &Make<GameBackEnd>, "new GameBackEnd", "GameBackEnd::Init"},
    {eBE_MODULE_Tricks, &Make<TricksBackEnd>, "new TricksBackEnd", "TricksBackEnd::Init"},
    {eBE_MODULE_Unlockables, &Make<UnlockablesBackEnd>, "new UnlockablesBackEnd", "UnlockablesBackEnd::Init"},
    {eBE_MODULE_CAC, &Make<CACBackEnd>, "new CACBackEnd", "CACBackEnd::Init"},
    {eBE_MODULE_Profile, &Make<ProfileBackEnd>, "new ProfileBackEnd", "ProfileBackEnd::Init"},
    {eBE_MODULE_Replay, &Make<ReplayBackEnd>, "new ReplayBackEnd", "ReplayBackEnd::Init"},
    {eBE_MODULE_LogBook, &Make<LogBookBackend>, "new LogBookBackend", "LogBookBackend::Init"},
    {eBE_MODULE_Stats, &Make<StatsBackEnd>, "new StatsBackEnd", "StatsBackEnd::Init"},
    {eBE_MODULE_Wipeout, &Make<WipeoutBackEnd>, "new WipeoutBackEnd", "WipeoutBackEnd::Init"},
    {eBE_MODULE_Movable, &Make<MovableBackEnd>, "new MovableBackEnd", "MovableBackEnd::Init"},
    {eBE_MODULE_Screenshot, &Make<ScreenshotBackEnd>, "new ScreenshotBackEnd", "ScreenshotBackEnd::Init"},
};

const char* InitCallOf(int32_t slot) {
    for (const tModuleMaker& m : kModules)
        if (m.mSlot == slot) return m.mInitCall;
    return "";
}

}  // namespace

bool IndexInRange(int32_t value, int32_t lo, int32_t hi, const char* what, std::atomic<bool>& reported) {
    if (value >= lo && value <= hi) return true;
    if (!reported.exchange(true))
        OSReport("BackEnd: %s %d is outside %d..%d; refused (reported once)\n", what, value, lo, hi);
    return false;
}

IBackEndModule* BackEndManager::GetInterface(int32_t slot) {
    if (slot < 0 || slot >= eBE_MODULE_Total) return nullptr;
    if (!mbIsValid.load(std::memory_order_acquire) &&
        sBuildingThread.load(std::memory_order_acquire) != Qe::Thread::GetThreadId())
        return nullptr;
    return mBEModules[size_t(slot)];
}

void BackEndManager::Initialize() {
    CallTrace("BackEndManager::Initialize");
    Purge();
    sBuildingThread.store(Qe::Thread::GetThreadId(), std::memory_order_release);
    mBEModules.fill(nullptr);
    for (const tModuleMaker& m : kModules) {
        CallTrace(m.mNewCall);
        mBEModules[size_t(m.mSlot)] = m.mMake();
        if (!mBEModules[size_t(m.mSlot)]) OSReport("BackEndManager: no memory for module %d\n", int32_t(m.mSlot));
    }
    for (int32_t slot = 0; slot < eBE_MODULE_Total; ++slot) {
        if (!mBEModules[size_t(slot)]) continue;
        CallTrace(InitCallOf(slot));
        mBEModules[size_t(slot)]->Init();
    }
    mbIsValid.store(true, std::memory_order_release);
    sBuildingThread.store(Qe::Thread::kThreadIdInvalid, std::memory_order_release);
}

void BackEndManager::InitHandlers() {
    CallTrace("BackEndManager::InitHandlers");
    for (int32_t slot = 0; slot < eBE_MODULE_Total; ++slot)
        if (IBackEndModule* module = GetInterface(slot)) module->InitHandlers();
}

void BackEndManager::Purge() {
    if (!mbIsValid.load(std::memory_order_acquire)) return;
    CallTrace("BackEndManager::Purge");
    // Other threads lose the modules before any goes; the modules' own Purge still sees them.
    sBuildingThread.store(Qe::Thread::GetThreadId(), std::memory_order_release);
    mbIsValid.store(false, std::memory_order_release);
    for (IBackEndModule*& module : mBEModules) {
        if (!module) continue;
        module->Purge();
        dizov::Delete(module);
        module = nullptr;
    }
    sBuildingThread.store(Qe::Thread::kThreadIdInvalid, std::memory_order_release);
}

}  // namespace Vyk::BE
