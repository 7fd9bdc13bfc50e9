#include "code/input/InputManager.h"

#include <cstdio>
#include <new>

#include "code/fe/FrontEndManager.h"
#include "code/pres/Presentation.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/util/ExceptionManager.h"
#include "code/util/HomeButton.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dataman/DataMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "platform/vi/VI.h"
#include "scaffold/AppMan.h"
#include "scaffold/CallTrace.h"
#include "scaffold/GameModule.h"
#include "scaffold/InputMap.h"
#include "vykgenerated/eventsys/Messages.h"

template <> const char* dizov::SingletonHolder<Vyk::Input::InputManager>::sName = "Vyk::Input::TheInputManager";

namespace Vyk::Input {

namespace {

template <typename T> void DeleteAndClear(T*& p) {
    delete p;
    p = nullptr;
}

FE::FrontEndManager* TheFrontEnd() { return dizov::SingletonHolder<FE::FrontEndManager>::Get(); }

int32_t ActiveModuleType() {
    AppMan* app = AppMan::sTheAppMan;
    return app && app->mActiveModule ? app->mActiveModule->GetType() : -1;
}

bool RestoreAllowed() {
    DataSystem::DataMan* data = GameModule::sRunning ? GameModule::sRunning->GetDataMan() : nullptr;
    return data && data->IsRestoreAllowed();
}

bool SkipFERender() {
    Presentation* pres = dizov::SingletonHolder<Presentation>::Get();
    return pres && pres->ShouldSkipFERender();
}

bool DebugMenuActive() { return GameModule::sRunning && GameModule::sRunning->IsDebugMenuActive(); }
bool InWipeout() { return GameModule::sRunning && GameModule::sRunning->IsInWipeout(); }

}  // namespace

InputManager::InputManager() {
    for (int32_t g = 0; g < kNUM_INPUT_GROUPS; ++g)
        for (int32_t p = 0; p < kNumPlayers; ++p) mInputs[g][p].Bind(&mInputPads[g][p], nullptr);
}

InputManager::~InputManager() { Purge(); }

void InputManager::Init() {
    Purge();
    mJumpDetector = new JumpDetector;
    mInputDeviceMgr = new cInputDeviceMgr;
    mInputDeviceMgr->Init();
    InitRest();
}

void InputManager::InitWithDevices(cPadDevice* const* devices, int count) {
    Purge();
    mJumpDetector = new JumpDetector;
    mInputDeviceMgr = new cInputDeviceMgr;
    mInputDeviceMgr->InitWithDevices(devices, count);
    InitRest();
}

void InputManager::InitRest() {
    LoadInputMap(kInputMapPath);
    for (int32_t g = 0; g < kNUM_INPUT_GROUPS; ++g) {
        mPadCache[g] = new cPadCache(mInputDeviceMgr);
        mPadCache[g]->Init();
        for (int32_t p = 0; p < kNumPlayers; ++p) {
            mInputPads[g][p] = cInputPad{};
            mInputs[g][p].Bind(&mInputPads[g][p], mInputMaps);
            mMenuInputs[g][p] = new cMenuInputVyk(&mInputs[g][p]);
        }
    }
    mGestureRecognizer.Init();
    for (int32_t pad = 0; pad < kNumChannels && pad < mInputDeviceMgr->NumPadDevices(); ++pad)
        mVibration[pad] = new Vibration(mInputDeviceMgr->PadDevice(pad));
}

void InputManager::LoadInputMap(const char* path) {
    dizov::Delete(mInputMaps);
    mInputMaps = nullptr;
    for (auto& group : mInputs)
        for (InputVYK& input : group) input.Bind(input.GetPad(), nullptr);
    cInputPreProcessor pre;
    int size = 0;
    char* text = pre.LoadFileSize(path, &size);
    mInputMaps = new (dizov::kMemCategory_System, "InputMap", 0) cInputMap;
    if (!mInputMaps) {
        delete[] text;
        mInputMapErrors = 1;
        return;
    }
    mInputMaps->Init(kInputMapActionCount);
    mInputMaps->LoadMapFile(text, uint64_t(size > 0 ? size : 0));
    delete[] text;
    const cInputMapParser* parser = mInputMaps->Parser();
    if (parser && parser->NumIdentifiers() > 0) {
        for (int i = 0; i < kIS_Num; ++i) mInputMaps->CompileMap(i, kInputStateNames[i]);
        for (int i = kIS_Num; i < kInputMapActionCount; ++i) mInputMaps->CompileMap(i, kInputExtraStateNames[i - kIS_Num]);
        mInputMapErrors = pre.NumErrors() + parser->NumErrors();
    } else {
        // Nothing to compile from: one diagnostic instead of one per action; every action reads 0.
        OSReport("%s: no input map; every action reads 0\n", path);
        mInputMapErrors = pre.NumErrors() + 1;
    }
    mInputMaps->PurgeMapFile();
    for (auto& group : mInputs)
        for (InputVYK& input : group) input.Bind(input.GetPad(), mInputMaps);
}

void InputManager::Purge() {
    DeleteAndClear(mJumpDetector);
    for (Vibration*& v : mVibration) DeleteAndClear(v);
    for (int32_t g = 0; g < kNUM_INPUT_GROUPS; ++g) {
        for (int32_t p = 0; p < kNumPlayers; ++p) {
            DeleteAndClear(mMenuInputs[g][p]);
            mInputs[g][p].Bind(&mInputPads[g][p], nullptr);
        }
        DeleteAndClear(mPadCache[g]);
    }
    dizov::Delete(mInputMaps);
    mInputMaps = nullptr;
    DeleteAndClear(mInputDeviceMgr);
    mGestureRecognizer.Exit();
}

// ---- polling and caching ----

void InputManager::PollHardwareForInput() {
    ++mPolls;
    if (!mInputDeviceMgr) return;
    mInputDeviceMgr->UnplugUnlockedAndInvalidControllers();
    mInputDeviceMgr->CheckControllerConnectionState();
    mInputDeviceMgr->CheckBatteryLevel();
    mInputDeviceMgr->PollHardwareForInput(!HomeButton::IsActive());
}

void InputManager::CacheInput(int32_t group) {
    if (!ValidGroup(group) || !mPadCache[group]) return;
    mPadCache[group]->CacheInput(VIGetRetraceCount());
    ++mCached[group];
}

void InputManager::FlushCache(int32_t group) {
    if (ValidGroup(group) && mPadCache[group]) mPadCache[group]->Flush();
}

void InputManager::UpdatePads(int32_t group) {
    const cPadCache* cache = mPadCache[group];
    for (int32_t p = 0; p < kNumPlayers; ++p) {
        const float* buttons = cache->Buttons(p);
        mInputPads[group][p].Update(buttons, buttons ? cache->NumButtons(p) : 0, uint8_t(cache->GetDeviceType(p)));
    }
    ++mPadUpdates[group];
    if (mTrace && group == kINPUT_SIM) TraceActions();
}

void InputManager::SetTrace(TraceFn fn, void* ctx) {
    mTrace = fn;
    mTraceCtx = ctx;
    mGestureRecognizer.SetTrace(fn, ctx);
    // Values start from 0, as the actions of a record without a pad read.
    for (auto& player : mTracedValues)
        for (float& v : player) v = 0.0f;
}

void InputManager::TraceActions() {
    char line[96];
    for (int32_t p = 0; p < kNumPlayers; ++p)
        for (int a = 0; a < kInputStateCount; ++a) {
            const float v = mInputs[kINPUT_SIM][p].Value(eInputStates(a));
            // A NaN from the map is traced once, not on every row.
            if (v == mTracedValues[p][a] || (v != v && mTracedValues[p][a] != mTracedValues[p][a])) continue;
            mTracedValues[p][a] = v;
            std::snprintf(line, sizeof line, "player %d %s %g", int(p), kInputStateNames[a], double(v));
            mTrace(mTraceCtx, line);
        }
}

bool InputManager::NextInput(int32_t group) {
    if (!ValidGroup(group) || !mPadCache[group] || !mPadCache[group]->NextInput()) return false;
    UpdatePads(group);
    return true;
}

bool InputManager::LastInput(int32_t group) {
    if (!ValidGroup(group) || !mPadCache[group]) return false;
    bool any = false;
    while (mPadCache[group]->NextInput()) any = true;
    if (any) UpdatePads(group);
    return any;
}

InputVYK* InputManager::GetInputRecord(int32_t group, int32_t player) {
    return ValidGroup(group) && ValidPlayer(player) ? &mInputs[group][player] : nullptr;
}

cMenuInput* InputManager::GetMenuInput(int32_t group, int32_t player) {
    return ValidGroup(group) && ValidPlayer(player) ? mMenuInputs[group][player] : nullptr;
}

const cInputPad* InputManager::GetInputPad(int32_t group, int32_t player) const {
    return ValidGroup(group) && ValidPlayer(player) ? &mInputPads[group][player] : nullptr;
}

uint32_t InputManager::GetInputRetrace(int32_t group) const {
    return ValidGroup(group) && mPadCache[group] ? mPadCache[group]->CurrentStamp() : 0;
}

uint32_t InputManager::GetCachedCount(int32_t group) const { return ValidGroup(group) ? mCached[group].load() : 0; }
uint32_t InputManager::GetPadUpdateCount(int32_t group) const { return ValidGroup(group) ? mPadUpdates[group].load() : 0; }

uint32_t InputManager::GetAccelerometerBuffer(int32_t player, AccelerometerBuffer* out) const {
    if (!out) return 0;
    out->mUsed = 0;
    if (!ValidPlayer(player) || !out->mBuffer || !mInputDeviceMgr) return 0;
    cPadDevice* device = mInputDeviceMgr->PadDevice(player);
    const AccelerometerBuffer* in = device ? device->GetAccelerometerBufferRaw() : nullptr;
    if (!in || !in->mBuffer) return 0;
    uint32_t count = in->mUsed < in->mSize ? in->mUsed : in->mSize;
    if (count > out->mSize) count = out->mSize;
    for (uint32_t i = 0; i < count; ++i) out->mBuffer[i] = in->mBuffer[i];
    out->mUsed = count;
    return count;
}

void InputManager::SetKPADStatusForPad(int32_t pad, const KPADStatus& status) {
    if (!ValidPlayer(pad)) return;
    mHostKPADStatus[pad] = status;
    mHostKPAD[pad] = true;
}

const KPADStatus* InputManager::GetKPADStatusForPad(int32_t pad) const {
    if (ValidPlayer(pad) && mHostKPAD[pad]) return &mHostKPADStatus[pad];
    if (!ValidPlayer(pad) || !mInputDeviceMgr) return nullptr;
    const cPadDevice* device = mInputDeviceMgr->PadDevice(pad);
    return device ? device->GetKPADStatus() : nullptr;
}

// ---- rumble ----

void InputManager::UpdateVibration() {
    for (Vibration* v : mVibration)
        if (v) v->Update();
}

void InputManager::ResetAllPhysicalVibrations() {
    CallTrace("InputManager::ResetAllPhysicalVibrations");
    if (!mInputDeviceMgr) return;
    for (int32_t pad = 0; pad < mInputDeviceMgr->NumPadDevices(); ++pad)
        if (cPadDevice* device = mInputDeviceMgr->PadDevice(pad)) device->ResetActuators();
}

void InputManager::ResetAllLogicalVibrations() {
    CallTrace("InputManager::ResetAllLogicalVibrations");
    for (Vibration* v : mVibration)
        if (v) v->Reset();
}

// ---- forwarders: players and channels may come from data ----

void InputManager::LockControllerAndDeviceFilter(int32_t player, int32_t channel, uint32_t filter) {
    if (!ValidPlayer(player) || channel < -1 || channel >= kNumChannels) return;
    mFilterMask = filter;
    if (mInputDeviceMgr) mInputDeviceMgr->LockControllerAndDeviceFilter(player, channel, filter);
}

void InputManager::EnableUnplugMonitoring(bool on) {
    if (mInputDeviceMgr) mInputDeviceMgr->EnableUnplugMonitoring(on);
}

void InputManager::UnlockControllerForPlayer(int32_t player) {
    if (ValidPlayer(player) && mInputDeviceMgr) mInputDeviceMgr->UnlockControllerForPlayer(player);
}

int32_t InputManager::GetUnpluggedControllerID() { return mInputDeviceMgr ? mInputDeviceMgr->GetUnpluggedControllerID() : -1; }

int32_t InputManager::GetControllerChannelForPlayer(int32_t player) {
    return ValidPlayer(player) && mInputDeviceMgr ? mInputDeviceMgr->GetControllerChannelForPlayer(player) : -1;
}

void InputManager::ControllerStatusCallbackInternal(int32_t channel, int32_t result) {
    if (channel >= 0 && channel < kNumChannels && mInputDeviceMgr) mInputDeviceMgr->ControllerStatusCallbackInternal(channel, result);
}

bool InputManager::IsBatteryLowForPlayer(int32_t player) {
    return ValidPlayer(player) && mInputDeviceMgr && mInputDeviceMgr->IsBatteryLowForPlayer(player);
}

void InputManager::UnplugBalanceBoard() {
    if (mInputDeviceMgr) mInputDeviceMgr->UnplugBalanceBoard();
}

bool InputManager::IsControllerUnpluggedForPlayer(int32_t player) {
    return ValidPlayer(player) && mInputDeviceMgr && mInputDeviceMgr->IsControllerUnpluggedForPlayer(player);
}

// ---- control schemes ----

eControlScheme InputManager::GetActiveControlScheme(int32_t player) const {
    if (mInputPads[kINPUT_SIM][kBalanceBoardPlayer].DeviceType() == WPAD_DEV_BALANCE_CHECKER) return eControlScheme_BalanceBoard;
    if (ValidPlayer(player) && mInputPads[kINPUT_SIM][player].DeviceType() == WPAD_DEV_FREESTYLE)
        return eControlScheme_WiiRemoteWithNunchuk;
    return eControlScheme_WiiRemote;
}

eControlSchemeCaption InputManager::GetControlSchemeCaption() {
    const int32_t configured = BE::GameBackEnd::sGameInfo.controlScheme;
    switch (GetActiveControlScheme(0)) {
    case eControlScheme_BalanceBoard:
        return IsBatteryLowForPlayer(kBalanceBoardPlayer) ? eControlSchemeCaption_BalanceBoardBatteryLow
                                                          : eControlSchemeCaption_BalanceBoardConnected;
    case eControlScheme_WiiRemoteWithNunchuk:
        return configured == eControlScheme_BalanceBoard ? eControlSchemeCaption_BalanceBoardDisconnectedNunchuk
                                                         : eControlSchemeCaption_NunchukPlugged;
    default:
        if (configured == eControlScheme_BalanceBoard) return eControlSchemeCaption_BalanceBoardDisconnectedNoNunchuk;
        return configured == eControlScheme_WiiRemoteWithNunchuk ? eControlSchemeCaption_NunchukUnplugged
                                                                  : eControlSchemeCaption_WiiRemoteOnly;
    }
}

void InputManager::RequestControlSchemeScreen() {
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    if (!challenges) return;
    cMsgOpenInGameScreen message(kControllerSchemeScreen, true);
    challenges->EventBroadcaster.Post(message);  // under the broadcaster's mutex
}

// ---- once a step ----

void InputManager::UpdateUnplugPopup() {
    FE::FrontEndManager* fe = TheFrontEnd();
    if (!fe) return;
    const int32_t unplugged = GetUnpluggedControllerID();
    if (unplugged >= 0) {
        if (mIsControlerUnpluggedPopupAllowed && !fe->IsControllerUnpluggedPopupOpen() &&
            ExceptionManager::IsWiimoteDisconnectionPopupAllowed()) {
            if (mFramesSinceDisconnection++ >= kUnpluggedStepsBeforePopup) fe->OpenControllerUnpluggedPopup(unplugged);
        }
        return;
    }
    // Every step without an unplugged controller starts the count again, so a short unplug that
    // ended before the popup does not shorten the wait of the next one.
    mFramesSinceDisconnection = 0;
    if (fe->IsControllerUnpluggedPopupOpen()) fe->CloseControllerUnpluggedPopup();
}

void InputManager::UpdateFromInput() {
    const int32_t module = ActiveModuleType();
    const bool game = module == AppModuleType::kGame;
    if (game && (!RestoreAllowed() || SkipFERender())) return;
    FE::FrontEndManager* fe = TheFrontEnd();
    const bool screen = fe && fe->mScreenActive;
    const bool popup = fe && fe->mPopupActive;
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const NISManager* cutscenes = sim ? sim->GetNISManager() : nullptr;
    const bool cutscene = cutscenes && cutscenes->IsInNIS();

    if (module == AppModuleType::kFrontEnd || (game && !(cutscene && !screen && !popup))) UpdateUnplugPopup();
    if (!game || BE::GameBackEnd::sGameInfo.gameMode == BE::GM_Replay) return;

    const bool unpluggedPopup = fe && fe->IsControllerUnpluggedPopupOpen();
    const int32_t configured = BE::GameBackEnd::sGameInfo.controlScheme;
    const bool boardScheme = configured == eControlScheme_BalanceBoard;
    const cInputDeviceMgr* mgr = mInputDeviceMgr;
    const cPadDevice* board = mgr ? mgr->PadDevice(kBalanceBoardPlayer) : nullptr;
    if (boardScheme && !(board && board->BalanceBoardHasLoad())) ResetBalanceBoardCenterPointCalibration();
    if (boardScheme && !DebugMenuActive() && !InWipeout() && !screen && !unpluggedPopup && !cutscene)
        UpdateBalanceBoard();
    else if (!unpluggedPopup)
        SetBalanceBoardPopup(eBalanceBoardPopup_None);

    const bool pauseAllowed = fe && fe->mPauseMenuAllowed;
    // Until the started game has taken the scheme of the controllers connected, nothing has
    // changed from it: the pads may not even hold a sample yet.
    const bool schemeTaken = !(fe && fe->SchemeWaitsForPads());
    // The board's popups may have opened or closed above.
    const bool popupNow = fe && fe->mPopupActive;
    if (GetActiveControlScheme(0) != configured && !DebugMenuActive() && !InWipeout() && !popupNow && !screen &&
        !unpluggedPopup && pauseAllowed && !cutscene && schemeTaken) {
        if (mFramesSinceControlSchemeChanged < kSchemeChangeSteps) ++mFramesSinceControlSchemeChanged;
        if (mFramesSinceControlSchemeChanged >= kSchemeChangeSteps) RequestControlSchemeScreen();
    } else {
        mFramesSinceControlSchemeChanged = 0;
    }
}

float InputManager::BoardWeight(const InputVYK& board) const {
    return board.getBalanceBoardWeightRearRightValue() + board.getBalanceBoardWeightFrontRightValue() +
           board.getBalanceBoardWeightFrontLeftValue() + board.getBalanceBoardWeightRearLeftValue();
}

void InputManager::UpdateBalanceBoard() {
    const InputVYK& board = mInputs[kINPUT_SIM][kBalanceBoardPlayer];
    if (mInputPads[kINPUT_SIM][kBalanceBoardPlayer].DeviceType() != WPAD_DEV_BALANCE_CHECKER) {
        mBalanceBoardAttached = 0;
        mCalibrationWeight = 0.0f;
        mCentrePointCalibrationTimer = 0;
        SetBalanceBoardPopup(eBalanceBoardPopup_None);
        return;
    }
    const float total = BoardWeight(board);
    if (mJumpDetector) {
        mJumpDetector->Update(total, mCalibrationWeight);
        if (mJumpDetector->JumpDetected()) mDoNotJumpPopupTimer = kPopupHoldDuration;
    }
    if (!mBalanceBoardAttached) {
        mBalanceBoardAttached = 1;
        SetBalanceBoardPopup(eBalanceBoardPopup_None);
    }
    const cPadDevice* device = mInputDeviceMgr ? mInputDeviceMgr->PadDevice(kBalanceBoardPlayer) : nullptr;
    const bool loaded = device && device->BalanceBoardHasLoad();

    if (IsBatteryLowForPlayer(kBalanceBoardPlayer)) {
        SetBalanceBoardPopup(eBalanceBoardPopup_None);
        RequestControlSchemeScreen();
    } else if (mDoNotJumpPopupTimer > 0) {
        SetBalanceBoardPopup(eBalanceBoardPopup_DoNotJump);
        --mDoNotJumpPopupTimer;
    } else if (mBalanceBoardOverloadPopupTimer > 0) {
        SetBalanceBoardPopup(eBalanceBoardPopup_Overload);
        --mBalanceBoardOverloadPopupTimer;
    } else if (!IsBalanceBoardZeroPointCalibrated()) {
        if (device && device->BalanceBoardZeroPointCalibrating()) SetBalanceBoardPopup(eBalanceBoardPopup_ZeroPointCalibrating);
    } else if (!loaded) {
        mBalanceBoardOverloadTimer = 0;
        if (++mNoBalanceBoardLoadTimer > kNoBalanceBoardLoadDuration) SetBalanceBoardPopup(eBalanceBoardPopup_PausedNoLoad);
    } else if (total > kBalanceBoardMaxLoad) {
        if (++mBalanceBoardOverloadTimer > kBalanceBoardOverloadDuration) mBalanceBoardOverloadPopupTimer = kPopupHoldDuration;
    } else {
        mBalanceBoardOverloadTimer = mNoBalanceBoardLoadTimer = 0;
        if (IsBalanceBoardCentrePointCalibrated()) {
            SetBalanceBoardPopup(eBalanceBoardPopup_None);
        } else if (IsBalanceBoardCentrePointCalibrating()) {
            SetBalanceBoardPopup(eBalanceBoardPopup_CentrePointCalibrating);
            UpdateBalanceBoardCentrePointCalibration();
        } else if (mUserHasSelectedStance) {
            SetBalanceBoardPopup(eBalanceBoardPopup_CentrePointCalibrationRequest);
            if (mInputs[kINPUT_SIM][0].getOvoNextValue() != 0.0f) StartBalanceBoardCentrePointCalibration();
        } else {
            SetBalanceBoardPopup(eBalanceBoardPopup_StanceSelection);
        }
    }
    mBalanceBoardUnderLoad = loaded;
}

// ---- the Balance Board ----

bool InputManager::IsBalanceBoardZeroPointCalibrated() const {
    const cPadDevice* device = mInputDeviceMgr ? mInputDeviceMgr->PadDevice(kBalanceBoardPlayer) : nullptr;
    return device && device->BalanceBoardCalibrated();
}

void InputManager::SetBalanceBoardCalibration(float deadzoneX, float deadzoneY, float weight, bool centreCalibrated) {
    mBalanceBoardDeadzoneX = mCalibrationX = deadzoneX;
    mBalanceBoardDeadzoneY = mCalibrationY = deadzoneY;
    mCalibrationWeight = centreCalibrated ? weight : 0.0f;
    mCentrePointCalibrationTimer = 0;
}

void InputManager::ResetBalanceBoardCenterPointCalibration() {
    mCentrePointCalibrationTimer = 0;
    mCalibrationWeight = 0.0f;
    mUserHasSelectedStance = 0;
}

void InputManager::StartBalanceBoardCentrePointCalibration() {
    mCentrePointCalibrationTimer = kCentrePointCalibrationDuration;
    mBalanceBoardDeadzoneX = mBalanceBoardDeadzoneY = mCalibrationX = mCalibrationY = mCalibrationWeight = 0.0f;
}

void InputManager::UpdateBalanceBoardCentrePointCalibration() {
    if (mCentrePointCalibrationTimer == 0) return;
    const InputVYK& board = mInputs[kINPUT_SIM][kBalanceBoardPlayer];
    mCalibrationX += board.getBalanceBoardTurnValue();
    mCalibrationY += board.getBalanceBoardManualValue();
    mCalibrationWeight += BoardWeight(board);
    if (--mCentrePointCalibrationTimer == 0) EndBalanceBoardCentrePointCalibration();
}

void InputManager::EndBalanceBoardCentrePointCalibration() {
    const float n = float(kCentrePointCalibrationDuration);
    mCalibrationX /= n;
    mCalibrationY /= n;
    mCalibrationWeight /= n;
    mBalanceBoardDeadzoneX = mCalibrationX;
    mBalanceBoardDeadzoneY = mCalibrationY;
}

void InputManager::OnGoofyStanceSelected() {
    mUserHasSelectedStance = 1;
    mUserStanceIsGoofy = 1;
    OSReport("InputManager: the Balance Board's stance is goofy\n");
}

void InputManager::OnRegularStanceSelected() {
    mUserHasSelectedStance = 1;
    mUserStanceIsGoofy = 0;
    OSReport("InputManager: the Balance Board's stance is regular\n");
}

namespace {

struct PopupText {
    FE::FrontEndManager::PopupCallback first, second;
    int32_t count;
    const char* strings[FE::FrontEndManager::kMaxPopupStrings];
};

constexpr const char* kBoardSettings = "#Wii Balance Board Settings";

// By popup; StanceSelection's fourth string depends on the player's stance.
const PopupText kPopupTexts[] = {
    {nullptr, nullptr, 0, {}},
    {nullptr, nullptr, 6, {kBoardSettings, "$POP_59", "0", "0", "1", "0"}},
    {nullptr, nullptr, 6, {kBoardSettings, "$POP_42", "0", "0", "1", "0"}},
    {nullptr, nullptr, 6, {kBoardSettings, "$POP_65", "0", "0", "1", "0"}},
    {&DisableBalanceBoard, nullptr, 7, {"#Game Paused", "$POP_62", "1", "0", "3", "0", "$POP_DISABLE_BB"}},
    {&DisableBalanceBoard, nullptr, 7, {kBoardSettings, "$POP_68", "1", "0", "3", "0", "$POP_DISABLE_BB"}},
    {nullptr, nullptr, 6, {kBoardSettings, "$POP_69", "0", "0", "1", "0"}},
    {&InputManager::OnGoofyStanceSelected, &InputManager::OnRegularStanceSelected, 8,
     {kBoardSettings, "$POP_71", "2", "1", "2", "0", "$CAS_GOOFY", "$CAS_REGULAR"}},
};
static_assert(sizeof(kPopupTexts) / sizeof(kPopupTexts[0]) == eBalanceBoardPopup_StanceSelection + 1);

bool PlayerZeroIsRegular() {
    const BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>();
    return !players || players->IsPlayerStanceRegular(0);
}

}  // namespace

const char* InputManager::BalanceBoardPopupName(eBalanceBoardPopup popup) {
    static constexpr const char* kNames[] = {"None",          "ZeroPointCalibrating", "CentrePointCalibrationRequest",
                                             "CentrePointCalibrating", "PausedNoLoad", "Overload",
                                             "DoNotJump",     "StanceSelection"};
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == eBalanceBoardPopup_StanceSelection + 1);
    return popup >= eBalanceBoardPopup_None && popup <= eBalanceBoardPopup_StanceSelection ? kNames[popup] : "?";
}

void InputManager::SetBalanceBoardPopup(eBalanceBoardPopup popup) {
    if (popup == mBalanceBoardPopup || popup < eBalanceBoardPopup_None || popup > eBalanceBoardPopup_StanceSelection) return;
    if (mTrace) {
        char line[64];
        std::snprintf(line, sizeof line, "popup %s", BalanceBoardPopupName(popup));
        mTrace(mTraceCtx, line);
    }
    FE::FrontEndManager* fe = TheFrontEnd();
    if (fe && mBalanceBoardPopup != eBalanceBoardPopup_None) {
        const bool withCallbacks = mBalanceBoardPopup == eBalanceBoardPopup_PausedNoLoad ||
                                   mBalanceBoardPopup == eBalanceBoardPopup_Overload ||
                                   mBalanceBoardPopup == eBalanceBoardPopup_StanceSelection;
        fe->CloseCurrentPopup(withCallbacks);
    }
    if (fe && popup != eBalanceBoardPopup_None) {
        PopupText text = kPopupTexts[popup];
        if (popup == eBalanceBoardPopup_StanceSelection) text.strings[3] = PlayerZeroIsRegular() ? "1" : "0";
        fe->SetPopupCallbacks(text.first, text.second, nullptr, nullptr);
        fe->OpenPopup(text.count, text.strings);
    }
    mBalanceBoardPopup = popup;
}

void DisableBalanceBoard() {
    InputManager* input = dizov::SingletonHolder<InputManager>::Get();
    if (!input) return;
    input->UnplugBalanceBoard();
    input->SetBalanceBoardPopupClosed();
}

}  // namespace Vyk::Input
