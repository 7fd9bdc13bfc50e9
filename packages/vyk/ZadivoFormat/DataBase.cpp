#include "ZadivoFormat/DataBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Zadivo {

namespace {

using Name36 = Util::FastString<36>;

// Bounds of one chunk's payload, as block offsets.
struct Span {
    uint32_t begin, end;
    bool Holds(uint64_t offset, uint64_t bytes) const {
        return offset % 4 == 0 && offset >= begin && offset + bytes <= end;
    }
};

// Everything the later code reads of a block, checked before any of it is indexed or written.
class BlockCheck {
public:
    BlockCheck(const uint8_t* block, uint32_t size) : mBlock(block), mSize(size) {}

    template <typename T> const T* At(uint32_t offset) const { return reinterpret_cast<const T*>(mBlock + offset); }
    const DataHeaderSt* Header(uint32_t offset) const { return At<DataHeaderSt>(offset); }

    // The chain's start, or false when even the first header does not fit.
    bool Start(uint32_t& start) const {
        if (mSize < sizeof(DataHeaderSt)) return false;
        start = uint32_t(Header(0)->mType) == kChunkFileHeader ? Align16(sizeof(DataHeaderSt)) : 0;
        return true;
    }

    // Walks the chain: f(offset, header, payload span) for every chunk; false on a bad link.
    template <typename F> bool Walk(F&& f) const {
        uint32_t pos = 0;
        if (!Start(pos)) return false;
        while (pos < mSize) {
            if (uint64_t(pos) + sizeof(DataHeaderSt) > mSize) return false;
            const DataHeaderSt* h = Header(pos);
            const uint32_t size = h->mSize;
            if (size == 0) return true;
            const uint32_t type = h->mType;
            if (size < sizeof(DataHeaderSt) || size % 4 != 0 || uint64_t(pos) + size > mSize) return false;
            if (type < kChunkFileHeader || type > kChunkSequence) return false;
            const uint32_t payload = std::min(Align16(pos + sizeof(DataHeaderSt)), pos + size);
            if (!f(pos, h, Span{payload, pos + size})) return false;
            pos += size;
        }
        return pos == mSize;
    }

    bool Hierarchy(const Span& s) const {
        if (!s.Holds(s.begin, sizeof(HierarchyData))) return false;
        const HierarchyData* h = At<HierarchyData>(s.begin);
        const uint32_t n = h->mNbBones, parts = h->mNbParts;
        if (parts > kMaxParts) return false;
        const uint64_t namesAt = Align4(uint32_t(8 + 8ull * n + 36ull * parts));
        if (!s.Holds(s.begin, namesAt + 20ull * n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t parent = h->Parents()[i], mirror = h->Mirrors()[i];
            if (parent < -1 || parent >= int32_t(i)) return false;  // chaining needs parents first
            if (mirror < 0 || uint32_t(mirror) >= n) return false;
        }
        for (uint32_t p = 0; p < parts; ++p) {
            const HierarchyPart& part = h->Parts()[p];
            if (uint64_t(uint32_t(part.mPartOffset)) + uint32_t(part.mNbBones) > n) return false;
        }
        return true;
    }

    // Part words and each part's first word; hierarchy index in range.
    bool PartWords(const Span& s, uint32_t wordsAt, uint32_t count, uint32_t hierarchyParts) const {
        if (!s.Holds(wordsAt, 4ull * count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t word = At<be<uint32_t>>(wordsAt)[i];
            const uint64_t partAt = uint64_t(s.begin) + (word & 0xFFFFFF);
            if (!s.Holds(partAt, 4)) return false;
            const uint32_t header = *At<be<uint32_t>>(uint32_t(partAt));
            if (((header >> 1) & 31) >= hierarchyParts) return false;
        }
        return true;
    }

    bool Pose(const Span& s, uint32_t hierarchyParts) const {
        if (!s.Holds(s.begin, 4)) return false;
        const uint32_t count = *At<be<uint32_t>>(s.begin);
        if (count > kMaxParts) return false;
        return PartWords(s, s.begin + 4, count, hierarchyParts);
    }

    bool Clip(const Span& s, uint32_t hierarchyParts) const {
        if (!s.Holds(s.begin, sizeof(AnimationData))) return false;
        const AnimationData* c = At<AnimationData>(s.begin);
        const float fps = c->mFPS, frames = c->mNbFrames;
        if (!(std::isfinite(fps) && fps > 0.0f && std::isfinite(frames) && frames > 0.0f)) return false;
        if (!PartWords(s, s.begin + sizeof(AnimationData), c->NbParts(), hierarchyParts)) return false;
        // Attribute records, each leading to the next; the value at the record's next 16 bytes.
        uint64_t rec = uint64_t(s.begin) + uint32_t(c->mAttributesOffset);
        for (uint32_t i = 0; i < c->NbAttributes(); ++i) {
            if (!s.Holds(rec, sizeof(AttributeHeader_))) return false;
            const AttributeHeader_* a = At<AttributeHeader_>(uint32_t(rec));
            static constexpr uint32_t kValueBytes[4] = {4, 16, 0, 24};
            const uint32_t value = a->mAttributeType < 4 ? kValueBytes[a->mAttributeType] : 0;
            if (value && !s.Holds(Align16(uint32_t(rec) + sizeof(AttributeHeader_)), value)) return false;
            const uint32_t next = a->mSize;
            if (i + 1 < c->NbAttributes() && next < sizeof(AttributeHeader_)) return false;
            rec += next;
        }
        // Blend-pose parts: two stream names, a key count and 4-byte keys.
        const uint32_t blendParts = c->NbBlendPoseParts();
        const uint64_t table = uint64_t(s.begin) + uint32_t(c->mBlendPosePartsOffsetsOffset);
        if (blendParts && !s.Holds(table, 4ull * blendParts)) return false;
        for (uint32_t i = 0; i < blendParts; ++i) {
            const uint64_t part = uint64_t(s.begin) + uint32_t(At<be<uint32_t>>(uint32_t(table))[i]);
            if (!s.Holds(part, 52)) return false;
            const uint32_t keys = *At<be<uint32_t>>(uint32_t(part) + 48);
            if (!s.Holds(part + 52, 4ull * keys)) return false;
            for (uint32_t k = 0; k < keys; ++k) {
                const uint16_t frame = *At<be<uint16_t>>(uint32_t(part) + 52 + 4 * k + 2);
                if (frame > 127) return false;
            }
        }
        return true;
    }

    bool Names(const Span& s, uint64_t at, uint64_t count, uint32_t bytes) const {
        return count == 0 || s.Holds(at, count * bytes);
    }

    bool BlendSpace(const Span& s) const {
        if (!s.Holds(s.begin, sizeof(BlendSpaceData))) return false;
        const BlendSpaceData* b = At<BlendSpaceData>(s.begin);
        if (!Names(s, uint64_t(s.begin) + uint32_t(b->mAnimationNamesOffset), uint32_t(b->mNbAnimations), 24)) return false;
        const uint32_t anims = b->mNbAnimations;
        uint64_t set = uint64_t(s.begin) + uint32_t(b->mVolumeSetsOffset);
        for (uint32_t i = 0; i < b->mNbVolumeSets; ++i) {
            if (!s.Holds(set, 44)) return false;
            const uint32_t setSize = *At<be<uint32_t>>(uint32_t(set));
            const uint32_t dims = *At<be<uint32_t>>(uint32_t(set) + 28);
            const uint32_t nbVolumes = *At<be<uint32_t>>(uint32_t(set) + 36);
            if (dims > b->mMaxNbDimensions || dims > 16) return false;
            if (!Names(s, set + *At<be<uint32_t>>(uint32_t(set) + 32), dims, 20)) return false;
            uint64_t vol = set + *At<be<uint32_t>>(uint32_t(set) + 40);
            for (uint32_t v = 0; v < nbVolumes; ++v) {
                if (!s.Holds(vol, 24)) return false;
                const uint32_t volSize = *At<be<uint32_t>>(uint32_t(vol));
                const uint64_t idx = vol + *At<be<uint32_t>>(uint32_t(vol) + 4);
                if (!s.Holds(idx, 4ull * (dims + 1))) return false;
                for (uint32_t k = 0; k <= dims; ++k)
                    if (At<be<uint32_t>>(uint32_t(idx))[k] >= anims) return false;
                if (!s.Holds(vol + *At<be<uint32_t>>(uint32_t(vol) + 8), 4ull * (dims + 1))) return false;
                if (!s.Holds(vol + *At<be<uint32_t>>(uint32_t(vol) + 12), 4ull * (dims + 1) * (dims + 1))) return false;
                const uint32_t coords = *At<be<uint32_t>>(uint32_t(vol) + 16);
                if (!s.Holds(vol + 20, 4ull * coords * (dims + 1))) return false;
                if (v + 1 < nbVolumes && volSize < 24) return false;
                vol += volSize;
            }
            if (i + 1 < b->mNbVolumeSets && setSize < 44) return false;
            set += setSize;
        }
        return true;
    }

    bool Node(uint32_t type, const Span& s) const {
        switch (type) {
            case kChunkBlendSpace: return BlendSpace(s);
            case kChunkPhaseBlend: {
                if (!s.Holds(s.begin, sizeof(PhaseBlendData))) return false;
                const uint32_t n = At<PhaseBlendData>(s.begin)->mNbChildren;
                return Names(s, s.begin + 36ull, n, 24);
            }
            case kChunkSwitch: {
                if (!s.Holds(s.begin, sizeof(SwitchNodeData))) return false;
                const SwitchNodeData* w = At<SwitchNodeData>(s.begin);
                const uint32_t n = w->mNbChildren;
                return Names(s, uint64_t(s.begin) + uint32_t(w->mChildrenOffset), n, 24) &&
                       Names(s, uint64_t(s.begin) + uint32_t(w->mAttrValuesOffset), n, 20);
            }
            case kChunkSequence: {
                if (!s.Holds(s.begin, sizeof(SequenceNodeData))) return false;
                const uint32_t n = At<SequenceNodeData>(s.begin)->mNbChildren;
                return Names(s, s.begin + 4ull, n, 24);
            }
            default: return true;
        }
    }

    bool PhysicsParams(const Span& s) const {
        if (!s.Holds(s.begin, sizeof(PhysicsParamData_))) return false;
        return s.Holds(s.begin + 16ull, 112ull * uint32_t(*At<be<uint32_t>>(s.begin)));
    }

private:
    const uint8_t* mBlock;
    uint32_t mSize;
};

}  // namespace

// ---- Hierarchy and physics accessors

const Util::StoredFastString<30>* HierarchyData::GetNames() const {
    const uint32_t at = Align4(8 + 8 * uint32_t(mNbBones) + 36 * uint32_t(mNbParts));
    return reinterpret_cast<const Util::StoredFastString<30>*>(reinterpret_cast<const uint8_t*>(this) + at);
}

int32_t HierarchyData::GetBone(const Util::FastString<30>& name) const {
    const Util::StoredFastString<30>* names = GetNames();
    for (uint32_t i = 0; i < mNbBones; ++i)
        if (names[i].Get() == name) return int32_t(i);
    return -1;
}

bool HierarchyData::GetPartIndex(const Util::FastString<36>& name, uint32_t& index) const {
    for (index = 0; index < mNbParts; ++index)
        if (Parts()[index].mPartName.Get() == name) return true;
    return false;
}

const PhysicsParamBoneData_* PhysicsParamData_::GetBone(const Util::FastString<30>& name) const {
    for (uint32_t i = 0; i < mNbBones; ++i)
        if (Bones()[i].mBoneName.Get() == name) return &Bones()[i];
    return nullptr;
}

int32_t PhysicsParamData_::GetParentID(const HierarchyData& hierarchy, int32_t bone) const {
    const uint32_t n = hierarchy.mNbBones;
    if (bone < 0 || uint32_t(bone) >= n) return -1;
    const Util::StoredFastString<30>* names = hierarchy.GetNames();
    // Parents precede children in a checked hierarchy, so this walk ends.
    for (int32_t p = hierarchy.Parents()[bone]; p >= 0; p = hierarchy.Parents()[p])
        if (GetBone(names[p].Get())) return p;
    return -1;
}

// ---- DataBase

DataBase::DataBase(DataBaseManager* manager) : mDatabaseManager(manager) {
    if (manager) mDBIndex = manager->AddDataBase(this);
    for (int32_t& m : mPartNameMapping) m = -1;
}

DataBase::~DataBase() { Clear(); }

DataHeaderSt* DataBase::Find(const Map& map, const Name36& name) {
    auto it = std::lower_bound(map.begin(), map.end(), name, [](const auto& e, const Name36& n) { return e.first < n; });
    return it != map.end() && it->first == name ? it->second : nullptr;
}

DataHeaderSt* DataBase::ByIndex(const Map& map, uint32_t id) {
    const uint32_t index = (id >> 5) & 2047;
    return index < map.size() ? map[index].second : nullptr;
}

void DataBase::Enter(Map& map, const Name36& name, DataHeaderSt* chunk) {
    auto it = std::lower_bound(map.begin(), map.end(), name, [](const auto& e, const Name36& n) { return e.first < n; });
    if (it != map.end() && it->first == name) it->second = chunk;  // a later chunk of a name wins
    else map.insert(it, {name, chunk});
}

const HierarchyData* DataBase::GetHierarchy() const {
    if (!mHierarchy) return nullptr;
    const uint32_t at = Align16(uint32_t(reinterpret_cast<char*>(mHierarchy) - mBuffer) + sizeof(DataHeaderSt));
    return reinterpret_cast<const HierarchyData*>(mBuffer + at);
}

const DataHeaderSt* DataBase::GetFileHeader() const {
    if (!mBuffer) return nullptr;
    const DataHeaderSt* first = reinterpret_cast<const DataHeaderSt*>(mBuffer);
    return uint32_t(first->mType) == kChunkFileHeader ? first : nullptr;
}

const PhysicsParamData_* DataBase::GetPhysicsParam(const Name36& name) const {
    uint32_t readable = 0;
    return GetPhysicsParam(name, readable);
}

const PhysicsParamData_* DataBase::GetPhysicsParam(const Name36& name, uint32_t& readable) const {
    readable = 0;
    DataHeaderSt* h = Find(mPhysicsParams, name);
    if (!h) return nullptr;
    // The chain was checked whole: the chunk ends inside the block, mSize bytes from its header.
    const uint32_t chunk = uint32_t(reinterpret_cast<char*>(h) - mBuffer);
    const uint32_t at = Align16(chunk + sizeof(DataHeaderSt));
    const uint32_t end = chunk + uint32_t(h->mSize);
    readable = end > at ? end - at : 0;
    return reinterpret_cast<const PhysicsParamData_*>(mBuffer + at);
}

void DataBase::Clear() {
    if (mDatabaseManager && mDBIndex != kNoSlot) mDatabaseManager->RemoveDataBase(mDBIndex);
    mDatabaseManager = nullptr;
    mDBIndex = kNoSlot;
    ClearContent();
}

void DataBase::ClearContent() {
    if (mBuffer && mDeletionPolicy == E_DELETE && mBufferOwner) mBufferOwner->Free(mBuffer);
    mBuffer = nullptr;
    mBufferOwner = nullptr;
    mBufferSize = 0;
    mHierarchy = nullptr;
    mAnimations.clear(), mClips.clear(), mPoses.clear(), mPhysicsParams.clear();
}

Qe::Allocator::ICoreAllocator* DataBase::AnimAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(dizov::kMemCategory_Anim) : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

bool DataBase::SetDBContent(void* buffer, uint32_t size, DeletionPolicy policy, Qe::Allocator::ICoreAllocator* owner) {
    if (!buffer) {
        ClearContent();  // the slot stays this database's, so its ids stay valid
        mDeletionPolicy = policy;
        return true;
    }
    if (!mDatabaseManager || mDBIndex == kNoSlot) return false;
    if (reinterpret_cast<uintptr_t>(buffer) % 4 != 0) return false;
    const uint8_t* block = static_cast<const uint8_t*>(buffer);
    const BlockCheck check(block, size);

    // First pass: links, types, counts and the hierarchy (the last one in the chain).
    uint32_t clips = 0, poses = 0, hierarchyAt = 0, hierarchyParts = 0;
    bool hasHierarchy = false, ok = check.Walk([&](uint32_t pos, const DataHeaderSt* h, const Span& s) {
        switch (uint32_t(h->mType)) {
            case kChunkClip: ++clips; return true;
            case kChunkPose: ++poses; return true;
            case kChunkHierarchy:
                if (!check.Hierarchy(s)) return false;
                hasHierarchy = true, hierarchyAt = pos;
                hierarchyParts = check.At<HierarchyData>(s.begin)->mNbParts;
                return true;
            case kChunkPhysicsParams: return check.PhysicsParams(s);
            default: return check.Node(h->mType, s);
        }
    });
    if (!ok || clips > kMaxClipsOrPoses || poses > kMaxClipsOrPoses) return false;
    // Second pass: clip and pose payloads against the hierarchy their part words name.
    ok = check.Walk([&](uint32_t, const DataHeaderSt* h, const Span& s) {
        const uint32_t type = h->mType;
        if (type != kChunkClip && type != kChunkPose) return true;
        if (type == kChunkClip && !check.Clip(s, hierarchyParts)) return false;
        if (type == kChunkPose && !check.Pose(s, hierarchyParts)) return false;
        // Only a checked clip is known to hold its fields.
        const uint32_t parts = type == kChunkClip ? check.At<AnimationData>(s.begin)->NbParts() : 0;
        return hasHierarchy || parts == 0;
    });
    if (!ok) return false;
    const bool processed = uint32_t(check.Header(0)->mType) == kChunkFileHeader && uint32_t(check.Header(0)->mGUID) != 0;
    if (!processed && hasHierarchy && !mDatabaseManager->PartNamesFit(*check.At<HierarchyData>(Align16(hierarchyAt + 40))))
        return false;
    if (!processed && !hasHierarchy && poses > 0) {
        // Pose parts are rewritten through the hierarchy: poses with parts need one.
        bool partsWithout = false;
        check.Walk([&](uint32_t, const DataHeaderSt* h, const Span& s) {
            if (uint32_t(h->mType) == kChunkPose && *check.At<be<uint32_t>>(s.begin) != 0u) partsWithout = true;
            return true;
        });
        if (partsWithout) return false;
    }

    // The block is sound: index it.
    DataBaseManager* manager = mDatabaseManager;
    const uint8_t slot = mDBIndex;
    ClearContent();
    mBuffer = static_cast<char*>(buffer);
    mBufferSize = size;
    mDeletionPolicy = policy;
    mBufferOwner = policy == E_DELETE ? (owner ? owner : AnimAllocator()) : nullptr;
    DataHeaderSt* first = reinterpret_cast<DataHeaderSt*>(mBuffer);
    bool update = true;
    if (uint32_t(first->mType) == kChunkFileHeader) {
        if (uint32_t(first->mGUID) == 0) first->mGUID = 1u;
        else update = false;
    }
    mAnimations.reserve(clips), mClips.reserve(clips), mPoses.reserve(poses);
    check.Walk([&](uint32_t pos, const DataHeaderSt*, const Span&) {
        DataHeaderSt* h = reinterpret_cast<DataHeaderSt*>(mBuffer + pos);
        const Name36 name = h->mName.Get();
        switch (uint32_t(h->mType)) {
            case kChunkClip: Enter(mClips, name, h), Enter(mAnimations, name, h); break;
            case kChunkPose: Enter(mPoses, name, h); break;
            case kChunkHierarchy: mHierarchy = h; break;
            case kChunkPhysicsParams: Enter(mPhysicsParams, name, h); break;
            case kChunkFileHeader: break;
            default: Enter(mAnimations, name, h); break;
        }
        return true;
    });
    for (Map* map : {&mClips, &mPoses})
        for (uint32_t i = 0; i < map->size(); ++i)
            (*map)[i].second->mGUID = uint32_t((*map)[i].second->mGUID) | (slot & 31u) | ((i << 5) & 0xFFE0u);
    if (update) manager->UpdateDatabase(this);
    return true;
}

bool DataBase::SetDBContent(const char* path) {
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    Qe::Allocator::ICoreAllocator* allocator = AnimAllocator();
    uint32_t size = 0;
    void* block = loader ? loader->SyncLoad(path, &size, 1, 16, allocator) : nullptr;
    if (!block) return SetDBContent(nullptr, 0, E_DELETE);
    if (SetDBContent(block, size, E_DELETE, allocator)) return true;
    allocator->Free(block);
    return false;
}

void DataBase::UpdatePartNames() {
    if (!mHierarchy) return;
    HierarchyData* h = const_cast<HierarchyData*>(GetHierarchy());
    for (uint32_t i = 0; i < h->mNbParts && i < kMaxParts; ++i) h->Parts()[i].mPartNameIndex = uint16_t(mPartNameMapping[i]);
    auto rewrite = [&](char* payload, be<uint32_t>* words, uint32_t count) {
        for (uint32_t p = 0; p < count; ++p) {
            be<uint32_t>* part = reinterpret_cast<be<uint32_t>*>(payload + (uint32_t(words[p]) & 0xFFFFFF));
            const uint32_t word = *part;
            const uint32_t g = uint32_t(mPartNameMapping[(word >> 1) & 31]);
            *part = (word & ~0x3Eu) | ((g << 1) & 0x3Eu);
            words[p] = uint32_t(words[p]) | (g << 24);
        }
    };
    auto payloadOf = [&](DataHeaderSt* c) {
        return mBuffer + Align16(uint32_t(reinterpret_cast<char*>(c) - mBuffer) + sizeof(DataHeaderSt));
    };
    for (auto& e : mPoses) {
        char* payload = payloadOf(e.second);
        PoseData* pose = reinterpret_cast<PoseData*>(payload);
        rewrite(payload, pose->PartsOffsets(), pose->mNbParts);
    }
    for (auto& e : mClips) {
        char* payload = payloadOf(e.second);
        AnimationData* clip = reinterpret_cast<AnimationData*>(payload);
        rewrite(payload, clip->PartsOffsets(), clip->NbParts());
    }
}

// ---- DataBaseManager

namespace {
DataBaseManager* sManager = nullptr;

struct ScopedLock {
    ScopedLock(Qe::Thread::RWMutex& m, Qe::Thread::RWMutex::LockType type) : mutex(m) { mutex.Lock(type); }
    ~ScopedLock() { mutex.Unlock(); }
    Qe::Thread::RWMutex& mutex;
};
}  // namespace

DataBaseManager::DataBaseManager() : mAccessMutex(nullptr, true) {}

DataBaseManager* DataBaseManager::Get() {
    if (!sManager) sManager = new DataBaseManager();
    return sManager;
}

void DataBaseManager::Destroy() {
    delete sManager;
    sManager = nullptr;
}

uint8_t DataBaseManager::AddDataBase(DataBase* database) {
    ScopedLock lock(mAccessMutex, Qe::Thread::RWMutex::kLockTypeWrite);
    for (int32_t i = 0; i < mMaxDatabases; ++i)
        if (!mDataBases[i]) {
            mDataBases[i] = database;
            return uint8_t(i);
        }
    return DataBase::kNoSlot;
}

void DataBaseManager::RemoveDataBase(uint8_t slot) {
    ScopedLock lock(mAccessMutex, Qe::Thread::RWMutex::kLockTypeWrite);
    if (slot < mMaxDatabases) mDataBases[slot] = nullptr;
}

int32_t DataBaseManager::GetPartNameIndex(const Util::FastString<36>& name) const {
    for (int32_t i = 0; i < mNbPartNames; ++i)
        if (mPartNames[i] == name) return i;
    return -1;
}

bool DataBaseManager::PartNamesFit(const HierarchyData& hierarchy) {
    ScopedLock lock(mAccessMutex, Qe::Thread::RWMutex::kLockTypeRead);
    int32_t added = 0;
    for (uint32_t j = 0; j < hierarchy.mNbParts; ++j) {
        const Util::FastString<36> name = hierarchy.Parts()[j].mPartName.Get();
        bool seen = GetPartNameIndex(name) >= 0;
        for (uint32_t k = 0; k < j && !seen; ++k) seen = hierarchy.Parts()[k].mPartName.Get() == name;
        if (!seen) ++added;
    }
    return mNbPartNames + added <= int32_t(kMaxParts);
}

bool DataBaseManager::UpdateDatabase(DataBase* database) {
    const HierarchyData* h = database->GetHierarchy();
    {
        ScopedLock lock(mAccessMutex, Qe::Thread::RWMutex::kLockTypeWrite);
        if (h) {
            for (uint32_t j = 0; j < h->mNbParts; ++j) {
                const Util::FastString<36> name = h->Parts()[j].mPartName.Get();
                int32_t index = GetPartNameIndex(name);
                if (index < 0) {
                    if (mNbPartNames >= int32_t(kMaxParts)) return false;
                    index = mNbPartNames++;
                    mPartNames[index] = name;
                }
                database->mPartNameMapping[j] = index;
            }
        }
        database->UpdatePartNames();
    }
    return true;
}

DataBase* DataBaseManager::GetDataBase(const Util::FastString<36>& name) {
    ScopedLock lock(mAccessMutex, Qe::Thread::RWMutex::kLockTypeRead);
    DataBase* found = nullptr;
    for (int32_t i = 0; i < mMaxDatabases; ++i) {
        DataBase* db = mDataBases[i];
        if (!db || !db->mBuffer || db->mBufferSize < sizeof(DataHeaderSt)) continue;
        if (reinterpret_cast<const DataHeaderSt*>(db->mBuffer)->mName.Get() == name) found = db;
    }
    return found;
}

DataHeaderSt* DataBaseManager::GetClipHeader(uint32_t id) {
    ScopedLock lock(mAccessMutex, Qe::Thread::RWMutex::kLockTypeRead);
    DataBase* db = mDataBases[id & 31];
    return db ? db->GetClipHeaderByIndex(id) : nullptr;
}

DataHeaderSt* DataBaseManager::GetPoseHeader(uint32_t id) {
    ScopedLock lock(mAccessMutex, Qe::Thread::RWMutex::kLockTypeRead);
    DataBase* db = mDataBases[id & 31];
    return db ? db->GetPoseHeaderByIndex(id) : nullptr;
}

}  // namespace Zadivo
