#include <gtest/gtest.h>

#include <map>
#include <string>

#include "entitytypes/Intents.h"
#include "skater/GestureTrickMapping.h"

namespace {

using Vyk::Intents;
using Vyk::Skater::GestureTrickMapping;
using Name = Util::FastString<36>;
using G = GestureTrickMapping;

std::string Text(const Name& n) {
    char buf[40];
    n.ToUpperString(buf);
    return buf;
}

Intents With(std::initializer_list<const char*> names) {
    Intents intents;
    for (const char* n : names) intents.Insert(Name(n), 1.0f);
    return intents;
}

TEST(GestureTrickMapping, GroupsMapGesturesToTricks) {
    struct Row {
        const char* gesture;
        int32_t group;
        const char* trick;  // null: no match
        const char* mirrored;
    };
    const Row rows[] = {
        {"360Flip", G::eGestureGroup_Square, "360Flip", "Laserflip"},
        {"360Flip", G::eGestureGroup_90Tail, "VarialKickflip", "VarialHeelflip"},
        {"360Flip", G::eGestureGroup_Nose, "Nollie", "Nollie"},
        {"360Flip", G::eGestureGroup_Tail, "360Flip", "Laserflip"},
        {"360Flip", G::eGestureGroup_90Nose, "Nollie", "Nollie"},
        {"90_Kickflip", G::eGestureGroup_90Tail, "Kickflip", "Heelflip"},
        {"90_Kickflip", G::eGestureGroup_Tail, nullptr, nullptr},
        {"90_Kickflip", G::eGestureGroup_N90Tail, nullptr, nullptr},
        {"N90_Laserflip", G::eGestureGroup_N90Tail, "Laserflip", "360Flip"},
        {"kickflip", G::eGestureGroup_Square, "Kickflip", "Heelflip"},  // letter case is ignored
        {"N_FS360PopShuvit", G::eGestureGroup_Tail, "FSPopShuvit", "PopShuvit"},  // other end, k = 8
        {"N_PopShuvit", G::eGestureGroup_Tail, "PopShuvit", "FSPopShuvit"},
        {"N_Kickflip", G::eGestureGroup_Tail, "Ollie", "Ollie"},
        {"FS360PopShuvit", G::eGestureGroup_Nose, "N_FSPopShuvit", "N_PopShuvit"},
        {"N_360Hardflip", G::eGestureGroup_N90Nose, "N_Hardflip", "N_InwardHeelflip"},
        {"90_N_Laserflip", G::eGestureGroup_90Nose, "N_Laserflip", "N_360Flip"},
        {"Ollie", 7, nullptr, nullptr},
        {"Ollie", -1, nullptr, nullptr},
        {"Kickflip", 100, nullptr, nullptr},
        {"Shuvit", G::eGestureGroup_Square, nullptr, nullptr},
    };
    const GestureTrickMapping mapping;
    for (const Row& r : rows) {
        const Intents intents = With({"Trick", r.gesture});
        G::tTrickIntents out{"untouched", "untouched"};
        const bool found = mapping.GetGestureIntents(intents, r.group, &out);
        EXPECT_EQ(found, r.trick != nullptr) << r.gesture << " in group " << r.group;
        EXPECT_EQ(mapping.HasTrickGesture(intents, r.group), found) << r.gesture;
        if (!r.trick) {
            EXPECT_EQ(out.mMGIntent, Name("untouched"));
            continue;
        }
        EXPECT_EQ(out.mMGIntent, Name(r.trick)) << r.gesture << " in group " << r.group << ": " << Text(out.mMGIntent);
        EXPECT_EQ(out.mMirroredMGIntent, Name(r.mirrored)) << r.gesture << ": " << Text(out.mMirroredMGIntent);
    }
}

TEST(GestureTrickMapping, NamedTableEntries) {
    EXPECT_EQ(Name(Vyk::Skater::kTail90GestureTable[24]), Name("360Flip"));
    EXPECT_EQ(Vyk::Skater::k90TailTrickTable[24].mMGIntent, Name("VarialKickflip"));
    EXPECT_EQ(Vyk::Skater::k90TailTrickTable[24].mMirroredMGIntent, Name("VarialHeelflip"));
    EXPECT_EQ(Name(Vyk::Skater::kNoseGestureTable[23]), Name("FS360PopShuvit"));
    EXPECT_EQ(Vyk::Skater::kNoseTrickTable[23].mMGIntent, Name("N_FSPopShuvit"));
    EXPECT_EQ(Vyk::Skater::kNoseTrickTable[23].mMirroredMGIntent, Name("N_PopShuvit"));
}

// Every trick's mirrored twin has that trick as its own twin, in every table.
TEST(GestureTrickMapping, TwinsAreInvolutive) {
    struct Table {
        const G::tTrickIntents* entries;
        int count;
    };
    using namespace Vyk::Skater;
    const Table tables[] = {{kSquareTrickTable, 30}, {kTailTrickTable, 30},     {kNoseTrickTable, 30},
                            {k90TailTrickTable, 45}, {kN90TailTrickTable, 45},  {k90NoseTrickTable, 45},
                            {kN90NoseTrickTable, 45}};
    std::map<std::string, Name> twinOf;
    auto key = [](const Name& n) { return Text(n); };
    for (const Table& t : tables)
        for (int i = 0; i < t.count; ++i) {
            const auto [it, fresh] = twinOf.emplace(key(t.entries[i].mMGIntent), t.entries[i].mMirroredMGIntent);
            EXPECT_EQ(it->second, t.entries[i].mMirroredMGIntent) << Text(t.entries[i].mMGIntent) << " has two twins";
        }
    for (const auto& [k, twin] : twinOf) {
        const auto back = twinOf.find(key(twin));
        ASSERT_NE(back, twinOf.end()) << Text(twin) << " is a twin but no trick";
        EXPECT_EQ(twinOf.find(key(back->second))->second, twin);
        EXPECT_EQ(key(back->second), k) << Text(twin);
    }
}

TEST(GestureTrickMapping, EveryGestureOfATableIsFound) {
    using namespace Vyk::Skater;
    struct Table {
        int32_t group;
        const char* const* gestures;
        const G::tTrickIntents* tricks;
        int count;
    };
    const Table tables[] = {
        {G::eGestureGroup_Square, kSquareGestureTable, kSquareTrickTable, 30},
        {G::eGestureGroup_Tail, kTailGestureTable, kTailTrickTable, 30},
        {G::eGestureGroup_Nose, kNoseGestureTable, kNoseTrickTable, 30},
        {G::eGestureGroup_90Tail, kTail90GestureTable, k90TailTrickTable, 45},
        {G::eGestureGroup_N90Tail, kTailN90GestureTable, kN90TailTrickTable, 45},
        {G::eGestureGroup_90Nose, kNose90GestureTable, k90NoseTrickTable, 45},
        {G::eGestureGroup_N90Nose, kNoseN90GestureTable, kN90NoseTrickTable, 45},
    };
    const GestureTrickMapping mapping;
    for (const Table& t : tables) {
        EXPECT_EQ(mapping.GetGroupMap(t.group)->Size(), uint32_t(t.count)) << t.group;
        for (int i = 0; i < t.count; ++i) {
            G::tTrickIntents out;
            ASSERT_TRUE(mapping.GetGestureIntents(With({t.gestures[i]}), t.group, &out)) << t.gestures[i];
            EXPECT_EQ(out.mMGIntent, t.tricks[i].mMGIntent) << t.gestures[i];
        }
    }
}

// Two gestures of one group at once: the map's visiting order (bucket by the name's hash modulo
// 46, then insertion order) decides. "Ollie" lands in a lower bucket than "Kickflip".
TEST(GestureTrickMapping, SeveralGesturesFollowTheVisitingOrder) {
    const Name ollie("Ollie"), kickflip("Kickflip");
    ASSERT_LT(ollie.GetHash() % 46, kickflip.GetHash() % 46);
    const GestureTrickMapping mapping;
    G::tTrickIntents out;
    ASSERT_TRUE(mapping.GetGestureIntents(With({"Kickflip", "Ollie"}), G::eGestureGroup_Square, &out));
    EXPECT_EQ(out.mMGIntent, ollie);
    ASSERT_TRUE(mapping.GetGestureIntents(With({"Ollie", "Kickflip"}), G::eGestureGroup_Square, &out));
    EXPECT_EQ(out.mMGIntent, ollie);
}

TEST(GestureTrickMapping, HeldTricks) {
    struct Row {
        const char* trick;
        const char* held;  // null: none
    };
    const Row rows[] = {
        {"Kickflip", "KickflipHold"},     {"Heelflip", "HeelflipHold"},  {"N_Kickflip", "N_KickflipHold"},
        {"N_Heelflip", "N_HeelflipHold"}, {"n_kickflip", "N_KickflipHold"}, {"360Flip", nullptr},
        {"KickflipHold", nullptr},        {"", nullptr},
    };
    const GestureTrickMapping mapping;
    for (const Row& r : rows) {
        Name out("kept");
        EXPECT_EQ(mapping.GetHeldTrickIntent(Name(r.trick), &out), r.held != nullptr) << r.trick;
        EXPECT_EQ(out, Name(r.held ? r.held : "kept")) << r.trick;
    }
}

TEST(GestureTrickMapping, DeInitEmptiesAndInitRefills) {
    GestureTrickMapping mapping;
    const Intents intents = With({"Kickflip"});
    mapping.DeInit();
    EXPECT_FALSE(mapping.HasTrickGesture(intents, G::eGestureGroup_Square));
    Name out;
    EXPECT_FALSE(mapping.GetHeldTrickIntent(Name("Kickflip"), &out));
    mapping.Init();
    EXPECT_TRUE(mapping.HasTrickGesture(intents, G::eGestureGroup_Square));
    EXPECT_TRUE(mapping.GetHeldTrickIntent(Name("Kickflip"), &out));
}

}  // namespace
