#include "code/be/cac/CACAnimator.h"

#include <cstdio>
#include <new>
#include <vector>

#include "Zadivo/FetchSys.h"
#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "code/fe/FrontEndManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "thread/Thread.h"

namespace Vyk::CAC {

namespace {

using AnimCmdSys::SQTExt;
using Name36 = Util::FastString<36>;

Qe::Allocator::ICoreAllocator* AnimAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(dizov::kMemCategory_Anim) : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

uint32_t PaddedBones(uint32_t n) { return 4 * ((n + 3) / 4) + 4; }

void SetIdentity(SQTExt& r) {
    r.mScale.Set(1.0f, 1.0f, 1.0f);
    r.mQuat.Set(0.0f, 0.0f, 0.0f, 1.0f);
    r.mTrans = {0.0f, 0.0f, 0.0f, 1.0f};
}

}  // namespace

CACAnimator::CACAnimator() {
    for (int32_t i = 0; i < eCaCAnimation_MAX; ++i) mAnimations[i] = Name36(kCaCAnimationClips[i]);
    mVectoralloc.mAllocator = AnimAllocator();
    mTempVectoralloc.mAllocator = AnimAllocator();
}

CACAnimator::~CACAnimator() {
    // The read's callback is the last thing it does with this object.
    while (mReadInFlight.load()) Qe::Thread::ThreadSleep(1);
    DisassociateFromEntity();
    Purge();
    if (mAnimBuffer) AnimAllocator()->Free(mAnimBuffer, 0);
    mAnimBuffer = nullptr;
}

Zadivo::PlaybackDataManager* CACAnimator::GetPlaybackDataManager() {
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    return fe ? &fe->mPlaybackDataManager : nullptr;
}

void CACAnimator::Init() {
    if (mIsAnimLoading || mIsAnimLoaded || mReadInFlight.load()) return;
    char path[dizov::kMaxLoadPathLength + 1];
    std::snprintf(path, sizeof path, kCACAnimationFile, kCACAnimationDBName);
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    mIsAnimLoading = 1;
    mReadInFlight.store(true);
    dizov::ASyncLoadOp* op = loader ? loader->ASyncLoad(path, 0, 16, this, AnimAllocator(), kCACAnimationLoadPriority) : nullptr;
    if (!op) {
        // No operation free (or no loader): nothing will call back.
        mReadInFlight.store(false);
        mLoadMutex.Lock();
        mReadDone.MakeSeen();  // made here
        mReadOk = false;
        mLoadMutex.Unlock();
    }
}

void CACAnimator::OnComplete(dizov::ASyncLoadOp* op) {
    const bool complete = op->GetStatus() == dizov::kASyncLoadStatus_Complete;
    void* data = nullptr;
    uint32_t size = 0;
    op->Release(&data, &size);
    mLoadMutex.Lock();
    if (data && !(complete && size)) {
        AnimAllocator()->Free(data, 0);
        data = nullptr;
    }
    mAnimBuffer = data;
    mAnimBufferSize = data ? size : 0;
    mReadOk = data != nullptr;
    mReadDone.Make();
    mLoadMutex.Unlock();
    mReadInFlight.store(false);
}

void CACAnimator::TakeCompletedLoad() {
    mLoadMutex.Lock();
    // The device thread ends the read beside the main thread: taken once handed over, so the
    // pass that first sees it is the same on any host.
    const bool done = mReadDone.IsHandedOver();
    const bool ok = mReadOk;
    if (done) mReadDone.Reset();
    mLoadMutex.Unlock();
    if (!done) return;
    if (!ok) {
        char path[dizov::kMaxLoadPathLength + 1];
        std::snprintf(path, sizeof path, kCACAnimationFile, kCACAnimationDBName);
        OSReport("CACAnimator: %s could not be read or is empty; the editor's figure stays unanimated\n", path);
    } else if (InitAnimation()) {
        MakeAnim();
    }
    mIsAnimLoaded = 1;
    mIsAnimLoading = 0;
}

bool CACAnimator::InitAnimation() {
    Zadivo::PlaybackDataManager* playbacks = GetPlaybackDataManager();
    Zadivo::DataBaseManager* manager = Zadivo::DataBaseManager::Get();
    mDataBase = new (dizov::kMemCategory_Anim, "Zadivo::DataBase", 0) Zadivo::DataBase(manager);
    bool owned = false;  // once indexed, the database frees the image
    auto fail = [&](const char* why) {
        OSReport("CACAnimator: %s: %s; the editor's figure stays unanimated\n", kCACAnimationDBName, why);
        Purge();
        if (!owned && mAnimBuffer) AnimAllocator()->Free(mAnimBuffer, 0);
        mAnimBuffer = nullptr;
        mAnimBufferSize = 0;
        return false;
    };
    if (!mDataBase) return fail("no memory for the database");
    if (!mDataBase->SetDBContent(mAnimBuffer, mAnimBufferSize, Zadivo::E_DELETE)) return fail("the database refuses the file");
    owned = true;
    mAnimHierarchy = mDataBase->GetHierarchy();
    const uint32_t n = mAnimHierarchy ? uint32_t(mAnimHierarchy->mNbBones) : 0;
    if (n == 0) return fail("the database has no skeleton");
    if (!playbacks) return fail("no front end to hold its playback data");

    AnimCmdSys::ACSParams params;
    params.SetSQTMatrixMaximums(2, 2, 5, 1, 2);
    params.SetSQTMatrixDefaultAverages();
    params.mode = AnimCmdSys::IMMEDIATE;
    params.fetchmode = AnimCmdSys::FETCHBLEND;
    std::vector<int32_t> table(2 * size_t(n));
    for (uint32_t i = 0; i < n; ++i) table[i] = mAnimHierarchy->Parents()[i], table[n + i] = mAnimHierarchy->Mirrors()[i];
    const int32_t traj = mAnimHierarchy->GetBone(Util::FastString<30>("Trajectory"));
    AnimCmdSys::Skeleton skeleton(table.data(), n, traj >= 0 ? uint32_t(traj) : n, &mVectoralloc);
    mFetchSys = new (dizov::kMemCategory_Anim, "Zadivo::FetchSys", 0)
        Zadivo::FetchSys(manager, mAnimHierarchy, mJobCode, 1, 2, 0.5f, true, Zadivo::RAW);
    if (!mFetchSys || !mFetchSys->IsValid() || !skeleton.IsValid()) return fail("no fetch system");
    mZadivoCommandSystem = new (dizov::kMemCategory_Anim, "AnimCmdSys::AnimCommandSystem", 0)
        AnimCmdSys::AnimCommandSystem(&skeleton, 1, mFetchSys, nullptr, &mVectoralloc, params);
    if (!mZadivoCommandSystem || !mZadivoCommandSystem->IsValid()) return fail("no pose command system");

    mPlaybackData = new (dizov::kMemCategory_Anim, "Zadivo::PlaybackData", 0) Zadivo::PlaybackData(playbacks, Name36(kCACPlaybackDataName), 0);
    if (!mPlaybackData) return fail("no memory for the playback data");
    mPlaybackData->mACS = mZadivoCommandSystem;
    mPlaybackData->mFetchSys = mFetchSys;
    mPlaybackData->mHir = mAnimHierarchy;
    mPlaybackData->mDBList.push_back(mDataBase);

    mBindPoseSQTs = static_cast<SQTExt*>(mTempVectoralloc.PrivateAlloc(PaddedBones(n) * uint32_t(sizeof(SQTExt)), 0, "CACManager::mBindPoseSQTs"));
    if (!mBindPoseSQTs) return fail("no memory for the bind pose");
    for (uint32_t i = 0; i < PaddedBones(n); ++i) SetIdentity(mBindPoseSQTs[i]);
    if (const Zadivo::DataHeaderSt* pose = mDataBase->GetPose(Name36(kCACBindPose)))
        mFetchSys->GetSQTsForPose(mFetchSys->GetPoseGuid(uint32_t(pose->mGUID)), mBindPoseSQTs);
    else
        OSReport("CACAnimator: %s has no pose %s; the clips play over the identity\n", kCACAnimationDBName, kCACBindPose);
    mAnimBuffer = nullptr;  // the database's now
    return true;
}

void CACAnimator::MakeAnim() {
    if (!mEntity || mAnim) return;
    Zadivo::PlaybackDataManager* playbacks = GetPlaybackDataManager();
    Zadivo::PlaybackData* pbd = playbacks ? playbacks->GetPlaybackData(Name36(kCACPlaybackDataName), 0) : nullptr;
    if (!pbd) return;  // nothing to animate with: the figure stands unanimated
    mAnim = new (dizov::kMemCategory_CAC, "CACCharacterManager::cCACAnim", 0) Anim::cCACAnim(mEntity, mBindPoseSQTs, pbd, kCACBindPose);
    mCurrentAnimation = eCaCAnimation_None;
}

void CACAnimator::Purge() {
    // A read that finished but was not taken yet goes too.
    mLoadMutex.Lock();
    if (mReadDone.IsMade()) {
        if (mReadOk && mAnimBuffer) AnimAllocator()->Free(mAnimBuffer, 0);
        mAnimBuffer = nullptr;
        mReadDone.Reset();
    }
    if (!mReadInFlight.load()) mIsAnimLoading = 0;
    mLoadMutex.Unlock();
    dizov::Delete(mAnim);  // it plays from the playback data about to go
    mAnim = nullptr;
    if (mBindPoseSQTs) mTempVectoralloc.PrivateFree(mBindPoseSQTs);
    mBindPoseSQTs = nullptr;
    dizov::Delete(mPlaybackData);  // unregisters itself
    mPlaybackData = nullptr;
    dizov::Delete(mDataBase);  // and the file image it took
    mDataBase = nullptr;
    mAnimHierarchy = nullptr;
    mCurrentAnimation = eCaCAnimation_None;
    mIdleAnimation = eCaCAnimation_Idle;
    mIsAnimLoaded = 0;
    dizov::Delete(mFetchSys);
    mFetchSys = nullptr;
    dizov::Delete(mZadivoCommandSystem);
    mZadivoCommandSystem = nullptr;
}

void CACAnimator::AssociateToEntity(Vyk::Entity* animEntity) {
    TakeCompletedLoad();
    dizov::Delete(mAnim);  // an earlier figure's player goes
    mAnim = nullptr;
    mEntity = animEntity;
    MakeAnim();
}

void CACAnimator::DisassociateFromEntity() {
    dizov::Delete(mAnim);
    mAnim = nullptr;
    mEntity = nullptr;
}

bool CACAnimator::IsAnimLoaded() {
    TakeCompletedLoad();
    return mIsAnimLoaded != 0;
}

bool CACAnimator::IsAnimLoading() {
    TakeCompletedLoad();
    return mIsAnimLoading != 0;
}

void CACAnimator::Update(uint32_t dT) {
    TakeCompletedLoad();
    if (!mIsAnimLoaded || !mAnim || !mPlaybackData) return;
    mAnim->AddTime(float(dT) / 1000.0f);
    AnimCmdSys::AnimCommandSystem* acs = mPlaybackData->mACS;
    acs->BeginCommandSet();
    mAnim->EvalCurrAnimWithPoseBuffer(mPlaybackData, mAnim->GetPoseBuffer().Get(), true);
    acs->EndCommandSet();
    acs->Sync();
    if (mAnim->GetAnimProp().mHasExpiredOrLooped) PlayAnimation(mIdleAnimation);
}

void CACAnimator::PlayAnimation(eCaCAnimation anim) {
    TakeCompletedLoad();
    if (!mIsAnimLoaded || !mAnim || anim < 0 || anim >= eCaCAnimation_MAX) return;
    if (anim != mIdleAnimation && anim == mCurrentAnimation) return;  // the reaction already plays
    if (mAnim->PlayAnim(mAnimations[anim], 1.0f, 0.0f)) {
        mCurrentAnimation = anim;
    } else {
        mAnim->PlayAnim(mAnimations[mCurrentAnimation], 1.0f, 0.0f);  // the clip is missing: keep what played
    }
}

void CACAnimator::SetIdleAnimation(eCaCAnimation anim, bool force) {
    if (anim == mIdleAnimation || anim < 0 || anim >= eCaCAnimation_MAX) return;
    if (force || mCurrentAnimation == mIdleAnimation) PlayAnimation(anim);
    mIdleAnimation = anim;
}

}  // namespace Vyk::CAC
