#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Zadivo/PlaybackData.h"
#include "Zadivo/tests/LoadedDatabase.h"
#include "tools/abin/AbinWriter.h"

namespace {

namespace abin = corvalo::tools::abin;
using Name = Util::FastString<36>;
using namespace Zadivo;

// The skeleton, the given poses and, when named, one physics-parameter chunk.
struct Loaded : zadivo_test::LoadedDatabase {
    Loaded(DataBaseManager& manager, const char* name, std::vector<const char*> poses, const char* physics)
        : LoadedDatabase(manager, name, [&](abin::AbinWriter& w) {
              for (const char* p : poses) w.Add(abin::Pose{p, {{0, {}}}});
              if (physics) w.Add(abin::PhysicsParams{physics, {{"spine", 2.0f}}});
          }) {}
};

TEST(PlaybackDataTest, LookupsFallBackThroughTheList) {
    DataBaseManager dbs;
    Loaded d1(dbs, "D1", {"idle"}, nullptr), d2(dbs, "D2", {"idle", "crouch"}, "ragdoll");
    ASSERT_TRUE(d1.ok && d2.ok);
    PlaybackDataManager manager;
    PlaybackData data(&manager, Name("Skater"), 0);
    data.mDBList = {&d1.db, &d2.db};
    EXPECT_EQ(data.GetPose(Name("idle")), d1.db.GetPose(Name("idle")));  // the first wins
    EXPECT_EQ(data.GetPose(Name("crouch")), d2.db.GetPose(Name("crouch")));
    EXPECT_EQ(data.GetPose(Name("jump")), nullptr);
    EXPECT_EQ(data.GetPhysicsParam(Name("ragdoll")), d2.db.GetPhysicsParam(Name("ragdoll")));
    EXPECT_NE(data.GetPhysicsParam(Name("ragdoll")), nullptr);
    uint32_t readable = 0, fromDatabase = 0;
    EXPECT_EQ(data.GetPhysicsParam(Name("ragdoll"), readable), d2.db.GetPhysicsParam(Name("ragdoll"), fromDatabase));
    EXPECT_EQ(readable, fromDatabase);
    EXPECT_GT(readable, 0u);
    EXPECT_EQ(data.GetPhysicsParam(Name("jump"), readable), nullptr);
    EXPECT_EQ(readable, 0u);
}

TEST(PlaybackDataTest, RegisteredByNameAndIndex) {
    PlaybackDataManager manager;
    {
        PlaybackData zero(&manager, Name("Skater"), 0);
        PlaybackData one(&manager, Name("Skater"), 1);
        EXPECT_EQ(manager.GetPlaybackData(Name("Skater"), 0), &zero);
        EXPECT_EQ(manager.GetPlaybackData(Name("Skater"), 1), &one);
        EXPECT_EQ(manager.GetPlaybackData(Name("Skater"), 2), nullptr);
        EXPECT_EQ(manager.GetPlaybackData(Name("Board"), 0), nullptr);
    }
    // Each object unregistered its own key, the one under index 1 too.
    EXPECT_EQ(manager.GetPlaybackData(Name("Skater"), 0), nullptr);
    EXPECT_EQ(manager.GetPlaybackData(Name("Skater"), 1), nullptr);

    new PlaybackData(&manager, Name("Skater"), 0);
    new PlaybackData(&manager, Name("Cam"), 3);
    const PlaybackDataManager& view = manager;
    EXPECT_NE(view.GetPlaybackData(Name("Cam"), 3), nullptr);
    manager.DeleteAll();
    EXPECT_EQ(manager.GetPlaybackData(Name("Skater"), 0), nullptr);
    EXPECT_EQ(manager.GetPlaybackData(Name("Cam"), 3), nullptr);
}

TEST(PlaybackDataTest, ALaterObjectOfTheSameKeyReplacesTheEarlier) {
    PlaybackDataManager manager;
    PlaybackData first(&manager, Name("Skater"), 0);
    {
        PlaybackData second(&manager, Name("Skater"), 0);
        EXPECT_EQ(manager.GetPlaybackData(Name("Skater"), 0), &second);
    }
    // The replaced object's key now belongs to nobody; the earlier object does not erase others.
    EXPECT_EQ(manager.GetPlaybackData(Name("Skater"), 0), nullptr);
}

}  // namespace
