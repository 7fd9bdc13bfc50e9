#pragma once
// The screenshot back end (slot 13): the names of the 76 picture slots, the picture and the
// thumbnail page the front end shows, each double-buffered so that the save thread can load new
// pixels into the swap textures while the front end draws the current ones, and the cover slots
// of each profile (40 + 6 * profile + cover). It asks the screenshot manager for a picture and
// hands the finished one to the save thread.
//
// Eighteen CMPR textures are made at Init: the picture and its swap (320x240), the eight
// thumbnails of a page and their swaps (96x72). The thumbnail to save is the manager's own.
//
// Threads: the requests, OnComplete, the locks and the swaps run on the main thread; the loads
// run on the save thread between a lock and an unlock. The request and swap flags are atomics,
// the ready-to-unlock flag is written under its mutex.

#include <atomic>
#include <cstdint>

#include "code/screenshot/ScreenshotManager.h"
#include "code/wii/be/IBackEndModule.h"
#include "platform/os/OSSync.h"
#include "renderengine_base/Resources.h"
#include "ztcore/Resource.h"

namespace Vyk {
class ByteStream;
}

namespace Vyk::BE {

struct tScreenshotContextData {
    char name[24];  // terminated; all zero for a free slot
};
static_assert(sizeof(tScreenshotContextData) == 24);

class ScreenshotBackEnd : public IBackEndModule, public Screenshot::ScreenshotManager_JobDoneCallback {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Screenshot;
    static constexpr int32_t kNumSlots = 76;
    static constexpr int32_t kNumScreenshots = 40;  // slots 0-39; the covers follow
    static constexpr int32_t kCoversPerProfile = 6;
    static constexpr int32_t kNumProfiles = 6;
    static constexpr int32_t kPageSize = 8;
    static constexpr int32_t kTextureCount = 2 + 2 * kPageSize;
    static constexpr uint32_t kPictureWidth = 320, kPictureHeight = 240;
    static constexpr uint32_t kThumbnailWidth = 96, kThumbnailHeight = 72;
    static constexpr uint32_t kPicturePixels = kPictureWidth * kPictureHeight / 2;        // 38400
    static constexpr uint32_t kThumbnailPixels = kThumbnailWidth * kThumbnailHeight / 2;  // 3456
    static constexpr uint32_t kContextBytes = kNumSlots * sizeof(tScreenshotContextData);  // 1824

    ScreenshotBackEnd();
    ~ScreenshotBackEnd() override;
    void Init() override;   // textures made, flags cleared, names to zero
    void Purge() override;  // the textures released

    void DefaultData();                   // all 76 names to zero
    void ResetScreenshot(int32_t slot);   // that name to zero
    bool LoadContextData(ByteStream& stream);  // the 1824 bytes of names
    bool SaveContextData(ByteStream& stream);
    bool SaveData(ByteStream& stream);           // the current picture's 38400 pixel bytes
    bool SaveThumbnailData(ByteStream& stream);  // the thumbnail to save (zeros without one)

    // Taking and saving (main thread).
    void TakeAndSaveScreenshot(int32_t slot, const char* name);  // "cover" asks for a photo
    void TakeScreenshot();                                       // a picture to show, not saved
    void SaveScreenshot(int32_t slot, const char* name);         // the manager's current picture
    void OnComplete() override;                                  // the manager's job is done
    void OnReplaced() override;                                  // another's request dropped ours: cancelled

    // Loading: the front end locks, the save thread loads, the front end unlocks and swaps.
    void LockSwapTextures();
    void UnlockSwapTextures();
    bool LoadThumbnailData(ByteStream& stream, int32_t first, int32_t count);
    bool LoadScreenshot(ByteStream& stream);
    void UpdateSwap();

    // Covers of the current profile.
    void ResetCovers();
    void SetCoverNumber(int32_t cover);  // 0-5, or -1 for none; others refused
    int32_t GetCoverNumber() const;

    const char* GetName(int32_t slot) const;  // "" outside 0-75
    bool IsBusy() const { return bBusy.load(); }
    bool IsReadyToUnlock() const { return isReadyToUnlock.load(); }
    int32_t GetCurrentNumber() const { return currentNumber.load(); }
    int32_t GetBaseThumbnailNumber() const { return baseThumbnailNumber.load(); }
    renderengine::Texture* GetCurrentTexture() const { return currentTexture; }
    renderengine::Texture* GetThumbnailTexture(int32_t i) const { return i >= 0 && i < kPageSize ? thumbnailTextures[i] : nullptr; }
    renderengine::Texture* GetSwapThumbnailTexture(int32_t i) const {
        return i >= 0 && i < kPageSize ? swapThumbnailTextures[i] : nullptr;
    }
    bool IsSwapThumbnailLocked(int32_t i) const { return i >= 0 && i < kPageSize && mSwapThumbnailLockedSuccessFully[i].load(); }
    int32_t GetTextureCount() const;  // textures made (tests)
    static bool IsCoverSlot(int32_t slot) { return slot >= kNumScreenshots && slot < kNumSlots; }

    tScreenshotContextData mScreenshotContextData[kNumSlots] = {};  // main thread; the save thread while the game waits
    std::atomic<int32_t> currentNumber{0};
    int32_t currentWidth = 0, currentHeight = 0;
    int32_t currentPixelDataSize = 0;
    int32_t currentThumbnailPixelDataSize = 0;
    std::atomic<int32_t> baseThumbnailNumber{0};
    std::atomic<bool> bMustSaveNextScreenshot{false}, bTriggerPhotoFXOnComplete{false}, bBusy{false}, bMustSwap{false},
        bMustSwapThumbnails{false};

private:
    struct Made {
        renderengine::Texture* texture = nullptr;
        zt::Resource resource;
    };
    static bool Make(Made& made, uint32_t width, uint32_t height);
    static void Free(Made& made);
    static bool ReadPixels(ByteStream& stream, renderengine::Texture* texture, uint32_t bytes);
    void SetReadyToUnlock(bool ready);
    void CopyManagerPicture(Screenshot::ScreenshotManager& manager);
    void CopyName(int32_t slot, const char* name);
    void PhotoFX();
    int32_t CurrentProfile() const;

    // The made textures; the pointers below swap between them (main thread).
    Made mPicture[2];
    Made mThumbnails[2 * kPageSize];
    renderengine::Texture* currentTexture = nullptr;
    renderengine::Texture* swapTexture = nullptr;
    renderengine::Texture* currentThumbnailTexture = nullptr;  // the manager's: main thread
    renderengine::Texture* thumbnailTextures[kPageSize] = {};
    renderengine::Texture* swapThumbnailTextures[kPageSize] = {};
    OSMutex mReadyToUnlockMutex;
    std::atomic<bool> isReadyToUnlock{true};  // mReadyToUnlockMutex for writes
    std::atomic<bool> mSwapThumbnailLockedSuccessFully[kPageSize] = {};
    renderengine::Texture::Locked mSwapLocks[kPageSize] = {};  // main thread
};

}  // namespace Vyk::BE
