#include <gtest/gtest.h>

#include <cstring>

#include "AttribSys/runtime/Instance.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/RefSpec.h"
#include "AttribSys/runtime/tests/AttribFixture.h"
#include "vykgenerated/attribsys/TypeHandlers.h"
#include "vykgenerated/attribsys/ValueTypes.h"

namespace {

using Attrib::Collection;
using Attrib::ITypeHandler;
using Attrib::RefSpec;
using Attrib::Gen::ClassRefSpec_presentation_sprites;
namespace vault = corvalo::tools::vault;
using Kind = vault::EntrySpec::Kind;

constexpr uint64_t K(const char* name) { return Attrib::StringToKey(name); }

TEST(AttribTypeHandlerTest, TheTableIsASearchTreeOfTheHandledTypes) {
    Attrib::InstallTypeHandlers();
    const uint32_t n = Attrib::kTypeHandlerCount;
    // An in-order walk gives the keys ascending.
    std::vector<uint64_t> inOrder;
    auto walk = [&](auto&& self, uint32_t i) -> void {
        if (i >= n) return;
        self(self, 2 * i + 1);
        inOrder.push_back(Attrib::kTypeHandlerIds[i]);
        self(self, 2 * i + 2);
    };
    walk(walk, 0);
    ASSERT_EQ(inOrder.size(), n);
    for (uint32_t i = 1; i < n; ++i) EXPECT_LT(inOrder[i - 1], inOrder[i]) << i;

    struct Case {
        const char* type;
        uint8_t bits;
    };
    const Case cases[] = {
        {"Attrib::RefSpec", 0x0c},
        {"Attrib::Gen::ClassRefSpec_presentation_sprites", 0x0e},
        {"Attrib::Gen::ClassRefSpec_presentation_spriteflocks", 0x0e},
        {"Attrib::Gen::ClassRefSpec_presentation_sprites_challenges", 0x0e},
        {"Vyk::BE::tGenericUnlockItem", 0x0c},
        {"Vyk::Challenge::tCompetitorDefinition", 0x0c},
        {"Vyk::Challenge::tContestRoundDefinition", 0x0c},
        {"Vyk::Challenge::tOneUpObjectSelectorDefinition", 0x0c},
        {"Vyk::Challenge::tRaceBranchDefinition", 0x0c},
        {"Vyk::Challenge::tRaceGateDefinition", 0x0c},
        {"Vyk::Challenge::tRaceGroupDefinition", 0x0c},
        {"Vyk::Challenge::tRaceHeatDefinition", 0x0c},
        {"Vyk::Challenge::tRaceLegDefinition", 0x0c},
        {"Vyk::Challenge::tRaceMusicPaceDefinition", 0x0c},
        {"Vyk::Challenge::tGlobalSpawnCharacterInfo", 0x0c},
        {"Vyk::Challenge::tSpawnLivingWorldOnWaypointInfo", 0x0c},
        {"Vyk::Challenge::tSpectatorSpawnInfo", 0x0c},
    };
    std::vector<const ITypeHandler*> seen;
    for (const Case& c : cases) {
        const ITypeHandler* h = Attrib::TypeDesc::Lookup(Attrib::StringToTypeID(c.type));
        ASSERT_NE(h, nullptr) << c.type;
        EXPECT_EQ(h->mHandlerBits, c.bits) << c.type;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), h), 0) << c.type << ": one handler per type";
        seen.push_back(h);
        const Attrib::TypeDesc desc(c.type, 24);
        EXPECT_EQ(desc.mHandler, h);
        EXPECT_EQ(desc.mHandlerBits, c.bits);
    }
    EXPECT_EQ(Attrib::TypeDesc::Lookup(K("float")), nullptr);
    EXPECT_EQ(Attrib::TypeDesc::Lookup(0), nullptr);
    EXPECT_EQ(Attrib::TypeDesc("float", 4).mHandlerBits, 0u);
}

// A class of sprites to refer to and a class whose values refer to them.
class AttribReferenceTest : public attrib_test::AttribFixture {
protected:
    void SetUp() override {
        AttribFixture::SetUp();
        Attrib::InstallTypeHandlers();
        ASSERT_NE(BuildDatabase({{"Attrib::RefSpec", 24},
                                 {"Attrib::Gen::ClassRefSpec_presentation_sprites", 16},
                                 {"Vyk::Challenge::tRaceLegDefinition", 24},
                                 {"Vyk::Challenge::tSpectatorSpawnInfo", 48},
                                 {"float", 4}}),
                  nullptr);
        vault::ClassSpec sprites;
        sprites.mName = "presentation_sprites";
        ASSERT_NE(MakeClass(sprites), nullptr);
        for (const char* name : {"sprite_a", "sprite_b"}) {
            vault::CollectionSpec c;
            c.mKey = K(name);
            c.mClass = "presentation_sprites";
            mSprites.push_back(MakeCollection(c));
            ASSERT_NE(mSprites.back(), nullptr);
        }
        vault::ClassSpec holder;
        holder.mName = "holder";
        holder.mLayoutSize = 24;
        holder.mFields = {
            {"ref", "Attrib::RefSpec", 0, 24, 1, 0, 8},
            {"sprite", "Attrib::Gen::ClassRefSpec_presentation_sprites", 0, 16, 1, 0, 8},
            {"hidden", "Attrib::RefSpec", 0, 24, 1, Attrib::Definition::kInLayout | Attrib::Definition::kNotInTable, 8},
        };
        ASSERT_NE(MakeClass(holder), nullptr);
        vault::CollectionSpec h;
        h.mKey = K("holder_a");
        h.mClass = "holder";
        h.mEntries = {
            {"ref", "Attrib::RefSpec", Kind::kPointer, vault::RefSpecBytes(K("presentation_sprites"), K("sprite_a"))},
            {"sprite", "Attrib::Gen::ClassRefSpec_presentation_sprites", Kind::kPointer,
             vault::BE64(K("sprite_b"))},
        };
        h.mEntries[1].mBytes.resize(16, 0);
        h.mHasLayout = true;
        h.mLayoutValues = {{0, vault::RefSpecBytes(K("presentation_sprites"), K("sprite_b"))}};
        mHolder = MakeCollection(h);
        ASSERT_NE(mHolder, nullptr);
    }

    Collection* A() const { return mSprites[0]; }
    Collection* B() const { return mSprites[1]; }

    std::vector<Collection*> mSprites;
    Collection* mHolder = nullptr;
};

TEST_F(AttribReferenceTest, ARefSpecCachesTheCollectionWithAReference) {
    RefSpec r(K("presentation_sprites"), K("sprite_a"));
    EXPECT_EQ(r.GetClass(), Attrib::Database::sThis->GetClass(K("presentation_sprites")));
    EXPECT_EQ(r.GetCollection(), A());
    EXPECT_EQ(A()->RefCount(), 2u);
    EXPECT_EQ(r.GetCollection(), A());
    EXPECT_EQ(A()->RefCount(), 2u) << "the cache answers";
    {
        RefSpec copy(r);
        EXPECT_EQ(copy.CachedCollection(), A());
        EXPECT_EQ(A()->RefCount(), 3u);
        copy.Clean();
    }
    // Assigning a cached value to itself drops the cache and keeps the keys.
    RefSpec& self = r;
    r = self;
    EXPECT_EQ(r.CachedCollection(), nullptr);
    EXPECT_EQ(r.GetCollectionKey(), K("sprite_a"));
    EXPECT_EQ(A()->RefCount(), 1u);

    RefSpec missing(K("presentation_sprites"), K("sprite_c"));
    EXPECT_EQ(missing.GetCollection(), nullptr);
    EXPECT_EQ(missing.CachedCollection(), nullptr) << "a miss is not cached";
    RefSpec noClass(0, K("sprite_a"));
    EXPECT_EQ(noClass.GetCollection(), nullptr);
    EXPECT_EQ(noClass.GetClass(), nullptr);
    RefSpec noKey(K("presentation_sprites"), 0);
    EXPECT_EQ(noKey.GetCollection(), nullptr);
    // An instance through a reference; the reference keeps its cache until it is cleaned.
    RefSpec toB(K("presentation_sprites"), K("sprite_b"));
    {
        Attrib::Instance through(toB, 0);
        EXPECT_EQ(through.GetCollectionPtr(), B());
        EXPECT_EQ(B()->RefCount(), 3u);
    }
    toB.Clean();
    EXPECT_EQ(B()->RefCount(), 1u);
}

TEST_F(AttribReferenceTest, AFixedClassReferenceCachesOnlyWhatItFinds) {
    auto* memory = static_cast<ClassRefSpec_presentation_sprites*>(mBuilder->Allocate(2 * sizeof(ClassRefSpec_presentation_sprites)));
    ASSERT_NE(memory, nullptr);
    auto* a = new (memory) ClassRefSpec_presentation_sprites;
    auto* b = new (memory + 1) ClassRefSpec_presentation_sprites;
    a->mCollectionKey = K("sprite_c");
    EXPECT_EQ(a->GetCollection(), nullptr);
    EXPECT_EQ(a->CachedCollection(), nullptr);
    a->mCollectionKey = K("sprite_a");
    EXPECT_EQ(a->GetCollection(), A());
    EXPECT_EQ(A()->RefCount(), 2u);

    const ITypeHandler* h = Attrib::TypeDesc::Lookup(K("Attrib::Gen::ClassRefSpec_presentation_sprites"));
    ASSERT_NE(h, nullptr);
    h->Assign(b, a);
    EXPECT_EQ(b->GetCollectionKey(), K("sprite_a"));
    EXPECT_EQ(b->CachedCollection(), nullptr) << "the cache is not copied";
    EXPECT_EQ(b->GetCollection(), A());
    EXPECT_EQ(A()->RefCount(), 3u);
    h->Destruct(a);
    h->Destruct(b);
    EXPECT_EQ(A()->RefCount(), 1u);

    // A missing value reads from the default data area, which is never written (it is read-only).
    Attrib::Instance holder(mHolder, 0);
    const auto& none = holder.Get(K("nothing")).Get<ClassRefSpec_presentation_sprites>();
    EXPECT_EQ(none.GetCollection(), nullptr);
    EXPECT_EQ(none.CachedCollection(), nullptr);
    a->~ClassRefSpec_presentation_sprites();
    b->~ClassRefSpec_presentation_sprites();
}

TEST_F(AttribReferenceTest, MissingRecordsReadAsZeros) {
    Attrib::Instance holder(mHolder, 0);
    const auto& leg = holder.Get(K("nothing")).Get<Vyk::Challenge::tRaceLegDefinition>();
    const uint8_t zeros[24] = {};
    EXPECT_EQ(std::memcmp(&leg, zeros, 24), 0);
    EXPECT_EQ(leg.RaceLeg.GetClassKey(), 0u);
    EXPECT_EQ(leg.RaceLeg.GetCollection(), nullptr);
    const auto& spawn = holder.Get(K("nothing")).Get<Vyk::Challenge::tSpectatorSpawnInfo>();
    EXPECT_EQ(spawn.mWords[4], 0u);
}

TEST_F(AttribReferenceTest, CleaningACollectionDropsTheReferencesItsValuesCache) {
    Attrib::Instance holder(mHolder, 0);
    const RefSpec& ref = holder.Get(K("ref")).Get<RefSpec>();
    EXPECT_EQ(ref.GetCollection(), A());
    const auto& sprite = holder.Get(K("sprite")).Get<ClassRefSpec_presentation_sprites>();
    EXPECT_EQ(sprite.GetCollection(), B());
    // The left-out layout field is reached by offset.
    const auto* hidden = static_cast<const RefSpec*>(mHolder->Layout());
    EXPECT_EQ(hidden->GetCollection(), B());
    EXPECT_EQ(A()->RefCount(), 2u);
    EXPECT_EQ(B()->RefCount(), 3u);

    mHolder->Clean();
    EXPECT_EQ(ref.CachedCollection(), nullptr);
    EXPECT_EQ(sprite.CachedCollection(), nullptr);
    EXPECT_EQ(hidden->CachedCollection(), nullptr);
    EXPECT_EQ(A()->RefCount(), 1u);
    EXPECT_EQ(B()->RefCount(), 1u);

    // Once cleaned, a released collection goes at the next garbage collection.
    ReleaseExport(A());
    Attrib::Database::sThis->CollectGarbage();
    EXPECT_EQ(Attrib::FindCollection(K("presentation_sprites"), K("sprite_a")), nullptr);
    EXPECT_EQ(ref.GetCollection(), nullptr);
}

TEST_F(AttribReferenceTest, RecordHandlersAssignTheirFieldsAndReferences) {
    using Vyk::Challenge::tSpectatorSpawnInfo;
    auto* memory = static_cast<tSpectatorSpawnInfo*>(mBuilder->Allocate(2 * sizeof(tSpectatorSpawnInfo)));
    ASSERT_NE(memory, nullptr);
    tSpectatorSpawnInfo& from = memory[0];
    tSpectatorSpawnInfo& to = memory[1];
    for (uint32_t i = 0; i < 5; ++i) from.mWords[i] = 100 + i;
    from.mReference.mClassKey = K("presentation_sprites");
    from.mReference.mCollectionKey = K("sprite_a");
    ASSERT_EQ(from.mReference.GetCollection(), A());
    const ITypeHandler* h = Attrib::TypeDesc::Lookup(K("Vyk::Challenge::tSpectatorSpawnInfo"));
    ASSERT_NE(h, nullptr);
    h->Assign(&to, &from);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(to.mWords[i], 100 + i);
    EXPECT_EQ(to.mReference.CachedCollection(), A());
    EXPECT_EQ(A()->RefCount(), 3u);
    h->Destruct(&to);  // no destruct bit: the cache stays until cleaned
    EXPECT_EQ(A()->RefCount(), 3u);
    h->Clean(&to);
    h->Clean(&from);
    EXPECT_EQ(A()->RefCount(), 1u);
}

}  // namespace
