#include "tools/vault/RecordBuilder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "AttribSys/runtime/HashMap.h"
#include "AttribSys/runtime/Key.h"
#include "TwMalloc/ICoreAllocator.h"

namespace corvalo::tools::vault {

namespace {
template <typename U> std::vector<uint8_t> BigEndian(U v) {
    std::vector<uint8_t> out(sizeof(U));
    for (size_t i = 0; i < sizeof(U); ++i) out[i] = uint8_t(v >> (8 * (sizeof(U) - 1 - i)));
    return out;
}
void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }
}  // namespace

std::vector<uint8_t> BE16(uint16_t v) { return BigEndian(v); }
std::vector<uint8_t> BE32(uint32_t v) { return BigEndian(v); }
std::vector<uint8_t> BE64(uint64_t v) { return BigEndian(v); }
std::vector<uint8_t> BEFloat(float v) { return BigEndian(std::bit_cast<uint32_t>(v)); }

std::vector<uint8_t> RefSpecBytes(uint64_t classKey, uint64_t collectionKey) {
    std::vector<uint8_t> out = BE64(classKey);
    Append(out, BE64(collectionKey));
    out.resize(24, 0);
    return out;
}

std::vector<uint8_t> ArrayBytes(uint16_t elementSize, uint16_t count, uint16_t capacity,
                                const std::vector<uint8_t>& elements, bool padded, uint16_t typeIndex) {
    std::vector<uint8_t> out = BE16(capacity);
    Append(out, BE16(count));
    Append(out, BE16(elementSize));
    Append(out, BE16(uint16_t((padded ? 0x8000 : 0) | (typeIndex & 0x7FFF))));
    if (padded) out.resize(16, 0);
    const size_t head = out.size();
    out.resize(head + size_t(capacity) * elementSize, 0);
    std::copy_n(elements.begin(), std::min(elements.size(), out.size() - head), out.begin() + long(head));
    return out;
}

uint32_t WorstSearch(std::span<const uint64_t> keys, uint32_t size, uint32_t keyShift) {
    if (keys.empty() || size < keys.size()) return keys.empty() ? 0 : UINT32_MAX;
    std::vector<bool> used(size, false);
    uint32_t worst = 0;
    for (uint64_t key : keys) {
        uint32_t slot = Attrib::NodeHomeSlot(key, keyShift, size);
        uint32_t steps = 0;
        while (used[slot]) {
            slot = slot + 1 == size ? 0 : slot + 1;
            ++steps;
        }
        used[slot] = true;
        worst = std::max(worst, steps);
    }
    return worst;
}

TableChoice ChooseTable(std::span<const uint64_t> keys) {
    TableChoice best;
    if (keys.empty()) return best;
    best.mSize = std::min<uint32_t>(uint32_t(keys.size() + (keys.size() + 3) / 4), Attrib::kMaxTableSize);
    best.mWorstSearch = UINT32_MAX;
    for (uint32_t shift = 0; shift < 64; ++shift) {
        const uint32_t worst = WorstSearch(keys, best.mSize, shift);
        if (worst < best.mWorstSearch) {
            best.mWorstSearch = worst;
            best.mKeyShift = shift;
        }
    }
    return best;
}

RecordBuilder::RecordBuilder(Qe::Allocator::ICoreAllocator& memory) : mMemory(memory) {}

RecordBuilder::~RecordBuilder() {
    for (auto& [block, size] : mBlocks) mMemory.Free(block, size);
}

void* RecordBuilder::Allocate(uint32_t bytes) {
    void* block = mMemory.Alloc(std::max<uint32_t>(bytes, 8), "tools::vault::record", 0, 16);
    if (!block) return nullptr;
    std::memset(block, 0, std::max<uint32_t>(bytes, 8));
    mBlocks.emplace_back(block, std::max<uint32_t>(bytes, 8));
    return block;
}

void* RecordBuilder::Store(const std::vector<uint8_t>& bytes) {
    void* block = Allocate(uint32_t(bytes.size()));
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

void RecordBuilder::AddType(const std::string& name, uint32_t size) { mTypes.emplace_back(name, size); }

const Attrib::DatabaseLoadData* RecordBuilder::BuildDatabase(uint32_t numClasses, uint32_t defaultDataSize,
                                                              uint32_t& bytes) {
    std::vector<uint8_t> names;
    for (const auto& [name, size] : mTypes) names.insert(names.end(), name.c_str(), name.c_str() + name.size() + 1);
    bytes = uint32_t(sizeof(Attrib::DatabaseLoadData) + 4 * mTypes.size());
    auto* record = static_cast<Attrib::DatabaseLoadData*>(Allocate(bytes));
    auto* nameBlock = static_cast<const char*>(Store(names));
    if (!record || !nameBlock) return nullptr;
    record->mNumClasses = numClasses;
    record->mDefaultDataSize = defaultDataSize;
    record->mNumTypes = uint32_t(mTypes.size());
    record->mTypenames = nameBlock;
    auto* sizes = const_cast<be<uint32_t>*>(record->Sizes());
    for (size_t i = 0; i < mTypes.size(); ++i) sizes[i] = mTypes[i].second;
    return record;
}

Attrib::ClassLoadData* RecordBuilder::BuildClass(const ClassSpec& desc) {
    std::vector<FieldSpec> fields = desc.mFields;
    std::sort(fields.begin(), fields.end(), [](const FieldSpec& a, const FieldSpec& b) {
        return Attrib::StringToKey(a.mName.c_str()) < Attrib::StringToKey(b.mName.c_str());
    });
    auto* record = static_cast<Attrib::ClassLoadData*>(Allocate(sizeof(Attrib::ClassLoadData)));
    auto* defs = static_cast<Attrib::Definition*>(Allocate(uint32_t(fields.size() * sizeof(Attrib::Definition))));
    if (!record || !defs) return nullptr;
    std::vector<uint64_t> layoutKeys;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldSpec& f = fields[i];
        Attrib::Definition& d = defs[i];
        d.mKey = Attrib::StringToKey(f.mName.c_str());
        d.mType = Attrib::StringToTypeID(f.mType.c_str());
        d.mOffset = f.mOffset;
        d.mSize = f.mSize;
        d.mMaxCount = f.mMaxCount;
        d.mFlags = f.mFlags;
        d.mAlignment = f.mAlignment;
        if ((f.mFlags & Attrib::Definition::kInLayout) && !(f.mFlags & Attrib::Definition::kNotInTable)) {
            layoutKeys.push_back(d.mKey);
        }
    }
    const TableChoice table = ChooseTable(layoutKeys);
    record->mClass = Attrib::StringToKey(desc.mName.c_str());
    record->mCollectionReserve = desc.mCollectionReserve;
    record->mNumDefinitions = uint32_t(fields.size());
    record->mDefinitions = defs;
    record->mLayoutSize = desc.mLayoutSize;
    record->mLayoutKeyShift = uint16_t(table.mKeyShift);
    record->mLayoutCount = uint16_t(table.mSize);
    mClassLayoutSizes.emplace_back(desc.mName, desc.mLayoutSize);
    return record;
}

uint32_t RecordBuilder::LayoutSizeOf(const std::string& className) const {
    for (const auto& [name, size] : mClassLayoutSizes) {
        if (name == className) return size;
    }
    return 0;
}

Attrib::CollectionLoadData* RecordBuilder::BuildCollection(const CollectionSpec& desc, uint32_t& bytes) {
    std::vector<uint64_t> typeKeys;
    std::vector<uint64_t> keys;
    for (const EntrySpec& e : desc.mEntries) {
        const uint64_t type = Attrib::StringToTypeID(e.mType.c_str());
        if (std::find(typeKeys.begin(), typeKeys.end(), type) == typeKeys.end()) typeKeys.push_back(type);
        keys.push_back(Attrib::StringToKey(e.mField.c_str()));
    }
    const TableChoice table = ChooseTable(keys);
    bytes = uint32_t(sizeof(Attrib::CollectionLoadData) + 8 * typeKeys.size() + 16 * desc.mEntries.size());
    auto* record = static_cast<Attrib::CollectionLoadData*>(Allocate(bytes));
    if (!record) return nullptr;
    uint8_t* layout = nullptr;
    if (desc.mHasLayout) {
        const uint32_t layoutSize = LayoutSizeOf(desc.mClass);
        layout = static_cast<uint8_t*>(Allocate(layoutSize));
        if (!layout) return nullptr;
        for (const auto& [offset, value] : desc.mLayoutValues) {
            std::copy_n(value.begin(), std::min<size_t>(value.size(), layoutSize > offset ? layoutSize - offset : 0),
                        layout + offset);
        }
    }
    record->mKey = desc.mKey;
    record->mClass = Attrib::StringToKey(desc.mClass.c_str());
    record->mParent = desc.mParent;
    record->mTableReserve = table.mSize;
    record->mTableKeyShift = table.mKeyShift;
    record->mNumEntries = uint32_t(desc.mEntries.size());
    record->mNumTypes = uint16_t(typeKeys.size());
    record->mTypesLen = uint16_t(typeKeys.size());
    record->mLayout = layout;
    auto* types = const_cast<be<uint64_t>*>(record->Types());
    for (size_t i = 0; i < typeKeys.size(); ++i) types[i] = typeKeys[i];
    auto* entries = const_cast<Attrib::AttribEntry*>(record->Entries());
    for (size_t i = 0; i < desc.mEntries.size(); ++i) {
        const EntrySpec& e = desc.mEntries[i];
        Attrib::AttribEntry& out = entries[i];
        out.mKey = keys[i];
        const uint64_t type = Attrib::StringToTypeID(e.mType.c_str());
        out.mType = uint16_t(std::find(typeKeys.begin(), typeKeys.end(), type) - typeKeys.begin());
        uint8_t flags = e.mExtraFlags;
        switch (e.mKind) {
        case EntrySpec::Kind::kValue: {
            uint8_t word[4] = {};
            std::copy_n(e.mBytes.begin(), std::min<size_t>(e.mBytes.size(), 4), word);
            std::memcpy(&out.mData, word, 4);  // the value keeps its file byte order
            flags |= Attrib::Node::kFlag_ByValue;
            break;
        }
        case EntrySpec::Kind::kPointer:
        case EntrySpec::Kind::kArray: {
            void* block = Store(e.mBytes);
            if (!block) return nullptr;
            ptr32<void> address(block);
            out.mData = address.address();
            if (e.mKind == EntrySpec::Kind::kArray) flags |= Attrib::Node::kFlag_Array;
            break;
        }
        case EntrySpec::Kind::kLayout:
            out.mData = e.mOffset;
            flags |= Attrib::Node::kFlag_Layout;
            break;
        }
        out.mNodeFlags = flags;
        out.mEntryFlags = 0;
    }
    return record;
}

}  // namespace corvalo::tools::vault
