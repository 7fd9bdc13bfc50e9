#include "VAZ/VazManager.h"

#include <cstdint>

#include "VAZ/VazCameraMover.h"
#include "VAZ/VazContexts.h"
#include "VAZ/VazElements.h"
#include "VAZ/VazTake.h"
#include "platform/os/OSReport.h"
#include "ztcore/Endian.h"

namespace VAZ {

DAVErizeda* TheDAVErizeda = nullptr;
ZEZEzaro* TheZEZEzaro = nullptr;
VOZAdadiRudovid* TheVOZAdadiRudovid = nullptr;
VEZUrovudaRoradaz* TheVEZUrovudaRoradaz = nullptr;
ZAZUdozoDudezez* TheZAZUdozoDudezez = nullptr;

namespace {

struct VAZChunk {
    le<uint32_t> ID;
    le<uint32_t> Size;  // bytes after this head
};
static_assert(sizeof(VAZChunk) == 8);

struct VAZGroupRecord {
    le<uint32_t> ID;
    le<uint32_t> Size;  // bytes after ID and Size
    le<uint32_t> Handle;
    le<uint32_t> TakeCount;
};
static_assert(sizeof(VAZGroupRecord) == 16);

bool Aligned4(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

// One pass over a take-file image: each context chunk whose id names a context, and in it each
// group record with its takes, all checked to lie in their containers. A record with a take that
// does not fit or whose counts disagree is refused whole (its takes' numbers would shift) and
// reported; the walk of a container stops at the first chunk or record longer than what is left.
template <typename OnRecord> bool WalkTakeFile(const uint8_t* image, uint32_t size, OnRecord&& onRecord) {
    if (!image || size < sizeof(VAZChunk) || !Aligned4(image)) {
        OSReport("VAZ ERROR: not a take file (%u bytes) !\n", size);
        return false;
    }
    const VAZChunk* outer = reinterpret_cast<const VAZChunk*>(image);
    if (outer->Size > size - sizeof(VAZChunk)) {
        OSReport("VAZ ERROR: take file holds %u bytes of the %u it names !\n", size - 8, uint32_t(outer->Size));
        return false;
    }
    const uint8_t* p = image + sizeof(VAZChunk);
    const uint8_t* const end = p + outer->Size;
    while (end - p >= int64_t(sizeof(VAZChunk))) {
        const VAZChunk* chunk = reinterpret_cast<const VAZChunk*>(p);
        const uint32_t chunkSize = chunk->Size;
        if (chunkSize > uint64_t(end - p) - sizeof(VAZChunk) || (chunkSize & 3)) {
            OSReport("VAZ ERROR: context chunk %#08x of %u bytes does not fit its file !\n", uint32_t(chunk->ID), chunkSize);
            break;
        }
        DARUdudivu* context = TheDUREvovoriVodurad ? TheDUREvovoriVodurad->GetContextByChunkID(chunk->ID) : nullptr;
        const uint8_t* r = p + sizeof(VAZChunk);
        const uint8_t* const chunkEnd = r + chunkSize;
        while (context && chunkEnd - r >= 8) {
            const VAZGroupRecord* record = reinterpret_cast<const VAZGroupRecord*>(r);
            const uint32_t recordSize = record->Size;
            if (recordSize > uint64_t(chunkEnd - r) - 8 || (recordSize & 3)) {
                OSReport("VAZ ERROR: camera group record of %u bytes does not fit context %s !\n", recordSize, context->mName);
                break;
            }
            if (recordSize < 8) {
                OSReport("VAZ ERROR: camera group record of %u bytes in context %s has no head !\n", recordSize, context->mName);
            } else {
                const uint32_t handle = record->Handle, count = record->TakeCount;
                const uint8_t* t = r + sizeof(VAZGroupRecord);
                uint32_t left = recordSize - 8;
                const char* why = nullptr;
                uint32_t n = 0;
                for (; n < count; ++n) {
                    const VARAravIdud* take = reinterpret_cast<const VARAravIdud*>(t);
                    if (!take->Check(left, why)) break;
                    const uint32_t step = take->ComputeActualSize();
                    t += step;
                    left -= step;
                }
                if (n < count)
                    OSReport("VAZ ERROR: camera group %#08x of context %s refused: take %u: %s !\n", handle, context->mName, n, why);
                else
                    onRecord(*context, handle, r + sizeof(VAZGroupRecord), count);
            }
            r += 8 + recordSize;
        }
        p = chunkEnd;
    }
    return true;
}

}  // namespace

bool CreateRuntime() {
    if (!TheDAVAvidivuZozudev) TheDAVAvidivuZozudev = New<DAVAvidivuZozudev>("DAVAvidivuZozudev");
    if (!TheDAVErizeda) TheDAVErizeda = New<DAVErizeda>("DAVErizeda");
    if (!TheDUREvovoriVodurad) TheDUREvovoriVodurad = New<DUREvovoriVodurad>("DUREvovoriVodurad");
    return TheDAVAvidivuZozudev && TheDAVErizeda && TheDUREvovoriVodurad;
}

void DestroyRuntime() {
    Delete(TheDAVErizeda);  // its plug-ins and mover still read the other two
    TheDAVErizeda = nullptr;
    Delete(TheDUREvovoriVodurad);
    TheDUREvovoriVodurad = nullptr;
    Delete(TheDAVAvidivuZozudev);
    TheDAVAvidivuZozudev = nullptr;
}

void RAVOzozovoZadurad::RegisterChannel(ZODEzadovuZadered* handler) {
    if (!handler) return;
    mChannels.AddTail(handler);
    ++mNumChannels;
}

void RAVOzozovoZadurad::Init() {
    mCurrentChannel = mChannels.GetNode(0);
    mChannels.ForEach([](ZODEzadovuZadered* h) { h->Init(); });
}

void RAVOzozovoZadurad::OnTakeSetup() { mChannels.ForEach([](ZODEzadovuZadered* h) { h->OnTakeSetup(); }); }
void RAVOzozovoZadurad::OnTakeStart() { mChannels.ForEach([](ZODEzadovuZadered* h) { h->OnTakeStart(); }); }
void RAVOzozovoZadurad::OnTakeChange() { mChannels.ForEach([](ZODEzadovuZadered* h) { h->OnTakeChange(); }); }

void RAVOzozovoZadurad::UpdateFrameBegin(ZUZAruz* take, float dt) {
    if (take) mChannels.ForEach([&](ZODEzadovuZadered* h) { h->UpdateFrameBegin(take, dt); });
}

void RAVOzozovoZadurad::UpdateFrameEnd(ZUZAruz* take, float dt) {
    if (take) mChannels.ForEach([&](ZODEzadovuZadered* h) { h->UpdateFrameEnd(take, dt); });
}

DAVErizeda::DAVErizeda() : nPlayGenericGroupHash(StringHash("")) {}

DAVErizeda::~DAVErizeda() { Purge(); }

void DAVErizeda::Init() {
    if (!mPlaybackTake) mPlaybackTake = New<ZUZAruz>("ZUZAruz");
    if (TheDAVAvidivuZozudev) TheDAVAvidivuZozudev->InitVAZDescriptions();
    if (mChannelManager) return;
    mChannelManager = New<RAVOzozovoZadurad>("RAVOzozovoZadurad");
    if (!mChannelManager) return;
    mChannelManager->RegisterChannel(New<RIVErivedaMain>("RIVErivedaMain"));
    mChannelManager->RegisterChannel(New<RIVErivedaAssembly>("RIVErivedaAssembly"));
    mChannelManager->RegisterChannel(New<RIVErivedaSim>("RIVErivedaSim"));
    mChannelManager->RegisterChannel(New<RIVErivedaShake>("RIVErivedaShake"));
}

namespace {
template <typename T> void Replace(T*& slot, T* plugin) {
    if (slot != plugin) Delete(slot);
    slot = plugin;
}
}  // namespace

void DAVErizeda::Register(ZEZEzaro* timer) { Replace(TheZEZEzaro, timer); }
void DAVErizeda::Register(VOZAdadiRudovid* sceneManager) { Replace(TheVOZAdadiRudovid, sceneManager); }
void DAVErizeda::Register(ZAZUdozoDudezez* worldManager) { Replace(TheZAZUdozoDudezez, worldManager); }

void DAVErizeda::Register(VEZUrovudaRoradaz* genericManager) {
    Replace(TheVEZUrovudaRoradaz, genericManager);
    if (genericManager) genericManager->InitCameraGroups();
}

void DAVErizeda::Register(DIRAzozudIdezu* mover) {
    mCameraMover = mover;
    if (mover && mChannelManager) mChannelManager->Init();
}

void DAVErizeda::Resolve() {
    if (!TheVOZAdadiRudovid || !TheDUREvovoriVodurad) return;
    const int32_t count = TheVOZAdadiRudovid->GetSceneCount();
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t hash = TheVOZAdadiRudovid->GetSceneHash(i);
        TheDUREvovoriVodurad->AddCameraGroup(TheVOZAdadiRudovid->GetSceneContext(hash), hash);
    }
}

bool DAVErizeda::LoadRAZIroruzs(const uint8_t* image, uint32_t size) {
    const bool ok = WalkTakeFile(image, size, [](DARUdudivu& context, uint32_t handle, const uint8_t* takes, uint32_t count) {
        ZADOvodo* group = context.AddCameraGroup(handle);
        if (!group) return;
        for (uint32_t i = 0; i < count; ++i) {
            const VARAravIdud* take = reinterpret_cast<const VARAravIdud*>(takes);
            // An image filed twice links each take once.
            if (!group->Holds(take)) group->AddTake(take, take->ElementCounts[ASSEMBLY].nIntervals > 0);
            takes += take->ComputeActualSize();
        }
    });
    if (mCameraMover) mCameraMover->RegisterShakeData();
    return ok;
}

void DAVErizeda::UnloadRAZIroruzs(const uint8_t* image, uint32_t size) {
    WalkTakeFile(image, size, [](DARUdudivu& context, uint32_t handle, const uint8_t*, uint32_t) {
        context.RemoveCameraGroup(handle);
    });
    // Then every group of each context the file names, as the takes of the image are gone.
    if (image && size >= 8 && Aligned4(image) && TheDUREvovoriVodurad) {
        const VAZChunk* outer = reinterpret_cast<const VAZChunk*>(image);
        const uint8_t* p = image + 8;
        const uint8_t* end = p + (outer->Size <= size - 8 ? uint32_t(outer->Size) : 0);
        while (end - p >= 8) {
            const VAZChunk* chunk = reinterpret_cast<const VAZChunk*>(p);
            if (chunk->Size > uint64_t(end - p) - 8 || (chunk->Size & 3)) break;
            if (DARUdudivu* context = TheDUREvovoriVodurad->GetContextByChunkID(chunk->ID)) context->RemoveAll();
            p += 8 + uint32_t(chunk->Size);
        }
    }
    // Playback must not keep reading blocks of the released image.
    if (mPlaybackTake && TheDUREvovoriVodurad &&
        ((mPlaybackTake->pTakeData && !TheDUREvovoriVodurad->FindGroupOfTake(mPlaybackTake->pTakeData)) ||
         (mPlaybackTake->pSubTakeData && !TheDUREvovoriVodurad->FindGroupOfTake(mPlaybackTake->pSubTakeData)))) {
        mPlaybackTake->SetData(nullptr, 0.0f);
        mPlaybackDataSet = false;
        if (mCameraMover) mCameraMover->mTakePtr = GetCameraTake();
    }
    if (mCameraMover) mCameraMover->RegisterShakeData();
}

bool DAVErizeda::ChooseCameraPlaybackTrack() {
    RIDAvoru* scene = TheVOZAdadiRudovid ? TheVOZAdadiRudovid->GetActiveScene() : nullptr;
    if (scene) {
        const uint32_t hash = scene->GetSceneHash();
        const int32_t track = scene->GetCameraTrackNumber();
        const ZADOvodo* group =
            TheDUREvovoriVodurad ? TheDUREvovoriVodurad->GetCameraGroup(TheVOZAdadiRudovid->GetSceneContext(hash), hash) : nullptr;
        if (SetPlaybackCamera(group, track)) return true;
        char name[65] = {};
        TheVOZAdadiRudovid->GetNameOfSceneHash(hash, name);
        name[64] = '\0';
        OSReport("VAZ ERROR: Camera track %d not found for %s (%#08x) !\n", track, name, hash);
        return false;
    }
    const ZADOvodo* group =
        TheDUREvovoriVodurad ? TheDUREvovoriVodurad->GetCameraGroup(nPlayGenericContextID, nPlayGenericGroupHash) : nullptr;
    if (SetPlaybackCamera(group, nPlayGenericTakeIndex)) return true;
    OSReport("VAZ ERROR: Camera track %d not found for Generic (%#08x) !\n", nPlayGenericTakeIndex, nPlayGenericGroupHash);
    return false;
}

bool DAVErizeda::SetPlaybackCamera(const ZADOvodo* group, int32_t number) {
    mPlaybackDataSet = false;
    const VARAravIdud* take = nullptr;
    if (group) take = group->GetAssembly(number) ? group->GetAssembly(number) : group->GetTake(number);
    if (take && mPlaybackTake) {
        mPlaybackTake->SetData(take, 0.0f);
        if (mChannelManager) mChannelManager->OnTakeSetup();
        if (float(take->Length) > 0.0f) {
            mPlaybackDataSet = true;
            if (RIDAvoru* scene = TheVOZAdadiRudovid ? TheVOZAdadiRudovid->GetActiveScene() : nullptr) {
                if (mPlaybackTake->GetValueInt(CONTAINS_SUBTAKE) != 0)
                    scene->SetTime(mPlaybackTake->fSubParameter * mPlaybackTake->GetSubTakeLength());
                SetupAnimElevation();
            }
        }
    }
    if (mCameraMover) mCameraMover->mTakePtr = GetCameraTake();
    return mPlaybackDataSet;
}

ZUZAruz* DAVErizeda::GetCameraTake() const { return mPlaybackDataSet ? mPlaybackTake : nullptr; }

void DAVErizeda::Update(float dt) {
    if (TheZEZEzaro) TheZEZEzaro->Update();
    if ((mCameraMover && mCameraMover->mPaused) || !mPlaybackDataSet || !mPlaybackTake || !mPlaybackTake->pTakeData) return;
    ZUZAruz& take = *mPlaybackTake;
    const float length = take.GetLength();  // > 0 while playback is set
    RIDAvoru* scene = TheVOZAdadiRudovid ? TheVOZAdadiRudovid->GetActiveScene() : nullptr;
    const RIVEriveda& assembly = take.Channels[ASSEMBLY];
    if (scene && assembly.nCurrentInterval != RIVEriveda::kNoInterval) {
        if (take.GetValueInt(CONTAINS_SUBTAKE) == 0) {
            scene->HandleCameraFinished();
            return;
        }
        const uint32_t n = assembly.nCurrentInterval;
        const float subLength = take.GetSubTakeLength();
        // A sub-take without length ends its interval at once.
        float t = assembly.GetIntervalParameter(n + 1);
        if (subLength > 0.0f) {
            const float s = scene->GetTimeElapsed() / subLength;
            t = assembly.GetIntervalParameter(n) + (s - take.GetValueFloat(TAKE_START)) * (subLength / length);
        }
        if (take.SetParameter(t, false, false)) {
            if (mCameraMover) mCameraMover->OnTakeChange();
            scene->SetTime(take.fSubParameter * take.GetSubTakeLength());
            if (TheZAZUdozoDudezez) TheZAZUdozoDudezez->ResetEffects();
        }
        return;
    }
    if (scene) {
        const float t = scene->GetTimeElapsed() / length;
        take.SetParameter(t, false, false);
        if (t >= 1.0f) scene->HandleCameraFinished();
        return;
    }
    const float timeScale = mCameraMover ? mCameraMover->mSimTime : 1.0f;
    const float t = take.fParameter + timeScale * dt / length;
    take.SetParameter(t, false, false);
    if (t >= 1.0f) {
        nPlayGenericGroupHash = StringHash("");
        nPlayGenericTakeIndex = -1;
    }
}

void DAVErizeda::SetupAnimElevation() {
    mSceneElevation = 0.0f;
    RIDAvoru* scene = TheVOZAdadiRudovid ? TheVOZAdadiRudovid->GetActiveScene() : nullptr;
    if (scene && scene->IsCameraFixingElevation()) mSceneElevation = scene->GetPosition().z;
}

float DAVErizeda::GetAnimElevationFixup(const Vector3& point) const {
    RIDAvoru* scene = TheVOZAdadiRudovid ? TheVOZAdadiRudovid->GetActiveScene() : nullptr;
    if (!scene || !scene->IsCameraFixingElevation() || !TheZAZUdozoDudezez) return 0.0f;
    return TheZAZUdozoDudezez->GetGroundElevation(point, mSceneElevation) - mSceneElevation;
}

void DAVErizeda::Purge() {
    Delete(mChannelManager);
    mChannelManager = nullptr;
    DIRAzozudIdezu* mover = mCameraMover;
    mCameraMover = nullptr;
    Delete(mover);
    Replace<ZEZEzaro>(TheZEZEzaro, nullptr);
    Replace<VOZAdadiRudovid>(TheVOZAdadiRudovid, nullptr);
    Replace<VEZUrovudaRoradaz>(TheVEZUrovudaRoradaz, nullptr);
    Replace<ZAZUdozoDudezez>(TheZAZUdozoDudezez, nullptr);
    Delete(mPlaybackTake);
    mPlaybackTake = nullptr;
    mPlaybackDataSet = false;
}

}  // namespace VAZ
