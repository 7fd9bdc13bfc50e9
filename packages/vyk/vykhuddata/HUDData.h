#pragma once
// The data records of the HUD: one class per component, named after it, holding what gameplay,
// the challenge scripts and the challenge system hand to the component, and a dirty flag that
// tells the component something changed. Each group's instance of a component owns one record,
// made by HUDDataFactory from the component's name. Main thread.

#include <cstdint>

#include "scaffold/HashName.h"

namespace Vyk::Challenge {
class cChallengeObjective;
class cChallengeObjectiveGroup;
}  // namespace Vyk::Challenge

namespace Vyk::HUD {

class IHUDData {
public:
    explicit IHUDData(const char* hudName);
    virtual ~IHUDData() = default;
    virtual void Reset() = 0;  // the record's own fields to their start values
    virtual bool IsDirty() const { return mDirty; }
    virtual void MakeDirty() { mDirty = true; }

    bool mDirty = true;
    uint32_t mUniqueID = 0;  // the hash of the record class's kHUDName
};

// The four timer records: the id of a challenge timer (-1 for none), clean until a script starts it.
template <typename Derived> class TimerRecord : public IHUDData {
public:
    TimerRecord() : IHUDData(Derived::kHUDName) { TimerRecord::Reset(); }
    void Reset() override {
        mTimerID = -1;
        mDirty = false;
    }
    int32_t mTimerID = -1;
};
class TimerHUDData : public TimerRecord<TimerHUDData> {
public:
    static constexpr const char* kHUDName = "TimerHUD";
};
class TrickTrialTimerHUDData : public TimerRecord<TrickTrialTimerHUDData> {
public:
    static constexpr const char* kHUDName = "TrickTrialTimerHUD";
};
class OutOfBoundTimerHUDData : public TimerRecord<OutOfBoundTimerHUDData> {
public:
    static constexpr const char* kHUDName = "OutOfBoundTimerHUD";
};
class ScoreboardHUDData : public TimerRecord<ScoreboardHUDData> {  // the race timer
public:
    static constexpr const char* kHUDName = "ScoreboardHUD";
};

// The start countdown's challenge timer. Starts dirty: Reset leaves the flag.
class CountdownHUDData : public IHUDData {
public:
    static constexpr const char* kHUDName = "CountdownHUD";
    CountdownHUDData() : IHUDData(kHUDName) { Reset(); }
    void Reset() override { mTimerId = 0; }
    int32_t mTimerId = 0;
};

// The challenge the sign-up overlay offers (its unique id), 0 for none.
class SignUpData : public IHUDData {
public:
    static constexpr const char* kHUDName = "SignUpHUD";
    SignUpData() : IHUDData(kHUDName) { Reset(); }
    void Reset() override {
        mKey = 0;
        mDirty = false;
    }
    void SetChallengeKey(uint64_t key) {
        mKey = key;
        mDirty = true;
    }
    uint64_t mKey = 0;
};

class TrickDisplayHUDData : public IHUDData {
public:
    static constexpr const char* kHUDName = "TrickDisplayHUD";
    TrickDisplayHUDData() : IHUDData(kHUDName) {}
    void Reset() override {}
    char mCurrentTrickName[128] = {};  // nothing writes it yet: it stays empty
};

// The challenge whose objectives show and the objectives listed (at most four of the group), the
// score line and its required points.
class ObjectiveHUDData : public IHUDData {
public:
    static constexpr const char* kHUDName = "ObjectiveHUD";
    static constexpr int32_t kMaxObjectives = 4;
    ObjectiveHUDData() : IHUDData(kHUDName) { Reset(); }
    void Reset() override;
    // Dirty also while one of the listed objectives is.
    bool IsDirty() const override;
    virtual void ResetDirty();  // the listed objectives' flags, then the record's
    void SetDirty();            // marks every listed objective dirty (not the record)
    void RefreshObjectives();   // the objective group's displayed objectives, when it has one
    void SetScore(int32_t score);
    // The objective group (and its objectives) is going: forgotten when this record shows it or
    // lists one of `objectives`, so that the record keeps no pointer to them. True when it did.
    bool Forget(const Challenge::cChallengeObjectiveGroup* group, Challenge::cChallengeObjective* const* objectives,
                uint32_t count);

    uint64_t mChallengeKey = 0;
    int32_t mNumObjectives = 0;  // entries of mObjectives in use, 0 to 4
    int32_t mScore = 0;
    bool mEnableScore = false;
    Challenge::cChallengeObjectiveGroup* mObjectiveGroup = nullptr;
    Challenge::cChallengeObjective* mObjectives[kMaxObjectives] = {};
    int32_t mScoreRequired = 0;
    bool mScoresVisible = true;
    bool mScoringDataDirty = true;    // mScore or mScoreRequired changed since the score line was drawn
    bool mNewObjectiveGroup = false;  // a new group was set and its introduction not played yet

private:
    int32_t Listed() const;  // mNumObjectives kept within 0 to kMaxObjectives
};

// Records with no fields of their own: their components read only the dirty flag.
template <typename Derived> class PlainRecord : public IHUDData {
public:
    PlainRecord() : IHUDData(Derived::kHUDName) {}
    void Reset() override {}
};
class CentralHUDData : public PlainRecord<CentralHUDData> {
public:
    static constexpr const char* kHUDName = "CentralHUD";
};
class AnywhereToggleHUDData : public PlainRecord<AnywhereToggleHUDData> {
public:
    static constexpr const char* kHUDName = "AnywhereToggleHUD";
};
class AnywhereBrowserHUDData : public PlainRecord<AnywhereBrowserHUDData> {
public:
    static constexpr const char* kHUDName = "AnywhereBrowserHUD";
};
class GatesHUDData : public PlainRecord<GatesHUDData> {
public:
    static constexpr const char* kHUDName = "GatesHUD";
};
class GatePassedHUDData : public PlainRecord<GatePassedHUDData> {
public:
    static constexpr const char* kHUDName = "GatePassedHUD";
};
class CellmoIconHUDData : public PlainRecord<CellmoIconHUDData> {
public:
    static constexpr const char* kHUDName = "CellmoIconHUD";
};
class MOIconHUDData : public PlainRecord<MOIconHUDData> {
public:
    static constexpr const char* kHUDName = "MOIconHUD";
};
class LowBatteryHUDData : public PlainRecord<LowBatteryHUDData> {
public:
    static constexpr const char* kHUDName = "LowBatteryHUD";
};
class SubtitleHUDData : public PlainRecord<SubtitleHUDData> {
public:
    static constexpr const char* kHUDName = "SubtitleHUD";
};
class CommentHUDData : public PlainRecord<CommentHUDData> {
public:
    static constexpr const char* kHUDName = "CommentHUD";
};
class TutorialHUDData : public PlainRecord<TutorialHUDData> {
public:
    static constexpr const char* kHUDName = "TutorialHUD";
};
class WipeoutHUDData : public PlainRecord<WipeoutHUDData> {
public:
    static constexpr const char* kHUDName = "WipeoutHUD";
};
class IntentionalWipeoutHUDData : public PlainRecord<IntentionalWipeoutHUDData> {
public:
    static constexpr const char* kHUDName = "IntentionalWipeoutHUD";
};
class SessionMarkerHUDData : public PlainRecord<SessionMarkerHUDData> {
public:
    static constexpr const char* kHUDName = "SessionMarkerHUD";
};
class BalanceBoardTricksHUDData : public PlainRecord<BalanceBoardTricksHUDData> {
public:
    static constexpr const char* kHUDName = "BalanceBoardTricksHUD";
};
class PartyPlayCelebrationHUDData : public PlainRecord<PartyPlayCelebrationHUDData> {
public:
    static constexpr const char* kHUDName = "PartyPlayCelebrationHUD";
};

// The movable-object mode's record starts clean.
class MOMacroManagementData : public IHUDData {
public:
    static constexpr const char* kHUDName = "MOMacroManagement";
    MOMacroManagementData() : IHUDData(kHUDName) { Reset(); }
    void Reset() override { mDirty = false; }
};

// The record of class T when `data` is one (its mUniqueID is T's), else null.
template <typename T> T* HUDDataCast(IHUDData* data) {
    static const uint32_t kUniqueID = GetHashValue32(T::kHUDName);
    return data && data->mUniqueID == kUniqueID ? static_cast<T*>(data) : nullptr;
}

}  // namespace Vyk::HUD
