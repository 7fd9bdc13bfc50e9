#include <gtest/gtest.h>

#include <algorithm>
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
#include "vykgenerated/attribsys/TypeHandlers.h"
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

void MountDisc() {
    static bool mounted = [] {
        std::filesystem::create_directories(corvalo::test::DiscPath() / "vaultdisc");
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "vaultdisc").string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager::CreateInstance(options);
        dizov::FileLoaderHolder::Instance();
        Attrib::InstallTypeHandlers();
        Attrib::Database::GetExportPolicies();  // made once, kept: not a leak of a case
        dizov::SingletonHolder<Vyk::Internal::GarbageCollector>::Instance();
        return true;
    }();
    (void)mounted;
}

class DiscEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        dizov::FileLoaderHolder::Destroy();
        zt::core::filesys::Manager::DestroyInstance();
    }
};
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new DiscEnvironment);

void PutOnDisc(const std::string& folder, const vault::VaultFiles& files) {
    corvalo::test::WriteDiscFile("vaultdisc/" + folder + "skater.vlt", files.mVault);
    for (size_t i = 0; i < files.mDependencies.size(); ++i) {
        if (files.mDependencyNames[i].size() < 100) {
            corvalo::test::WriteDiscFile("vaultdisc/" + folder + files.mDependencyNames[i], files.mDependencies[i]);
        }
    }
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "vaultdisc").string());  // the file table is built here
}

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

TEST_F(VaultLoad, FixupsBeforeAnyBaseChangeNothing) {
    vault::VaultFiles files;
    std::string error;
    ASSERT_TRUE(vault::WriteVault(TheSchema(), Sources(kBoards), {}, files, error));
    // The fix-up list is the last chunk: two records without a base go in front of it.
    std::vector<uint8_t>& bytes = files.mVault;
    size_t at = 0;
    while (std::memcmp(&bytes[at], "PtrN", 4) != 0) at += (bytes[at + 4] << 24) | (bytes[at + 5] << 16) | (bytes[at + 6] << 8) | bytes[at + 7];
    const uint8_t stray[32] = {0, 0, 0, 0x10, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4,   // type 3 into the records
                               0, 0, 0, 0x20, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // type 1
    bytes.insert(bytes.begin() + long(at + 8), stray, stray + 32);
    const uint32_t size = (bytes[at + 6] << 8 | bytes[at + 7]) + 32 + (bytes[at + 5] << 16);
    bytes[at + 5] = uint8_t(size >> 16);
    bytes[at + 6] = uint8_t(size >> 8);
    bytes[at + 7] = uint8_t(size);
    PutOnDisc("data/db/", files);
    Vyk::AttribSys system;
    Attrib::Vault* v = system.LoadAttributeSystemVault("data\\db/skater.vlt");
    ASSERT_NE(v, nullptr);
    {
        Attrib::Instance b(Find("boards", "street"), 0);
        EXPECT_FLOAT_EQ(float(b.Get(StringToKey("width")).Get<be<float>>()), 8.25f);
    }
    Unload(v);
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

Attrib::Vault* LoadFromMemory(const vault::VaultFiles& files) {
    auto* gc = dizov::SingletonHolder<Vyk::Internal::GarbageCollector>::Get();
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
