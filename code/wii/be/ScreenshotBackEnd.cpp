#include "code/wii/be/ScreenshotBackEnd.h"

#include <cstring>

#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/ByteStream.h"
#include "scaffold/Crc.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztcore/ResourceAllocator.h"

namespace Vyk::BE {

namespace {

using renderengine::Texture;

constexpr uint32_t kSwapLockFlags = 3;  // the save thread writes the pixels
constexpr uint32_t kPairLockFlags = 2;
constexpr char kCoverName[] = "cover";
constexpr uint32_t kFirstCover = ScreenshotBackEnd::kNumScreenshots;

static_assert(renderengine::LOCK_CPU_WRITE == kPairLockFlags);

Screenshot::ScreenshotManager* Manager() { return dizov::SingletonHolder<Screenshot::ScreenshotManager>::Get(); }
GameMemCardMan* Cards() { return dizov::SingletonHolder<GameMemCardMan>::Get(); }
zt::IResourceAllocator* RenderMemory() { return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Render_PERM); }

bool IsPicture(const Texture* t, uint32_t width, uint32_t height) {
    return t && uint32_t(t->m_format) == renderengine::PIXELFORMAT_CMPR && t->m_width == width && t->m_height == height;
}

}  // namespace

ScreenshotBackEnd::ScreenshotBackEnd() : IBackEndModule(kSlot) { OSInitMutex(&mReadyToUnlockMutex); }

ScreenshotBackEnd::~ScreenshotBackEnd() { Purge(); }

bool ScreenshotBackEnd::Make(Made& made, uint32_t width, uint32_t height) {
    made.texture = Screenshot::MakeCmprTexture(RenderMemory(), width, height, "ScreenshotTexture", made.resource);
    if (!made.texture) return false;
    std::memset(made.texture->GetPixelData(), 0, renderengine::TextureLevelSize(width, height, 4));
    return true;
}

void ScreenshotBackEnd::Free(Made& made) {
    if (made.texture) made.texture->Release();
    if (made.resource) RenderMemory()->DoFree(made.resource);
    made = Made();
}

void ScreenshotBackEnd::Init() {
    Purge();
    currentNumber = 0;
    currentWidth = currentHeight = 0;
    baseThumbnailNumber = 0;
    bMustSaveNextScreenshot = bTriggerPhotoFXOnComplete = bBusy = bMustSwap = bMustSwapThumbnails = false;
    SetReadyToUnlock(true);
    Make(mPicture[0], kPictureWidth, kPictureHeight);
    Make(mPicture[1], kPictureWidth, kPictureHeight);
    currentTexture = mPicture[0].texture;
    swapTexture = mPicture[1].texture;
    for (int32_t i = 0; i < kPageSize; ++i) {
        Make(mThumbnails[i], kThumbnailWidth, kThumbnailHeight);
        Make(mThumbnails[kPageSize + i], kThumbnailWidth, kThumbnailHeight);
        thumbnailTextures[i] = mThumbnails[i].texture;
        swapThumbnailTextures[i] = mThumbnails[kPageSize + i].texture;
    }
    currentPixelDataSize = int32_t(kPicturePixels);
    currentThumbnailPixelDataSize = int32_t(kThumbnailPixels);
    DefaultData();
}

void ScreenshotBackEnd::Purge() {
    for (Made& made : mPicture) Free(made);
    for (Made& made : mThumbnails) Free(made);
    currentTexture = swapTexture = currentThumbnailTexture = nullptr;
    for (int32_t i = 0; i < kPageSize; ++i) {
        thumbnailTextures[i] = swapThumbnailTextures[i] = nullptr;
        mSwapThumbnailLockedSuccessFully[i] = false;
    }
}

int32_t ScreenshotBackEnd::GetTextureCount() const {
    int32_t count = 0;
    for (const Made& made : mPicture) count += made.texture ? 1 : 0;
    for (const Made& made : mThumbnails) count += made.texture ? 1 : 0;
    return count;
}

void ScreenshotBackEnd::DefaultData() { std::memset(mScreenshotContextData, 0, sizeof mScreenshotContextData); }

void ScreenshotBackEnd::ResetScreenshot(int32_t slot) {
    if (!CheckIndex(slot, 0, kNumSlots - 1, "ScreenshotBackEnd::ResetScreenshot slot")) return;
    std::memset(&mScreenshotContextData[slot], 0, sizeof mScreenshotContextData[slot]);
}

const char* ScreenshotBackEnd::GetName(int32_t slot) const {
    return slot >= 0 && slot < kNumSlots ? mScreenshotContextData[slot].name : "";
}

bool ScreenshotBackEnd::LoadContextData(ByteStream& stream) {
    static tScreenshotContextData loaded[kNumSlots];  // save thread only
    if (stream.ReadBytes(loaded, kContextBytes) != kContextBytes) return false;
    // A name without its terminator would run into the next one: the table is refused whole.
    for (const tScreenshotContextData& entry : loaded)
        if (!std::memchr(entry.name, 0, sizeof entry.name)) return false;
    std::memcpy(mScreenshotContextData, loaded, kContextBytes);
    return true;
}

bool ScreenshotBackEnd::SaveContextData(ByteStream& stream) {
    return stream.WriteBytes(mScreenshotContextData, kContextBytes) == kContextBytes;
}

bool ScreenshotBackEnd::SaveData(ByteStream& stream) {
    if (!IsPicture(currentTexture, kPictureWidth, kPictureHeight)) return false;
    return stream.WriteBytes(currentTexture->GetPixelData(), kPicturePixels) == kPicturePixels;
}

bool ScreenshotBackEnd::SaveThumbnailData(ByteStream& stream) {
    if (IsPicture(currentThumbnailTexture, kThumbnailWidth, kThumbnailHeight))
        return stream.WriteBytes(currentThumbnailTexture->GetPixelData(), kThumbnailPixels) == kThumbnailPixels;
    static const uint8_t kNone[kThumbnailPixels] = {};
    return stream.WriteBytes(kNone, kThumbnailPixels) == kThumbnailPixels;
}

void ScreenshotBackEnd::CopyName(int32_t slot, const char* name) {
    tScreenshotContextData& entry = mScreenshotContextData[slot];
    std::memset(entry.name, 0, sizeof entry.name);
    // Longer names are cut to fit with their terminator.
    if (name) std::strncpy(entry.name, name, sizeof entry.name - 1);
}

void ScreenshotBackEnd::PhotoFX() {
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres = challenges ? challenges->GetPresentationBroadcaster() : nullptr;
    if (!pres) return;
    cMsgTriggerPhotoFX flash(false);
    pres->Post(flash);
}

void ScreenshotBackEnd::TakeAndSaveScreenshot(int32_t slot, const char* name) {
    if (!CheckIndex(slot, 0, kNumSlots - 1, "ScreenshotBackEnd::TakeAndSaveScreenshot slot")) return;
    CopyName(slot, name);
    OSReport("ScreenshotBackEnd: picture %d \"%s\" asked for, to be saved\n", int(slot), mScreenshotContextData[slot].name);
    currentNumber = slot;
    bMustSaveNextScreenshot = true;
    bBusy = true;
    Screenshot::ScreenshotManager* manager = Manager();
    currentThumbnailTexture = nullptr;  // the manager's, about to go
    if (!manager) {
        bBusy = false;
        if (GameMemCardMan* cards = Cards()) cards->MCOpCancel();
        return;
    }
    manager->ClearCurrentScreenshot();
    if (name && std::strcmp(name, kCoverName) == 0) {
        manager->AskForPhoto(true, this);
        PhotoFX();  // a cover flashes when it is taken
        bTriggerPhotoFXOnComplete = false;
    } else {
        manager->AskForScreenshot(true, this);
        bTriggerPhotoFXOnComplete = true;
    }
}

void ScreenshotBackEnd::TakeScreenshot() {
    bMustSaveNextScreenshot = false;
    bBusy = true;
    Screenshot::ScreenshotManager* manager = Manager();
    currentThumbnailTexture = nullptr;
    if (!manager) {
        bBusy = false;
        if (GameMemCardMan* cards = Cards()) cards->MCOpCancel();
        return;
    }
    manager->ClearCurrentScreenshot();
    manager->AskForScreenshot(true, this);
    bTriggerPhotoFXOnComplete = true;
}

void ScreenshotBackEnd::CopyManagerPicture(Screenshot::ScreenshotManager& manager) {
    std::memcpy(currentTexture->GetPixelData(), manager.mCompressedScreenshot->GetPixelData(), kPicturePixels);
    currentThumbnailTexture =
        IsPicture(manager.mCompressedThumbnail, kThumbnailWidth, kThumbnailHeight) ? manager.mCompressedThumbnail : nullptr;
}

void ScreenshotBackEnd::OnComplete() {
    Screenshot::ScreenshotManager* manager = Manager();
    GameMemCardMan* cards = Cards();
    // A picture of another size or format than the slot's is no picture.
    if (manager && IsPicture(manager->mCompressedScreenshot, kPictureWidth, kPictureHeight) &&
        IsPicture(currentTexture, kPictureWidth, kPictureHeight)) {
        CopyManagerPicture(*manager);
        OSReport("ScreenshotBackEnd: picture %d taken%s\n", int(currentNumber.load()), bMustSaveNextScreenshot ? ", saving it" : "");
        if (bTriggerPhotoFXOnComplete) PhotoFX();
        if (bMustSaveNextScreenshot) {
            if (cards && !cards->SaveScreenshot(currentNumber)) cards->MCOpCancel();
        } else if (cards) {
            cards->MCOpComplete();
        }
    } else {
        OSReport("ScreenshotBackEnd: picture %d came without a picture of %u x %u\n", int(currentNumber.load()), kPictureWidth, kPictureHeight);
        if (cards) cards->MCOpCancel();
    }
    bBusy = false;
}

void ScreenshotBackEnd::OnReplaced() {
    // No picture comes for this request: the save-data operation waiting for it ends.
    if (GameMemCardMan* cards = Cards()) cards->MCOpCancel();
    bBusy = false;
}

void ScreenshotBackEnd::SaveScreenshot(int32_t slot, const char* name) {
    if (!CheckIndex(slot, 0, kNumSlots - 1, "ScreenshotBackEnd::SaveScreenshot slot")) return;
    currentNumber = slot;
    Screenshot::ScreenshotManager* manager = Manager();
    if (!manager || !IsPicture(manager->mCompressedScreenshot, kPictureWidth, kPictureHeight) ||
        !IsPicture(currentTexture, kPictureWidth, kPictureHeight))
        return;
    CopyManagerPicture(*manager);
    CopyName(slot, name);
    if (GameMemCardMan* cards = Cards()) cards->SaveScreenshot(slot);
}

void ScreenshotBackEnd::SetReadyToUnlock(bool ready) {
    OSLockMutex(&mReadyToUnlockMutex);
    isReadyToUnlock = ready;
    OSUnlockMutex(&mReadyToUnlockMutex);
}

void ScreenshotBackEnd::LockSwapTextures() {
    SetReadyToUnlock(false);
    for (int32_t i = 0; i < kPageSize; ++i)
        mSwapThumbnailLockedSuccessFully[i] =
            swapThumbnailTextures[i] && swapThumbnailTextures[i]->Lock(kSwapLockFlags, 0, 0, &mSwapLocks[i]);
}

void ScreenshotBackEnd::UnlockSwapTextures() {
    if (!isReadyToUnlock) SetReadyToUnlock(true);
    for (int32_t i = 0; i < kPageSize; ++i) {
        // Cleared before the unlock, so that the save thread never writes a texture handed back.
        if (mSwapThumbnailLockedSuccessFully[i].exchange(false)) mSwapLocks[i].texture->Unlock(mSwapLocks[i]);
    }
}

bool ScreenshotBackEnd::ReadPixels(ByteStream& stream, Texture* texture, uint32_t bytes) {
    if (!texture) return stream.Skip(bytes) == bytes;
    return stream.ReadBytes(texture->GetPixelData(), bytes) == bytes;
}

bool ScreenshotBackEnd::LoadThumbnailData(ByteStream& stream, int32_t first, int32_t count) {
    if (!CheckIndex(first, 0, kNumSlots - 1, "ScreenshotBackEnd::LoadThumbnailData first") || count < 0 || count > kPageSize ||
        first + count > kNumSlots) {
        SetReadyToUnlock(true);
        return false;
    }
    baseThumbnailNumber = first;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t crc = 0;
        if (stream.ReadValue(crc) != sizeof crc) {
            SetReadyToUnlock(true);
            return false;
        }
        if (!mSwapThumbnailLockedSuccessFully[i]) {
            if (stream.Skip(kThumbnailPixels) != kThumbnailPixels) {
                SetReadyToUnlock(true);
                return false;
            }
            continue;
        }
        uint8_t* pixels = mSwapLocks[i].pixelData;
        if (stream.ReadBytes(pixels, kThumbnailPixels) != kThumbnailPixels || GetCRC(pixels, kThumbnailPixels) != crc) {
            SetReadyToUnlock(true);
            return false;
        }
        bMustSwapThumbnails = true;
        bBusy = true;
    }
    SetReadyToUnlock(true);
    return true;
}

bool ScreenshotBackEnd::LoadScreenshot(ByteStream& stream) {
    bool ok = true;
    if (mSwapThumbnailLockedSuccessFully[0] && swapTexture) {
        ok = ReadPixels(stream, swapTexture, kPicturePixels);
        if (ok) {
            bMustSwap = true;
            bBusy = true;
        }
    } else {
        ok = stream.Skip(kPicturePixels) == kPicturePixels;
    }
    SetReadyToUnlock(true);
    return ok;
}

void ScreenshotBackEnd::UpdateSwap() {
    if (bMustSwap && currentTexture && swapTexture) {
        Texture::Locked a, b;
        if (currentTexture->Lock(kPairLockFlags, 0, 0, &a) && swapTexture->Lock(kPairLockFlags, 0, 0, &b)) {
            Texture* shown = currentTexture;
            currentTexture = swapTexture;
            swapTexture = shown;
            bMustSwap = false;
            bBusy = false;
            a.texture->Unlock(a);
            b.texture->Unlock(b);
        }
    }
    if (bMustSwapThumbnails) {
        for (int32_t i = 0; i < kPageSize; ++i) {
            Texture::Locked a, b;
            if (!thumbnailTextures[i] || !swapThumbnailTextures[i] || !thumbnailTextures[i]->Lock(kPairLockFlags, 0, 0, &a) ||
                !swapThumbnailTextures[i]->Lock(kPairLockFlags, 0, 0, &b))
                continue;
            Texture* shown = thumbnailTextures[i];
            thumbnailTextures[i] = swapThumbnailTextures[i];
            swapThumbnailTextures[i] = shown;
            a.texture->Unlock(a);
            b.texture->Unlock(b);
        }
        bMustSwapThumbnails = false;
        bBusy = false;
    }
}

int32_t ScreenshotBackEnd::CurrentProfile() const {
    const ProfileBackEnd* profile = BackEndManager::Get<ProfileBackEnd>();
    const int32_t p = profile ? int32_t(profile->mSettingsData.mProfileNumber) : 0;
    return p >= 0 && p < kNumProfiles ? p : 0;
}

void ScreenshotBackEnd::ResetCovers() {
    const int32_t p = CurrentProfile();
    if (GameMemCardMan* cards = Cards()) cards->ResetCovers(p);
    if (ProfileBackEnd* profile = BackEndManager::Get<ProfileBackEnd>()) profile->mProgressionData.mCoverageIndex = -1;
    SetCoverNumber(-1);
}

void ScreenshotBackEnd::SetCoverNumber(int32_t cover) {
    if (cover == -1) {
        currentNumber = -1;
        return;
    }
    if (!CheckIndex(cover, 0, kCoversPerProfile - 1, "ScreenshotBackEnd::SetCoverNumber cover")) return;
    currentNumber = int32_t(kFirstCover) + kCoversPerProfile * CurrentProfile() + cover;
}

int32_t ScreenshotBackEnd::GetCoverNumber() const {
    const int32_t first = int32_t(kFirstCover) + kCoversPerProfile * CurrentProfile();
    const int32_t n = currentNumber;
    return n >= first && n < first + kCoversPerProfile ? n - first : -1;
}

}  // namespace Vyk::BE
