#pragma once
// The create-a-skater editor's animator: loads "data\anim/cacanim.abin" on demand, builds the
// animation runtime around it (database, playback data "CACSkater" in the front end's
// playback-data manager, fetch and pose command systems, the "rig_TPose" bind pose), gives the
// associated figure a pose player (Anim::cCACAnim), advances it and returns to the chosen idle
// clip whenever a clip ends.
//
// The file loader completes the read on its device thread; the runtime is built from it on the
// main thread, at the next call that asks. A read that fails, an empty file or one the database
// refuses is reported and the animator counts as loaded without clips: the editor opens with its
// figure unanimated rather than waiting for ever.
#include <atomic>
#include <cstdint>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "dizov/FileLoader.h"
#include "dizov/XVectorAllocator.h"
#include "platform/os/HandOver.h"
#include "thread/Mutex.h"
#include "vykcac/CACAnim.h"
#include "vykcac/ICACAnimator.h"
#include "ztcore/FastString.h"

namespace Zadivo {
class PlaybackData;
class PlaybackDataManager;
class FetchSys;
class DataBase;
struct HierarchyData;
}

namespace Vyk::CAC {

inline constexpr const char* kCACAnimationDBName = "cacanim";
inline constexpr const char* kCACAnimationFile = "data\\anim/%s.abin";
inline constexpr const char* kCACBindPose = "rig_TPose";
inline constexpr const char* kCACPlaybackDataName = "CACSkater";
inline constexpr int32_t kCACAnimationLoadPriority = -2000;

class CACAnimator : public ICACAnimator, public dizov::ASyncLoadCallback {
public:
    CACAnimator();
    ~CACAnimator() override;  // waits for a read in flight, then Purge
    CACAnimator(const CACAnimator&) = delete;
    CACAnimator& operator=(const CACAnimator&) = delete;

    void Init() override;
    void Purge() override;
    void AssociateToEntity(Vyk::Entity* animEntity) override;
    void DisassociateFromEntity() override;
    void Update(uint32_t dT) override;
    void PlayAnimation(eCaCAnimation anim) override;
    void SetIdleAnimation(eCaCAnimation anim, bool force) override;
    bool Enabled() override { return true; }
    bool IsAnimLoaded() override;
    bool IsAnimLoading() override;
    void OnComplete(dizov::ASyncLoadOp* op) override;  // the device thread
    bool IsReadInFlight() const { return mReadInFlight.load(); }  // the read has not called back yet

    // The playback-data manager the runtime registers with: the front end's.
    static Zadivo::PlaybackDataManager* GetPlaybackDataManager();

    Anim::cCACAnim* GetAnim() const { return mAnim; }
    eCaCAnimation GetCurrentAnimation() const { return mCurrentAnimation; }
    eCaCAnimation GetIdleAnimation() const { return mIdleAnimation; }
    const Util::FastString<36>& GetClipName(eCaCAnimation anim) const { return mAnimations[anim]; }
    Zadivo::PlaybackData* GetPlaybackData() const { return mPlaybackData; }
    const AnimCmdSys::SQTExt* GetBindPose() const { return mBindPoseSQTs; }

private:
    void TakeCompletedLoad();  // main thread
    bool InitAnimation();      // false, reported, with nothing built
    void MakeAnim();

    Anim::cCACAnim* mAnim = nullptr;
    eCaCAnimation mCurrentAnimation = eCaCAnimation_None;
    eCaCAnimation mIdleAnimation = eCaCAnimation_Idle;
    Zadivo::PlaybackData* mPlaybackData = nullptr;
    const Zadivo::HierarchyData* mAnimHierarchy = nullptr;
    Util::FastString<36> mAnimations[eCaCAnimation_MAX];
    AnimCmdSys::SQTExt* mBindPoseSQTs = nullptr;
    xvectoralloc::XVectorAllocator mVectoralloc, mTempVectoralloc;
    Zadivo::FetchSys* mFetchSys = nullptr;
    AnimCmdSys::AnimCommandSystem* mZadivoCommandSystem = nullptr;
    void* mAnimBuffer = nullptr;
    uint32_t mAnimBufferSize = 0;
    uint8_t mIsAnimLoaded = 0, mIsAnimLoading = 0;

    Zadivo::DataBase* mDataBase = nullptr;  // the one built over mAnimBuffer, which it owns
    Vyk::Entity* mEntity = nullptr;         // associated; given its player once the runtime exists
    void* mJobCode = nullptr;
    // The read's outcome, handed from the device thread to the main thread.
    Qe::Thread::Mutex mLoadMutex;
    std::atomic<bool> mReadInFlight{false};
    platform::os::HandOver mReadDone;  // mLoadMutex, with the buffer and mReadOk
    bool mReadOk = false;
};

}  // namespace Vyk::CAC
