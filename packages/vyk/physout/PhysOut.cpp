#include "physout/PhysOut.h"

#include <new>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/OSReport.h"

namespace Vyk::Physics {

namespace {

constexpr unsigned int kSectionAlignment = 16;  // the matrices are kept vector-aligned

// A record without its sections would be read through null pointers later: stop here instead.
template <typename Section> Section* NewSection(Qe::Allocator::ICoreAllocator& allocator, const char* name) {
    void* block = allocator.Alloc(sizeof(Section), name, 0, kSectionAlignment, 0);
    if (!block) OSPanic(__FILE__, __LINE__, "PhysOut: out of physics memory for %s\n", name);
    return ::new (block) Section();
}

template <typename Section> void DeleteSection(Qe::Allocator::ICoreAllocator& allocator, Section* section) {
    section->~Section();
    allocator.Free(section, sizeof(Section));
}

}  // namespace

PhysOut::PhysOut() : PhysOut(*dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Physics)) {}

PhysOut::PhysOut(Qe::Allocator::ICoreAllocator& allocator)
    : mAllocator(allocator),
      mSkateboardReckoning(NewSection<PhysOut_SkateboardReckoning>(mAllocator, "PhysOut_SkateboardReckoning")),
      mSkateboardMotion(NewSection<PhysOut_SkateboardMotion>(mAllocator, "PhysOut_SkateboardMotion")),
      mAir(NewSection<PhysOut_Air>(mAllocator, "PhysOut_Air")),
      mPhysics(NewSection<PhysOut_Physics>(mAllocator, "PhysOut_Physics")),
      mGrinds(NewSection<PhysOut_Grinds>(mAllocator, "PhysOut_Grinds")),
      mSkeleton(NewSection<PhysOut_Skeleton>(mAllocator, "PhysOut_Skeleton")),
      mCollision(NewSection<PhysOut_Collision>(mAllocator, "PhysOut_Collision")),
      mState(NewSection<PhysOut_State>(mAllocator, "PhysOut_State")),
      mGround(NewSection<PhysOut_Ground>(mAllocator, "PhysOut_Ground")),
      mSystemReckoning(NewSection<PhysOut_SystemReckoning>(mAllocator, "PhysOut_SystemReckoning")),
      mAudio(NewSection<PhysOut_Audio>(mAllocator, "PhysOut_Audio")),
      mCamera(NewSection<PhysOut_Camera>(mAllocator, "PhysOut_Camera")),
      mTrick(NewSection<PhysOut_Trick>(mAllocator, "PhysOut_Trick")),
      mIntents(NewSection<PhysOut_Intents>(mAllocator, "PhysOut_Intents")),
      mAnimation(NewSection<PhysOut_Animation>(mAllocator, "PhysOut_Animation")),
      mScoring2(NewSection<PhysOut_Scoring2>(mAllocator, "PhysOut_Scoring2")),
      mFiltered(NewSection<PhysOut_Filtered>(mAllocator, "PhysOut_Filtered")),
      mOffBoard(NewSection<PhysOut_OffBoard>(mAllocator, "PhysOut_OffBoard")) {}

PhysOut::~PhysOut() {
    DeleteSection(mAllocator, mSkateboardReckoning);
    DeleteSection(mAllocator, mSkateboardMotion);
    DeleteSection(mAllocator, mAir);
    DeleteSection(mAllocator, mPhysics);
    DeleteSection(mAllocator, mGrinds);
    DeleteSection(mAllocator, mSkeleton);
    DeleteSection(mAllocator, mCollision);
    DeleteSection(mAllocator, mState);
    DeleteSection(mAllocator, mGround);
    DeleteSection(mAllocator, mSystemReckoning);
    DeleteSection(mAllocator, mAudio);
    DeleteSection(mAllocator, mCamera);
    DeleteSection(mAllocator, mTrick);
    DeleteSection(mAllocator, mIntents);
    DeleteSection(mAllocator, mAnimation);
    DeleteSection(mAllocator, mScoring2);
    DeleteSection(mAllocator, mFiltered);
    DeleteSection(mAllocator, mOffBoard);
}

void PhysOut::Reset() {
    mSkateboardReckoning->SetResetValues();
    mSkateboardMotion->SetResetValues();
    mAir->SetResetValues();
    mPhysics->SetResetValues();
    mGrinds->SetResetValues();
    mSkeleton->SetResetValues();
    mCollision->SetResetValues();
    mState->SetResetValues();
    mGround->SetResetValues();
    mSystemReckoning->SetResetValues();
    mAudio->SetResetValues();
    mCamera->SetResetValues();
    mTrick->SetResetValues();
    mIntents->SetResetValues();
    mAnimation->SetResetValues();
    mScoring2->SetResetValues();
    mFiltered->SetResetValues();
    mOffBoard->SetResetValues();
}

void PhysOut::GetSyncLog(SyncLog&) const {}

}  // namespace Vyk::Physics
