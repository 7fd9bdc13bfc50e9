#pragma once
// An animation database indexes one loaded ".abin" block by chunk kind and name and numbers its
// clips and poses; the manager gives each database one of 32 slots, keeps the body-part names
// shared by all databases and turns ids back into chunk headers. A block is checked whole before
// anything in it is indexed or rewritten.

#include <cstdint>
#include <utility>
#include <vector>

#include "ZadivoFormat/DataFormat.h"
#include "thread/RWMutex.h"

namespace Qe::Allocator {
template <typename TElement> class PoolStack;
class ICoreAllocator;
}

namespace Zadivo {

class Animation;
class ConstructionMap;
class DataBaseManager;
using AnimPool = Qe::Allocator::PoolStack<Animation>;

enum DeletionPolicy : uint32_t { E_DELETE = 0, E_DONT_DELETE = 1 };

class DataBase {
public:
    using Map = std::vector<std::pair<Util::FastString<36>, DataHeaderSt*>>;  // sorted by name

    explicit DataBase(DataBaseManager* manager);
    ~DataBase();
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;

    // Indexes a block of `size` bytes (4-byte aligned). A null buffer only clears. A block that
    // fails any check, or a database without a slot, gives false: nothing indexed or written.
    // With E_DELETE the database frees the block through `owner`, the allocator it came from;
    // null names the animation category's allocator as it is now (the default one while the
    // categories do not exist yet).
    bool SetDBContent(void* buffer, uint32_t size, DeletionPolicy policy, Qe::Allocator::ICoreAllocator* owner = nullptr);
    // Reads the whole file into the animation memory category and indexes it; a file that cannot
    // be read clears the database and gives true.
    bool SetDBContent(const char* path);
    void Clear();

    // Builds the blend tree named `name` on `pool` (the nodes belong to the pool). Null when the
    // name is missing, a needed child is missing, the chunks name each other in a cycle, a node
    // breaks its child-count limit or the tree does not fit the pool; a failed build leaves the
    // pool as it found it. `map` (may be null) chooses the children of name switches.
    Animation* GetAnimTree(AnimPool& pool, const Util::FastString<36>& name, const ConstructionMap* map) const;

    DataHeaderSt* GetPose(const Util::FastString<36>& name) const { return Find(mPoses, name); }
    DataHeaderSt* GetClipByName(const Util::FastString<36>& name) const { return Find(mAnimations, name); }
    const PhysicsParamData_* GetPhysicsParam(const Util::FastString<36>& name) const;
    // The same, with the bytes of the chunk readable from the returned address (0 with null).
    const PhysicsParamData_* GetPhysicsParam(const Util::FastString<36>& name, uint32_t& readable) const;
    DataHeaderSt* GetClipHeaderByIndex(uint32_t id) const { return ByIndex(mClips, id); }
    DataHeaderSt* GetPoseHeaderByIndex(uint32_t id) const { return ByIndex(mPoses, id); }
    const HierarchyData* GetHierarchy() const;
    DataHeaderSt* GetHierarchyHeader() const { return mHierarchy; }
    const DataHeaderSt* GetFileHeader() const;
    uint8_t GetSlot() const { return mDBIndex; }
    const int32_t* GetPartNameMapping() const { return mPartNameMapping; }
    const Map& GetAnimations() const { return mAnimations; }
    void UpdatePartNames();

    static constexpr uint8_t kNoSlot = 0xFF;

private:
    friend class DataBaseManager;
    void ClearContent();  // the block and the maps; the slot stays
    static Qe::Allocator::ICoreAllocator* AnimAllocator();
    static DataHeaderSt* Find(const Map& map, const Util::FastString<36>& name);
    static DataHeaderSt* ByIndex(const Map& map, uint32_t id);
    static void Enter(Map& map, const Util::FastString<36>& name, DataHeaderSt* chunk);

    uint8_t mDBIndex = kNoSlot;
    DataHeaderSt* mHierarchy = nullptr;
    char* mBuffer = nullptr;
    uint32_t mBufferSize = 0;
    DeletionPolicy mDeletionPolicy = E_DONT_DELETE;
    Qe::Allocator::ICoreAllocator* mBufferOwner = nullptr;  // frees mBuffer under E_DELETE
    DataBaseManager* mDatabaseManager = nullptr;
    Map mAnimations, mClips, mPoses, mPhysicsParams;
    int32_t mPartNameMapping[kMaxParts] = {};
};

class DataBaseManager {
public:
    static constexpr int32_t kMaxDatabases = 32;

    DataBaseManager();
    DataBaseManager(const DataBaseManager&) = delete;
    DataBaseManager& operator=(const DataBaseManager&) = delete;

    static DataBaseManager* Get();  // created on first use
    static void Destroy();

    uint8_t AddDataBase(DataBase* database);  // DataBase::kNoSlot when all 32 are taken
    void RemoveDataBase(uint8_t slot);
    // Enters the database's part names (false, nothing changed, when they would pass 31) and
    // rewrites its part words.
    bool UpdateDatabase(DataBase* database);
    int32_t GetPartNameIndex(const Util::FastString<36>& name) const;
    DataBase* GetDataBase(const Util::FastString<36>& name);
    DataHeaderSt* GetClipHeader(uint32_t id);
    DataHeaderSt* GetPoseHeader(uint32_t id);
    int32_t GetNbPartNames() const { return mNbPartNames; }
    // Whether the names a hierarchy brings fit beside those already entered.
    bool PartNamesFit(const HierarchyData& hierarchy);

private:
    Qe::Thread::RWMutex mAccessMutex;
    int32_t mMaxDatabases = kMaxDatabases;
    DataBase* mDataBases[kMaxDatabases] = {};
    Util::FastString<36> mPartNames[kMaxParts];
    int32_t mNbPartNames = 0;
};

}  // namespace Zadivo
