#pragma once
// A loaded vault: the structural image (chunks "Vers", "DepN", "ExpN", "PtrN"), the images of its
// dependencies, the pointer fix-ups that tie them together and the exported records handed to the
// export policies. Objects built from a vault hold a reference to it.
//
// The format is trusted by nothing here: a chunk walk that leaves the image, a missing chunk, a
// table that does not fit its chunk or a fix-up outside its block refuses the vault before any byte
// of it is changed.

#include <cstdint>

#include "ztcore/Endian.h"

namespace Attrib {

class ExportManager;

class IGarbageCollector {
public:
    virtual ~IGarbageCollector() = default;
    // Gives back a data block of the given kind (1 for loaded files).
    virtual void ReleaseData(uint8_t kind, uint64_t id, void* data, uint32_t size) = 0;
};

struct ExportEntry {
    be<uint64_t> mID;
    be<uint64_t> mType;
    be<uint32_t> mDataBytes;
    be<uint32_t> mDataOffset;  // from the start of the vault image
};
static_assert(sizeof(ExportEntry) == 24);

struct PtrRef {
    enum : uint16_t { kEnd = 0, kNull = 1, kSetBase = 2, kOffset = 3, kExport = 4 };
    be<uint32_t> mFixupOffset;  // from the current base
    be<uint16_t> mPtrType;
    be<uint16_t> mIndex;        // data block
    be<uint64_t> mValue;        // export id (type 4) or offset in its low 32 bits (type 3)
};
static_assert(sizeof(PtrRef) == 16);

inline constexpr uint32_t kChunkTag(const char (&tag)[5]) {
    return (uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) | (uint32_t(uint8_t(tag[2])) << 8) |
           uint32_t(uint8_t(tag[3]));
}

class Vault {
public:
    struct DataBlock {
        void* mData = nullptr;
        uint32_t mKindAndSize = 0;  // kind in the top 8 bits, size in the low 24

        void Set(void* data, uint32_t size, uint8_t kind) {
            mData = data;
            mKindAndSize = (uint32_t(kind) << 24) | (size & 0xFFFFFF);
        }
        bool Inited() const { return mData && Kind(); }
        uint8_t Kind() const { return uint8_t(mKindAndSize >> 24); }
        uint32_t Size() const { return mKindAndSize & 0xFFFFFF; }
        void ReleaseAsset(uint64_t id, IGarbageCollector* gc);
        void Clear() { *this = DataBlock(); }
    };

    // A vault of records made without a file (tests build records directly): no blocks, one
    // reference.
    Vault();
    Vault(ExportManager* exports, uint64_t id, void* image, uint32_t size, uint8_t kind, IGarbageCollector* gc);
    ~Vault();
    Vault(const Vault&) = delete;
    Vault& operator=(const Vault&) = delete;

    // A vault over `image` in Attrib memory, or null when the image is not a sound vault (the
    // image then stays the caller's) or memory runs out.
    static Vault* Create(ExportManager* exports, void* image, uint32_t size, uint8_t kind, IGarbageCollector* gc);

    void AddRef(uint64_t = 0) { ++mRefCount; }
    bool Release(uint64_t = 0);  // true when this call destroyed the vault
    uint32_t RefCount() const { return mRefCount; }

    bool IsValid() const { return mValid; }
    const uint64_t* GetDependencyList(uint32_t& count) const;
    const char* GetDependencyName(uint32_t i) const;  // null when its name is missing or unsafe
    bool IsAssetDependency(uint32_t i) const;
    void ResolveDependency(uint32_t i, void* image, uint32_t size, uint8_t kind);
    // Fix-ups, exports, then the image goes back. False (and every block given back, nothing
    // exported) when the fix-up list is unsound; it is checked whole before anything is written.
    bool Initialize();
    void Deinitialize(bool flag);
    bool Export(uint64_t typeKey, uint64_t id, void* data, uint32_t size);
    void ClearExport(uint64_t id);
    int32_t FindExportID(uint64_t id) const;
    void* GetExportData(int32_t index) const;

    // The host address of console address `address` when [address, address + bytes) lies inside
    // one dependency block; null otherwise (0 included).
    void* DependencyAt(uint32_t address, uint64_t bytes) const;
    // Whether a NUL-terminated text at console address `address` ends inside one dependency block.
    bool TextInDependency(uint32_t address) const;

    uint64_t Version() const { return mVersion; }
    uint32_t NumDependencies() const { return mNumDependencies; }
    uint32_t NumExports() const { return mNumExports; }
    uint32_t NumLoadedExports() const { return mNumLoadedExports; }
    uint32_t ResolvedCount() const { return mResolvedCount; }
    const DataBlock& Block(uint32_t i) const { return mDepData[i]; }
    bool Inited() const { return mInited; }
    bool Deinited() const { return mDeinited; }

private:
    bool ReadChunks(uint32_t size);
    bool CheckFixups() const;
    void ApplyFixups();
    const uint8_t* BlockBytes(uint32_t index, uint32_t& size) const;
    bool InChunk(const uint8_t* chunk, uint64_t offset, uint64_t bytes) const;
    void ReleaseAll();

    uint64_t mVersion = 0;
    uint64_t mUserID = 0;
    uint32_t mRefCount = 1;
    ExportManager* mExportMgr = nullptr;
    IGarbageCollector* mGC = nullptr;
    const uint8_t* mDependencies = nullptr;  // "DepN", until initialised
    DataBlock* mDepData = nullptr;
    uint64_t* mDepIDs = nullptr;
    uint32_t mNumDependencies = 0;
    uint32_t mResolvedCount = 0;
    const uint8_t* mPointers = nullptr;  // "PtrN", until initialised
    uint8_t* mTransientData = nullptr;
    const uint8_t* mExports = nullptr;   // "ExpN", until exports are handed over
    DataBlock* mExportData = nullptr;
    uint64_t* mExportIDs = nullptr;
    uint32_t mNumExports = 0;
    uint32_t mNumAllocExports = 0;
    uint32_t mNumLoadedExports = 0;
    uint32_t mImageSize = 0;
    // Chunks of the image the fix-ups may not write into (the tables still to be read).
    const uint8_t* mTableChunks[3] = {};
    bool mInited = false;
    bool mDeinited = false;
    bool mValid = false;
};

}  // namespace Attrib
