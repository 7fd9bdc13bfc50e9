#include "vykovoint/OvoIntegration.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

#include "code/fe/FrontEndManager.h"
#include "code/fe/OvoRenderingIntegration.h"
#include "code/fe/VykOvoString.h"
#include "code/fe/globalcmdtranslators/VykCmdTranslatorMan.h"
#include "code/util/ExceptionManager.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoRenderTraversal.h"
#include "ovo/OvoRuntime.h"
#include "ovo/ZADUD_PoolManager.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "thread/ThreadTypes.h"
#include "vykovoint/OvoInputIntegration.h"
#include "vykovoint/OvoLoadingIntegration.h"
#include "vykrender/GraphicsMan.h"
#include "ztcore/Stdc.h"

template <> const char* dizov::SingletonHolder<Vyk::FE::OvoIntegration>::sName = "Vyk::FE::TheOvoIntegration";

namespace Vyk::FE {

const char* const OvoIntegration::kHUDLevelNames[kHUDLevels] = {"AnywhereToggleHUD", "AnywhereBrowserHUD", "SignUpHUD",
                                                                "MOIconHUD",         "CentralHUD",         "WipeoutHUD"};
const uint32_t OvoIntegration::kHUDLevelMasks[kHUDLevels] = {0x4, 0x8, 0x10, 0x20, 0x40, 0x80};

namespace {

// The debugging hooks: the runtime's messages (script traces and errors among them) go to the
// log; the others keep the runtime's neutral answers.
void Assert(const char*, const char*, unsigned) {}

// A message said again straight after itself (a script tracing every frame) is counted instead
// of written; the count comes out when another message comes or the runtime stops.
struct DebugLines {
    std::mutex lock;
    char last[256] = {};  // guarded by lock
    uint32_t repeats = 0;  // guarded by lock
};
DebugLines sDebugLines;

void FlushRepeatsLocked() {
    if (sDebugLines.repeats) OSReport("Ovo: the message above %u more times\n", sDebugLines.repeats);
    sDebugLines.repeats = 0;
}

void DebugPrint(const char* format, ...) {
    char line[sizeof sDebugLines.last];
    va_list args;
    va_start(args, format);
    zt::core::stdc::Vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(sDebugLines.lock);
    if (std::strcmp(line, sDebugLines.last) == 0) {
        ++sDebugLines.repeats;
        return;
    }
    FlushRepeatsLocked();
    std::memcpy(sDebugLines.last, line, sizeof line);
    const size_t n = std::strlen(line);
    OSReport(n && line[n - 1] == '\n' ? "%s" : "%s\n", line);
}
void DebugSetScreenGrabPending(const char*) {}
void DebugAddSavedInput(const OvoSavedInputRecord*, int) {}
void GetRealTimeClock(OvoSysClock*, bool) {}
void UninitializedVarAccess(const char*) {}

template <typename T, typename... A> T* Make(dizov::MemCategoryID category, const char* tag, A&&... a) {
    return new (category, tag, 0) T(static_cast<A&&>(a)...);
}

HUD::IHUDComponent* HUDComponentNamed(const char* name) {
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get();
    return fe ? fe->GetHUDManager()->GetComponent(name) : nullptr;
}

}  // namespace

OvoIntegration::~OvoIntegration() { DeInit(); }

void OvoIntegration::FlushMessages() {
    std::lock_guard<std::mutex> guard(sDebugLines.lock);
    FlushRepeatsLocked();
    sDebugLines.last[0] = 0;
}

void OvoIntegration::SetupCustomCallbacks(OvoIntegration& self) {
    gOvoFuncs.pfnAssertFail = Assert;
    gOvoFuncs.pfnDebugPrint = DebugPrint;
    gOvoFuncs.pfnDebugSetScreenGrabPending = DebugSetScreenGrabPending;
    gOvoFuncs.pfnDebugAddSavedInput = DebugAddSavedInput;
    gOvoFuncs.pfnGetRealTimeClock = GetRealTimeClock;
    gOvoFuncs.pfnUninitializedVarAccess = UninitializedVarAccess;
    if (self.m_ovoVariableInt) OvoVariableIntegration::ApplyCallbacks(gOvoFuncs);
    if (self.m_ovoLoadingInt) self.m_ovoLoadingInt->ApplyLoadingCallbacks(gOvoFuncs);
    if (self.m_ovoRenderingInt) self.m_ovoRenderingInt->ApplyRenderingCallbacks(gOvoFuncs);
    else OvoRenderingIntegration::ApplyRenderingCallbacks(gOvoFuncs);
    gOvoFuncs.pfnAllocateString = OvoStringIntegration::AllocateString;
    gOvoFuncs.pfnDeallocateString = OvoStringIntegration::DeallocateString;
}

void OvoIntegration::Initialize(bool overlay) {
    std::lock_guard<std::recursive_mutex> lock(mSetUpLock);
    if (m_initialized) DeInitLocked();
    // 1. The front end's or the overlay's set-up.
    const SetUp& setUp = overlay ? kInGameSetUp : kFrontEndSetUp;
    const dizov::MemCategoryID category = overlay ? dizov::kMemCategory_FEINGAME : dizov::kMemCategory_FE;
    zt::core::stdc::Snprintf(mRootMovie, sizeof mRootMovie, "%s", setUp.rootMovie);
    mRootEnded = mRootLoaded = mRootRefused = false;
    // 2. The integrations (null where memory ran out). The drawing needs the render device.
    gOvoFuncs = OvoUserFunctions{};
    const bool widescreen = Render::GfxMan && Render::GfxMan->IsWideScreen();
    m_ovoVariableInt = Make<VykOvoVariableIntegration>(category, "VykOvoVariableIntegration", overlay, widescreen);
    m_ovoLoadingInt = Make<OvoLoadingIntegration>(category, "OvoLoadingIntegration");
    if (Render::GfxMan) m_ovoRenderingInt = Make<VykOvoRenderingIntegration>(category, "VykOvoRenderingIntegration");
    m_ovoInputInt = Make<OvoInputIntegration>(category, "OvoInputIntegration");
    m_ovoStringInt = Make<OvoStringIntegration>(category, "OvoStringIntegration");
    // 3-5. The host table, the pools and both sides of the runtime.
    SetupCustomCallbacks(*this);
    if (!OvoAllocatorInitialize(setUp.valuePool, setUp.valueOverflow, setUp.generalPool, setUp.generalOverflow))
        OSReport("OvoIntegration: the UI runtime's pools could not be made\n");
    const OvoInitParmsT parms = OvoGameInitParms();
    if (!OvoUpdateInitialize(&parms, true) || !OvoRenderInitialize())
        OSReport("OvoIntegration: the UI runtime could not be started\n");
    // 6-7. The extern variables; the loading integration's own set-up.
    if (m_ovoVariableInt && !m_ovoVariableInt->Initialize())
        OSReport("OvoIntegration: the extern variables could not be registered\n");
    if (m_ovoLoadingInt) m_ovoLoadingInt->Initialize();
    // 8. The optimised instance-drawing path.
    gOvoOptFlags |= 0x4;
    // 9. The translators.
    m_ovoCmdTranslatorMan = Make<VykCmdTranslatorMan>(category, "VykCmdTranslatorMan");
    // 10-11. The root movie into level 0.
    OvoLoadingIntegration::ms_isAnimLoading = true;
    mRootRequested = true;
    OvoLoadAnimation(mRootMovie, "_level0");
    m_initialized = true;
    OSReport("OvoIntegration: loading the root movie \"%s\"\n", mRootMovie);
}

void OvoIntegration::DeInit() {
    std::lock_guard<std::recursive_mutex> lock(mSetUpLock);
    if (m_initialized) DeInitLocked();
}

void OvoIntegration::DeInitLocked() {
    m_initialized = false;
    FlushMessages();
    if (m_ovoLoadingInt) m_ovoLoadingInt->DropAllLoads();
    OvoLoadAnimation("", "_level0");
    OvoUpdateShutdown(1);
    OvoRenderShutdown();
    OvoAllocatorShutdown();
    dizov::Delete(m_ovoVariableInt);
    m_ovoVariableInt = nullptr;
    dizov::Delete(m_ovoLoadingInt);
    m_ovoLoadingInt = nullptr;
    dizov::Delete(m_ovoRenderingInt);
    m_ovoRenderingInt = nullptr;
    dizov::Delete(m_ovoInputInt);
    m_ovoInputInt = nullptr;
    dizov::Delete(m_ovoStringInt);
    m_ovoStringInt = nullptr;
    dizov::Delete(m_ovoCmdTranslatorMan);
    m_ovoCmdTranslatorMan = nullptr;
    gOvoFuncs = OvoUserFunctions{};
    mRootRequested = false;
    mRootEnded = mRootLoaded = mRootRefused = false;
}

uint32_t OvoIntegration::LevelMask(bool overlay, bool hudReady) {
    if (!overlay || !hudReady) return 0xFFFFFFFFu;
    uint32_t mask = 0x1;
    for (uint32_t i = 0; i < kHUDLevels; ++i)
        // Not only while visible: a hidden screen plays on for a while (its outro) before it stops.
        if (HUD::IHUDComponent* c = HUDComponentNamed(kHUDLevelNames[i]); c && c->ShouldDoFEUpdate()) mask |= kHUDLevelMasks[i];
    return mask;
}

void OvoIntegration::Update(uint32_t milliseconds, bool overlay, bool hudReady, bool updateInput) {
    std::lock_guard<std::recursive_mutex> lock(mSetUpLock);
    if (!m_initialized) return;
    // 1. The players' controllers.
    if (updateInput && m_ovoInputInt) m_ovoInputInt->Update();
    // 2. A save-data operation that ended since the last update tells the scripts once.
    if (GameMemCardMan* saves = dizov::SingletonHolder<GameMemCardMan>::Get()) {
        const eMCOPStatus status = saves->GetAndResetOPStatus();
        if (status == MCOP_COMPLETED) CallFunction(eASCall_gblMCOPComplete, false, 0, nullptr);
        else if (status == MCOP_CANCELLED) CallFunction(eASCall_gblMCOPCancel, false, 0, nullptr);
    }
    // 3. Another thread may hold the runtime: wait for it, still servicing console events.
    while (!OvoUpdate(milliseconds, LevelMask(overlay, hudReady))) {
        ExceptionManager::NGCSpecialChecks();
        Qe::Thread::ThreadSleep(1);
    }
    // 4. One step of movie loading.
    if (m_ovoLoadingInt) m_ovoLoadingInt->CheckAndCompleteAsyncLoad();
    NoteRootMovie();
}

void OvoIntegration::NoteRootMovie() {
    if (mRootEnded || !m_ovoLoadingInt || m_ovoLoadingInt->GetLoadCount() > 0) return;
    if (!OvoLoadingIntegration::IsAnimationLoading()) {
        mRootLoaded = true;
        mRootEnded = true;
        OSReport("OvoIntegration: step %u: the root movie \"%s\" is loaded\n", m_ovoLoadingInt->GetSteps(), mRootMovie);
    } else if (m_ovoLoadingInt->GetFailedLoads() > 0) {
        mRootRefused = m_ovoLoadingInt->GetRefusedLoads() > 0;
        mRootEnded = true;
        OSReport("OvoIntegration: the root movie \"%s\" could not be loaded\n", mRootMovie);
    }
}

void OvoIntegration::Render(uint32_t milliseconds) {
    std::lock_guard<std::recursive_mutex> lock(mSetUpLock);
    if (!m_initialized || !m_ovoRenderingInt) return;
    m_ovoRenderingInt->Render(milliseconds);
}

void OvoIntegration::RecordCall(int32_t index, uint32_t count, const char* const* arguments) {
    mKeptCalls[mCalls % kKeptCalls] = index;
    ++mCalls;
    mLastIndex = index;
    mLastCount = count;
    for (uint32_t i = 0; i < kMaxArguments; ++i)
        zt::core::stdc::Snprintf(mLastArguments[i], kMaxArgumentText, "%s",
                                 i < count && arguments && arguments[i] ? arguments[i] : "");
}

void OvoIntegration::CallFunction(eASCall index, bool, char* result, uint32_t resultSize, const char* target,
                                  uint32_t count, const char* const* arguments) {
    CallTrace("OvoIntegration::CallFunction");
    const char* name = VykOvoVariableIntegration::GetActionScriptCall(index);
    if (!name) return;  // not one of the 75
    RecordCall(index, count, arguments);
    if (result && resultSize) result[0] = '\0';
    if (!m_initialized || count > kMaxScriptArguments) return;
    const char* a[kMaxScriptArguments];
    for (uint32_t i = 0; i < kMaxScriptArguments; ++i) a[i] = i < count && arguments && arguments[i] ? arguments[i] : "";
    ++mScriptCalls;
    // The runtime reads only `count` of them.
    OvoCallFunction(name, result, result ? resultSize : 0, target, int(count), a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                    a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15]);
}

void OvoIntegration::CallFunctionV(eASCall index, bool flag, char* result, uint32_t resultSize, const char* target,
                                   uint32_t count, va_list arguments) {
    const char* a[kMaxScriptArguments] = {};
    if (count > kMaxScriptArguments) return;
    for (uint32_t i = 0; i < count; ++i) a[i] = va_arg(arguments, const char*);
    CallFunction(index, flag, result, resultSize, target, count, a);
}

int32_t OvoIntegration::GetKeptCallIndex(uint32_t i) const {
    const uint32_t kept = mCalls < kKeptCalls ? mCalls : kKeptCalls;
    return i < kept ? mKeptCalls[(mCalls - kept + i) % kKeptCalls] : -1;
}

void OvoIntegration::CancelAllLoads() {
    CallTrace("OvoIntegration::CancelAllLoads");
    ++mCancels;
    std::lock_guard<std::recursive_mutex> lock(mSetUpLock);
    if (m_ovoLoadingInt) m_ovoLoadingInt->CancelAllLoads();
}

bool OvoIntegration::IsAnimationLoading() const { return m_initialized && OvoLoadingIntegration::IsAnimationLoading(); }

bool OvoIntegration::IsRootMovieReady() const {
    if (mRootMovieHeld) return false;
    if (!m_initialized) return mRootRequested.load();  // no runtime: nothing to wait for
    return mRootEnded.load();
}

void OvoIntegration::LoadRootMovie(const char* name) {
    zt::core::stdc::Snprintf(mRootMovie, sizeof mRootMovie, "%s", name ? name : "");
    mRootRequested = true;
}

}  // namespace Vyk::FE
