#pragma once
// What the motion graph tells trick scoring, the flags of the states the skater is in, and the
// debug printers. Scoring is told, not shown: the trick, grab and riding states write the step's
// trick data on every update (the skater motion-graph state hands it on and clears it once a
// step), so a report lasts as long as its state. The flag behaviours set their flag on Begin and
// clear it on End; two overlapping states with one flag leave it clear at the first End (the
// stategraph tool's check warns of a state and a descendant carrying the same flag behaviour).

#include <cstdint>

#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

// "augment" and "mirrorAugment" name one of the ten riding modifiers of the trick data.
class SetScoreAugmentation final : public StateGraph::Behaviour {
public:
    static constexpr int32_t kNoAugment = 10;  // a text outside the ten: nothing is reported
    // The augmentation a text names (exact comparison), or kNoAugment.
    static int32_t ParseAugment(const char* text);
    SetScoreAugmentation(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;

private:
    int32_t mTrickAug;
    int32_t mMirrorTrickAug;
};

// The grab and, from the tweak input, which tweaked variant of it is held.
class ScoringGrabs final : public StateGraph::Behaviour {
public:
    ScoringGrabs(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override { Create(c); }
    virtual void Create(const StateGraph::Context& c) const;  // the work of Update

private:
    Util::FastString<30> mGrabName;
    uint8_t mHasGrabName;  // without "grabName" nothing is reported
    Util::FastString<30> mUpName, mLeftName, mDownName, mRightName;
    uint8_t mHasUp, mHasDown, mHasLeft, mHasRight;
    uint8_t mHasTweek;
    Util::FastString<36> mIntentX, mIntentY;
    Util::FastString<36> mIntentAngle, mIntentMagnitude;
    uint8_t mUseXY;
    uint8_t mInvertY;
};

// The flip or body trick: its name serves as both the trick and its gesture.
class ScoringTrick final : public StateGraph::Behaviour {
public:
    ScoringTrick(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;

private:
    Util::FastString<30> mName;
    bool mHasName;  // without "trick" nothing is reported
};

class IsDoingTrick final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
};

class IsLanding final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
};

class IsManualing final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
};

class IsAnticipating final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;
};

// Debug printers. Screen positions and frame counts come from floats: NaN and negatives give 0,
// values past the type's range its largest value. Shown names hold at most 30 characters and the
// text at most 1023; longer ones are cut.
inline constexpr int kPrintNameCapacity = 30;
inline constexpr int kPrintTextCapacity = 1023;

class PrintFilteredIntent final : public StateGraph::Behaviour {
public:
    PrintFilteredIntent(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;
    const char* GetShownName() const { return mStr; }

private:
    Util::FastString<36> mIntentName;
    char mStr[kPrintNameCapacity + 1];  // the name in upper case
    int mX, mY;
};

class PrintAnimAttribute final : public StateGraph::Behaviour {
public:
    PrintAnimAttribute(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;
    const char* GetShownName() const { return mStr; }

private:
    Util::FastString<30> mAttributeName;
    char mStr[kPrintNameCapacity + 1];
    int mX, mY;
};

// "when": "update" prints on every update, "end" (the default) once on End; letter case ignored.
class PrintTimeInState final : public StateGraph::Behaviour {
public:
    PrintTimeInState(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const StateGraph::Context& c) const override;
    void End(const StateGraph::Context& c) const override;

private:
    void Print(const StateGraph::Context& c) const;
    Util::FastString<30> mWhen;
};

class PrintText2D final : public StateGraph::Behaviour {
public:
    PrintText2D(StateGraph::State* parent, const StateGraph::IAttributeMap& a);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& c) const override;
    uint32_t GetX() const { return x; }
    uint32_t GetY() const { return y; }
    uint32_t GetNumFrames() const { return numFrames; }
    const char* GetText() const { return szText; }

private:
    uint32_t x, y, numFrames;
    char szText[kPrintTextCapacity + 1];
};

class PrintHeightOfCom final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
};

class PrintOverlay final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
};

class PrintFacingDirection final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
};

// The float of a printer's attribute as a screen position or frame count.
int32_t SaturatingInt(float v);
uint32_t SaturatingUnsigned(float v);

inline bool RegisteredSetScoreAugmentation = false;
inline bool RegisteredScoringGrabs = false;
inline bool RegisteredScoringTrick = false;
inline bool RegisteredIsDoingTrick = false;
inline bool RegisteredIsLanding = false;
inline bool RegisteredIsManualing = false;
inline bool RegisteredIsAnticipating = false;
inline bool RegisteredPrintFilteredIntent = false;
inline bool RegisteredPrintAnimAttribute = false;
inline bool RegisteredPrintTimeInState = false;
inline bool RegisteredPrintText2D = false;
inline bool RegisteredPrintHeightOfCom = false;
inline bool RegisteredPrintOverlay = false;
inline bool RegisteredPrintFacingDirection = false;

}  // namespace Vyk::Behaviours
