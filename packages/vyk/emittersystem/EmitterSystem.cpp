#include "emittersystem/EmitterSystem.h"

#include <cmath>
#include <cstring>

#include "audioassetmanager/AudioAssetManager.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "TwMalloc/ICoreAllocator.h"
#include "ztmath/Random.h"

namespace Vyk::Audio {

EmitterSystem* EmitterSystem::gEmitterSystem = nullptr;

namespace {

zt::IResourceAllocator* TreeMemory() {
    dizov::XAllocator* x = dizov::XAllocator::Instance();
    return x ? x->GetResourceAllocator(dizov::kMemCategory_Audio) : nullptr;
}

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Normalises in place; false (and v untouched) when it has no usable length.
bool Normalise(float v[3]) {
    const float l = Length(v);
    if (!(l > 1e-6f) || !std::isfinite(l)) return false;
    for (int i = 0; i < 3; ++i) v[i] /= l;
    return true;
}

bool IsUsableSize(float s) { return std::isfinite(s) && s >= 0.0f; }

}  // namespace

EmitterSystem::EmitterSystem(void* swapBlock, int32_t blockSize, int32_t unused, int32_t slotSize, AudioAssetManager& assets,
                             dizov::FileLoader& loader, Qe::Allocator::ICoreAllocator& allocator)
    : mAudioAssetManager(assets), mFileLoader(loader), mCoreAllocator(allocator) {
    gEmitterSystem = this;
    const int32_t slots = slotSize > 0 ? blockSize / slotSize : 0;
    mSwapBank = mAudioAssetManager.CreateSwapBank(swapBlock, unused, slotSize, slots, false);
}

EmitterSystem::~EmitterSystem() {
    // A derived class has left game play in its own destructor (the hooks are gone by now); what
    // is left here needs none of them.
    if (mbInGamePlay) {
        UnloadDataFiles();
        mEmitterVolumeTree.DeInit(TreeMemory());
        mbInGamePlay = 0;
    }
    if (mSwapBank >= 0) {
        mAudioAssetManager.UnloadAllSwapSlots(mSwapBank);
        mAudioAssetManager.FreeSwapBank(mSwapBank);
    }
    mSwapBank = -1;
    mGameState = 0;
    if (gEmitterSystem == this) gEmitterSystem = nullptr;
}

void EmitterSystem::EnableEmitterSwap(bool on) {
    if (on) {
        mStatus = eEmitterSwapStatus_Enabled;
        return;
    }
    if (mStatus != eEmitterSwapStatus_Enabled) return;
    DetachRandomEmitters();
    ChangeEmitters(0);
    mStatus = eEmitterSwapStatus_Unloading;
}

float EmitterSystem::ConvertDistanceToVolume(float d, int32_t type) {
    switch (type) {
    case 0: return (1.0f - d) * (1.0f - d);
    case 1: return 1.0f - d * d;
    case 2: return (1.0f - d) * (1.0f - d) * (1.0f - d);
    case 3: return 1.0f - d * d * d;
    case 4: return 1.0f - d;
    case 5: return d * d;
    case 6: return 2.0f * d - d * d;
    case 7: return d * d * d;
    case 8: return 1.0f - (1.0f - d) * (1.0f - d) * (1.0f - d);
    case 9: return d;
    default: return 1.0f;
    }
}

// ---- game play ----

void EmitterSystem::EnterGamePlay(const float boxMin[3], const float boxMax[3], const char* const* files, int32_t count) {
    float lo[3] = {boxMin[0], boxMin[1], boxMin[2]}, hi[3] = {boxMax[0], boxMax[1], boxMax[2]};
    bool zero = true;
    for (int i = 0; i < 3; ++i) zero = zero && lo[i] == 0.0f && hi[i] == 0.0f;
    if (zero)
        for (int i = 0; i < 3; ++i) lo[i] = -1000.0f, hi[i] = 1000.0f;
    mEmitterVolumeTree.Init(VolumeTree::Box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]), TreeMemory());
    LoadDataFiles(files, count);
    mbInGamePlay = 1;
}

void EmitterSystem::LoadDataFiles(const char* const* files, int32_t count) {
    if (count > kMaxFiles) {
        if (!mReportedFiles) OSReport("EmitterSystem: %d emitter data files asked for, %d taken\n", int(count), int(kMaxFiles));
        mReportedFiles = true;
        count = kMaxFiles;
    }
    mNumFiles = count < 0 ? 0 : count;
    for (int32_t i = 0; i < mNumFiles; ++i)
        if (!mpDataFile[i] && files && files[i]) LoadDataFile(i, files[i]);
}

bool EmitterSystem::LoadDataFile(int32_t index, const char* name) {
    if (std::strlen(name) >= kFileNameBytes) {
        if (!mReportedName) OSReport("EmitterSystem: emitter data file name too long: %.40s...\n", name);
        mReportedName = true;
        return false;
    }
    std::memcpy(mpFileNames[index], name, std::strlen(name) + 1);
    uint32_t size = 0;
    void* data = mFileLoader.SyncLoad(name, &size, 1, 16, &mCoreAllocator);
    if (!data) return false;  // no volumes from this file
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int32_t count = size >= 4 ? int32_t(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]) : -1;
    if (count < 0 || uint64_t(count) * kRecordBytes > uint64_t(size) - 4) {
        if (!mReportedCount) OSReport("EmitterSystem: %s: %d volumes do not fit its %u bytes; refused\n", name, int(count), unsigned(size));
        mReportedCount = true;
        mCoreAllocator.Free(data, 0);
        return false;
    }
    mpDataFile[index] = data;
    const auto* records = reinterpret_cast<const tEmitterVolume*>(bytes + 4);
    for (int32_t i = 0; i < count; ++i) {
        const tEmitterVolume& v = records[i];
        const float size3[3] = {v.size[0], v.size[1], v.size[2]};
        const float pos[3] = {v.pos[0], v.pos[1], v.pos[2]};
        if (!IsUsableSize(size3[0]) || !IsUsableSize(size3[1]) || !IsUsableSize(size3[2]) || !std::isfinite(pos[0]) ||
            !std::isfinite(pos[1]) || !std::isfinite(pos[2])) {
            if (!mReportedSizes) OSReport("EmitterSystem: %s: volume %d has a size or place that is not a number or negative; dropped\n", name, int(i));
            mReportedSizes = true;
            continue;
        }
        if (mNumVolumes >= kMaxVolumes) {
            if (!mReportedVolumes) OSReport("EmitterSystem: more than %u emitter volumes; the rest are dropped\n", unsigned(kMaxVolumes));
            mReportedVolumes = true;
            break;
        }
        const float half = std::fmax(size3[0], std::fmax(size3[1], size3[2]));
        mEmitterVolumeTree.Insert(&v, VolumeTree::Box(pos[0] - half, pos[1] - half, pos[2] - half, pos[0] + half, pos[1] + half, pos[2] + half));
        ++mNumVolumes;
    }
    return true;
}

void EmitterSystem::UnloadDataFiles() {
    for (int32_t f = 0; f < kMaxFiles; ++f) {
        if (!mpDataFile[f]) continue;
        const uint8_t* bytes = static_cast<const uint8_t*>(mpDataFile[f]);
        const int32_t count = int32_t(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
        const auto* records = reinterpret_cast<const tEmitterVolume*>(bytes + 4);
        for (int32_t i = 0; i < count; ++i) mEmitterVolumeTree.Remove(&records[i]);
        mCoreAllocator.Free(mpDataFile[f], 0);
        mpDataFile[f] = nullptr;
        mpFileNames[f][0] = '\0';
    }
    mNumVolumes = 0;
    mNumFiles = 0;
}

void EmitterSystem::ExitGamePlay() {
    DetachRandomEmitters();
    ChangeEmitters(0);
    for (uint32_t i = mNumVolumeStatus; i-- > 0;)
        if (RemoveVolume(i)) DropVolumeStatus(i);
    UnloadDataFiles();
    mEmitterVolumeTree.DeInit(TreeMemory());
    mbInGamePlay = 0;
}

void EmitterSystem::DetachRandomEmitters() {
    for (uint32_t i = 0; i < mNumEmitterStatus; ++i) {
        tEmitterStatus& s = mEmitterStatusList[i];
        if (s.pState) DetachState(s.pState);
        s.pState = nullptr;
    }
}

// ---- the frame ----

void EmitterSystem::Update(float seconds, const float listener[3]) {
    // 1. Random emitters whose unload finished.
    for (uint32_t i = mNumEmitterStatus; i-- > 0;) {
        tEmitterStatus& s = mEmitterStatusList[i];
        if (s.loadStatus != eEmitterLoadStatus_Unloading || mAudioAssetManager.AsyncToSwapSlotStatus(mSwapBank, s.slot) != eAssetStatus_Empty)
            continue;
        s.slot = -1;
        s.loadStatus = eEmitterLoadStatus_NotLoaded;
        --numRamdomTriggersLoaded;
        if (s.remove) DropRandomEmitter(i);
    }
    // 2. The environment's random emitters.
    if (mbInGamePlay) {
        CheckWorldPainter();
        UpdateRandomEmitters();
        LoadRandomEmitter();
        PlayRandomEmitter(seconds);
    }
    // 3. Volumes whose unload finished.
    for (uint32_t i = mNumVolumeStatus; i-- > 0;) {
        const tEmitterVolumeStatus& s = mEmitterVolumeList[i];
        if (s.loadStatus == eEmitterLoadStatus_Unloading && mAudioAssetManager.AsyncToSwapSlotStatus(mSwapBank, s.slot) == eAssetStatus_Empty)
            DropVolumeStatus(i);
    }
    // 4. The volumes around the listener.
    if (mbInGamePlay) {
        for (uint32_t i = 0; i < mNumVolumeStatus; ++i) mEmitterVolumeList[i].touched = 0;
        SearchTree(listener);
        RemoveUntouchedVolumes();
        UpdateVolumeList();
    }
    // 5. The swap bank's way down.
    UpdateSwapStatus();
}

void EmitterSystem::UpdateSwapStatus() {
    if (mStatus == eEmitterSwapStatus_Unloading && mAudioAssetManager.AllSwapSlotsUnloaded(mSwapBank)) {
        mAudioAssetManager.UnresolveAllSwapSlots(mSwapBank);
        mStatus = eEmitterSwapStatus_Unresolving;
    } else if (mStatus == eEmitterSwapStatus_Unresolving && mAudioAssetManager.AreAllSwapSlotsUnresolved(mSwapBank)) {
        mStatus = eEmitterSwapStatus_Disabled;
    }
}

// ---- random emitters ----

void EmitterSystem::CheckWorldPainter() {
    const uint64_t key = GetEmitterKey();
    if (key != mEmitterKey) ChangeEmitters(key);
}

void EmitterSystem::ChangeEmitters(uint64_t key) {
    mEmitterKey = key;
    for (uint32_t i = mNumEmitterStatus; i-- > 0;) {
        tEmitterStatus& s = mEmitterStatusList[i];
        if (s.loadStatus == eEmitterLoadStatus_NotLoaded) {
            DropRandomEmitter(i);
            continue;
        }
        s.remove = 1;
        // A playing one unloads once it has finished.
        if (s.loadStatus == eEmitterLoadStatus_Loaded && !s.pState) {
            mAudioAssetManager.UnloadFromSwapSlot(mSwapBank, s.slot, true);
            s.loadStatus = eEmitterLoadStatus_Unloading;
        }
    }
    if (key != 0) {
        const int32_t n = GetNumEmitters(key);
        for (int32_t i = 0; i < n && mNumEmitterStatus < kMaxRandomEmitters; ++i) {
            tEmitterStatus& s = mEmitterStatusList[mNumEmitterStatus++];
            s = tEmitterStatus();
            s.key = GetRandomEmitterKey(key, i);
            s.weight = GetEmitterWeight(key, i);
        }
    }
    mTimeSinceLast = 0.0f;
    mNextRandomTime = ChooseTimeForNextRandomEmitter(key);
}

void EmitterSystem::UpdateRandomEmitters() {
    for (uint32_t i = 0; i < mNumEmitterStatus; ++i) {
        tEmitterStatus& s = mEmitterStatusList[i];
        if (s.pState && !IsStateAttached(s.pState)) {
            s.pState = nullptr;
            if (s.loadStatus == eEmitterLoadStatus_Loaded) {
                mAudioAssetManager.UnloadFromSwapSlot(mSwapBank, s.slot, true);
                s.loadStatus = eEmitterLoadStatus_Unloading;
            }
        } else if (s.loadStatus == eEmitterLoadStatus_Loaded && !s.pState) {
            ++s.tick;
        }
    }
}

void EmitterSystem::LoadRandomEmitter() {
    if (numRamdomTriggersLoaded >= maxRandomTriggers) return;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < mNumEmitterStatus; ++i) {
        const tEmitterStatus& s = mEmitterStatusList[i];
        if (s.loadStatus == eEmitterLoadStatus_NotLoaded && !s.remove && s.weight > 0) sum += uint32_t(s.weight);
    }
    if (sum == 0) return;
    const uint32_t r = zt::math::Random() % sum;
    uint32_t running = 0;
    tEmitterStatus* chosen = nullptr;
    for (uint32_t i = 0; i < mNumEmitterStatus && !chosen; ++i) {
        tEmitterStatus& s = mEmitterStatusList[i];
        if (s.loadStatus != eEmitterLoadStatus_NotLoaded || s.remove || s.weight <= 0) continue;
        running += uint32_t(s.weight);
        if (running > r) chosen = &s;
    }
    if (!chosen) return;
    const int32_t slot = mAudioAssetManager.FindFreeSlot(mSwapBank, eSearchDirection_Forwards, nullptr);
    if (slot < 0) return;
    char name[kFileNameBytes];
    if (!GetEmitterFilename(chosen->key, name, sizeof name)) return;
    if (!mAudioAssetManager.AsyncLoadToSwapSlot(name, mSwapBank, slot, eAssetType(kSwapAssetType), 0)) return;
    chosen->loadStatus = eEmitterLoadStatus_Loaded;
    chosen->tick = 0;
    chosen->slot = slot;
    ++numRamdomTriggersLoaded;
}

void EmitterSystem::PlayRandomEmitter(float seconds) {
    if (mEmitterKey == 0) return;
    mTimeSinceLast += seconds;
    if (!(mTimeSinceLast > mNextRandomTime)) return;
    tEmitterStatus* oldest = nullptr;
    for (uint32_t i = 0; i < mNumEmitterStatus; ++i) {
        tEmitterStatus& s = mEmitterStatusList[i];
        if (s.loadStatus != eEmitterLoadStatus_Loaded || s.pState || s.remove) continue;
        if (mAudioAssetManager.AsyncToSwapSlotStatus(mSwapBank, s.slot) != eAssetStatus_Loaded) continue;
        if (!oldest || s.tick > oldest->tick) oldest = &s;
    }
    if (oldest) PlayEmitter(*oldest);
    mTimeSinceLast = 0.0f;
    mNextRandomTime = ChooseTimeForNextRandomEmitter(mEmitterKey);
}

void EmitterSystem::DropRandomEmitter(uint32_t i) {
    for (uint32_t k = i + 1; k < mNumEmitterStatus; ++k) mEmitterStatusList[k - 1] = mEmitterStatusList[k];
    --mNumEmitterStatus;
}

// ---- volumes ----

float EmitterSystem::DistanceInVolume(const tEmitterVolume& volume, const float listener[3]) {
    const float size[3] = {volume.size[0], volume.size[1], volume.size[2]};
    const float v[3] = {listener[0] - volume.pos[0], listener[1] - volume.pos[1], listener[2] - volume.pos[2]};
    float f[3] = {volume.orientation[0], volume.orientation[1], volume.orientation[2]};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float s[3], u[3];
    bool ellipsoid = !(size[0] == size[1] && size[1] == size[2]);
    if (ellipsoid) {
        // A forward along the world's up (or of no length) gives no side axis: a sphere of the
        // first size then.
        ellipsoid = Normalise(f);
        if (ellipsoid) Cross(up, f, s), ellipsoid = Normalise(s);
        if (ellipsoid) Cross(f, s, u), ellipsoid = Normalise(u);
    }
    if (!ellipsoid) {
        if (!(size[0] > 0.0f)) return -1.0f;
        const float d = Length(v) / size[0];
        return d < 1.0f ? d : -1.0f;
    }
    const float a = size[0] > 0.0f ? Dot(v, f) / size[0] : 0.0f;
    const float b = size[1] > 0.0f ? Dot(v, u) / size[1] : 0.0f;
    const float c = size[2] > 0.0f ? Dot(v, s) / size[2] : 0.0f;
    const float d = std::sqrt(a * a + b * b + c * c);
    return d < 1.0f ? d : -1.0f;
}

void EmitterSystem::SearchTree(const float listener[3]) {
    VolumeTree::tManagedOctTreeCollisionInfo found;
    const VolumeTree::Box cube(listener[0] - 0.5f, listener[1] - 0.5f, listener[2] - 0.5f, listener[0] + 0.5f, listener[1] + 0.5f,
                               listener[2] + 0.5f);
    mEmitterVolumeTree.GetCollisions(cube, found);
    for (const tEmitterVolume* volume : found.Data) {
        if (!volume) continue;
        const uint32_t states = volume->states;
        if ((states & mGameState) != states) continue;
        const float d0 = DistanceInVolume(*volume, listener);
        if (d0 < 0.0f) continue;
        float d = d0;
        const float inner = volume->innerRadius;
        if (inner > 0.0f) d = d < inner || inner >= 1.0f ? 0.0f : (d - inner) / (1.0f - inner);
        UpdateOrAddVolume(volume, d, d0);
    }
}

const tEmitterVolumeStatus* EmitterSystem::FindVolumeStatus(const tEmitterVolume* volume) const {
    for (uint32_t i = 0; i < mNumVolumeStatus; ++i)
        if (mEmitterVolumeList[i].pVolume == volume) return &mEmitterVolumeList[i];
    return nullptr;
}

void EmitterSystem::UpdateOrAddVolume(const tEmitterVolume* volume, float d, float d0) {
    if (volume->Key() == 0) return;
    tEmitterVolumeStatus* status = const_cast<tEmitterVolumeStatus*>(FindVolumeStatus(volume));
    if (status) {
        if (status->loadStatus == eEmitterLoadStatus_Unloading) return;
        if (GetVolumeType(status->key) == eVolumeType_MIVO && mStatus != eEmitterSwapStatus_Enabled) return;
    } else {
        if (mNumVolumeStatus >= kMaxVolumes) return;
        const uint64_t key = GetKeyFromVolume(*volume);
        int32_t slot = -1;
        if (GetVolumeType(key) == eVolumeType_MIVO) {
            if (mStatus != eEmitterSwapStatus_Enabled) return;
            if (!IsKeyInList(key, &slot)) {
                char name[kFileNameBytes];
                if (!EmitterIsValid(key) || !GetEmitterFilename(key, name, sizeof name)) return;
                slot = mAudioAssetManager.FindFreeSlot(mSwapBank, eSearchDirection_Backwards, name);
                if (slot < 0) return;  // tried again next frame
                if (!mAudioAssetManager.AsyncLoadToSwapSlot(name, mSwapBank, slot, eAssetType(kSwapAssetType), 0)) return;
            }
        }
        status = &mEmitterVolumeList[mNumVolumeStatus++];
        *status = tEmitterVolumeStatus();
        status->pVolume = volume;
        status->loadStatus = eEmitterLoadStatus_Loaded;
        status->slot = slot;
        status->key = key;
    }
    status->touched = 1;
    status->distance = d;
    status->distanceNoInner = d0;
}

bool EmitterSystem::IsKeyInList(uint64_t key, int32_t* slot) const {
    for (uint32_t i = 0; i < mNumVolumeStatus; ++i) {
        const tEmitterVolumeStatus& s = mEmitterVolumeList[i];
        if (s.key == key && s.loadStatus == eEmitterLoadStatus_Loaded && s.slot >= 0) {
            *slot = s.slot;
            return true;
        }
    }
    return false;
}

bool EmitterSystem::KeyInListMoreThanOnce(uint64_t key, int32_t slot) const {
    int32_t n = 0;
    for (uint32_t i = 0; i < mNumVolumeStatus; ++i) {
        const tEmitterVolumeStatus& s = mEmitterVolumeList[i];
        n += s.key == key && s.slot == slot && s.loadStatus == eEmitterLoadStatus_Loaded;
    }
    return n > 1;
}

bool EmitterSystem::RemoveVolume(uint32_t index) {
    tEmitterVolumeStatus& s = mEmitterVolumeList[index];
    if (s.loadStatus == eEmitterLoadStatus_Unloading) return false;
    const eVolumeType type = GetVolumeType(s.key);
    if ((type == eVolumeType_MIVO || type == eVolumeType_Music || type == eVolumeType_Ambiance) && s.pState) {
        DetachState(s.pState);
        s.pState = nullptr;
    }
    if (type == eVolumeType_MIVO && s.slot >= 0 && !KeyInListMoreThanOnce(s.key, s.slot)) {
        mAudioAssetManager.UnloadFromSwapSlot(mSwapBank, s.slot, true);
        s.loadStatus = eEmitterLoadStatus_Unloading;
        return false;
    }
    return true;
}

void EmitterSystem::RemoveUntouchedVolumes() {
    for (uint32_t i = mNumVolumeStatus; i-- > 0;)
        if (!mEmitterVolumeList[i].touched && mEmitterVolumeList[i].loadStatus != eEmitterLoadStatus_Unloading && RemoveVolume(i))
            DropVolumeStatus(i);
}

void EmitterSystem::UpdateVolumeList() {
    for (uint32_t i = 0; i < mNumVolumeStatus; ++i) {
        tEmitterVolumeStatus& s = mEmitterVolumeList[i];
        if (s.loadStatus == eEmitterLoadStatus_Unloading) continue;
        const eVolumeType type = GetVolumeType(s.key);
        const bool plays = type == eVolumeType_Music || type == eVolumeType_Ambiance ||
                           (type == eVolumeType_MIVO && s.loadStatus == eEmitterLoadStatus_Loaded &&
                            mAudioAssetManager.AsyncToSwapSlotStatus(mSwapBank, s.slot) == eAssetStatus_Loaded);
        if (!plays) continue;
        if (s.pState) UpdateVolume(s);
        else PlayVolume(s);
    }
}

void EmitterSystem::DropVolumeStatus(uint32_t i) {
    for (uint32_t k = i + 1; k < mNumVolumeStatus; ++k) mEmitterVolumeList[k - 1] = mEmitterVolumeList[k];
    --mNumVolumeStatus;
}

}  // namespace Vyk::Audio
