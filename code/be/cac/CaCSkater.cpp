#include "code/be/cac/CaCSkater.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "Zadivo/Animatable.h"
#include "Zadivo/FetchSys.h"
#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "code/be/cac/CACAnimator.h"
#include "code/be/cac/CACManager.h"
#include "code/pres/SkaterPresEntity.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/UCOM.h"
#include "skater/SkaterNames.h"
#include "thread/Thread.h"
#include "vykcac/CACCharacter.h"
#include "vykcac/CACManager.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"

namespace Vyk {

namespace {

Qe::Allocator::ICoreAllocator* AnimAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(dizov::kMemCategory_Anim) : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

const CaCSkater::Affine kIdentity = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();

CAC::CACManager* Editor() {
    FE::VYKCACManager* cac = dizov::SingletonHolder<FE::VYKCACManager>::Get();
    return cac ? cac->GetImpl() : nullptr;
}

}  // namespace

CaCSkater::CaCSkater() {
    mVectoralloc.mAllocator = AnimAllocator();
    mTempVectoralloc.mAllocator = AnimAllocator();
    mInterpolatedData[0].root = mInterpolatedData[0].mHipsTransform = kIdentity;
}

CaCSkater::~CaCSkater() {
    while (mReadInFlight.load()) Qe::Thread::ThreadSleep(1);
    TakeCompletedLoad();
    // A read that ended but was not handed over yet goes with this preview.
    mLoadMutex.Lock();
    if (mReadDone.IsMade() && mAnimBuffer) AnimAllocator()->Free(mAnimBuffer, 0);
    if (mReadDone.IsMade()) mAnimBuffer = nullptr;
    mReadDone.Reset();
    mLoadMutex.Unlock();
    DeInit();
    Flush();
}

void CaCSkater::Init() {
    if (mIsInit || mReadInFlight.load()) return;
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    mReadInFlight.store(true);
    if (!loader || !loader->ASyncLoad(kCaCSkaterDatabaseFile, 1, 16, this, AnimAllocator(), kCaCSkaterLoadPriority)) {
        mReadInFlight.store(false);
        OSReport("CaCSkater: %s could not be read; no preview\n", kCaCSkaterDatabaseFile);
    }
}

void CaCSkater::OnComplete(dizov::ASyncLoadOp* op) {
    const bool complete = op->GetStatus() == dizov::kASyncLoadStatus_Complete;
    void* data = nullptr;
    uint32_t size = 0;
    op->Release(&data, &size);
    if (data && !(complete && size)) {
        AnimAllocator()->Free(data, 0);
        data = nullptr;
    }
    mLoadMutex.Lock();
    mAnimBuffer = data;
    mAnimBufferSize = data ? size : 0;
    mReadDone.Make();
    mLoadMutex.Unlock();
    mReadInFlight.store(false);
}

void CaCSkater::TakeCompletedLoad() {
    mLoadMutex.Lock();
    // The device thread ends the read beside the main thread: taken once handed over, so the
    // pass that first sees it is the same on any host.
    const bool done = mReadDone.IsHandedOver();
    if (done) mReadDone.Reset();
    mLoadMutex.Unlock();
    if (!done) return;
    if (!mAnimBuffer) OSReport("CaCSkater: %s could not be read or is empty; no preview\n", kCaCSkaterDatabaseFile);
    else mIsInit = InitAnimation();
}

bool CaCSkater::InitAnimation() {
    Zadivo::PlaybackDataManager* playbacks = CAC::CACAnimator::GetPlaybackDataManager();
    Zadivo::DataBaseManager* manager = Zadivo::DataBaseManager::Get();
    mDataBase = new (dizov::kMemCategory_Anim, "Zadivo::DataBase", 0) Zadivo::DataBase(manager);
    bool owned = false;
    auto fail = [&](const char* why) {
        OSReport("CaCSkater: %s: %s; no preview\n", kCaCSkaterDatabaseFile, why);
        if (!owned && mAnimBuffer) AnimAllocator()->Free(mAnimBuffer, 0);
        mAnimBuffer = nullptr;
        mIsInit = true;  // DeInit takes down what was built
        DeInit();
        return false;
    };
    if (!mDataBase) return fail("no memory for the database");
    if (!mDataBase->SetDBContent(mAnimBuffer, mAnimBufferSize, Zadivo::E_DELETE)) return fail("the database refuses the file");
    owned = true;
    mAnimBuffer = nullptr;  // the database's now
    mHierarchy = mDataBase->GetHierarchy();
    const uint32_t n = mHierarchy ? uint32_t(mHierarchy->mNbBones) : 0;
    if (n == 0) return fail("the database has no skeleton");
    if (!playbacks) return fail("no front end to hold its playback data");
    // Names match whatever their case.
    mHipsBone = mHierarchy->GetBone(Util::FastString<30>("hips"));
    mSkateboardBone = mHierarchy->GetBone(Util::FastString<30>("skateboard_root"));
    if (mHipsBone < 0 || mSkateboardBone < 0) return fail(mHipsBone < 0 ? "the skeleton has no bone hips" : "the skeleton has no bone skateboard_root");

    AnimCmdSys::ACSParams params;
    params.SetSQTMatrixMaximums(6, 3, 13, 1, 2);
    params.SetSQTMatrixAverages(3.0f, 1.0f, 6.0f, 1.0f, 2.0f);
    std::vector<int32_t> table(2 * size_t(n));
    for (uint32_t i = 0; i < n; ++i) table[i] = mHierarchy->Parents()[i], table[n + i] = mHierarchy->Mirrors()[i];
    AnimCmdSys::Skeleton skeleton(table.data(), n, n, &mVectoralloc);
    mFetchSys = new (dizov::kMemCategory_Anim, "Zadivo::FetchSys", 0) Zadivo::FetchSys(manager, mHierarchy, mJobCode, 1, 3, 0.5f, true, Zadivo::VBR);
    if (!mFetchSys || !mFetchSys->IsValid() || !skeleton.IsValid()) return fail("no fetch system");
    mCommandSystem = new (dizov::kMemCategory_Anim, "AnimCmdSys::AnimCommandSystem", 0)
        AnimCmdSys::AnimCommandSystem(&skeleton, 1, mFetchSys, nullptr, &mTempVectoralloc, params);
    if (!mCommandSystem || !mCommandSystem->IsValid()) return fail("no pose command system");
    mPlaybackData = new (dizov::kMemCategory_Anim, "PlaybackData", 0) Zadivo::PlaybackData(playbacks, Skater::Names::szSkaterFullPlaybackData, 0);
    if (!mPlaybackData) return fail("no memory for the playback data");
    mPlaybackData->mACS = mCommandSystem;
    mPlaybackData->mFetchSys = mFetchSys;
    mPlaybackData->mHir = mHierarchy;
    mPlaybackData->mDBList.push_back(mDataBase);

    DataPostBlend& d = mInterpolatedData[0];
    d.mPoseBuffer.assign(n, kIdentity);
    d.playerIndex = 0;
    d.root = d.mHipsTransform = kIdentity;
    return true;
}

void CaCSkater::DeInit() {
    if (!mIsInit) return;
    if (mPlaybackData) {
        mPlaybackData->mACS = nullptr;
        mPlaybackData->mFetchSys = nullptr;
        mPlaybackData->mDBList.clear();
    }
    dizov::Delete(mPlaybackData);
    mPlaybackData = nullptr;
    dizov::Delete(mCommandSystem);
    mCommandSystem = nullptr;
    dizov::Delete(mFetchSys);
    mFetchSys = nullptr;
    dizov::Delete(mDataBase);  // and the file image it took
    mDataBase = nullptr;
    mHierarchy = nullptr;
    mIsInit = false;
}

void CaCSkater::Flush() {
    for (std::unique_ptr<SkaterPresEntity>& m : mModels) m.reset();
}

assman::cAssetID CaCSkater::GetPlayerRecipeID() const {
    assman::cAssetID id = assman::kNullAssetID;
    if (CAC::CACManager* editor = Editor()) editor->GetCharacterAssetID(id, CAC::PLAYER1);
    return id;
}

SkaterPresEntity* CaCSkater::GetSkaterPresEntityFromPlayerIndex(int32_t playerIndex) const {
    const int32_t index = GetIndexFromPlayerIndex(playerIndex);
    return index >= 0 && index < int32_t(kModels) ? mModels[size_t(index)].get() : nullptr;
}

CaCSkater::Vector3 CaCSkater::GetHipsPos(uint32_t) const {
    const Affine m = mInterpolatedData[0].mHipsTransform * mInterpolatedData[0].root;
    return Vector3(m.wAxis.x, m.wAxis.y, m.wAxis.z);
}

CaCSkater::Vector3 CaCSkater::GetDeckPos(uint32_t) const {
    const DataPostBlend& d = mInterpolatedData[0];
    if (mSkateboardBone < 0 || size_t(mSkateboardBone) >= d.mPoseBuffer.size()) return GetHipsPos(0);
    const Affine m = (d.mPoseBuffer[size_t(mSkateboardBone)] * d.mHipsTransform) * d.root;
    return Vector3(m.wAxis.x, m.wAxis.y, m.wAxis.z);
}

bool CaCSkater::UpdatePresEntity(std::unique_ptr<SkaterPresEntity>& model, int32_t, const Zadivo::HierarchyData* hierarchy) {
    if (model) return true;
    CharacterAssetManager* assets = dizov::SingletonHolder<CharacterAssetManager>::Get();
    Character::CharacterEntity* recipe = assets ? assets->GetRecipe(GetPlayerRecipeID()) : nullptr;
    if (!recipe || recipe->GetNumParts(0) == 0) return false;
    recipe->Lock();
    model.reset(new SkaterPresEntity(recipe->GetTInstances(0), recipe->GetNumParts(0), hierarchy));
    recipe->Unlock();
    // A recipe read from its file carries no name of its own: the editor's is the one asked for.
    const char* name = recipe->mRecipeName.c_str();
    if (!*name && Editor() && Editor()->GetProCharacterToLoad()) name = Editor()->GetProCharacterToLoad();
    OSReport("CaCSkater: %s ready: LOD 0 %u parts\n", name, recipe->GetNumParts(0));
    return true;
}

void CaCSkater::UpdatePresEntity() {
    ++mUpdates;
    TakeCompletedLoad();
    FE::VYKCACManager* cac = dizov::SingletonHolder<FE::VYKCACManager>::Get();
    if (!cac || !cac->IsLoaded() || !mIsInit) return;
    UpdatePresEntity(mModels[0], 0, mHierarchy);
    DataPostBlend& d = mInterpolatedData[0];
    CAC::CaCCharacterManager* figure = cac->GetImpl()->GetEntity(0);
    Zadivo::IAnimatable* animatable = figure ? UCOM::QueryInterface<Zadivo::IAnimatable>(figure) : nullptr;
    if (!mModels[0] || !animatable) return;
    auto* anim = static_cast<Zadivo::Animatable*>(animatable);
    if (!anim->GetAnimProp().mIsPlaying) {
        std::fill(d.mPoseBuffer.begin(), d.mPoseBuffer.end(), kIdentity);
        return;
    }
    const Zadivo::PoseBufferExt<AnimCmdSys::Matrix>& pose = anim->GetPoseBuffer();
    const Zadivo::HierarchyData* animated = pose.GetHierarchy();
    const std::vector<Affine>& invBind = mModels[0]->GetInvBindPoses();
    // The editor's rig and the presentation skeleton need not have the same bone count.
    const size_t n = std::min({size_t(animated ? uint32_t(animated->mNbBones) : 0), d.mPoseBuffer.size(), invBind.size()});
    for (size_t i = 0; i < n && pose.Get(); ++i) d.mPoseBuffer[i] = invBind[i] * pose.Get()[i];
    mIsAnimationPlaying = true;
}

}  // namespace Vyk
