#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Zadivo/TreeNodes.h"
#include "TwMalloc/ICoreAllocator.h"
#include "ZadivoFormat/DataBase.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "tools/abin/AbinWriter.h"
#include "ztfilesystem/FileSystem.h"
#include "tests/support/CountingAllocator.h"

namespace {

namespace abin = corvalo::tools::abin;
using Bytes = std::vector<uint8_t>;
using Name = Util::FastString<36>;
using namespace Zadivo;

// A block as the loader gives it: 16-byte aligned, owned by the test, no larger than it needs to be
// so that a read past its end shows under the sanitizers.
struct Block {
    explicit Block(const Bytes& b) : words(std::max<size_t>(1, (b.size() + 15) / 16)), size(uint32_t(b.size())) {
        if (!b.empty()) std::memcpy(words.data(), b.data(), b.size());
    }
    void* data() { return words.data(); }
    Bytes bytes() const {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(words.data());
        return Bytes(p, p + size);
    }
    struct alignas(16) Line {
        uint8_t b[16];
    };
    std::vector<Line> words;
    uint32_t size;
};

abin::Hierarchy TwoParts(const std::string& first = "Body", const std::string& second = "Arms") {
    abin::Hierarchy h;
    h.parents = {-1, 0, 1, 1};
    h.mirrors = {0, 1, 3, 2};
    h.parts = {{first, 2, 0, true}, {second, 2, 2, true}};
    h.boneNames = {"root", "spine", "arm_l", "arm_r"};
    return h;
}

abin::Clip ClipNamed(const std::string& name, std::vector<uint32_t> parts = {0, 1}) {
    abin::Clip c;
    c.name = name;
    for (uint32_t p : parts) c.parts.push_back({p, {1, 2, 3, 4}});
    return c;
}

Bytes Database(const std::string& name, std::function<void(abin::AbinWriter&)> fill) {
    abin::AbinWriter w;
    w.SetName(name);
    fill(w);
    return w.Build();
}

uint32_t Read32(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

class DataBaseTest : public ::testing::Test {
protected:
    // Keeps `count` filler databases alive (they take the lowest free slots).
    void TakeSlotsBelow(uint8_t count) {
        while (fillers.size() < count) fillers.push_back(std::make_unique<DataBase>(&manager));
    }
    DataBaseManager manager;
    std::vector<std::unique_ptr<DataBase>> fillers;
};

// A block the database owns goes back to the allocator it came from: the one named with it, or
// the one that served the animation category when it was handed over, even when the memory
// categories are made in between (a fresh process, since the categories then stay).
TEST_F(DataBaseTest, AnOwnedBlockGoesBackToTheAllocatorItCameFrom) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Bytes bytes = Database("Owned", [](abin::AbinWriter& w) {
        w.Add(TwoParts());
        w.Add(ClipNamed("ride"));
    });
    auto copyInto = [&](Qe::Allocator::ICoreAllocator& a) {
        void* p = a.Alloc(bytes.size(), "test", 0, 16, 0);
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    };
    {
        corvalo::test::HostBlockAllocator named;
        DataBase db(&manager);
        ASSERT_TRUE(db.SetDBContent(copyInto(named), uint32_t(bytes.size()), E_DELETE, &named));
        EXPECT_EQ(named.live.size(), 1u);
        db.Clear();
        EXPECT_TRUE(named.live.empty());
    }
    EXPECT_EXIT(
        {
            if (dizov::XAllocator::Get()) std::_Exit(2);
            static corvalo::test::HostBlockAllocator before;
            Qe::Allocator::ICoreAllocator::SetDefaultAllocator(&before);
            DataBase db(&manager);
            const bool ok = db.SetDBContent(copyInto(before), uint32_t(bytes.size()), E_DELETE);
            dizov::XAllocator::Instance();
            db.Clear();
            std::_Exit(ok && before.live.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DataBaseTest, ClipIdsFollowNameOrderAndCarryTheSlot) {
    TakeSlotsBelow(3);
    DataBase db(&manager);
    ASSERT_EQ(db.GetSlot(), 3);
    Block block(Database("Gameplay", [](abin::AbinWriter& w) {
        w.Add(TwoParts());
        w.Add(ClipNamed("b"));
        w.Add(ClipNamed("a"));
        w.Add(abin::Pose{"stand", {{1, {9, 9, 9, 9}}}});
    }));
    ASSERT_TRUE(db.SetDBContent(block.data(), block.size, E_DONT_DELETE));
    EXPECT_EQ(uint32_t(db.GetClipByName(Name("b"))->mGUID), 0x23u);
    EXPECT_EQ(uint32_t(db.GetClipByName(Name("a"))->mGUID), 3u);
    EXPECT_EQ(manager.GetClipHeader(0x23), db.GetClipByName(Name("b")));
    EXPECT_EQ(manager.GetClipHeader(3), db.GetClipByName(Name("a")));
    EXPECT_EQ(manager.GetClipHeader(0x43), nullptr);  // index at the map's size
    EXPECT_EQ(manager.GetClipHeader(0x24), nullptr);  // empty slot
    EXPECT_EQ(uint32_t(manager.GetPoseHeader(3)->mGUID), 3u);
    EXPECT_EQ(db.GetPose(Name("stand")), manager.GetPoseHeader(3));
    EXPECT_EQ(db.GetClipByName(Name("c")), nullptr);
    EXPECT_EQ(manager.GetDataBase(Name("Gameplay")), &db);
}

TEST_F(DataBaseTest, PartNamesAreRewrittenOnceAndShared) {
    DataBase first(&manager), second(&manager);
    Block a(Database("One", [](abin::AbinWriter& w) {
        w.Add(TwoParts("Body", "Arms"));
        w.Add(ClipNamed("kick", {1, 0}));
    }));
    Block b(Database("Two", [](abin::AbinWriter& w) {
        w.Add(TwoParts("Legs", "Body"));
        w.Add(ClipNamed("kick", {1}));
    }));
    ASSERT_TRUE(first.SetDBContent(a.data(), a.size, E_DONT_DELETE));
    ASSERT_TRUE(second.SetDBContent(b.data(), b.size, E_DONT_DELETE));
    EXPECT_EQ(manager.GetNbPartNames(), 3);
    EXPECT_EQ(first.GetPartNameMapping()[0], 0);   // Body
    EXPECT_EQ(second.GetPartNameMapping()[1], 0);  // Body again
    EXPECT_EQ(second.GetPartNameMapping()[0], 2);  // Legs
    EXPECT_EQ(first.GetHierarchy()->Parts()[1].mPartNameIndex, 1);

    // The first clip's part 0 named hierarchy part 1 (Arms, global 1); its words now say so.
    const DataHeaderSt* clip = first.GetClipByName(Name("kick"));
    const uint8_t* payload = reinterpret_cast<const uint8_t*>(clip) + 48;
    const uint32_t word0 = Read32(payload + 56);
    EXPECT_EQ(word0 >> 24, 1u);
    EXPECT_EQ((Read32(payload + (word0 & 0xFFFFFF)) >> 1) & 31, 1u);
    const uint32_t word1 = Read32(payload + 60);
    EXPECT_EQ(word1 >> 24, 0u);

    // A second indexing of the same block rewrites nothing.
    const Bytes before = a.bytes();
    ASSERT_TRUE(first.SetDBContent(a.data(), a.size, E_DONT_DELETE));
    EXPECT_EQ(a.bytes(), before);
    // Without a file header the part words are rewritten again (global 1 read as hierarchy part 1).
    Block c(Database("x", [](abin::AbinWriter& w) {
        w.NoFileHeader();
        w.Add(TwoParts("Arms", "Body"));
        w.Add(ClipNamed("kick", {0}));
    }));
    DataBase third(&manager);
    ASSERT_TRUE(third.SetDBContent(c.data(), c.size, E_DONT_DELETE));
    ASSERT_TRUE(third.SetDBContent(c.data(), c.size, E_DONT_DELETE));
    const uint8_t* p3 = reinterpret_cast<const uint8_t*>(third.GetClipByName(Name("kick"))) + 48;
    EXPECT_EQ((Read32(p3 + (Read32(p3 + 56) & 0xFFFFFF)) >> 1) & 31, 0u);  // 1 -> Arms(1) -> part 1 -> Body(0)
}

TEST_F(DataBaseTest, GetDataBasePicksTheHighestSlot) {
    TakeSlotsBelow(2);
    DataBase two(&manager);
    TakeSlotsBelow(4);  // slots 3 and 4
    DataBase five(&manager);
    ASSERT_EQ(two.GetSlot(), 2);
    ASSERT_EQ(five.GetSlot(), 5);
    Block a(Database("Same", [](abin::AbinWriter& w) { w.Add(TwoParts()); }));
    Block b(Database("Same", [](abin::AbinWriter& w) { w.Add(TwoParts()); }));
    ASSERT_TRUE(two.SetDBContent(a.data(), a.size, E_DONT_DELETE));
    ASSERT_TRUE(five.SetDBContent(b.data(), b.size, E_DONT_DELETE));
    EXPECT_EQ(manager.GetDataBase(Name("Same")), &five);
    EXPECT_EQ(manager.GetDataBase(Name("Other")), nullptr);
}

TEST_F(DataBaseTest, AThirtyThirdDatabaseHasNoSlot) {
    TakeSlotsBelow(32);
    DataBase extra(&manager);
    EXPECT_EQ(extra.GetSlot(), DataBase::kNoSlot);
    Block a(Database("x", [](abin::AbinWriter& w) { w.Add(TwoParts()); }));
    EXPECT_FALSE(extra.SetDBContent(a.data(), a.size, E_DONT_DELETE));
    fillers[7].reset();
    DataBase late(&manager);
    EXPECT_EQ(late.GetSlot(), 7);
}

TEST_F(DataBaseTest, LookupsByKind) {
    DataBase db(&manager);
    Block block(Database("Kinds", [](abin::AbinWriter& w) {
        w.Add(TwoParts());
        w.Add(ClipNamed("clip"));
        w.Add(abin::Node{abin::NodeKind::Sequence, "seq", {"clip", "clip"}, {}, {}, true});
        w.Add(abin::Node{abin::NodeKind::Switch, "sw", {"clip"}, {"on"}, "mode", false});
        w.Add(abin::Node{abin::NodeKind::PhaseBlend, "phase", {"clip", "seq"}, {}, "speed", false});
        w.Add(abin::Node{abin::NodeKind::BlendSpace, "space", {"clip"}, {}, {}, false});
        w.Add(abin::PhysicsParams{"ragdoll", {{"spine", 4.0f}, {"arm_l", 1.0f}}});
    }));
    ASSERT_TRUE(db.SetDBContent(block.data(), block.size, E_DONT_DELETE));
    for (const char* n : {"clip", "seq", "sw", "phase", "space"}) EXPECT_NE(db.GetClipByName(Name(n)), nullptr) << n;
    EXPECT_EQ(db.GetClipHeaderByIndex(0), db.GetClipByName(Name("clip")));
    EXPECT_EQ(db.GetClipHeaderByIndex(1 << 5), nullptr);  // nodes are not clips
    const PhysicsParamData_* phys = db.GetPhysicsParam(Name("ragdoll"));
    ASSERT_NE(phys, nullptr);
    // What can be read from the returned address: the head and both records, up to the chunk's end.
    uint32_t readable = 1;
    EXPECT_EQ(db.GetPhysicsParam(Name("ragdoll"), readable), phys);
    EXPECT_GE(readable, sizeof(PhysicsParamData_) + 2 * sizeof(PhysicsParamBoneData_));
    EXPECT_LT(readable, sizeof(PhysicsParamData_) + 2 * sizeof(PhysicsParamBoneData_) + 16);
    EXPECT_EQ(db.GetPhysicsParam(Name("missing"), readable), nullptr);
    EXPECT_EQ(readable, 0u);
    const HierarchyData* h = db.GetHierarchy();
    EXPECT_EQ(h->GetBone(Util::FastString<30>("arm_r")), 3);
    EXPECT_EQ(h->GetBone(Util::FastString<30>("tail")), -1);
    uint32_t index = 9;
    EXPECT_TRUE(h->GetPartIndex(Name("Arms"), index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(h->GetPartIndex(Name("Legs"), index));
    EXPECT_EQ(index, 2u);
    EXPECT_FLOAT_EQ(float(phys->GetBone(Util::FastString<30>("spine"))->mMass), 4.0f);
    EXPECT_EQ(phys->GetParentID(*h, 2), 1);  // arm_l's parent spine has a record
    EXPECT_EQ(phys->GetParentID(*h, 1), -1);  // root has none
}

TEST_F(DataBaseTest, LoadsByPathFromTheDisc) {
    const Bytes file = Database("Disc", [](abin::AbinWriter& w) {
        w.Add(TwoParts());
        w.Add(ClipNamed("ride"));
    });
    corvalo::test::WriteDiscFile("animdisc/anim/Test.abin", file);
    corvalo::test::WriteDiscFile("animdisc/anim/Broken.abin", Bytes(file.begin(), file.begin() + 70));
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "animdisc").string());
    DVDInit();
    zt::core::filesys::Options options;
    options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    zt::core::filesys::Manager::CreateInstance(options);
    ASSERT_NE(dizov::FileLoaderHolder::Create(dizov::kMemCategory_System), nullptr);
    {
        DataBase db(&manager);
        EXPECT_TRUE(db.SetDBContent("anim/Test.abin"));
        EXPECT_NE(db.GetClipByName(Name("ride")), nullptr);
        EXPECT_EQ(manager.GetDataBase(Name("Disc")), &db);
        EXPECT_FALSE(db.SetDBContent("anim/Broken.abin"));
        EXPECT_NE(db.GetClipByName(Name("ride")), nullptr);  // the good block stays indexed
        EXPECT_TRUE(db.SetDBContent("anim/Missing.abin"));   // cleared
        EXPECT_EQ(db.GetClipByName(Name("ride")), nullptr);
        EXPECT_EQ(db.GetSlot(), 0);
    }
    dizov::FileLoaderHolder::Destroy();
    zt::core::filesys::Manager::DestroyInstance();
}

// One broken file per check; each is refused with nothing indexed or written.
TEST_F(DataBaseTest, BrokenBlocksAreRefusedUntouched) {
    auto put32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    auto withClip = [](std::function<void(abin::Clip&)> change) {
        return Database("Bad", [&](abin::AbinWriter& w) {
            w.Add(TwoParts());
            abin::Clip c = ClipNamed("c");
            change(c);
            w.Add(c);
        });
    };
    auto withHierarchy = [](std::function<void(abin::Hierarchy&)> change) {
        return Database("Bad", [&](abin::AbinWriter& w) {
            abin::Hierarchy h = TwoParts();
            change(h);
            w.Add(h);
        });
    };
    auto raw = [](uint32_t type, Bytes payload, uint32_t sizeOverride = 0) {
        return Database("Bad", [&](abin::AbinWriter& w) { w.Add(abin::RawChunk{type, "r", payload, sizeOverride}); });
    };
    const Bytes good = withClip([](abin::Clip&) {});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"chunk type 0", raw(0, Bytes(16))},
        {"chunk type 10", raw(10, Bytes(16))},
        {"clip chunk with no payload", raw(2, Bytes())},
        {"size below a header", raw(9, Bytes(16), 36)},
        {"size past the block", raw(9, Bytes(16), 4096)},
        {"truncated header", Bytes(good.begin(), good.begin() + good.size() - 20)},
        {"clip fps zero", withClip([](abin::Clip& c) { c.fps = 0.0f; })},
        {"clip frames negative", withClip([](abin::Clip& c) { c.frames = -2.0f; })},
        {"clip frames infinite", withClip([](abin::Clip& c) { c.frames = std::numeric_limits<float>::infinity(); })},
        {"part names a missing hierarchy part", withClip([](abin::Clip& c) { c.parts[0].hierarchyPart = 2; })},
        {"blend-pose key frame 128", withClip([](abin::Clip& c) { c.blendPoseParts = {{"s", "m", {{0, 3}, {8191, 128}}}}; })},
        {"parent after child", withHierarchy([](abin::Hierarchy& h) { h.parents = {-1, 2, 0, 1}; })},
        {"parent below -1", withHierarchy([](abin::Hierarchy& h) { h.parents[1] = -2; })},
        {"mirror partner out of range", withHierarchy([](abin::Hierarchy& h) { h.mirrors[2] = 4; })},
        {"part past the bones", withHierarchy([](abin::Hierarchy& h) { h.parts[1].nbBones = 3; })},
        {"32 parts", withHierarchy([](abin::Hierarchy& h) {
             h.parts.clear();
             for (int i = 0; i < 32; ++i) h.parts.push_back({"P" + std::to_string(i), 0, 0, true});
         })},
        {"parts without a hierarchy", Database("Bad", [](abin::AbinWriter& w) { w.Add(ClipNamed("c", {0})); })},
        {"pose parts without a hierarchy", Database("Bad", [](abin::AbinWriter& w) { w.Add(abin::Pose{"p", {{0, {}}}}); })},
    };
    // Tables read later whose counts or offsets point outside their chunk.
    {
        abin::Clip c = ClipNamed("c");
        Bytes payload = abin::AbinWriter::ClipPayload(c);
        put32(payload, 52, (31u << 8));  // 31 parts: words past the payload
        cases.push_back({"part count past the payload", Database("Bad", [&](abin::AbinWriter& w) {
                             w.Add(TwoParts());
                             w.Add(abin::RawChunk{2, "c", payload, 0});
                         })});
        payload = abin::AbinWriter::ClipPayload(c);
        put32(payload, 56, 0x00FFFFF0u);  // a part word past the payload
        cases.push_back({"part offset past the payload", Database("Bad", [&](abin::AbinWriter& w) {
                             w.Add(TwoParts());
                             w.Add(abin::RawChunk{2, "c", payload, 0});
                         })});
        c.attributes = {{"a", 0.0f, 1.0f, 1, {1, 2, 3, 4}, ""}};
        payload = abin::AbinWriter::ClipPayload(c);
        put32(payload, 44, uint32_t(payload.size()) - 8);  // the attribute record past the end
        cases.push_back({"attribute past the payload", Database("Bad", [&](abin::AbinWriter& w) {
                             w.Add(TwoParts());
                             w.Add(abin::RawChunk{2, "c", payload, 0});
                         })});
        Bytes space;
        for (uint32_t v : {2u, 20u, 0u, 0u, 0u}) space.push_back(0), space.push_back(0), space.push_back(0), space.push_back(uint8_t(v));
        space.resize(space.size() + 24);  // one name of the two
        cases.push_back({"blend-space names past the payload", raw(6, space)});
        Bytes hierarchy = abin::AbinWriter::HierarchyPayload(TwoParts());
        hierarchy.resize(hierarchy.size() - 20);  // one bone name short
        Bytes shortClip = raw(2, Bytes(4));
        shortClip.resize(shortClip.size() - 40);  // the clip ends the block, without the closing header
        cases.push_back({"clip shorter than its fields", shortClip});
        cases.push_back({"hierarchy names cut", Database("Bad", [&](abin::AbinWriter& w) { w.Add(abin::RawChunk{4, "h", hierarchy, 0}); })});
    }
    for (Case& c : cases) {
        DataBase db(&manager);
        Block block(c.bytes);
        EXPECT_FALSE(db.SetDBContent(block.data(), block.size, E_DONT_DELETE)) << c.what;
        EXPECT_EQ(block.bytes(), c.bytes) << c.what << ": written";
        EXPECT_EQ(db.GetClipByName(Name("c")), nullptr) << c.what;
        EXPECT_EQ(db.GetHierarchy(), nullptr) << c.what;
    }
    EXPECT_EQ(manager.GetNbPartNames(), 0);
    DataBase db(&manager);
    Block block(good);
    EXPECT_TRUE(db.SetDBContent(block.data(), block.size, E_DONT_DELETE));
}

TEST_F(DataBaseTest, PartNamesBeyondThirtyOneRefuseTheBlock) {
    auto hierarchyOf = [](int first, int count) {
        abin::Hierarchy h;
        h.parents = {-1};
        for (int i = 0; i < count; ++i) h.parts.push_back({"N" + std::to_string(first + i), 0, 0, true});
        return Database("P", [&](abin::AbinWriter& w) { w.Add(h); });
    };
    DataBase a(&manager), b(&manager), c(&manager);
    Block first(hierarchyOf(0, 30)), second(hierarchyOf(28, 4)), third(hierarchyOf(30, 1));
    ASSERT_TRUE(a.SetDBContent(first.data(), first.size, E_DONT_DELETE));
    EXPECT_FALSE(b.SetDBContent(second.data(), second.size, E_DONT_DELETE));  // 32 names
    EXPECT_EQ(manager.GetNbPartNames(), 30);
    EXPECT_TRUE(c.SetDBContent(third.data(), third.size, E_DONT_DELETE));    // the 31st
    EXPECT_EQ(manager.GetNbPartNames(), 31);
}

TEST_F(DataBaseTest, EveryTruncationAndByteFlipIsSafe) {
    abin::Clip clip = ClipNamed("ride");
    clip.attributes = {{"foot", 0.1f, 0.5f, 3, {1.0f}, "arm_l"}, {"speed", -1.0f, 0.0f, 0, {2.0f}, ""}};
    clip.blendPoseParts = {{"lean", "lean_m", {{0, 0}, {8191, 127}}}};
    const Bytes file = Database("Rich", [&](abin::AbinWriter& w) {
        w.Add(TwoParts());
        w.Add(clip);
        w.Add(abin::Pose{"stand", {{1, {9, 9, 9, 9}}}});
        w.Add(abin::PhysicsParams{"ragdoll", {{"spine", 4.0f}}});
        w.Add(abin::Node{abin::NodeKind::Switch, "sw", {"ride", "x"}, {"on", "off"}, "mode", false});
        w.Add(abin::Node{abin::NodeKind::BlendSpace, "space", {"ride", "sw"}, {}, {}, false});
        w.Add(abin::Node{abin::NodeKind::PhaseBlend, "blend", {"ride", "space", "seq"}, {}, "speed", false});
        w.Add(abin::Node{abin::NodeKind::Sequence, "seq", {"ride", "sw", "blend"}, {}, {}, true});
    });
    AnimPool pool;
    ASSERT_TRUE(pool.Resize(8192, 64, nullptr, 0, "fuzz trees"));
    {
        DataBase whole(&manager);
        Block block(file);
        ASSERT_TRUE(whole.SetDBContent(block.data(), block.size, E_DONT_DELETE));
    }
    auto tryBlock = [&](const Bytes& bytes) {
        DataBaseManager own;
        DataBase db(&own);
        Block block(bytes);
        if (!db.SetDBContent(block.data(), block.size, E_DONT_DELETE)) {
            EXPECT_EQ(block.bytes(), bytes);
            return;
        }
        for (const auto& e : db.GetAnimations()) {
            EXPECT_EQ(db.GetClipByName(e.first), e.second);
            (void)db.GetAnimTree(pool, e.first, nullptr);
            pool.Clear();
        }
        EXPECT_TRUE(db.SetDBContent(block.data(), block.size, E_DONT_DELETE));
    };
    for (size_t cut = 0; cut < file.size(); ++cut) tryBlock(Bytes(file.begin(), file.begin() + cut));
    for (size_t at = 0; at < file.size(); ++at) {
        Bytes flipped = file;
        flipped[at] ^= 0xA5;
        tryBlock(flipped);
    }
}

}  // namespace
