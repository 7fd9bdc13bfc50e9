#pragma once
// One trick's scoring settings, copied from its attribute collection (class scoring_trick) and
// numbered by the trick database. A value type: an invalid record (unknown trick, index past the
// database, no database) answers -1 through its getters.

#include <cstdint>

#include "vykscore/ScorableID.h"

namespace Attrib::Gen {
class scoring_trick;
}

namespace Vyk::Score {

class TrickDatabase;

// The controller gesture a trick shows; its values belong to the controller input.
enum eVykControllerGesture : int32_t { eVykControllerGesture_None = 0 };

class TrickScoringSettings {
public:
    TrickScoringSettings() = default;                         // the empty record
    explicit TrickScoringSettings(uint32_t trickIndex);       // LookupTrick(index)
    explicit TrickScoringSettings(const char* trickName);     // LookupTrick(name)

    void LookupTrick(uint32_t trickIndex);   // invalid when the index is at or past the database
    void LookupTrick(const char* trickName); // by the lower-cased name's key
    void Set(const Attrib::Gen::scoring_trick& trick, uint32_t trickIndex);  // fills and validates
    void Set(const TrickScoringSettings& other);  // the flag always; the rest only from a valid one

    bool IsValid() const { return mIsValid; }
    int32_t GetTrickIndexAsInt() const { return mIsValid ? int32_t(mTrickIndex) : -1; }
    EScorableID GetScorableID() const { return mIsValid ? mScorableID : eScorableID_INVALID; }
    EScorableID GetFakieVariantID() const { return mIsValid ? mFakieVariantID : eScorableID_INVALID; }
    ETrickType GetTrickType() const { return mTrickType; }
    const char* GetTrickName() const { return GetScorableIDString(mScorableID); }

    static TrickDatabase* sTrickDatabase;  // the database every lookup uses (null before one exists)

    const char* mTrickNameHal = nullptr;  // label of the display name
    int32_t mBaseScore = 0;
    uint32_t mTrickIndex = 0;
    EScorableID mScorableID = eScorableID_INVALID;
    EScorableID mFakieVariantID = eScorableID_INVALID;
    EScorableID mSwitchVariantID = eScorableID_INVALID;  // nothing fills it yet
    ETrickType mTrickType = eTrickTypeNone;
    bool mIsValid = false;
    ETrickDifficulty mDifficulty = eTrickDifficultyNone;
    ETrickType mTrickTutorialType = eTrickTypeNone;
    const char* mTrickDescriptionHal = nullptr;
    uint32_t mSubstituteTrickGroup = 0;  // tricks of one group may stand in for each other
    float mMinTrickTime = 0.0f;          // seconds before the trick's beginning is announced
    uint32_t mTrickBookSortingIndex = 1;
    eVykControllerGesture mTrickGesture = eVykControllerGesture_None;
    uint64_t mTrickAttribKey = 0;  // key of the trick's collection
};

}  // namespace Vyk::Score
