#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/ExportManager.h"
#include "AttribSys/runtime/Instance.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/RefSpec.h"
#include "AttribSys/runtime/Vault.h"
#include "AttribSys/runtime/ExportManager.h"
#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "tools/vault/RecordBuilder.h"
#include "tools/vault/VaultFile.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "vykgenerated/attribsys/TypeHandlers.h"
#include "vykgenerated/attribsys/ValueTypes.h"
#include "ztfilesystem/FileSystem.h"

namespace {

namespace vault = corvalo::tools::vault;
using Attrib::StringToKey;

const char* const kSchema = R"(
type Qe::Reflection::Float 4
type Qe::Reflection::Int32 4
type Qe::Reflection::Text 4
type Attrib::RefSpec 24
class boards layout 16 reserve 4
  field width Qe::Reflection::Float offset 0
  field maker Qe::Reflection::Text
end
class skater layout 32 reserve 4
  field speed Qe::Reflection::Float offset 0
  field tricks Qe::Reflection::Int32 offset 8 array 3
  field name Qe::Reflection::Text
  field board Attrib::RefSpec
  field scores Qe::Reflection::Int32 array 4
  field 0x00000000deadbeef Qe::Reflection::Int32
end
)";

const char* const kBoards = R"(
collection boards street
  width = 8.25
  maker = "Fizz"
end
)";
const char* const kBase = R"(
collection skater base
  speed = 1.5
  name = "Base"
  board = ref boards street
  0x00000000deadbeef = -7
end
)";
const char* const kPro = R"(
collection skater pro parent base
  speed = 2.25
  tricks = [3, 1, 4]
  scores = [10, 20]
end
)";

std::vector<vault::SourceCollection> Sources(const std::string& text) {
    std::vector<vault::SourceCollection> out;
    std::string error;
    EXPECT_TRUE(vault::ParseSources(text, out, error)) << error;
    return out;
}

vault::Schema TheSchema() {
    vault::Schema schema;
    std::string error;
    EXPECT_TRUE(vault::ParseSchema(kSchema, schema, error)) << error;
    return schema;
}

void MountDisc() { corvalo::test::MountVaultDisc(); }
void PutOnDisc(const std::string& folder, const vault::VaultFiles& files) { corvalo::test::PutOnVaultDisc(folder, files); }

class VaultLoad : public ::testing::Test {
protected:
    void SetUp() override {
        MountDisc();
        mBytesBefore = Vyk::UserAttribBytesInUse();
    }
    void TearDown() override {
        EXPECT_EQ(Attrib::Database::sThis, nullptr);
        EXPECT_EQ(Vyk::UserAttribBytesInUse(), mBytesBefore) << "Attrib memory left behind";
    }
    // Everything the vault built goes, then the vault itself (the game never does this).
    static void Unload(Attrib::Vault* v) {
        if (!v) return;
        v->Deinitialize(false);
        EXPECT_EQ(v->RefCount(), 1u);
        EXPECT_TRUE(v->Release());
    }
    Attrib::Vault* Load(const std::string& text, const vault::WriteOptions& options = {}, std::string folder = "data/db/") {
        vault::VaultFiles files;
        std::string error;
        EXPECT_TRUE(vault::WriteVault(TheSchema(), Sources(text), options, files, error)) << error;
        PutOnDisc(folder, files);
        Vyk::AttribSys system;
        const std::string path = folder.empty() ? "skater.vlt" : "data\\db/skater.vlt";
        return system.LoadAttributeSystemVault(path.c_str());
    }
    size_t mBytesBefore = 0;
};

Attrib::Collection* Find(const char* cls, const char* coll) {
    return Attrib::FindCollection(StringToKey(cls), StringToKey(coll));
}

TEST_F(VaultLoad, AWrittenVaultLoadsFromTheDiscAndReadsBackThroughInstances) {
    Attrib::Vault* v = Load(std::string(kBoards) + kBase + kPro);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->Inited());
    EXPECT_EQ(v->Version(), 1u);
    EXPECT_EQ(v->NumDependencies(), 3u);
    EXPECT_FALSE(v->Block(0).Inited()) << "the vault image is given back";
    EXPECT_TRUE(v->Block(1).Inited());
    EXPECT_TRUE(v->Block(2).Inited());
    ASSERT_NE(Attrib::Database::sThis, nullptr);

    Attrib::Collection* pro = Find("skater", "pro");
    ASSERT_NE(pro, nullptr);
    EXPECT_EQ(pro->GetParent(), StringToKey("base"));
    {
        Attrib::Instance inst(pro, 0);
        EXPECT_FLOAT_EQ(float(inst.Get(StringToKey("speed")).Get<be<float>>()), 2.25f);
        EXPECT_STREQ(inst.Get(StringToKey("name")).Get<ptr32<const char>>().get(), "Base") << "from the parent";
        EXPECT_EQ(int32_t(inst.Get(0xdeadbeefull).Get<be<int32_t>>()), -7) << "a field by raw key, by value";
        const Attrib::Attribute tricks = inst.Get(StringToKey("tricks"));
        ASSERT_EQ(tricks.GetLength(), 3u);
        EXPECT_EQ(int32_t(tricks.Get<be<int32_t>>(2)), 4);
        const Attrib::Attribute scores = inst.Get(StringToKey("scores"));
        ASSERT_EQ(scores.GetLength(), 2u);
        EXPECT_EQ(int32_t(scores.Get<be<int32_t>>(1)), 20);
        const Attrib::RefSpec& board = inst.Get(StringToKey("board")).Get<Attrib::RefSpec>();
        Attrib::Collection* street = board.GetCollection();
        ASSERT_EQ(street, Find("boards", "street"));
        Attrib::Instance b(street, 0);
        EXPECT_FLOAT_EQ(float(b.Get(StringToKey("width")).Get<be<float>>()), 8.25f);
        EXPECT_STREQ(b.Get(StringToKey("maker")).Get<ptr32<const char>>().get(), "Fizz");
    }
    Unload(v);
}

TEST_F(VaultLoad, ThePoliciesAnswerForWhatTheVaultBuilt) {
    Attrib::Vault* v = Load(std::string(kBoards) + kBase + kPro);
    ASSERT_NE(v, nullptr);
    Attrib::ExportManager* m = Attrib::Database::GetExportPolicies();
    Attrib::IExportPolicy* database = m->GetExportPolicy(Attrib::kDatabaseLoadDataType);
    Attrib::IExportPolicy* classes = m->GetExportPolicy(Attrib::kClassLoadDataType);
    Attrib::IExportPolicy* collections = m->GetExportPolicy(Attrib::kCollectionLoadDataType);
    EXPECT_EQ(v->NumExports(), 1u) << "only the database is registered";
    EXPECT_EQ(v->Block(3).Kind(), 0u) << "its kind is its policy's index";
    EXPECT_TRUE(database->IsReferenced(*v, Attrib::kDatabaseLoadDataType, 1));
    EXPECT_FALSE(database->IsReferenced(*v, Attrib::kDatabaseLoadDataType, 99));
    EXPECT_FALSE(database->AnyReferences(*v));
    EXPECT_TRUE(classes->AnyReferences(*v)) << "a class's collections reference it";
    EXPECT_TRUE(collections->AnyReferences(*v)) << "the child references its parent";
    {  // cleaning drops a cached reference
        Attrib::Instance inst(Find("skater", "base"), 0);
        const Attrib::RefSpec& board = inst.Get(StringToKey("board")).Get<Attrib::RefSpec>();
        Attrib::Collection* street = board.GetCollection();
        ASSERT_NE(street, nullptr);
        const uint16_t count = street->RefCount();
        collections->PrepareToClean(*v);
        EXPECT_EQ(board.CachedCollection(), nullptr);
        EXPECT_EQ(street->RefCount(), count - 1);
    }
    Unload(v);
}

TEST_F(VaultLoad, RecordOrderDecidesWhatIsBuilt) {
    {  // a child before its parent has none
        Attrib::Vault* v = Load(std::string(kBoards) + kPro + kBase);
        ASSERT_NE(v, nullptr);
        ASSERT_NE(Find("skater", "pro"), nullptr);
        EXPECT_EQ(Find("skater", "pro")->GetParent(), 0u);
        Unload(v);
    }
    {  // collections before their classes are skipped
        vault::WriteOptions options;
        options.mClassesAfterCollections = true;
        Attrib::Vault* v = Load(std::string(kBoards) + kBase, options);
        ASSERT_NE(v, nullptr);
        ASSERT_NE(Attrib::Database::sThis->GetClass(StringToKey("skater")), nullptr);
        EXPECT_EQ(Find("skater", "base"), nullptr);
        Unload(v);
    }
    {  // two database records: the later one is the database
        vault::WriteOptions options;
        options.mTwoDatabases = true;
        Attrib::Vault* v = Load(std::string(kBoards), options);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->NumExports(), 2u);
        EXPECT_EQ(v->GetExportData(1), Attrib::Database::sThis);
        EXPECT_NE(Find("boards", "street"), nullptr);
        Unload(v);
    }
}

TEST_F(VaultLoad, AnIdZeroDependencyIsNeitherLoadedNorReleased) {
    vault::WriteOptions options;
    options.mUnloadedDependency = true;
    Attrib::Vault* v = Load(kBoards, options);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->NumDependencies(), 4u);
    EXPECT_FALSE(v->IsAssetDependency(2));
    EXPECT_FALSE(v->Block(3).Inited());
    EXPECT_EQ(v->ResolvedCount(), 3u);
    Unload(v);
}

TEST_F(VaultLoad, APathWithoutFolderReadsItsDependenciesFromTheRoot) {
    Attrib::Vault* v = Load(kBoards, {}, "");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->Block(1).Inited()) << "\"\\\\skater_1.dat\" names the disc root";
    EXPECT_NE(Find("boards", "street"), nullptr);
    Unload(v);
}

TEST_F(VaultLoad, BrokenTwinsAreRefusedAndTheBootGoesOn) {
    for (vault::BrokenTwin twin : vault::kBrokenTwins) {
        SCOPED_TRACE(vault::BrokenTwinName(twin));
        vault::VaultFiles files;
        std::string error;
        ASSERT_TRUE(vault::WriteBrokenTwin(TheSchema(), Sources(std::string(kBoards) + kBase), {}, twin, files, error));
        PutOnDisc("data/db/", files);
        Vyk::AttribSys system;
        Attrib::Vault* v = system.LoadAttributeSystemVault("data\\db/skater.vlt");
        if (twin == vault::BrokenTwin::kLongDependencyName) {
            // The vault loads; the dependency with the over-long path does not, so nothing that
            // lives in it is built.
            ASSERT_NE(v, nullptr);
            EXPECT_FALSE(v->Block(1).Inited());
            EXPECT_EQ(Attrib::Database::sThis, nullptr);
            Unload(v);
        } else {
            EXPECT_EQ(v, nullptr);
            EXPECT_EQ(Attrib::Database::sThis, nullptr);
        }
    }
    Vyk::AttribSys system;
    EXPECT_EQ(system.LoadAttributeSystemVault("data\\db/missing.vlt"), nullptr);
    EXPECT_EQ(system.LoadAttributeSystemVault(std::string(300, 'a').c_str()), nullptr);
}

TEST_F(VaultLoad, UnsafeDependencyNamesAreNotLoaded) {
    for (const char* stem : {"../up", "dvd:x", "/root", "\\root", "a/../../b"}) {
        SCOPED_TRACE(stem);
        vault::WriteOptions options;
        options.mDependencyStem = stem;
        Attrib::Vault* v = Load(kBoards, options);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetDependencyName(0), nullptr);
        EXPECT_FALSE(v->Block(1).Inited());
        EXPECT_EQ(Attrib::Database::sThis, nullptr) << "the type names lay in the file not loaded";
        Unload(v);
    }
}

TEST_F(VaultLoad, AMissingDependencyLeavesWhatLiesInItMissing) {
    vault::VaultFiles files;
    std::string error;
    ASSERT_TRUE(vault::WriteVault(TheSchema(), Sources(kBoards), {}, files, error));
    files.mDependencyNames.pop_back();  // the values' file is not on the disc
    files.mDependencies.pop_back();
    corvalo::test::WriteDiscFile("vaultdisc/gone/db/skater.vlt", files.mVault);
    corvalo::test::WriteDiscFile("vaultdisc/gone/db/skater_1.dat", files.mDependencies[0]);
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "vaultdisc").string());
    Vyk::AttribSys system;
    Attrib::Vault* v = system.LoadAttributeSystemVault("gone\\db/skater.vlt");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->Block(2).Inited());
    Attrib::Collection* street = Find("boards", "street");
    ASSERT_NE(street, nullptr) << "records whose base is missing wrote the scratch word";
    EXPECT_EQ(street->Layout(), nullptr) << "an address into the missing file is 0";
    {
        Attrib::Instance b(street, 0);
        EXPECT_EQ(b.GetAttributePointer(StringToKey("maker"), 0), nullptr);
        EXPECT_FLOAT_EQ(float(b.Get(StringToKey("width")).Get<be<float>>()), 0.0f) << "a default";
    }
    Unload(v);
}

// The position of `needle` in `bytes`; the test fails when it is absent.
size_t Locate(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& needle) {
    auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
    EXPECT_NE(at, bytes.end());
    return size_t(at - bytes.begin());
}

TEST_F(VaultLoad, FileBytesInCachesAndUnendedTextsAreNotBelieved) {
    vault::VaultFiles files;
    std::string error;
    const char* const base = R"(
collection skater base
  board = ref boards street
  name = "Base"
end
)";
    ASSERT_TRUE(vault::WriteVault(TheSchema(), Sources(std::string(kBoards) + base), {}, files, error));
    std::vector<uint8_t>& values = files.mDependencies[1];
    // The reference's cache word holds an address-like pattern; the last text loses its end.
    const size_t ref = Locate(values, vault::BE64(StringToKey("boards")));
    std::fill_n(values.begin() + long(ref) + 16, 4, uint8_t(0x40));
    const size_t text = Locate(values, {'B', 'a', 's', 'e', 0});
    ASSERT_EQ(text + 5, values.size()) << "the text is the file's last";
    values.back() = '!';
    PutOnDisc("data/db/", files);
    Vyk::AttribSys system;
    Attrib::Vault* v = system.LoadAttributeSystemVault("data\\db/skater.vlt");
    ASSERT_NE(v, nullptr);
    {
        Attrib::Instance inst(Find("skater", "base"), 0);
        const Attrib::RefSpec& board = inst.Get(StringToKey("board")).Get<Attrib::RefSpec>();
        EXPECT_EQ(board.CachedCollection(), nullptr);
        EXPECT_EQ(board.GetCollection(), Find("boards", "street"));
        EXPECT_EQ(inst.Get(StringToKey("name")).Get<ptr32<const char>>().address(), 0u);
        Attrib::Instance street(Find("boards", "street"), 0);
        EXPECT_STREQ(street.Get(StringToKey("maker")).Get<ptr32<const char>>().get(), "Fizz") << "an ended text stays";
    }
    Unload(v);
}

// Copies of a vault's files in Attrib memory, as the loader would have them.
struct Images {
    std::vector<std::pair<void*, uint32_t>> mBlocks;
    static void* Copy(const std::vector<uint8_t>& bytes) {
        auto* core = dizov::XAllocator::Get()->GetCoreAllocator(dizov::kMemCategory_Attrib);
        void* p = core->Alloc(std::max<size_t>(bytes.size(), 1), "test::vault", 0, 16);
        if (p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }
};

Attrib::Vault* LoadFromMemory(const vault::VaultFiles& files, Attrib::IGarbageCollector* gc = nullptr) {
    if (!gc) gc = dizov::SingletonHolder<Vyk::Internal::GarbageCollector>::Get();
    void* image = Images::Copy(files.mVault);
    Attrib::Vault* v = Attrib::Vault::Create(Attrib::Database::GetExportPolicies(), image, uint32_t(files.mVault.size()), 1, gc);
    if (!v) {
        gc->ReleaseData(1, 0, image, 0);
        return nullptr;
    }
    uint32_t count = 0;
    v->GetDependencyList(count);
    for (uint32_t i = 0; i < count && i < files.mDependencies.size(); ++i) {
        v->ResolveDependency(i, Images::Copy(files.mDependencies[i]), uint32_t(files.mDependencies[i].size()), 1);
    }
    if (!v->Initialize()) {
        v->Release();
        return nullptr;
    }
    return v;
}

// Counts what it is given back, then frees it as the game's collector does.
struct CountingCollector : Attrib::IGarbageCollector {
    void ReleaseData(uint8_t kind, uint64_t id, void* data, uint32_t size) override {
        mReleased.push_back({kind, id, size});
        dizov::Free(data);
    }
    struct Release {
        uint8_t mKind;
        uint64_t mId;
        uint32_t mSize;
        bool operator==(const Release&) const = default;
    };
    std::vector<Release> mReleased;
};

TEST_F(VaultLoad, DeinitializeFromDestructionStillReleasesTheDependencies) {
    vault::VaultFiles files;
    std::string error;
    ASSERT_TRUE(vault::WriteVault(TheSchema(), Sources(kBoards), {}, files, error));
    // No policies: nothing takes a reference, so the loader's is the last.
    Attrib::ExportManager none(0);
    CountingCollector gc;
    const auto size = uint32_t(files.mVault.size());
    Attrib::Vault* v = Attrib::Vault::Create(&none, Images::Copy(files.mVault), size, 1, &gc);
    ASSERT_NE(v, nullptr);
    for (uint32_t i = 0; i < 2; ++i) {
        v->ResolveDependency(i, Images::Copy(files.mDependencies[i]), uint32_t(files.mDependencies[i].size()), 1);
    }
    ASSERT_TRUE(v->Initialize());
    using R = CountingCollector::Release;
    const uint64_t ids[] = {Attrib::StringToAssetID("skater.vlt"), Attrib::StringToAssetID("skater_1.dat"),
                            Attrib::StringToAssetID("skater_2.dat")};
    EXPECT_EQ(gc.mReleased, (std::vector<R>{{1, ids[0], size}})) << "the image goes when initialisation ends";
    EXPECT_TRUE(v->Release()) << "destruction deinitialises with no references";
    EXPECT_EQ(gc.mReleased, (std::vector<R>{{1, ids[0], size},
                                            {1, ids[1], uint32_t(files.mDependencies[0].size())},
                                            {1, ids[2], uint32_t(files.mDependencies[1].size())}}));
}

// Byte edits of a written vault.
uint32_t Be32(const std::vector<uint8_t>& v, size_t at) {
    return uint32_t(v[at]) << 24 | uint32_t(v[at + 1]) << 16 | uint32_t(v[at + 2]) << 8 | v[at + 3];
}
void SetBe32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (24 - 8 * i));
}
size_t ChunkAt(const std::vector<uint8_t>& v, const char* tag) {
    for (size_t at = 0; at + 8 <= v.size(); at += Be32(v, at + 4)) {
        if (std::memcmp(&v[at], tag, 4) == 0) return at;
        if (Be32(v, at + 4) < 8) break;
    }
    ADD_FAILURE() << "no chunk " << tag;
    return 0;
}
std::vector<uint8_t> Fixup(uint32_t offset, uint16_t type, uint16_t index, uint64_t value) {
    std::vector<uint8_t> r(16, 0);
    SetBe32(r, 0, offset);
    r[4] = uint8_t(type >> 8), r[5] = uint8_t(type), r[6] = uint8_t(index >> 8), r[7] = uint8_t(index);
    SetBe32(r, 8, uint32_t(value >> 32));
    SetBe32(r, 12, uint32_t(value));
    return r;
}
// Records in front of the fix-up list, the file's last chunk.
void PrependFixups(std::vector<uint8_t>& v, const std::vector<std::vector<uint8_t>>& records) {
    const size_t at = ChunkAt(v, "PtrN");
    std::vector<uint8_t> all;
    for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
    v.insert(v.begin() + long(at + 8), all.begin(), all.end());
    SetBe32(v, at + 4, Be32(v, at + 4) + uint32_t(all.size()));
}

// Keeps a copy of what it is given back, then frees it.
struct SnapshotCollector : Attrib::IGarbageCollector {
    void ReleaseData(uint8_t, uint64_t, void* data, uint32_t size) override {
        mReleased.emplace_back(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        dizov::Free(data);
    }
    std::vector<std::vector<uint8_t>> mReleased;
};

TEST_F(VaultLoad, FixupsAreCheckedWholeBeforeAnyIsApplied) {
    vault::VaultFiles files;
    std::string error;
    ASSERT_TRUE(vault::WriteVault(TheSchema(), Sources(kBoards), {}, files, error));
    // The street's layout opens the values' file (block 2): its first word is the width.
    const auto values = uint32_t(files.mDependencies[1].size());
    const uint32_t depAt = uint32_t(ChunkAt(files.mVault, "DepN"));
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> records;
        bool loads;
        float width;
    };
    const Case cases[] = {
        {"types 1 and 3 before any base write nothing", {Fixup(0x10, 3, 1, 4), Fixup(0x20, 1, 0, 0)}, true, 8.25f},
        {"type 4 stores 0", {Fixup(0, 2, 2, 0), Fixup(0, 4, 1, 77)}, true, 0.0f},
        {"type 1 stores 0", {Fixup(0, 2, 2, 0), Fixup(0, 1, 0, 0)}, true, 0.0f},
        // Nothing after it runs: no type names, so no database and no street.
        {"an end record ends the list", {Fixup(0, 2, 2, 0), Fixup(0, 7, 0, 0), Fixup(0, 1, 0, 0)}, true, -1.0f},
        {"a type 3 address past its block", {Fixup(0, 2, 2, 0), Fixup(4, 3, 1, 0xFFFFFF)}, false, 0},
        {"a base past the blocks", {Fixup(0, 2, 9, 0)}, false, 0},
        {"a target across the block's end", {Fixup(0, 2, 2, 0), Fixup(values - 2, 1, 0, 0)}, false, 0},
        {"a target in the dependency table", {Fixup(0, 2, 0, 0), Fixup(depAt + 16, 1, 0, 0)}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault::VaultFiles edited = files;
        PrependFixups(edited.mVault, c.records);
        SnapshotCollector gc;
        Attrib::Vault* v = LoadFromMemory(edited, &gc);
        EXPECT_EQ(v != nullptr, c.loads);
        if (!v) {
            // Refused untouched: every block went back as it came.
            ASSERT_EQ(gc.mReleased.size(), 3u);
            EXPECT_EQ(gc.mReleased[0], edited.mVault);
            EXPECT_EQ(gc.mReleased[1], edited.mDependencies[0]);
            EXPECT_EQ(gc.mReleased[2], edited.mDependencies[1]);
            continue;
        }
        if (c.width < 0) {
            EXPECT_EQ(Attrib::Database::sThis, nullptr);
        } else {
            Attrib::Instance b(Find("boards", "street"), 0);
            EXPECT_FLOAT_EQ(float(b.Get(StringToKey("width")).Get<be<float>>()), c.width);
        }
        Unload(v);
    }
}

TEST_F(VaultLoad, TablesThatDoNotFitTheirChunksRefuseTheVault) {
    vault::VaultFiles files;
    std::string error;
    ASSERT_TRUE(vault::WriteVault(TheSchema(), Sources(kBoards), {}, files, error));
    using Edit = void (*)(std::vector<uint8_t>&);
    struct Case {
        const char* name;
        Edit edit;
        bool loads;
    };
    const Case cases[] = {
        {"a version chunk below 16 bytes", [](auto& v) { SetBe32(v, ChunkAt(v, "Vers") + 4, 12); }, false},
        {"too many dependencies", [](auto& v) { SetBe32(v, ChunkAt(v, "DepN") + 12, 1000); }, false},
        {"no dependency at all", [](auto& v) { SetBe32(v, ChunkAt(v, "DepN") + 12, 0); }, false},
        {"too many exports", [](auto& v) { SetBe32(v, ChunkAt(v, "ExpN") + 12, 1000); }, false},
        {"an export past the image",
         [](auto& v) { SetBe32(v, ChunkAt(v, "ExpN") + 16 + 20, uint32_t(v.size()) - 8); }, false},
        {"no dependency table", [](auto& v) { v[ChunkAt(v, "DepN") + 3] = 'X'; }, false},
        {"no export table", [](auto& v) { v[ChunkAt(v, "ExpN") + 3] = 'X'; }, false},
        {"a name offset past its chunk",
         [](auto& v) {
             const size_t d = ChunkAt(v, "DepN");
             SetBe32(v, d + 16 + 24 + 4, Be32(v, d + 4));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault::VaultFiles edited = files;
        c.edit(edited.mVault);
        Attrib::Vault* v = LoadFromMemory(edited);
        EXPECT_EQ(v != nullptr, c.loads);
        if (v && std::string(c.name) == "a name offset past its chunk") {
            EXPECT_EQ(v->GetDependencyName(0), nullptr);
        }
        Unload(v);
    }
    // A later chunk of a tag wins, and chunks of other tags are skipped.
    vault::VaultFiles twice = files;
    const uint8_t more[] = {'Z', 'z', 'z', 'z', 0, 0, 0, 8, 'V', 'e', 'r', 's', 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 7};
    twice.mVault.insert(twice.mVault.end(), std::begin(more), std::end(more));
    Attrib::Vault* v = LoadFromMemory(twice);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Version(), 7u);
    Unload(v);
}

TEST_F(VaultLoad, AChangeOfALoadedCollectionReachesItsKeys) {
    Attrib::Vault* v = Load(std::string(kBoards) + kBase + kPro);
    ASSERT_NE(v, nullptr);
    struct Log : Vyk::IAttributeChangedNotifiable {
        void OnAttributeChangedNotify(uint64_t key) override { mKeys.push_back(key); }
        std::vector<uint64_t> mKeys;
    } log;
    Vyk::AttribSys::Monitor m;
    m.AddKeyNotification(StringToKey("skater"), &log);
    m.AddKeyNotification(StringToKey("pro"), &log);
    m.AddKeyNotification(StringToKey("speed"), &log);
    m.AddKeyNotification(StringToKey("base"), &log);
    m.NotifyAll(Find("skater", "pro"), StringToKey("speed"));
    EXPECT_EQ(log.mKeys, (std::vector<uint64_t>{StringToKey("speed"), StringToKey("pro"), StringToKey("skater")}))
        << "a parent's listeners are not told";
    Unload(v);
}

// Where a written vault holds `needle`, in any of its dependency files.
std::pair<std::vector<uint8_t>*, size_t> LocateInDependencies(vault::VaultFiles& files, const std::vector<uint8_t>& needle) {
    for (std::vector<uint8_t>& d : files.mDependencies) {
        auto at = std::search(d.begin(), d.end(), needle.begin(), needle.end());
        if (at != d.end()) return {&d, size_t(at - d.begin())};
    }
    ADD_FAILURE() << "not in any dependency";
    return {nullptr, 0};
}

TEST_F(VaultLoad, AStaticLaidOutFieldReadsAsMissing) {
    // Nothing of a static field is checked at load, so its layout bytes (here the float that
    // shares its offset) must never be read as the text its definition names.
    const char* const schemaText = R"(
type Qe::Reflection::Float 4
type Qe::Reflection::Text 4
class boards layout 16 reserve 4
  field width Qe::Reflection::Float offset 0
  field maker Qe::Reflection::Text offset 0
end
)";
    vault::Schema schema;
    std::string error;
    ASSERT_TRUE(vault::ParseSchema(schemaText, schema, error)) << error;
    vault::VaultFiles files;
    ASSERT_TRUE(vault::WriteVault(schema, Sources("collection boards street\n  width = 8.25\nend\n"), {}, files, error)) << error;
    std::vector<uint8_t> definition = vault::BE64(StringToKey("maker"));
    const std::vector<uint8_t> textType = vault::BE64(Attrib::StringToTypeID("Qe::Reflection::Text"));
    definition.insert(definition.end(), textType.begin(), textType.end());
    auto [block, at] = LocateInDependencies(files, definition);
    ASSERT_NE(block, nullptr);
    (*block)[at + 22] |= Attrib::Definition::kStatic;
    Attrib::Vault* v = LoadFromMemory(files);
    ASSERT_NE(v, nullptr);
    {
        Attrib::Instance inst(Find("boards", "street"), 0);
        EXPECT_EQ(inst.Get(StringToKey("maker")).GetLength(), 0u);
        EXPECT_FLOAT_EQ(float(inst.Get(StringToKey("width")).Get<be<float>>()), 8.25f);
    }
    Unload(v);
}

TEST_F(VaultLoad, TypesTooSmallForWhatIsReadOfThemRefuseTheirRecords) {
    // The reference handler keeps its cached collection at a fixed offset and a text is read as
    // a whole address word, whatever size the vault gives the type; a size that leaves the word
    // out would leave file bytes in it unchecked.
    vault::VaultFiles files;
    std::string error;
    ASSERT_TRUE(vault::WriteVault(TheSchema(), Sources(std::string(kBoards) + kBase), {}, files, error)) << error;
    std::vector<uint8_t> sizes;  // the database record's type sizes, in the schema's order
    for (uint32_t size : {4u, 4u, 4u, 24u}) {
        const std::vector<uint8_t> be = vault::BE32(size);
        sizes.insert(sizes.end(), be.begin(), be.end());
    }
    const size_t at = Locate(files.mVault, sizes);
    struct Case {
        const char* name;
        size_t type;  // index in the schema's types
        uint32_t size;
        bool baseLoads, streetLoads;
    };
    const Case cases[] = {
        {"a reference of 16 bytes", 3, 16, false, true},
        {"a text of 2 bytes", 2, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault::VaultFiles edited = files;
        SetBe32(edited.mVault, at + 4 * c.type, c.size);
        Attrib::Vault* v = LoadFromMemory(edited);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Find("skater", "base") != nullptr, c.baseLoads);
        EXPECT_EQ(Find("boards", "street") != nullptr, c.streetLoads);
        Unload(v);
    }
}

// A value of the vault writer's source given as its raw bytes: "bytes 01 02 ...".
std::string BytesItem(const std::vector<uint8_t>& bytes) {
    std::string text = "bytes";
    for (uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", b);
        text += hex;
    }
    return text;
}

// The boards beside a type `typeName` of `size` bytes whose records refer to them, then the
// classes that hold such records.
std::string SpawnSchema(const char* typeName, uint32_t size, const std::string& holders) {
    return std::string(R"(
type Qe::Reflection::Float 4
type Qe::Reflection::Text 4
type Attrib::RefSpec 24
type )") + typeName + " " + std::to_string(size) + R"(
class boards layout 16 reserve 4
  field width Qe::Reflection::Float offset 0
  field maker Qe::Reflection::Text
end
)" + holders;
}

// A handled record of the game's that holds a reference and words: `T` with `kWords` words, laid
// out in the vault as `kDataSize` bytes, so every other element of an array of it lies 4 bytes
// off an 8-byte boundary.
template <typename T, int kWords> void ReadsSpawnArray(const char* typeName) {
    SCOPED_TRACE(typeName);
    const std::string schemaText = SpawnSchema(typeName, T::kDataSize, std::string(R"(
class crews layout 8 reserve 4
  field spawns )") + typeName + R"( array 3
end
)");
    // Three elements: two boards that exist and one that does not, each with its own words.
    const char* const targets[] = {"street", "park", "nowhere"};
    std::string spawns = "  spawns = [";
    for (int e = 0; e < 3; ++e) {
        std::vector<uint8_t> bytes = vault::RefSpecBytes(StringToKey("boards"), StringToKey(targets[e]));
        for (int w = 0; w < kWords; ++w) {
            const std::vector<uint8_t> word = vault::BE32(0x10203000u + uint32_t(e * 16 + w));
            bytes.insert(bytes.end(), word.begin(), word.end());
        }
        spawns += (e ? ", " : "") + BytesItem(bytes);
    }
    spawns += "]\n";
    const std::string sources = std::string(kBoards) + R"(
collection boards park
  width = 8.5
end
collection crews team
)" + spawns + "end\n";
    vault::Schema schema;
    std::string error;
    ASSERT_TRUE(vault::ParseSchema(schemaText, schema, error)) << error;
    vault::VaultFiles files;
    ASSERT_TRUE(vault::WriteVault(schema, Sources(sources), {}, files, error)) << error;
    Attrib::Vault* vlt = LoadFromMemory(files);
    ASSERT_NE(vlt, nullptr);
    Attrib::Collection* team = Find("crews", "team");
    ASSERT_NE(team, nullptr) << "the game's own element size loads";
    {
        Attrib::Instance inst(team, 0);
        const Attrib::Attribute a = inst.Get(StringToKey("spawns"));
        ASSERT_EQ(a.GetLength(), 3u);
        const Attrib::TypeDesc& type = Attrib::Database::sThis->GetTypeDesc(a.GetType());
        ASSERT_NE(type.mHandler, nullptr);
        for (uint32_t e = 0; e < 3; ++e) {
            SCOPED_TRACE(targets[e]);
            const T& spawn = a.Get<T>(e);
            EXPECT_EQ(static_cast<const void*>(&spawn), a.GetElementPointer(e));
            Attrib::Collection* board = Find("boards", targets[e]);
            EXPECT_EQ(spawn.mReference.GetCollection(), board);
            EXPECT_EQ(spawn.mReference.CachedCollection(), board) << "a found board is cached in place";
            for (int w = 0; w < kWords; ++w) EXPECT_EQ(uint32_t(spawn.mWords[w]), 0x10203000u + e * 16 + uint32_t(w));
            // The handler copies an element out with its cache and a reference of its own.
            const uint32_t held = board ? board->RefCount() : 0;
            T copy{};
            type.mHandler->Assign(&copy, &spawn);
            EXPECT_EQ(copy.mReference.CachedCollection(), board);
            EXPECT_EQ(uint32_t(copy.mWords[kWords - 1]), uint32_t(spawn.mWords[kWords - 1]));
            if (board) {
                EXPECT_EQ(board->RefCount(), held + 1);
            }
            type.mHandler->Clean(&copy);
            EXPECT_EQ(copy.mReference.CachedCollection(), nullptr);
            if (board) {
                EXPECT_EQ(board->RefCount(), held);
            }
        }
    }
    // Unloading cleans every element's cache: the boards' references all come back.
    vlt->Deinitialize(false);
    EXPECT_EQ(vlt->RefCount(), 1u);
    EXPECT_TRUE(vlt->Release());
    EXPECT_EQ(Find("boards", "street"), nullptr);
}

TEST_F(VaultLoad, ArraysOfReferenceRecordsOfTheGamesOwnSizesReadEveryElementInPlace) {
    ReadsSpawnArray<Vyk::Challenge::tGlobalSpawnCharacterInfo, 3>("Vyk::Challenge::tGlobalSpawnCharacterInfo");
    ReadsSpawnArray<Vyk::Challenge::tSpawnLivingWorldOnWaypointInfo, 5>(
        "Vyk::Challenge::tSpawnLivingWorldOnWaypointInfo");
}

TEST_F(VaultLoad, HandledTypesSmallerThanTheirRecordsRefuseTheirRecords) {
    // The spawn record's handler copies and cleans its whole 36 bytes whatever size the vault
    // gives the type: a smaller size would have it run past each value, and past an array's end.
    using Spawn = Vyk::Challenge::tGlobalSpawnCharacterInfo;
    const char* const typeName = "Vyk::Challenge::tGlobalSpawnCharacterInfo";
    struct Case {
        uint32_t size;  // the type's size in the vault
        bool loads;
    };
    const Case cases[] = {
        {20, false},  // short of the reference's cache word too
        {24, false},  // the reference alone
        {32, false},
        {35, false},
        {36, true},   // the record as the game lays it out
        {37, true},
        {40, true},
        {48, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string schemaText = SpawnSchema(typeName, c.size, std::string(R"(
class crews layout 8 reserve 4
  field spawns )") + typeName + R"( array 2
end
class leaders layout 8 reserve 4
  field spawn )" + typeName + R"(
end
)");
        // Each value: a reference to the board, then words, cut or padded to the type's size.
        auto value = [&](uint32_t tag) {
            std::vector<uint8_t> bytes = vault::RefSpecBytes(StringToKey("boards"), StringToKey("street"));
            for (int w = 0; w < 3; ++w) {
                const std::vector<uint8_t> word = vault::BE32(tag + uint32_t(w));
                bytes.insert(bytes.end(), word.begin(), word.end());
            }
            bytes.resize(c.size, 0xEE);
            return BytesItem(bytes);
        };
        const std::string sources = std::string(kBoards) + "collection crews team\n  spawns = [" + value(0x100) +
                                    ", " + value(0x200) + "]\nend\ncollection leaders captain\n  spawn = " +
                                    value(0x300) + "\nend\n";
        vault::Schema schema;
        std::string error;
        ASSERT_TRUE(vault::ParseSchema(schemaText, schema, error)) << error;
        vault::VaultFiles files;
        ASSERT_TRUE(vault::WriteVault(schema, Sources(sources), {}, files, error)) << error;
        Attrib::Vault* vlt = LoadFromMemory(files);
        ASSERT_NE(vlt, nullptr);
        Attrib::Collection* board = Find("boards", "street");
        ASSERT_NE(board, nullptr) << "a record without the type loads whatever its size";
        Attrib::Collection* team = Find("crews", "team");
        Attrib::Collection* captain = Find("leaders", "captain");
        EXPECT_EQ(team != nullptr, c.loads);
        EXPECT_EQ(captain != nullptr, c.loads);
        if (team && captain) {
            Attrib::Instance crew(team, 0);
            Attrib::Instance leader(captain, 0);
            const Attrib::Attribute spawns = crew.Get(StringToKey("spawns"));
            const Attrib::Attribute spawn = leader.Get(StringToKey("spawn"));
            ASSERT_EQ(spawns.GetLength(), 2u);
            ASSERT_EQ(spawn.GetLength(), 1u);
            const Attrib::TypeDesc& type = Attrib::Database::sThis->GetTypeDesc(spawns.GetType());
            ASSERT_NE(type.mHandler, nullptr);
            const std::pair<const Spawn*, uint32_t> values[] = {
                {&spawns.Get<Spawn>(0), 0x100u}, {&spawns.Get<Spawn>(1), 0x200u}, {&spawn.Get<Spawn>(0), 0x300u}};
            for (const auto& [v, tag] : values) {
                EXPECT_EQ(v->mReference.GetCollection(), board);
                for (int w = 0; w < 3; ++w) EXPECT_EQ(uint32_t(v->mWords[w]), tag + uint32_t(w));
                const uint32_t held = board->RefCount();
                Spawn copy{};
                type.mHandler->Assign(&copy, v);
                EXPECT_EQ(uint32_t(copy.mWords[2]), tag + 2);
                EXPECT_EQ(board->RefCount(), held + 1);
                type.mHandler->Clean(&copy);
                EXPECT_EQ(board->RefCount(), held);
            }
        }
        vlt->Deinitialize(false);
        EXPECT_EQ(vlt->RefCount(), 1u);
        EXPECT_TRUE(vlt->Release());
    }
}

TEST_F(VaultLoad, ArraysOfHandledRecordsLoadAtEveryElementSizeTheirFieldsAlign) {
    // References are held as bytes, so an array of them reads at any element size the data gives;
    // the unlock record holds 4-byte words, so its elements must stay on a 4-byte step.
    const char* const schemaText = R"(
type Qe::Reflection::Float 4
type Qe::Reflection::Text 4
type Attrib::RefSpec 24
type Vyk::BE::tGenericUnlockItem 48
class boards layout 16 reserve 4
  field width Qe::Reflection::Float offset 0
  field maker Qe::Reflection::Text
end
class crews layout 8 reserve 4
  field members Attrib::RefSpec array 3
end
class unlocks layout 8 reserve 4
  field items Vyk::BE::tGenericUnlockItem array 3
end
)";
    std::vector<uint8_t> item(48, 0);
    const std::vector<uint8_t> ref = vault::RefSpecBytes(StringToKey("boards"), StringToKey("street"));
    std::copy(ref.begin(), ref.end(), item.begin() + 16);
    const std::string unlock = BytesItem(item);
    const std::string sources = std::string(kBoards) + R"(
collection crews team
  members = [ref boards street, ref boards street, ref boards street]
end
collection unlocks deck
  items = [)" + unlock + ", " + unlock + R"(]
end
)";
    vault::Schema schema;
    std::string error;
    ASSERT_TRUE(vault::ParseSchema(schemaText, schema, error)) << error;
    vault::VaultFiles files;
    ASSERT_TRUE(vault::WriteVault(schema, Sources(sources), {}, files, error)) << error;
    // The arrays' heads as written: capacity, count and element size.
    const size_t members = Locate(files.mDependencies[1], {0, 3, 0, 3, 0, 24});
    const size_t items = Locate(files.mDependencies[1], {0, 3, 0, 2, 0, 48});
    struct Case {
        const char* name;
        const char* cls;
        const char* coll;
        const char* field;
        size_t head;
        uint16_t capacity, count, elementSize;  // within the block as written
        bool loads;
    };
    const Case cases[] = {
        {"references as written", "crews", "team", "members", members, 3, 3, 24, true},
        {"two references of 36 bytes", "crews", "team", "members", members, 2, 2, 36, true},
        {"two references of 28 bytes", "crews", "team", "members", members, 2, 2, 28, true},
        {"two references of 25 bytes", "crews", "team", "members", members, 2, 2, 25, true},
        {"unlocks as written", "unlocks", "deck", "items", items, 3, 2, 48, true},
        {"two unlocks of 52 bytes", "unlocks", "deck", "items", items, 2, 2, 52, true},
        {"two unlocks of 50 bytes", "unlocks", "deck", "items", items, 2, 2, 50, false},
        {"one unlock of 50 bytes", "unlocks", "deck", "items", items, 2, 1, 50, true},
        {"no unlock of 50 bytes", "unlocks", "deck", "items", items, 2, 0, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault::VaultFiles edited = files;
        std::vector<uint8_t>& v = edited.mDependencies[1];
        for (const auto& [at, x] : {std::pair{0, c.capacity}, {2, c.count}, {4, c.elementSize}}) {
            v[c.head + size_t(at)] = uint8_t(x >> 8);
            v[c.head + size_t(at) + 1] = uint8_t(x);
        }
        Attrib::Vault* vlt = LoadFromMemory(edited);
        ASSERT_NE(vlt, nullptr);
        EXPECT_NE(Find("boards", "street"), nullptr);
        Attrib::Collection* found = Find(c.cls, c.coll);
        EXPECT_EQ(found != nullptr, c.loads);
        if (found) {
            Attrib::Instance inst(found, 0);
            const Attrib::Attribute a = inst.Get(StringToKey(c.field));
            ASSERT_EQ(a.GetLength(), c.count);
            for (uint32_t i = 0; i < c.count; ++i) {
                // Every element reads where its size puts it; only the first is where one was written.
                const Attrib::RefSpec& r = std::string(c.cls) == "crews"
                                               ? a.Get<Attrib::RefSpec>(i)
                                               : a.Get<Vyk::BE::tGenericUnlockItem>(i).movableobjectsinstance;
                Attrib::Collection* board = r.GetCollection();
                if (i == 0 || c.elementSize == 24 || c.elementSize == 48) {
                    EXPECT_EQ(board, Find("boards", "street")) << "element " << i;
                }
            }
        }
        vlt->Deinitialize(false);
        EXPECT_EQ(vlt->RefCount(), 1u);
        EXPECT_TRUE(vlt->Release());
    }
}

TEST_F(VaultLoad, ASecondDatabaseOfAnExportedIdIsRefused) {
    // Unloading finds each database by its export id: one that shares an id is never found,
    // so it would keep the vault and itself alive after the unload.
    vault::WriteOptions options;
    options.mTwoDatabases = true;
    vault::VaultFiles files;
    std::string error;
    ASSERT_TRUE(vault::WriteVault(TheSchema(), Sources(std::string(kBoards) + kBase), options, files, error)) << error;
    const size_t rows = ChunkAt(files.mVault, "ExpN") + 16;
    std::copy_n(files.mVault.begin() + long(rows), 8, files.mVault.begin() + long(rows + 24));
    Attrib::Vault* v = LoadFromMemory(files);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(Find("skater", "base"), nullptr) << "the first database stays";
    Unload(v);
}

TEST_F(VaultLoad, FlippedAndTruncatedVaultsNeverCrash) {
    vault::VaultFiles files;
    std::string error;
    ASSERT_TRUE(vault::WriteVault(TheSchema(), Sources(std::string(kBoards) + kBase + kPro), {}, files, error));
    std::mt19937 random(2024);
    for (int round = 0; round < 1500; ++round) {
        vault::VaultFiles bad = files;
        std::vector<uint8_t>& target = round % 3 == 2 ? bad.mDependencies[round % 2] : bad.mVault;
        if (round % 5 == 4) {
            target.resize(random() % (target.size() + 1));
        } else {
            for (int flips = 1 + int(random() % 4); flips > 0; --flips) target[random() % target.size()] ^= uint8_t(1u << (random() % 8));
        }
        Attrib::Vault* v = LoadFromMemory(bad);
        if (Attrib::Database::sThis) {
            // Read everything that was built, as a game would.
            Attrib::Database* db = Attrib::Database::sThis;
            for (uint64_t c = db->GetFirstClass(); c; c = db->GetNextClass(c)) {
                Attrib::Class* k = db->GetClass(c);
                for (uint64_t n = k->GetFirstCollection(); n; n = k->GetNextCollection(n)) {
                    Attrib::Instance inst(k->GetCollection(n), 0);
                    for (const char* f : {"speed", "name", "tricks", "scores", "width", "maker"}) {
                        const Attrib::Attribute a = inst.Get(StringToKey(f));
                        for (uint32_t e = 0; e < a.GetLength(); ++e) (void)a.GetElementPointer(e);
                    }
                    for (const char* f : {"name", "maker"}) {
                        const Attrib::Attribute a = inst.Get(StringToKey(f));
                        if (a.GetLength() && a.GetElementPointer(0)) {
                            if (const char* text = a.Get<ptr32<const char>>().get()) (void)std::strlen(text);
                        }
                    }
                    const Attrib::Attribute board = inst.Get(StringToKey("board"));
                    if (board.GetLength()) (void)board.Get<Attrib::RefSpec>().GetCollection();
                }
            }
        }
        if (v) Unload(v);
        ASSERT_EQ(Attrib::Database::sThis, nullptr) << "round " << round;
    }
}

}  // namespace
