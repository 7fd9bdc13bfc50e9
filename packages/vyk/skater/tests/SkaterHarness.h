#pragma once
// The behaviour harness: a skater (a bare actor that owns the parts given here) with the real action graph, the skater motion graph, the
// real SkaterAnim over a fixture playback data and a physics seam whose output record the test
// writes. A run feeds it a table of steps (the action-graph intents the input would have made
// this step, and what the physics reported) and gives one line per step of what the behaviours
// did: the leaves of both graphs, the motion-graph intents and attributes, the animation's
// settable and watched construction attributes, the base animation playing and the channels.
//
// Graphs load through a cache from the disc, as the game loads its own; the behaviour and condition
// classes they name must be registered first. The harness needs neither the test framework nor a
// particular disc, so the fuzz targets run their graphs on it too.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "code/entity/Actor.h"
#include "physout/PhysOut.h"
#include "phystypes/IPhysical.h"
#include "skater/SkaterAnim.h"
#include "vykstatecore/Cache.h"

namespace Vyk {
class ActionGraph;
class MotionGraph;
}
namespace Vyk::Skater {
class SkaterMotionGraph;
}
namespace Zadivo {
class PlaybackData;
}

namespace skater_test {

// The parts a harness skater has; a test leaves one out to see a node go without it.
enum HarnessPart : uint32_t {
    kActionGraphPart = 1,
    kMotionGraphPart = 2,         // "IMotionGraph"
    kSkaterMotionGraphPart = 4,   // "ISkaterMotionGraph": without it the motion graph is the plain one
    kAnimationPart = 8,
    kPhysicsPart = 16,
    kAllParts = 31,
};

// "IPhysical" on the skater: the output record (and the skeleton, none by default) is the test's to
// give; every phase does nothing.
class HarnessPhysics : public Vyk::Physics::IPhysical {
public:
    explicit HarnessPhysics(UCOM::Object* owner) : IPhysical(owner) {}
    void SetPhysUpdateData(Vyk::Physics::AnimOutPhysIn*) override {}
    void Update1_ProcessInput(Vyk::Physics::PhysicalCollection&) override {}
    void Update2_SystemLogic() override {}
    void Update3_State() override {}
    void Update4_PostEngineAdjust() override {}
    void Update5_ProcessOutput() override {}
    void UpdateConditioners(const Vyk::Physics::PhysOutConditionerExternalInput&) override {}
    Vyk::Physics::GrindManager* GetGrindManager() override { return nullptr; }
    Vyk::Physics::PhysOut* GetPhysOut() const override { return &mOut; }
    void DebugDraw() const override {}
    uint32_t GetFlags() const override { return 0; }
    int32_t GetPlayerID() const override { return 0; }
    Vyk::Physics::Skateboard* GetSkateboard() override { return nullptr; }
    const Vyk::Physics::Skateboard* GetSkateboard() const override { return nullptr; }
    Vyk::Physics::Skeleton* GetSkeleton() override { return mSkeleton; }
    const Vyk::Physics::Skeleton* GetSkeleton() const override { return mSkeleton; }
    Pose* GetPoseBuffer() override { return nullptr; }
    const Pose* GetPoseBuffer() const override { return nullptr; }
    Pose* GetLocalPoseBuffer() override { return nullptr; }
    const Pose* GetLocalPoseBuffer() const override { return nullptr; }
    void GetSyncLog(Vyk::SyncLog&) const override {}
    bool GetIsWipingOut() const override { return mOut.mState->mIsWipingOut; }

    mutable Vyk::Physics::PhysOut mOut;
    Vyk::Physics::Skeleton* mSkeleton = nullptr;  // none unless a test gives one
};

// The real skater animation, noting each play and channel call before doing it, names in capitals:
// "play NAME xSPEED", "blend NAME LENGTH xSPEED over|under [frame]", "channelblend NAME LENGTH
// xSPEED over|under [frame] [weights]", "sequence NAME xSPEED over|under", "channel CHANNEL NAME in BLENDIN out BLENDOUT",
// "transitionto CHANNEL NAME", "sequenceto CHANNEL NAME", "end CHANNEL", "endall".
class HarnessAnim : public Vyk::Skater::SkaterAnim {
public:
    using Name36 = Util::FastString<36>;
    explicit HarnessAnim(Vyk::Actor* owner) : SkaterAnim(owner, Zadivo::TRANSIENT, true) {}

    bool PlayAnim(const Name36& name, float speed, float time) override;
    bool SequenceAnim(const Name36& name, float speed, float time, Zadivo::eTransitionPlacement placement) override;
    bool TransitionBlendAnim(const Name36& name, float length, float speed, float time, bool fromCurrentFrame,
                             Zadivo::eTransitionPlacement placement) override;
    bool TransitionChannelBlendAnim(const Name36& name, float length, float speed, float time, bool fromCurrentFrame,
                                    Zadivo::eTransitionPlacement placement, bool useFromWeights) override;
    Zadivo::eChannelStatus NewChannel(const Name36& channel, const Name36& anim, Zadivo::tChannelParams params) override;
    Zadivo::eChannelStatus TransitionTo(const Name36& channel, const Name36& anim, float blendLength,
                                        Zadivo::tChannelParams params, bool resurrect, bool create) override;
    Zadivo::eChannelStatus SequenceTo(const Name36& channel, const Name36& anim, Zadivo::tChannelParams params,
                                      bool resurrect, bool create) override;
    void EndChannelPrematurely(const Name36& channel) override;
    void EndChannelPrematurely(const Name36& channel, float length, bool fromLastFrame) override;
    void EndAllChannelsPrematurely() override;
    void EndAllChannelsPrematurely(float length, bool fromLastFrame) override;

    void ResetSkaterAnim() override;
    // Notes every construction attribute set, in order, before setting it.
    void SetConstructionAttr(const Util::FastString<30>& key, const Util::FastString<30>& value) override {
        mConstructionSets.emplace_back(key, value);
        SkaterAnim::SetConstructionAttr(key, value);
    }
    std::vector<std::pair<Util::FastString<30>, Util::FastString<30>>> mConstructionSets;

    std::vector<std::string> mCalls;  // since the last step began; calls the component makes of itself are not noted
    std::function<void()> mBeforeReset;  // run when a reset is asked for, before it is done

private:
    int32_t mDepth = 0;
    friend struct NoteScope;
};

// One step of a run.
struct HarnessStep {
    std::vector<std::pair<std::string, float>> intents;        // the action graph's, made afresh
    std::function<void(Vyk::Physics::PhysOut&)> physics;       // what the physics reported (may be empty)
    std::string expected;                                      // the step's line (see Observe)
};

class HarnessSkater : public Vyk::Actor {
public:
    // Graph files are names under the harness disc's "data" folder, as written by WriteGraph; an
    // empty name leaves that component without a graph. Without playback data the animation is
    // built but plays nothing.
    HarnessSkater(StateGraph::Cache& cache, const std::string& actionGraph, const std::string& motionGraph,
                  Zadivo::PlaybackData* playback, uint32_t parts = kAllParts);
    ~HarnessSkater() override;
    HarnessSkater(const HarnessSkater&) = delete;
    HarnessSkater& operator=(const HarnessSkater&) = delete;

    // One step in the actor's order: the action-graph intents, the physics record, the action
    // graph, the motion graph (its attributes cleared first), then the animation's step (settable
    // attributes, time, tree attributes, trimming, stance toggles).
    void Step(const HarnessStep& step, float seconds);
    // The line of the step just run:
    //   "AG <leaf> MG <leaf> | mgi <n=v ...> | mga <n=v ...> | set <n=v ...> | con <key ...> | anim <name> |
    //    ch <channels, root first> | calls <play and channel calls, in order, ';' between>"
    // with "-" for a missing leaf or an empty list, names in capitals (names keep no case) and
    // values with up to three decimals.
    std::string Observe() const;
    // Steps through the table; the lines it gave.
    std::vector<std::string> Run(const std::vector<HarnessStep>& steps, float seconds = 1.0f / 60.0f);

    Vyk::ActionGraph* GetActionGraph() const { return mActionGraph; }
    Vyk::MotionGraph* GetMotionGraph() const { return mMotionGraph; }
    Vyk::Skater::SkaterMotionGraph* GetSkaterMotionGraph() const { return mSkaterMotionGraph; }
    HarnessAnim* GetAnim() const { return mAnim; }
    HarnessPhysics* GetPhysics() const { return mPhysics; }

    // Parts of the line of the step just run: the calls, and the settable attributes.
    std::string Calls() const;
    const std::string& Settable() const { return mSettable; }
    // The exact value of one of those settable attributes; false when the step left none of that name.
    bool SettableValue(const char* name, float& value) const;
    const std::vector<std::pair<Util::FastString<30>, float>>& SettableValues() const { return mSettableValues; }

    std::vector<std::string> mWatchedConstructionKeys;  // shown when present

private:
    Vyk::ActionGraph* mActionGraph = nullptr;
    Vyk::MotionGraph* mMotionGraph = nullptr;
    Vyk::Skater::SkaterMotionGraph* mSkaterMotionGraph = nullptr;  // the same component, when it is the skater's
    HarnessAnim* mAnim = nullptr;
    HarnessPhysics* mPhysics = nullptr;
    std::string mSettable;  // the settable attributes the graphs left this step, before they were applied
    std::vector<std::pair<Util::FastString<30>, float>> mSettableValues;  // the same, as values
};

}  // namespace skater_test
