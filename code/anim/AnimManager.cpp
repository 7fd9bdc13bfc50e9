#include "code/anim/AnimManager.h"

#include <cstdio>
#include <cstring>

#include "Zadivo/FetchSys.h"
#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "platform/os/OSReport.h"

namespace Anim {

namespace {

using AnimCmdSys::SQTExt;

const Util::FastString<36> kSkater("Skater");
const Util::FastString<36> kGameplay("Gameplay");

// The pose registered at start-up: every bone set (bone 6 when the skeleton has one).
void FillBindPose(SQTExt* pose, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        pose[i].mScale = {1.0f, 1.0f, 1.0f};
        pose[i].mQuat = {1.0f, 0.0f, 0.0f, 0.0f};
        pose[i].mTrans = i == 0 ? zt::math::fpu::Vector4Template<float>(1.0f, 0.0f, 0.0f, 1.0f)
                                : zt::math::fpu::Vector4Template<float>(float(i % 2), float((i + 1) % 2), 0.0f, 1.0f);
    }
    if (n > 6) pose[6].mTrans = {5.0f, 0.0f, 0.0f, 1.0f};
}

}  // namespace

bool AnimManager::InitAnimSystem(Qe::Allocator::ICoreAllocator* allocator, AnimCmdSys::IJobScheduler*) {
    mVectoralloc.mAllocator = allocator;
    mJobCodeHandle = nullptr;
    if (!allocator || !mPlaybackDataManager) {
        OSReport("Anim: no allocator or playback data manager for the animation system\n");
        return false;
    }
    char path[64];
    std::snprintf(path, sizeof(path), "%s%s", "data\\", kGameplayDatabase);

    Zadivo::DataBaseManager* manager = Zadivo::DataBaseManager::Get();
    Zadivo::DataBase* db = new Zadivo::DataBase(manager);
    db->SetDBContent(path);
    const Zadivo::HierarchyData* h = db->GetHierarchy();
    if (!h || h->mNbBones == 0) {
        OSReport("Anim: %s has no skeleton; the animation system is not started\n", path);
        delete db;
        return false;
    }
    const uint32_t n = h->mNbBones;

    AnimCmdSys::ACSParams params;
    params.SetSQTMatrixMaximums(16, 0, 17, 0, 2);
    params.SetSQTMatrixAverages(15.0f, 0.0f, 25.0f, 0.0f, 2.0f);
    params.MaxNBlendCommandsPerAnimEntity = 4;
    params.MaxRegisteredSQTBuffers = 1;
    params.mode = AnimCmdSys::IMMEDIATE;
    params.fetchmode = AnimCmdSys::FETCHBLEND;
    params.category = AnimCmdSys::JOB_CATEGORY_0;

    // The skeleton copies parents and mirror partners out of the big-endian hierarchy.
    xvectoralloc::XVectorAllocator skelAlloc = mVectoralloc;
    skelAlloc.mAllocFlag = Qe::Allocator::AllocFlags(0);
    int32_t* table = static_cast<int32_t*>(mVectoralloc.PrivateAlloc(8 * n, 0, "AnimSkeletonTable"));
    if (!table) {
        delete db;
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) table[i] = h->Parents()[i], table[n + i] = h->Mirrors()[i];
    AnimCmdSys::Skeleton* skel = new AnimCmdSys::Skeleton(table, n, 0, &skelAlloc);
    mVectoralloc.PrivateFree(table);

    Zadivo::FetchSys* fetch = new Zadivo::FetchSys(manager, h, mJobCodeHandle, 1, 16, 0.5f, true, Zadivo::VBR);
    AnimCmdSys::AnimCommandSystem* acs =
        new AnimCmdSys::AnimCommandSystem(skel, 1, fetch, nullptr, &mVectoralloc, params);
    delete skel;
    if (!fetch->IsValid() || !acs->IsValid()) {
        OSReport("Anim: the pose command or fetch system could not be made\n");
        delete acs;
        delete fetch;
        delete db;
        return false;
    }

    Zadivo::PlaybackData* pd = new Zadivo::PlaybackData(mPlaybackDataManager, kSkater, 0);
    pd->mACS = acs;
    pd->mFetchSys = fetch;
    pd->mHir = h;
    pd->mDBList.push_back(db);

    SQTExt* pose = static_cast<SQTExt*>(
        mVectoralloc.PrivateAlloc(n * uint32_t(sizeof(SQTExt)), Qe::Allocator::MEM_TEMP, "BindPoseSQTs"));
    if (pose) {
        FillBindPose(pose, n);
        mBindPoseId = acs->RegisterFixedSQT(pose);
        mVectoralloc.PrivateFree(pose);
    }
    return true;
}

bool AnimManager::DeInitAnimSystem() {
    if (mPlaybackDataManager) {
        if (Zadivo::PlaybackData* pd = mPlaybackDataManager->GetPlaybackData(kSkater, 0)) {
            delete pd->mACS;
            delete pd->mFetchSys;
            delete pd;
        }
    }
    if (Zadivo::DataBase* db = Zadivo::DataBaseManager::Get()->GetDataBase(kGameplay)) delete db;
    mBindPoseId = AnimCmdSys::kInvalidId;
    return true;
}

}  // namespace Anim
