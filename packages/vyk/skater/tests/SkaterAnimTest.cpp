#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Zadivo/ChannelAnimatable.h"
#include "Zadivo/TreeNodes.h"
#include "code/entity/Actor.h"
#include "physdata/AnimOutPhysIn.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterNames.h"
#include "skater/tests/PlaybackFixture.h"

namespace {

using namespace Vyk::Skater;

struct Stance {
    FootForward foot;
    RelativeStance relative;
    bool mirrored, boardBackwards;
};

// Answers tree attributes from a list the test fills, as a playing tree would.
class TreeAttrAnim : public SkaterAnim {
public:
    TreeAttrAnim() : SkaterAnim(nullptr, Zadivo::TRANSIENT, false) {}
    bool GetTreeAttr(const Util::FastString<30>& name, Zadivo::Attribute& out) const override {
        const Zadivo::Attribute* a = present.Find(name);
        if (a) out = *a;
        return a != nullptr;
    }
    Zadivo::Attributes present;
};

void ExpectStance(const SkaterAnim& anim, const Stance& s, const char* what) {
    EXPECT_EQ(anim.GetFootForward(), s.foot) << what;
    EXPECT_EQ(anim.GetRelativeStance(), s.relative) << what;
    EXPECT_EQ(anim.GetIsSwitch(), s.relative == SWITCH) << what;
    EXPECT_EQ(anim.GetIsMirrored(), s.mirrored) << what;
    EXPECT_EQ(anim.GetIsAnimBoardBackwards(), s.boardBackwards) << what;
}

TEST(SkaterAnim, ConstructedState) {
    const SkaterAnim anim(nullptr, Zadivo::TRANSIENT, false);
    EXPECT_EQ(anim.GetNaturalStance(), GOOFY);
    EXPECT_EQ(anim.GetRelativeStance(), NATURAL);
    EXPECT_EQ(anim.GetGestureSet(), ROCK);
    EXPECT_EQ(anim.GetSelectedProSkater(), Util::FastString<30>("Default"));
    EXPECT_EQ(anim.GetOpacity(), 1.0f);
    EXPECT_FALSE(anim.GetOpacityMainCameraOnly());
    EXPECT_FALSE(anim.GetIsRidingFakie());
    EXPECT_FALSE(anim.GetIsWeightOnNose());
    EXPECT_EQ(anim.GetBlendCullThresh(), 0.1f);
    EXPECT_EQ(SkaterAnim(nullptr, Zadivo::TRANSIENT, true).GetBlendCullThresh(), 0.01f);
}

TEST(SkaterAnim, RelativeStanceTable) {
    struct Row {
        NaturalStance natural;
        RelativeStance reset;
        Stance expected;
    };
    const Row rows[] = {
        {REGULAR, NATURAL, {FOOTFORWARD_LEFT, NATURAL, true, true}},
        {REGULAR, SWITCH, {FOOTFORWARD_RIGHT, SWITCH, false, false}},
        {GOOFY, NATURAL, {FOOTFORWARD_RIGHT, NATURAL, false, false}},
        {GOOFY, SWITCH, {FOOTFORWARD_LEFT, SWITCH, true, true}},
    };
    for (const Row& r : rows) {
        SkaterAnim anim(nullptr, Zadivo::TRANSIENT, false);
        anim.Initialize(nullptr, r.natural, ROCK, nullptr);
        anim.ResetToRelativeStance(r.reset);
        ExpectStance(anim, r.expected, r.natural == REGULAR ? "regular" : "goofy");
    }
}

TEST(SkaterAnim, FootForwardTable) {
    struct Row {
        NaturalStance natural;
        FootForward foot;
        Stance expected;
        RelativeStance spawn;  // what SetSpawnFootForwardStance of the foot records
    };
    const Row rows[] = {
        {REGULAR, FOOTFORWARD_LEFT, {FOOTFORWARD_LEFT, NATURAL, true, true}, NATURAL},
        {REGULAR, FOOTFORWARD_RIGHT, {FOOTFORWARD_RIGHT, SWITCH, false, false}, SWITCH},
        {GOOFY, FOOTFORWARD_RIGHT, {FOOTFORWARD_RIGHT, NATURAL, false, false}, NATURAL},
        {GOOFY, FOOTFORWARD_LEFT, {FOOTFORWARD_LEFT, SWITCH, true, true}, SWITCH},
    };
    for (const Row& r : rows) {
        SkaterAnim anim(nullptr, Zadivo::TRANSIENT, false);
        anim.Initialize(nullptr, r.natural, ROCK, nullptr);
        anim.ResetFootForwardStance(r.foot);
        ExpectStance(anim, r.expected, "reset");
        anim.SetSpawnFootForwardStance(r.foot);
        EXPECT_EQ(anim.GetSpawnRelativeStance(), r.spawn);
    }
}

TEST(SkaterAnim, SpawnStanceIsUsedOnce) {
    SkaterAnim anim(nullptr, Zadivo::TRANSIENT, false);
    anim.Initialize(nullptr, GOOFY, ROCK, nullptr);
    anim.SetSpawnFootForwardStance(FOOTFORWARD_LEFT);
    anim.ResetToSpawnStance();
    EXPECT_EQ(anim.GetRelativeStance(), SWITCH);
    EXPECT_EQ(anim.GetFootForward(), FOOTFORWARD_LEFT);
    anim.ResetToSpawnStance();
    EXPECT_EQ(anim.GetRelativeStance(), NATURAL);
    EXPECT_EQ(anim.GetFootForward(), FOOTFORWARD_RIGHT);
}

TEST(SkaterAnim, InitializeAndResetReturnToTheNaturalStance) {
    SkaterAnim anim(nullptr, Zadivo::TRANSIENT, false);
    anim.Initialize(nullptr, REGULAR, PUNK, "Pro1");
    EXPECT_EQ(anim.GetGestureSet(), PUNK);
    EXPECT_EQ(anim.GetSelectedProSkater(), Util::FastString<30>("Pro1"));
    anim.ResetToRelativeStance(SWITCH);
    anim.SetIsRidingFakie(true);
    anim.SetIsWeightOnNose(true);
    anim.ResetSkaterAnim();
    EXPECT_EQ(anim.GetRelativeStance(), NATURAL);
    EXPECT_FALSE(anim.GetIsMirrored());
    EXPECT_FALSE(anim.GetIsAnimBoardBackwards());
    EXPECT_FALSE(anim.GetIsRidingFakie());
    EXPECT_FALSE(anim.GetIsWeightOnNose());
    anim.Initialize(nullptr, REGULAR, COOL, nullptr);  // no name keeps the pro skater
    EXPECT_EQ(anim.GetSelectedProSkater(), Util::FastString<30>("Pro1"));
    ExpectStance(anim, {FOOTFORWARD_LEFT, NATURAL, true, true}, "re-initialised");
}

TEST(SkaterAnim, PhysUpdateFlags) {
    struct Row {
        NaturalStance natural;
        RelativeStance relative;
        bool toggleMirror, fakie, nose;
        bool flipped, switched, forwards;
    };
    const Row rows[] = {
        // regular natural is mirrored with the board backwards: the two cancel
        {REGULAR, NATURAL, false, false, false, false, false, false},
        {REGULAR, NATURAL, true, false, true, true, false, true},
        {GOOFY, SWITCH, false, false, true, false, true, true},
        {GOOFY, NATURAL, false, true, true, false, false, false},  // fakie on the nose is not forwards
        {GOOFY, NATURAL, false, true, false, false, false, true},
    };
    for (const Row& r : rows) {
        TreeAttrAnim anim;
        anim.Initialize(nullptr, r.natural, ROCK, nullptr);
        anim.ResetToRelativeStance(r.relative);
        if (r.toggleMirror) {
            anim.present.Push(Zadivo::Attribute(mirroredName, 1.0f));
            anim.ToggleSkaterStates();
        }
        anim.SetIsRidingFakie(r.fakie);
        anim.SetIsWeightOnNose(r.nose);
        Vyk::Physics::AnimOutPhysIn record(SkaterAnim::kDefaultBoneCount);
        anim.GetPhysUpdateData(record, 0.25f);
        EXPECT_EQ(record.mTimeDelta, 0.25f);
        EXPECT_EQ(record.mBoardIsFlipped, r.flipped);
        EXPECT_EQ(record.mIsRidingSwitch, r.switched);
        EXPECT_EQ(record.mIsRidingFakie, r.fakie);
        EXPECT_EQ(record.mIsWeightForwards, r.forwards);
        EXPECT_EQ(record.mIsRegularStance, r.natural == REGULAR);
    }
}

TEST(SkaterAnim, ToggleSkaterStatesTwiceRestores) {
    struct Row {
        std::vector<Util::FastString<30>> present;
        bool board, mirrored, switched;  // after one toggle of a regular natural skater
    };
    const Row rows[] = {
        {{}, true, true, false},
        {{animboardbackwardName}, false, true, false},
        {{mirroredName}, true, false, false},
        {{switchName}, true, true, true},
        {{animboardbackwardName, mirroredName, switchName}, false, false, true},
        {{physboardbackwardName}, true, true, false},  // not one of the three
    };
    for (const Row& r : rows) {
        TreeAttrAnim anim;
        anim.Initialize(nullptr, REGULAR, ROCK, nullptr);
        for (const auto& name : r.present) anim.present.Push(Zadivo::Attribute(name, 0.0f));
        anim.ToggleSkaterStates();
        EXPECT_EQ(anim.GetIsAnimBoardBackwards(), r.board);
        EXPECT_EQ(anim.GetIsMirrored(), r.mirrored);
        EXPECT_EQ(anim.GetIsSwitch(), r.switched);
        anim.ToggleSkaterStates();
        ExpectStance(anim, {FOOTFORWARD_LEFT, NATURAL, true, true}, "toggled twice");
    }
}

// ---- Over real playback data --------------------------------------------------------------

using skater_test::Fixture;
using Name36 = Util::FastString<36>;

enum PoseSet : uint32_t { kBind = 1, kBoard = 2, kBoardIk = 4, kAllPoses = 7 };

void AddPoses(skater_test::abin::AbinWriter& w, uint32_t poses) {
    if (poses & kBind) w.Add(skater_test::abin::Pose{"rig_Tpose", {}});
    if (poses & kBoard) w.Add(skater_test::abin::Pose{"board_backwards", {}});
    if (poses & kBoardIk) w.Add(skater_test::abin::Pose{"board_backwards_ik", {}});
}

// The tree's shape: clips, the three poses by role, additions (A, B) and mirrors.
std::string Describe(const Zadivo::Animation* n, const SkaterAnim& anim) {
    if (!n) return "null";
    switch (n->GetKind()) {
    case Zadivo::NodeKind::Clip: return "clip";
    case Zadivo::NodeKind::AddSQT: {
        const auto* add = static_cast<const Zadivo::AddSQT*>(n);
        return "add(" + Describe(add->GetOperandA(), anim) + "," + Describe(add->GetOperandB(), anim) + ")";
    }
    case Zadivo::NodeKind::Mirror:
        return "mirror(" + Describe(static_cast<const Zadivo::Mirror*>(n)->GetChild(), anim) + ")";
    case Zadivo::NodeKind::Pose: {
        const Zadivo::DataHeaderSt* h = static_cast<const Zadivo::Pose*>(n)->GetHeader();
        if (h && h == anim.GetBindPoseHeader()) return "bind";
        if (h && h == anim.GetBoardBackwardsPose()) return "board";
        if (h && h == anim.GetBoardBackwardsIkPose()) return "ik";
        return "pose?";
    }
    default: return "?";
    }
}

// A skater whose board and mirror bits are as asked: a regular skater's natural stance sets
// both, a goofy one's neither, and a "mirrored" tree attribute flips the mirror.
void SetFlags(TreeAttrAnim& anim, Zadivo::PlaybackData* playback, bool board, bool mirrored) {
    anim.Initialize(playback, board ? REGULAR : GOOFY, ROCK, nullptr);
    if (board != mirrored) {
        anim.present.Push(Zadivo::Attribute(mirroredName, 1.0f));
        anim.ToggleSkaterStates();
        anim.present.Clear();
    }
    ASSERT_EQ(anim.GetIsAnimBoardBackwards(), board);
    ASSERT_EQ(anim.GetIsMirrored(), mirrored);
}

TEST(SkaterAnim, InitializeTakesThePosesAndSizesThePools) {
    const Fixture f([](auto& w) { AddPoses(w, kAllPoses); }, 8);
    ASSERT_TRUE(f.ok);
    Vyk::Actor actor;
    {
        SkaterAnim anim(&actor, Zadivo::TRANSIENT, false);
        EXPECT_EQ(anim.GetBoardBackwardsPose(), nullptr);
        EXPECT_TRUE(anim.Initialize(&f.playback, REGULAR, COOL, nullptr));
        EXPECT_TRUE(anim.IsInitialized());
        EXPECT_EQ(anim.GetBindPoseHeader(), f.playback.GetPose(Name36("rig_Tpose")));
        EXPECT_EQ(anim.GetBoardBackwardsPose(), f.playback.GetPose(Name36("board_backwards")));
        EXPECT_EQ(anim.GetBoardBackwardsIkPose(), f.playback.GetPose(Name36("board_backwards_ik")));
        EXPECT_NE(anim.GetBindPoseHeader(), nullptr);
        EXPECT_EQ(anim.GetTreeStore().GetMaxNumTrees(), SkaterAnim::kMaxTrees);
        EXPECT_EQ(anim.GetTransitionStore().GetMaxNumTransitionBlends(), SkaterAnim::kMaxTransitionBlends);
        EXPECT_EQ(anim.GetNbFreeChannels(), SkaterAnim::kChannels);
        EXPECT_EQ(anim.GetNbFreeTrees(), 2 * SkaterAnim::kChannels);
        EXPECT_EQ(anim.GetNbBones(), 8);
        EXPECT_EQ(anim.GetPhysBoneCount(), 8);
        EXPECT_EQ(anim.GetPlayerIndex(), actor.GetPlayerID());
        // Found by the actor's parts both ways.
        EXPECT_EQ(actor.FindInterface<ISkaterAnim>(ISkaterAnim::kInterfaceName), static_cast<ISkaterAnim*>(&anim));
        EXPECT_EQ(UCOM::QueryInterface<Zadivo::IChannelAnimatable>(&actor),
                  static_cast<Zadivo::IChannelAnimatable*>(&anim));
        EXPECT_NE(UCOM::QueryInterface<Zadivo::IAnimatable>(&actor), nullptr);
        EXPECT_EQ(UCOM::QueryInterface<ISkaterAnim>(&actor), static_cast<ISkaterAnim*>(&anim));
    }
    EXPECT_EQ(UCOM::QueryInterface<ISkaterAnim>(&actor), nullptr);
    EXPECT_EQ(actor.FindInterface<ISkaterAnim>(ISkaterAnim::kInterfaceName), nullptr);
    EXPECT_EQ(UCOM::QueryInterface<Zadivo::IChannelAnimatable>(&actor), nullptr);

    SkaterAnim bare(nullptr, Zadivo::TRANSIENT, false);
    EXPECT_FALSE(bare.Initialize(nullptr, GOOFY, ROCK, nullptr));
    EXPECT_FALSE(bare.IsInitialized());
    EXPECT_EQ(bare.GetPhysBoneCount(), SkaterAnim::kDefaultBoneCount);
}

TEST(SkaterAnim, HandsAndFacePoolHoldsFortyNodes) {
    SkaterAnim anim(nullptr, Zadivo::PERMANENT, false);
    Zadivo::AnimPool& pool = anim.GetHandsFaceTree();
    uint32_t pushed = 0;
    while (pool.CanPush<Zadivo::Pose>() && pushed < 100) pool.Push<Zadivo::Pose>(nullptr), ++pushed;
    EXPECT_EQ(pushed, SkaterAnim::kHandsFaceTreeNodes);
    EXPECT_LE(pool.GetLocation(), SkaterAnim::kHandsFaceTreeBytes);
}

TEST(SkaterAnim, BindPoseChainForEachFlagPair) {
    struct Row {
        uint32_t poses;
        bool board, mirrored;
        const char* shape;
    };
    const Row rows[] = {
        {kAllPoses, false, false, "add(clip,bind)"},
        {kAllPoses, true, false, "add(add(board,add(clip,bind)),ik)"},
        {kAllPoses, false, true, "mirror(add(clip,bind))"},
        {kAllPoses, true, true, "mirror(add(add(board,add(clip,bind)),ik))"},
        // a pose the data lacks is left out, never a pose node over nothing
        {kBind, true, true, "mirror(add(clip,bind))"},
        {kBind | kBoardIk, true, false, "add(add(clip,bind),ik)"},
        {kBind | kBoard, true, false, "add(board,add(clip,bind))"},
        {0, false, false, "clip"},
        {0, false, true, "mirror(clip)"},
    };
    for (const Row& r : rows) {
        const Fixture f([&](auto& w) {
            AddPoses(w, r.poses);
            w.Add(skater_test::Clip("A", 1.5f, {}));
        });
        ASSERT_TRUE(f.ok);
        TreeAttrAnim anim;
        SetFlags(anim, &f.playback, r.board, r.mirrored);
        Zadivo::AnimPool pool(4096, 64, nullptr, 0, "test tree");
        const Zadivo::Animation* tree = anim.GetAnimTree(pool, Name36("A"));
        EXPECT_EQ(Describe(tree, anim), r.shape) << r.shape;
        // The motion, and so the length, is the animation's at every level.
        ASSERT_NE(tree, nullptr);
        EXPECT_FLOAT_EQ(tree->GetLength(), 1.5f) << r.shape;
        EXPECT_EQ(anim.AddBindPose(pool, nullptr), nullptr);
    }
}

TEST(SkaterAnim, BindPoseChainThatDoesNotFitLeavesThePool) {
    const Fixture f([](auto& w) {
        AddPoses(w, kAllPoses);
        w.Add(skater_test::Clip("A", 1.0f, {}));
    });
    ASSERT_TRUE(f.ok);
    TreeAttrAnim anim;
    SetFlags(anim, &f.playback, true, true);
    // The clip, then three poses with their additions and the mirror: eight nodes.
    for (uint32_t room = 1; room <= 8; ++room) {
        Zadivo::AnimPool pool(4096, room, nullptr, 0, "small tree");
        Zadivo::Animation* clip = anim.Zadivo::Animatable::GetAnimTree(pool, Name36("A"));  // the plain tree
        ASSERT_NE(clip, nullptr);
        Zadivo::Animation* tree = anim.AddBindPose(pool, clip);
        EXPECT_EQ(tree != nullptr, room == 8) << room;
        EXPECT_EQ(pool.GetNbElements(), tree ? 8u : 1u) << room;
    }
}

TEST(SkaterAnim, ChannelTreesGetTheBindPoseOnce) {
    const Fixture f([](auto& w) {
        AddPoses(w, kAllPoses);
        w.Add(skater_test::Clip("A", 1.0f, {}));
    });
    ASSERT_TRUE(f.ok);
    SkaterAnim anim(nullptr, Zadivo::TRANSIENT, false);
    ASSERT_TRUE(anim.Initialize(&f.playback, GOOFY, ROCK, nullptr));
    ASSERT_EQ(anim.NewChannel(Name36("Top"), Name36("A"), Zadivo::tChannelParams{}), Zadivo::CHANNEL_OK);
    const auto* channel = anim.FindChannel(Name36("Top"));
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->mChannelTree, nullptr);
    EXPECT_EQ(Describe(channel->mNode.mChannelAnim, anim), "add(clip,bind)");
}

TEST(SkaterAnim, TogglesFromThePlayingTreesAttributes) {
    const Fixture f([](auto& w) {
        AddPoses(w, kAllPoses);
        w.Add(skater_test::Clip("Flip", 1.0f, {skater_test::Float("mirrored", 0.0f), skater_test::Float("switch", 5.0f)}));
    });
    ASSERT_TRUE(f.ok);
    SkaterAnim anim(nullptr, Zadivo::TRANSIENT, false);
    ASSERT_TRUE(anim.Initialize(&f.playback, GOOFY, ROCK, nullptr));
    ASSERT_TRUE(anim.PlayAnim(Name36("Flip"), 1.0f, 0.0f));
    anim.ProcessTreeAttrs();
    anim.ToggleSkaterStates();
    ExpectStance(anim, {FOOTFORWARD_LEFT, SWITCH, true, false}, "toggled by the tree");
}

TEST(SkaterAnim, PhysUpdateCopiesNoMoreBonesThanTheRecordHolds) {
    constexpr int kRigBones = 8;
    const Fixture f([](auto& w) { AddPoses(w, kAllPoses); }, kRigBones);
    ASSERT_TRUE(f.ok);
    SkaterAnim anim(nullptr, Zadivo::TRANSIENT, false);
    ASSERT_TRUE(anim.Initialize(&f.playback, GOOFY, ROCK, nullptr));
    ASSERT_NE(anim.GetPoseBuffer().Get(), nullptr);
    for (int i = 0; i < kRigBones; ++i) {
        anim.GetPoseBuffer().Get()[i].wAxis.x = float(i + 1);
        anim.GetLocalPoseBuffer().Get()[i].wAxis.x = -float(i + 1);
    }
    for (const int recordBones : {1, 4, kRigBones, 12}) {
        Vyk::Physics::AnimOutPhysIn record(recordBones);
        for (int i = 0; i < recordBones; ++i) record.poseBuffer[i].wAxis.x = record.localPoseBuffer[i].wAxis.x = 99.0f;
        anim.GetPhysUpdateData(record, 1.0f / 60.0f);
        for (int i = 0; i < recordBones; ++i) {
            const bool copied = i < kRigBones;
            EXPECT_EQ(record.poseBuffer[i].wAxis.x, copied ? float(i + 1) : 99.0f) << recordBones << " bone " << i;
            EXPECT_EQ(record.localPoseBuffer[i].wAxis.x, copied ? -float(i + 1) : 99.0f) << recordBones << " bone " << i;
        }
    }
}

}  // namespace
