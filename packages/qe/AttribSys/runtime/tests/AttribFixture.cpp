#include "AttribFixture.h"

#include <algorithm>

#include "AttribSys/runtime/Alloc.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace attrib_test {

Qe::Allocator::ICoreAllocator& AttribMemory() {
    static dizov::XAllocator* categories = dizov::XAllocator::Instance();
    return *categories->GetCoreAllocator(dizov::kMemCategory_Attrib);
}


void AttribFixture::SetUp() {
    mBytesBefore = Vyk::UserAttribBytesInUse();
    mBuilder = std::make_unique<vault::RecordBuilder>(AttribMemory());
}

void AttribFixture::TearDown() {
    for (auto it = mCollections.rbegin(); it != mCollections.rend(); ++it) (*it)->Release();
    for (auto it = mClasses.rbegin(); it != mClasses.rend(); ++it) (*it)->Release();
    if (Attrib::Database* db = Attrib::Database::sThis) {
        db->CollectGarbage();
        EXPECT_EQ(db->GetNumClasses(), 0u) << "classes still referenced after the case";
        Attrib::gDatabaseSelfDestruct = true;
        db->CollectGarbage();
    }
    EXPECT_EQ(Attrib::Database::sThis, nullptr);
    EXPECT_EQ(mVault.RefCount(), 1u) << "vault references left";
    mBuilder.reset();
    EXPECT_EQ(Vyk::UserAttribBytesInUse(), mBytesBefore) << "Attrib memory left behind";
}

Attrib::Database* AttribFixture::BuildDatabase(const std::vector<std::pair<std::string, uint32_t>>& types,
                                               uint32_t defaultDataSize) {
    for (const auto& [name, size] : types) mBuilder->AddType(name, size);
    uint32_t bytes = 0;
    const Attrib::DatabaseLoadData* record = mBuilder->BuildDatabase(8, defaultDataSize, bytes);
    if (!record) return nullptr;
    Attrib::Database::sThis = Attrib::Database::Create(*record, bytes);
    return Attrib::Database::sThis;
}

Attrib::Class* AttribFixture::MakeClass(const vault::ClassSpec& desc) {
    const Attrib::ClassLoadData* record = mBuilder->BuildClass(desc);
    Attrib::Class* c = record ? Attrib::Class::Create(*record, &mVault) : nullptr;
    if (c) mClasses.push_back(c);
    return c;
}

Attrib::Collection* AttribFixture::MakeCollection(const vault::CollectionSpec& desc) {
    uint32_t bytes = 0;
    const Attrib::CollectionLoadData* record = mBuilder->BuildCollection(desc, bytes);
    Attrib::Collection* c = record ? Attrib::Collection::Create(*record, bytes, &mVault) : nullptr;
    if (c) mCollections.push_back(c);
    return c;
}

void AttribFixture::ReleaseExport(Attrib::Collection* collection) {
    auto it = std::find(mCollections.begin(), mCollections.end(), collection);
    ASSERT_NE(it, mCollections.end());
    mCollections.erase(it);
    collection->Release();
}

}  // namespace attrib_test
