#pragma once
// A database built from the record builder in Attrib memory, made the one database for a test
// case and torn down after it; the case fails when the teardown leaves Attrib memory behind.
// The binary makes the category allocator (it takes both arenas, once per process).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Vault.h"
#include "tools/vault/RecordBuilder.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace attrib_test {

namespace vault = corvalo::tools::vault;

Qe::Allocator::ICoreAllocator& AttribMemory();  // the Attrib category's allocator

class AttribFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the database of these types (name, size) and makes it the one database.
    Attrib::Database* BuildDatabase(const std::vector<std::pair<std::string, uint32_t>>& types,
                                    uint32_t defaultDataSize = 0);
    Attrib::Class* MakeClass(const vault::ClassSpec& desc);
    Attrib::Collection* MakeCollection(const vault::CollectionSpec& desc);
    // Gives back the reference the collection's export held (the fixture no longer will).
    void ReleaseExport(Attrib::Collection* collection);

    std::unique_ptr<vault::RecordBuilder> mBuilder;
    Attrib::Vault mVault;
    std::vector<Attrib::Class*> mClasses;
    std::vector<Attrib::Collection*> mCollections;

private:
    size_t mBytesBefore = 0;
};

}  // namespace attrib_test
