#pragma once
// The editor's preview skater as the front end's 3D renderer draws it: a skater presentation
// entity built on the editor character's recipe once it has parts, and each frame a skinning
// pose copied from the editor character's animation (the model's inverse bind pose times the
// animated bone), with the root and hips transforms and the hips and board bones. It loads and
// owns the presentation skeleton's database ("FullSkeleton", "data\anim/SkaterPresentationDB.abin")
// and its playback data "SkaterFull" in the front end's playback-data manager.
//
// The read completes on the file loader's thread; the runtime is built on the main thread at
// the next UpdatePresEntity. A skeleton without "hips" or "skateboard_root" (any case) is
// reported and gives no preview. Everything else runs on the main thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "assman/AssetID.h"
#include "dizov/FileLoader.h"
#include "dizov/XVectorAllocator.h"
#include "platform/os/HandOver.h"
#include "thread/Mutex.h"
#include "ztmath/Matrix.h"

namespace Zadivo {
class DataBase;
class FetchSys;
class PlaybackData;
struct HierarchyData;
}  // namespace Zadivo
namespace AnimCmdSys {
class AnimCommandSystem;
}

namespace Vyk {

class SkaterPresEntity;

inline constexpr const char* kCaCSkaterDatabaseFile = "data\\anim/SkaterPresentationDB.abin";
inline constexpr int32_t kCaCSkaterLoadPriority = -2000;
inline constexpr int32_t eEntTypCAC = 6;  // the presentation entity type of the editor's skater

class CaCSkater : public dizov::ASyncLoadCallback {
public:
    using Affine = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    static constexpr uint32_t kModels = 4;

    struct DataPostBlend {
        std::vector<Affine> mPoseBuffer;  // one per presentation bone
        Affine root, mHipsTransform;
        float boardSpeed = 0.0f;
        // All clear except the player index: a local, visible, opaque skater standing still.
        uint32_t playerIndex : 4 = 0, ghosted : 1 = 0, local : 1 = 0, collideable : 1 = 0, opacityMainCameraOnly : 1 = 0,
                               opacity : 8 = 0, wasteleported : 1 = 0, mWipingOut : 14 = 0, mHipsInShadow : 1 = 0;
    };

    CaCSkater();
    ~CaCSkater() override;  // waits for a read in flight, DeInit, then the models
    CaCSkater(const CaCSkater&) = delete;
    CaCSkater& operator=(const CaCSkater&) = delete;

    void Init();  // starts the database's read
    void OnComplete(dizov::ASyncLoadOp* op) override;  // the file loader's thread
    void DeInit();
    void Flush();  // the models go; the next update rebuilds them
    // Builds what is missing and copies this frame's pose (main thread, once a front-end frame).
    void UpdatePresEntity();
    // The model of `index` from the editor character's recipe when it has parts: true when set.
    bool UpdatePresEntity(std::unique_ptr<SkaterPresEntity>& model, int32_t index, const Zadivo::HierarchyData* hierarchy);

    assman::cAssetID GetPlayerRecipeID() const;
    SkaterPresEntity* GetSkaterPresEntityFromPlayerIndex(int32_t playerIndex) const;
    int32_t GetIndexFromPlayerIndex(int32_t playerIndex) const { return int32_t(mInterpolatedData[0].playerIndex) == playerIndex ? 0 : -1; }
    int32_t GetLocalPlayerIndex() const { return mInterpolatedData[0].local ? 0 : -1; }
    const Affine* GetSkaterBoneBuffer(uint32_t i) const { return i < 1 ? mInterpolatedData[0].mPoseBuffer.data() : nullptr; }
    uint32_t GetSkaterBoneCount() const { return uint32_t(mInterpolatedData[0].mPoseBuffer.size()); }
    Affine GetSkaterRoot(uint32_t) const { return mInterpolatedData[0].root; }
    Vector3 GetHipsPos(uint32_t i) const;
    Vector3 GetDeckPos(uint32_t i) const;
    int32_t GetHipsBone() const { return mHipsBone; }
    int32_t GetSkateboardBone() const { return mSkateboardBone; }
    bool IsInit() const { return mIsInit; }
    bool IsAnimationPlaying() const { return mIsAnimationPlaying; }
    uint32_t GetUpdateCount() const { return mUpdates; }

private:
    void TakeCompletedLoad();
    bool InitAnimation();

    DataPostBlend mInterpolatedData[1];
    xvectoralloc::XVectorAllocator mVectoralloc, mTempVectoralloc;
    bool mIsAnimationPlaying = false;
    int32_t mHipsBone = -1, mSkateboardBone = -1;
    void* mAnimBuffer = nullptr;
    uint32_t mAnimBufferSize = 0;
    std::array<std::unique_ptr<SkaterPresEntity>, kModels> mModels;
    bool mIsInit = false;

    Zadivo::DataBase* mDataBase = nullptr;
    Zadivo::FetchSys* mFetchSys = nullptr;
    AnimCmdSys::AnimCommandSystem* mCommandSystem = nullptr;
    Zadivo::PlaybackData* mPlaybackData = nullptr;
    const Zadivo::HierarchyData* mHierarchy = nullptr;
    void* mJobCode = nullptr;
    uint32_t mUpdates = 0;
    bool mReported = false;
    Qe::Thread::Mutex mLoadMutex;
    std::atomic<bool> mReadInFlight{false};
    platform::os::HandOver mReadDone;  // mLoadMutex, with the buffer
};

}  // namespace Vyk
