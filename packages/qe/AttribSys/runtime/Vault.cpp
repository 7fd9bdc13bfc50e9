#include "AttribSys/runtime/Vault.h"

#include <cstring>
#include <new>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/ExportManager.h"
#include "ztcore/ConsoleAddress.h"

namespace Attrib {

namespace {

constexpr uint32_t kVers = kChunkTag("Vers");
constexpr uint32_t kDepN = kChunkTag("DepN");
constexpr uint32_t kDatN = kChunkTag("DatN");
constexpr uint32_t kExpN = kChunkTag("ExpN");
constexpr uint32_t kPtrN = kChunkTag("PtrN");

uint32_t ReadU32(const uint8_t* p) {
    be<uint32_t> v;
    std::memcpy(&v, p, 4);
    return v;
}
uint64_t ReadU64(const uint8_t* p) {
    be<uint64_t> v;
    std::memcpy(&v, p, 8);
    return v;
}
void WriteU32(uint8_t* p, uint32_t value) {
    const be<uint32_t> v(value);
    std::memcpy(p, &v, 4);
}

uint32_t ChunkSize(const uint8_t* chunk) { return ReadU32(chunk + 4); }

// Chunks may start at any offset, so table rows are copied out rather than read in place.
template <typename T> T RowAt(const uint8_t* p) {
    T row;
    std::memcpy(&row, p, sizeof(T));
    return row;
}
ExportEntry ExportAt(const uint8_t* chunk, uint32_t i) { return RowAt<ExportEntry>(chunk + 16 + 24ull * i); }

// A dependency name may only name a file beside the vault.
bool SafeName(const char* name) {
    if (!name[0] || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':')) return false;
    return std::strstr(name, "..") == nullptr;
}

}  // namespace

void Vault::DataBlock::ReleaseAsset(uint64_t id, IGarbageCollector* gc) {
    if (Inited() && gc) gc->ReleaseData(Kind(), id, mData, Size());
    Clear();
}

Vault::Vault() = default;

Vault::Vault(ExportManager* exports, uint64_t, void* image, uint32_t size, uint8_t kind, IGarbageCollector* gc)
    : mExportMgr(exports), mGC(gc) {
    if (!image || size > 0xFFFFFF || !zt::core::IsInConsoleMemory(image, size)) return;
    mTransientData = static_cast<uint8_t*>(image);
    mImageSize = size;
    if (!ReadChunks(size)) return;

    const uint32_t n = mNumDependencies;
    uint32_t exported = 0;
    for (uint32_t i = 0; i < mNumLoadedExports; ++i) {
        const uint64_t type = ExportAt(mExports, i).mType;
        IExportPolicy* policy = mExportMgr ? mExportMgr->GetExportPolicy(type) : nullptr;
        if (policy && policy->IsExported(type)) ++exported;
    }
    mNumAllocExports = exported;
    const uint64_t blocks = uint64_t(n) + exported;
    mDepData = static_cast<DataBlock*>(Vyk::UserAttribAlloc(blocks * sizeof(DataBlock), "Attrib::DataBlocks"));
    mDepIDs = static_cast<uint64_t*>(Vyk::UserAttribAlloc(blocks * sizeof(uint64_t), "Attrib::AssetIDs"));
    if (!mDepData || !mDepIDs) return;
    for (uint64_t i = 0; i < blocks; ++i) {
        new (&mDepData[i]) DataBlock();
        mDepIDs[i] = 0;
    }
    mExportData = mDepData + n;
    mExportIDs = mDepIDs + n;
    for (uint32_t i = 0; i < n; ++i) mDepIDs[i] = ReadU64(mDependencies + 16 + 8ull * i);
    mDepData[0].Set(image, size, kind);
    mResolvedCount = 1;
    mValid = true;
}

bool Vault::ReadChunks(uint32_t size) {
    const uint8_t* image = mTransientData;
    uint64_t at = 0;
    while (at < size) {
        if (size - at < 8) return false;
        const uint8_t* chunk = image + at;
        const uint32_t tag = ReadU32(chunk);
        const uint32_t bytes = ChunkSize(chunk);
        if (bytes < 8 || bytes > size - at) return false;
        switch (tag) {
        case kVers:
            if (bytes < 16) return false;
            mVersion = ReadU64(chunk + 8);
            break;
        case kDepN: mDependencies = chunk; break;
        case kExpN: mExports = chunk; break;
        case kPtrN: mPointers = chunk; break;
        case kDatN:
        default: break;
        }
        at += bytes;
    }
    if (!mDependencies || !mExports || !mPointers) return false;

    // The dependency table: n ids, n name offsets, names that end inside the chunk.
    const uint32_t depBytes = ChunkSize(mDependencies);
    if (depBytes < 16) return false;
    const uint32_t n = uint32_t(ReadU64(mDependencies + 8));
    if (n == 0 || 16 + 12ull * n > depBytes) return false;
    mNumDependencies = n;

    const uint32_t expBytes = ChunkSize(mExports);
    if (expBytes < 16) return false;
    const uint32_t m = uint32_t(ReadU64(mExports + 8));
    if (16 + 24ull * m > expBytes) return false;
    for (uint32_t i = 0; i < m; ++i) {
        const ExportEntry e = ExportAt(mExports, i);
        if (uint64_t(e.mDataOffset) + e.mDataBytes > size) return false;
    }
    mNumLoadedExports = m;
    mTableChunks[0] = mDependencies;
    mTableChunks[1] = mExports;
    mTableChunks[2] = mPointers;
    return true;
}

// A refused image stays the caller's: block 0 is set only once the vault is sound.
Vault* Vault::Create(ExportManager* exports, void* image, uint32_t size, uint8_t kind, IGarbageCollector* gc) {
    Vault* vault = NewObject<Vault>("Attrib::Vault", exports, uint64_t(0), image, size, kind, gc);
    if (vault && !vault->IsValid()) {
        DeleteObject(vault);
        return nullptr;
    }
    return vault;
}

Vault::~Vault() {
    if (mInited && !mDeinited) Deinitialize(false);
    const uint64_t blocks = uint64_t(mNumDependencies) + mNumAllocExports;
    if (mDepData) Vyk::UserAttribFree(mDepData, blocks * sizeof(DataBlock));
    if (mDepIDs) Vyk::UserAttribFree(mDepIDs, blocks * sizeof(uint64_t));
}

bool Vault::Release(uint64_t) {
    if (mRefCount == 0) return false;
    if (--mRefCount != 0) return false;
    // Only vaults made by Create are destroyed here; the record-only vault belongs to its owner.
    if (mTransientData || mDepData) {
        DeleteObject(this);
        return true;
    }
    return false;
}

const uint64_t* Vault::GetDependencyList(uint32_t& count) const {
    count = mNumDependencies ? mNumDependencies - 1 : 0;
    return mDepIDs ? mDepIDs + 1 : nullptr;
}

const char* Vault::GetDependencyName(uint32_t i) const {
    if (!mDependencies || i + 1 >= mNumDependencies) return nullptr;
    const uint32_t n = mNumDependencies;
    const uint64_t namesAt = 16 + 12ull * n;
    const uint32_t bytes = ChunkSize(mDependencies);
    const uint64_t at = namesAt + ReadU32(mDependencies + 16 + 8ull * n + 4ull * (i + 1));
    if (at >= bytes) return nullptr;
    const char* name = reinterpret_cast<const char*>(mDependencies + at);
    if (!std::memchr(name, 0, bytes - at)) return nullptr;  // must end inside the chunk
    return SafeName(name) ? name : nullptr;
}

bool Vault::IsAssetDependency(uint32_t i) const { return i + 1 < mNumDependencies && mDepIDs[i + 1] != 0; }

void Vault::ResolveDependency(uint32_t i, void* image, uint32_t size, uint8_t kind) {
    if (i + 1 >= mNumDependencies) return;
    DataBlock& block = mDepData[i + 1];
    const bool was = block.Inited();
    // A block the fix-ups cannot address (too large, or outside console memory) counts as missing.
    if (image && (size > 0xFFFFFF || !zt::core::IsInConsoleMemory(image, size))) image = nullptr;
    block.Set(image, size, kind);
    if (!was) ++mResolvedCount;
}

const uint8_t* Vault::BlockBytes(uint32_t index, uint32_t& size) const {
    const DataBlock& block = mDepData[index];
    size = block.Size();
    return block.mData ? static_cast<const uint8_t*>(block.mData) : nullptr;
}

bool Vault::CheckFixups() const {
    const uint8_t* chunkEnd = mPointers + ChunkSize(mPointers);
    bool haveBase = false;
    const uint8_t* base = nullptr;
    uint32_t baseSize = 0;
    uint32_t baseIndex = 0;
    for (const uint8_t* at = mPointers + 8; uint64_t(chunkEnd - at) >= sizeof(PtrRef); at += sizeof(PtrRef)) {
        const PtrRef row = RowAt<PtrRef>(at);
        const PtrRef* r = &row;
        const uint16_t type = r->mPtrType;
        if (type == PtrRef::kEnd || type > PtrRef::kExport) return true;
        if (r->mIndex >= mNumDependencies) return false;
        if (type == PtrRef::kSetBase) {
            haveBase = true;
            baseIndex = r->mIndex;
            base = BlockBytes(baseIndex, baseSize);
            continue;
        }
        if (type == PtrRef::kOffset) {
            uint32_t size = 0;
            const uint8_t* to = BlockBytes(r->mIndex, size);
            if (to && uint32_t(r->mValue) >= size) return false;
        }
        if (!haveBase || !base) continue;  // the scratch word
        const uint64_t target = r->mFixupOffset;
        if (target + 4 > baseSize) return false;
        if (baseIndex == 0) {
            for (const uint8_t* chunk : mTableChunks) {
                const uint64_t start = uint64_t(chunk - base);
                if (target + 4 > start && target < start + ChunkSize(chunk)) return false;
            }
        }
    }
    return true;  // the list ends with its chunk
}

void Vault::ApplyFixups() {
    const uint8_t* chunkEnd = mPointers + ChunkSize(mPointers);
    uint8_t scratch[4];
    uint8_t* base = nullptr;
    bool haveBase = false;
    for (const uint8_t* at = mPointers + 8; uint64_t(chunkEnd - at) >= sizeof(PtrRef); at += sizeof(PtrRef)) {
        const PtrRef row = RowAt<PtrRef>(at);
        const PtrRef* r = &row;
        const uint16_t type = r->mPtrType;
        if (type == PtrRef::kEnd || type > PtrRef::kExport) break;
        if (type == PtrRef::kSetBase) {
            haveBase = true;
            base = static_cast<uint8_t*>(mDepData[r->mIndex].mData);
            continue;
        }
        // Before any base, or over a missing block, the record writes the scratch word.
        uint8_t* target = haveBase && base ? base + uint32_t(r->mFixupOffset) : scratch;
        uint32_t value = 0;
        if (type == PtrRef::kOffset) {
            const auto* to = static_cast<const uint8_t*>(mDepData[r->mIndex].mData);
            value = to ? zt::core::ToConsoleAddress(to + uint32_t(r->mValue)) : 0;
        }
        // Type 4 names a block loaded as a vault object, which this loader never makes: 0.
        WriteU32(target, value);
    }
}

bool Vault::Initialize() {
    if (!mValid || mInited) return false;
    if (!CheckFixups()) {
        ReleaseAll();
        return false;
    }
    ApplyFixups();

    const uint8_t* exports = mExports;
    mExports = nullptr;
    for (uint32_t i = 0; i < mNumLoadedExports; ++i) {
        const ExportEntry e = ExportAt(exports, i);
        IExportPolicy* policy = mExportMgr ? mExportMgr->GetExportPolicy(e.mType) : nullptr;
        if (policy) policy->Initialize(*this, e.mType, e.mID, mTransientData + uint32_t(e.mDataOffset), e.mDataBytes);
    }
    mDepData[0].ReleaseAsset(mDepIDs[0], mGC);
    mTransientData = nullptr;
    mDependencies = nullptr;
    mPointers = nullptr;
    mInited = true;
    return true;
}

void Vault::ReleaseAll() {
    for (uint32_t i = 0; i < mNumDependencies; ++i) mDepData[i].ReleaseAsset(mDepIDs[i], mGC);
    mTransientData = nullptr;
    mDependencies = nullptr;
    mPointers = nullptr;
    mExports = nullptr;
}

void Vault::Deinitialize(bool flag) {
    if (mRefCount != 0 && mExportMgr) {
        mExportMgr->PrepareToDeinitialize(*this, flag);
        for (uint32_t i = mNumExports; i-- > 0;) {
            const uint8_t kind = mExportData[i].Kind();
            IExportPolicy* policy = mExportMgr->GetExportPolicyByIndex(kind);
            if (policy) policy->Deinitialize(*this, mExportMgr->GetExportPolicyTypeByIndex(kind), mExportIDs[i], flag);
        }
    }
    if (Database::sThis) Database::sThis->CollectGarbage();
    mDeinited = true;
    for (uint32_t i = 1; i < mNumDependencies; ++i) mDepData[i].ReleaseAsset(mDepIDs[i], mGC);
}

bool Vault::Export(uint64_t typeKey, uint64_t id, void* data, uint32_t size) {
    // Exports are found by id, so an id names one export only.
    if (mNumExports >= mNumAllocExports || !mExportMgr || FindExportID(id) >= 0) return false;
    const int32_t index = mExportMgr->GetExportPolicyIndex(typeKey);
    if (index < 0) return false;
    mExportIDs[mNumExports] = id;
    mExportData[mNumExports].Set(data, size, uint8_t(index));
    ++mNumExports;
    return true;
}

void Vault::ClearExport(uint64_t id) {
    const int32_t index = FindExportID(id);
    if (index >= 0) mExportData[index].Clear();
}

int32_t Vault::FindExportID(uint64_t id) const {
    for (uint32_t i = 0; i < mNumExports; ++i) {
        if (mExportIDs[i] == id) return int32_t(i);
    }
    return -1;
}

void* Vault::GetExportData(int32_t index) const {
    return index >= 0 && uint32_t(index) < mNumExports ? mExportData[index].mData : nullptr;
}

void* Vault::DependencyAt(uint32_t address, uint64_t bytes) const {
    if (address == 0) return nullptr;
    for (uint32_t i = 1; i < mNumDependencies; ++i) {
        const DataBlock& block = mDepData[i];
        if (!block.Inited()) continue;
        const uint32_t start = zt::core::ToConsoleAddress(block.mData);
        if (address >= start && address - start <= block.Size() && bytes <= block.Size() - (address - start)) {
            return static_cast<uint8_t*>(block.mData) + (address - start);
        }
    }
    return nullptr;
}

bool Vault::TextInDependency(uint32_t address) const {
    if (address == 0) return false;
    for (uint32_t i = 1; i < mNumDependencies; ++i) {
        const DataBlock& block = mDepData[i];
        if (!block.Inited()) continue;
        const uint32_t start = zt::core::ToConsoleAddress(block.mData);
        if (address >= start && address - start < block.Size()) {
            const uint32_t at = address - start;
            return std::memchr(static_cast<const uint8_t*>(block.mData) + at, 0, block.Size() - at) != nullptr;
        }
    }
    return false;
}

}  // namespace Attrib
