#pragma once
// The contest crowd: the crowd state's sound object loads the level's crowd bank and picks a
// logic by crowd type (the ramp's, or the street's for street and film), which every audio frame
// reacts to the contest state, the skater's air, speed and wipe-outs and the score through the
// crowd module's globals and one-shot classes. Two small lists push tuning values and mixer
// outputs into globals when they change.

#include <cstdint>

#include "audiocore/SoundInterfaces.h"
#include "code/audio/AudioSystemUtil.h"
#include "code/audio/SFXCTL/SoundControllers.h"
#include "code/audio/SoundObjects.h"
#include "code/audio/States/SoundStates.h"

namespace Vyk::Audio {

// Values read through `get` pushed by their setters: all on the first Update, then each on a change.
// At most N items; one more is refused.
template <class Value, int32_t N> class MivoUpdateList {
public:
    using Setter = Dulk::Result (*)(int32_t);
    virtual ~MivoUpdateList() = default;
    bool AddUpdateVar(const char* name, Setter set, int32_t source) {
        if (mItemsCount >= N) return false;
        mItems[mItemsCount++] = {Value(), set, source, name};
        return true;
    }
    template <class Get> void Update(Get get);
    int32_t GetCount() const { return mItemsCount; }
    uint32_t GetSets() const { return mSets; }

private:
    struct VarUpdateRec {
        Value prevVal;
        Setter setFunc;
        int32_t source;  // the tuning item's or the mixer output's number
        const char* name;
    };
    VarUpdateRec mItems[N] = {};
    int32_t mItemsCount = 0;
    uint8_t mPrevValueSet = 0;
    uint32_t mSets = 0;
};

class CrowdLogic {
public:
    explicit CrowdLogic(const SndBase* sfxObj);
    virtual ~CrowdLogic() { StopCrowd(); }
    CrowdLogic(const CrowdLogic&) = delete;
    CrowdLogic& operator=(const CrowdLogic&) = delete;
    virtual void Update(const CSTATE_Crowd& state, const SFXCTL_Crowd& ctl) = 0;

    void StartCrowd();  // the loop, unless it runs
    void StopCrowd();
    void Jump();
    void Oh();
    void Cheer();
    void SetIntensity(int32_t value);
    void SetUpLoud(int32_t value);
    void UpdateOutputs();  // the crowd object's mixer outputs into their globals

    Dulk::Crowd_start* mpCrowd = nullptr;
    MivoUpdateList<int16_t, 12> mAttribUpdateList;
    MivoUpdateList<int32_t, 10> mKestrinUpdateList;
    uint64_t mCrowdAttrib;  // the crowd tuning collection
    const SndBase* mpSfxObj;
    // The reactions played and loops started, for the trace and tests.
    uint32_t mJumps = 0, mOhs = 0, mCheers = 0, mLoopStarts = 0;
    int32_t mIntensity = -1, mUpLoud = -1;

private:
    alignas(Dulk::Crowd_start) uint8_t mCrowdStorage[sizeof(Dulk::Crowd_start)];
};

class RampCrowdLogic : public CrowdLogic {
public:
    using CrowdLogic::CrowdLogic;
    void Update(const CSTATE_Crowd& state, const SFXCTL_Crowd& ctl) override;
    void StateChange(eContestState state, int32_t stage);
    eContestState mPrevState = eContestState_Undefined;
    int32_t mPrevStateStage = -1;
    float mPrevBoardSpeed = 0.0f;
};

class StreetCrowdLogic : public CrowdLogic {
public:
    using CrowdLogic::CrowdLogic;
    void Update(const CSTATE_Crowd& state, const SFXCTL_Crowd& ctl) override;
    eContestState mPrevState = eContestState_Undefined;
    uint8_t mPrevWipeout = 0;
    int32_t mPrevScore = 0;
};

class SFXObj_Crowd : public SFXObjBase {
public:
    static const TypeInfo s_TypeInfo;
    SFXObj_Crowd();
    ~SFXObj_Crowd() override;
    const TypeInfo* GetTypeInfo() const override { return &s_TypeInfo; }
    int32_t GetController(int32_t index) const override { return index == 0 ? 0 : -1; }
    void AttachController(SndBase* controller) override;
    void SetupSFX(CSTATE_Base* state) override;
    void InitSFX() override;
    void Destroy() override;
    void Detach() override { Destroy(); }
    void UpdateParams(float) override {}
    void ProcessUpdate() override;
    static const char* CrowdBank(int32_t level);  // null for a level without crowds

    uint8_t mbDataLoaded = 0;
    CSTATE_Crowd* mpCrowdState = nullptr;
    SFXCTL_Crowd* mpCrowdCtl = nullptr;
    CrowdLogic* mpLogic = nullptr;
};

}  // namespace Vyk::Audio
