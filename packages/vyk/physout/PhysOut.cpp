#include "physout/PhysOut.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Vyk::Physics {

namespace {

template <typename Section> Section* NewSection(const char* name) {
    return new (dizov::kMemCategory_Physics, name, 0) Section();
}

template <typename Section> void ResetSection(Section* section) {
    if (section) section->SetResetValues();
}

}  // namespace

PhysOut::PhysOut()
    : mSkateboardReckoning(NewSection<PhysOut_SkateboardReckoning>("PhysOut_SkateboardReckoning")),
      mSkateboardMotion(NewSection<PhysOut_SkateboardMotion>("PhysOut_SkateboardMotion")),
      mAir(NewSection<PhysOut_Air>("PhysOut_Air")),
      mPhysics(NewSection<PhysOut_Physics>("PhysOut_Physics")),
      mGrinds(NewSection<PhysOut_Grinds>("PhysOut_Grinds")),
      mSkeleton(NewSection<PhysOut_Skeleton>("PhysOut_Skeleton")),
      mCollision(NewSection<PhysOut_Collision>("PhysOut_Collision")),
      mState(NewSection<PhysOut_State>("PhysOut_State")),
      mGround(NewSection<PhysOut_Ground>("PhysOut_Ground")),
      mSystemReckoning(NewSection<PhysOut_SystemReckoning>("PhysOut_SystemReckoning")),
      mTrick(NewSection<PhysOut_Trick>("PhysOut_Trick")),
      mAnimation(NewSection<PhysOut_Animation>("PhysOut_Animation")),
      mScoring2(NewSection<PhysOut_Scoring2>("PhysOut_Scoring2")),
      mFiltered(NewSection<PhysOut_Filtered>("PhysOut_Filtered")) {}

PhysOut::~PhysOut() {
    dizov::Delete(mSkateboardReckoning);
    dizov::Delete(mSkateboardMotion);
    dizov::Delete(mAir);
    dizov::Delete(mPhysics);
    dizov::Delete(mGrinds);
    dizov::Delete(mSkeleton);
    dizov::Delete(mCollision);
    dizov::Delete(mState);
    dizov::Delete(mGround);
    dizov::Delete(mSystemReckoning);
    dizov::Delete(mTrick);
    dizov::Delete(mAnimation);
    dizov::Delete(mScoring2);
    dizov::Delete(mFiltered);
}

void PhysOut::Reset() {
    ResetSection(mSkateboardReckoning);
    ResetSection(mSkateboardMotion);
    ResetSection(mAir);
    ResetSection(mPhysics);
    ResetSection(mGrinds);
    ResetSection(mSkeleton);
    ResetSection(mCollision);
    ResetSection(mState);
    ResetSection(mGround);
    ResetSection(mSystemReckoning);
    ResetSection(mTrick);
    ResetSection(mAnimation);
    ResetSection(mScoring2);
    ResetSection(mFiltered);
}

}  // namespace Vyk::Physics
