#include "vykscore/TrickScoringSettings.h"

#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Key.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykscore/TrickDatabase.h"

namespace Vyk::Score {

TrickDatabase* TrickScoringSettings::sTrickDatabase = nullptr;

TrickScoringSettings::TrickScoringSettings(uint32_t trickIndex) { LookupTrick(trickIndex); }

TrickScoringSettings::TrickScoringSettings(const char* trickName) { LookupTrick(trickName); }

void TrickScoringSettings::LookupTrick(uint32_t trickIndex) {
    mIsValid = false;
    if (!sTrickDatabase || trickIndex >= sTrickDatabase->GetNumTricksInAttribulator()) return;
    const Attrib::Gen::scoring_trick trick(sTrickDatabase->GetTrickKey(trickIndex), 0);
    Set(trick, trickIndex);
}

void TrickScoringSettings::LookupTrick(const char* trickName) {
    mIsValid = false;
    if (!sTrickDatabase || !trickName) return;
    const uint64_t key = Attrib::StringToLowerCaseKey(trickName);
    if (!Attrib::FindCollection(Attrib::Gen::scoring_trick::kClassKey, key)) return;
    const int32_t index = sTrickDatabase->FindTrickIndexFromKey(key);
    if (index < 0) return;
    const Attrib::Gen::scoring_trick trick(key, 0);
    Set(trick, uint32_t(index));
}

void TrickScoringSettings::Set(const Attrib::Gen::scoring_trick& trick, uint32_t trickIndex) {
    mTrickNameHal = trick.TrickNameHal().get();
    mTrickDescriptionHal = trick.TrickDescriptionHal().get();
    mTrickType = static_cast<ETrickType>(int32_t(trick.TrickType()));
    mDifficulty = static_cast<ETrickDifficulty>(int32_t(trick.Difficulty()));
    mSubstituteTrickGroup = trick.SubstituteTrickGroup();
    mTrickBookSortingIndex = trick.TrickBookSortingIndex();
    mScorableID = ScorableIDFromData(trick.ScorableID());
    mMinTrickTime = trick.MinTrickTime();
    mFakieVariantID = ScorableIDFromData(trick.FakieVariantID());
    mTrickGesture = static_cast<eVykControllerGesture>(int32_t(trick.TrickGesture()));
    mBaseScore = trick.BaseScore();
    mTrickTutorialType = static_cast<ETrickType>(int32_t(trick.TrickTutorialType()));
    mTrickAttribKey = trick.GetCollection();
    mTrickIndex = trickIndex;
    mIsValid = true;
}

void TrickScoringSettings::Set(const TrickScoringSettings& other) {
    mIsValid = other.mIsValid;
    if (!other.mIsValid) return;
    const EScorableID keptSwitchVariant = mSwitchVariantID;
    *this = other;
    mSwitchVariantID = keptSwitchVariant;
}

}  // namespace Vyk::Score
