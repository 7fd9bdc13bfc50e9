#pragma once
// The game's sound objects in three layers, all made by type number from registered type records:
// a state manager per main mix state owns states, a state (one per sounding thing) owns sound
// objects, which make the sounds, and sound controllers, which compute their values. Objects and
// controllers meet the dynamic mixer through a DMixIO block handed over by the audio system.
//
// Per audio frame the owner calls UpdateParams on every manager (controllers, then objects, each
// followed by UpdateMixerOutputs), one mixer pass, then ProcessUpdate on every manager.

#include <cstdint>

#include "Kestrin/DMixIO.h"

namespace Vyk::Audio {

enum eMAINMAPSTATES : int32_t {
    eMM_MAIN = 0,
    eMM_PLAYER = 1,
    eMM_ENVIRONMENT = 2,
    eMM_COLLISION = 3,
    eMM_TRAFFICCAR = 4,
    eMM_PEDESTRIAN = 5,
    eMM_EMITTER = 6,
    eMM_CROWD = 7,
    eMM_MAX_MAIN_MIXSTATES = 8,
};

class CSTATE_Base;
class CSTATEMGR_Base;

// A float truncated toward zero into an int, saturating: NaN gives 0, infinities the int's ends.
int32_t SoundTruncToInt(float value);

// Fields of a type record's ObjectID: number in bits 4-15, state kind 16-23, allocator 24-27.
namespace SoundTypeId {
constexpr int32_t Make(int32_t number, int32_t stateKind, int32_t allocator = 0) {
    return int32_t((uint32_t(number & 0xFFF) << 4) | (uint32_t(stateKind & 0xFF) << 16) | (uint32_t(allocator & 0xF) << 24));
}
constexpr int32_t Number(int32_t id) { return int32_t((uint32_t(id) >> 4) & 0xFFFu); }
constexpr int32_t StateKind(int32_t id) { return int32_t((uint32_t(id) >> 16) & 0xFFu); }
constexpr int32_t Allocator(int32_t id) { return int32_t((uint32_t(id) >> 24) & 0xFu); }
// A created object's objectID: number (0-127) in bits 4-10, instance (0-31) 11-15, kind 16-23.
constexpr int32_t ObjectNumber(int32_t objectID) { return int32_t((uint32_t(objectID) >> 4) & 0x7Fu); }
}  // namespace SoundTypeId

class SndBase {
public:
    struct TypeInfo {
        int32_t ObjectID;
        const char* typeName;
        const TypeInfo* baseTypeInfo;
        SndBase* (*createObject)(int32_t allocatorIndex);
        SndBase* CreateObject() const;  // null without a create function
        bool HasInBaseChain(const TypeInfo* other) const;
    };
    static const TypeInfo s_TypeInfo;

    SndBase() = default;
    virtual ~SndBase() = default;
    SndBase(const SndBase&) = delete;
    SndBase& operator=(const SndBase&) = delete;

    virtual const TypeInfo* GetTypeInfo() const { return &s_TypeInfo; }
    virtual const char* GetTypeName() const { return GetTypeInfo()->typeName; }
    virtual int32_t GetController(int32_t index) const;  // the index-th controller number; -1: no more
    virtual void AttachController(SndBase* controller);
    virtual void SetupSFX(CSTATE_Base* state);
    virtual void SetupLoadData();
    virtual void InitSFX();
    virtual void Destroy();
    virtual void UpdateParams(float seconds);
    virtual void ProcessUpdate();
    virtual void Detach();
    virtual void UpdateMixerOutputs();

    void TurnOffMixer();
    void SetDMixIOPtr(Kestrin::DMixIO* block) { m_pDMixIO = block; }
    Kestrin::DMixIO* GetDMixIOPtr() const { return m_pDMixIO; }
    int32_t* GetDMixInputPtr() const { return m_pDMixIO ? m_pDMixIO->GetInputBlock() : nullptr; }
    int32_t GetDMixOutput(int32_t slot, Kestrin::DMX_PRESET_TYPE type) const;
    // A mixer input clamped to 0..32767; nothing without a block. Values that may be negative or
    // bit fields go to the block's SetDMixInput directly.
    void SetDMIX_Input(int32_t index, int32_t value);
    int32_t GetDMIX_InputValue(int32_t index) const;  // 0 without a block

    SndBase* m_pNextSFX = nullptr;
    bool m_bIsEnabled = false;
    Kestrin::DMixIO* m_pDMixIO = nullptr;
    CSTATE_Base* m_pStateBase = nullptr;
    uint16_t m_refCount = 0;
    uint16_t m_allocatorIndex = 0;
    int32_t objectID = 0;
};

class SFXObjBase : public SndBase {
public:
    virtual int32_t GetAzimuthFromMixer(int32_t slot) const { return GetDMixOutput(slot, Kestrin::DMX_PRESET_AZIMUTH); }
    virtual int32_t GetPitchFromMixer(int32_t slot) const { return GetDMixOutput(slot, Kestrin::DMX_PRESET_PITCH); }
    virtual int32_t GetVolumeFromMixer(int32_t slot) const { return GetDMixOutput(slot, Kestrin::DMX_PRESET_VOLUME); }
};

class SFXCTL : public SndBase {
public:
    static const TypeInfo s_TypeInfo;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
};

class CSTATE_Base {
public:
    struct StateInfo {
        int32_t StateID;  // kind in bits 16-23, instance type in bits 0-15
        const char* stateName;
        const StateInfo* baseStateInfo;
        CSTATE_Base* (*createState)(int32_t allocatorIndex);
        CSTATE_Base* CreateState() const;  // null without a create function
        bool HasInBaseChain(const StateInfo* other) const;
    };
    static const StateInfo s_StateInfo;
    static constexpr int32_t kMaxControllers = 64;  // and a controller's number is below this

    CSTATE_Base() = default;
    virtual ~CSTATE_Base();
    CSTATE_Base(const CSTATE_Base&) = delete;
    CSTATE_Base& operator=(const CSTATE_Base&) = delete;

    virtual void Setup(int32_t flags);
    virtual void PreLoadAssets() {}
    virtual void Attach(void* attachment);
    virtual void LoadData();
    virtual void UpdateParams(float seconds);
    virtual void ProcessUpdate();
    virtual bool Detach();
    virtual void Destroy();
    virtual const StateInfo* GetStateInfo() const { return &s_StateInfo; }
    virtual const char* GetStateName() const { return GetStateInfo()->stateName; }

    static CSTATE_Base* CreateState(int32_t allocatorIndex);

    SndBase* GetSFXObject(int32_t number) const;
    SndBase* GetSFXCTLObject(int32_t number) const;
    SndBase* HasCtrlBeenAdded(int32_t number) const;

    CSTATE_Base* m_pNextState = nullptr;
    CSTATE_Base* m_pPreviousState = nullptr;
    CSTATEMGR_Base* m_pStateMgr = nullptr;
    int32_t m_InstNum = 0;
    int32_t m_eStateType = 0;
    int32_t m_StateInstType = 0;
    void* m_pAttachment = nullptr;
    SndBase* m_pHeadSFXCTL = nullptr;
    SndBase* m_pHeadSFXObj = nullptr;
    int32_t m_SFXFlags = 0;
    int32_t m_NumLoadedSFXObj = 0;
    int32_t m_NumLoadedSFXCTL = 0;
    bool bIsAttached = false;
    float t_CurTime = 0.0f;
    float t_DeltaTime = 0.0f;

protected:
    void CreateSFXObjs();
    void CreateSFXCtrls();
    void NewSFXObj(int32_t number);
    SndBase* NewSFXCtrl(int32_t number);
    void SortSFXCtl();
};

class CSTATEMGR_Base {
public:
    struct StateInfo {
        int32_t StateID;  // an eMAINMAPSTATES
        const char* stateManName;
        CSTATEMGR_Base* (*createStatemanager)(int32_t allocatorIndex);
        CSTATEMGR_Base* CreateStateManager() const;  // null without a create function
    };
    // Fixed capacity of each registry; a registration past it is refused and reported.
    static constexpr int32_t kMaxRegistered = 128;

    CSTATEMGR_Base() = default;
    virtual ~CSTATEMGR_Base();
    CSTATEMGR_Base(const CSTATEMGR_Base&) = delete;
    CSTATEMGR_Base& operator=(const CSTATEMGR_Base&) = delete;

    virtual void Initialize(int32_t stateKind) { m_eStateType = stateKind; }
    virtual void EnterGamePlay() { bIsInitialized = true; }
    virtual CSTATE_Base* GetFreeState(void* attachment);
    virtual void UpdateParams(float seconds);
    virtual void ProcessUpdate();
    virtual void ExitGamePlay();

    static CSTATEMGR_Base* CreateStateMan(int32_t stateKind);
    CSTATE_Base* CreateState(int32_t instanceType);
    SndBase* CreateSFX(int32_t instance, int32_t number) const;
    SndBase* CreateSFXCTL(int32_t instance, int32_t number) const;
    CSTATE_Base* GetStateObj(int32_t instance) const;

    // The four registries (false when full). Registration order matters: see CreateSFX.
    static bool RegisterSFX(const SndBase::TypeInfo* info);
    static bool RegisterSFXCTL(const SndBase::TypeInfo* info);
    static bool RegisterSTATE(const CSTATE_Base::StateInfo* info);
    static bool RegisterSTATEMANAGERS(const StateInfo* info);
    static int32_t GetNumRegistered(int32_t list);  // 0 objects, 1 controllers, 2 states, 3 managers
    static void ClearRegistries();  // for tests that register their own types

    float m_CurTime = 0.0f;
    float m_DeltaTime = 0.0f;
    int32_t m_eStateType = 0;
    CSTATE_Base* m_pHeadStateObj = nullptr;
    int32_t m_CurNumStates = 0;
    bool bIsInitialized = false;

private:
    SndBase* CreateFrom(const SndBase::TypeInfo* const* list, int32_t count, int32_t instance, int32_t number) const;
};

}  // namespace Vyk::Audio
