#pragma once
// What the locomotion behaviour tests share: a harness skater whose motion graph is one state of
// the behaviours under test (no action graph: a test writes the motion-graph intents itself), the
// physics record it reads, and a skater manager whose push attributes are measured from a "Skater"
// fixture of the eight push cycles.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entitytypes/SkaterMotionGraph.h"
#include "interfaces/SkaterInterfaces.h"
#include "physout/PhysOut.h"
#include "skater/tests/StandInSkaterManager.h"
#include "skater/GestureTrickMapping.h"
#include "skater/SkaterAnimShared.h"
#include "skater/SkaterLibrary.h"
#include "skater/SkaterRegistration.h"
#include "skater/tests/HarnessFixture.h"
#include "vykmotiongraph/MotionGraph.h"

namespace skater_test {

using LocomotionManager = StandInSkaterManager;

// The push cycles: regular low speed 1 -> 2.5 over 1 s and 1 -> 1.5 over 1.2 s, high speed 3 -> 4
// over 0.8 s and 3 -> 3.25 over 0.9 s (high and low strength); the mongo ones begin at 0.5 and 2.5.
// With `degenerate` every cycle lasts 0 s at 1 -> 1, so every range is empty.
inline Fixture& PushCycles(bool degenerate = false) {
    using Vyk::Skater::SkaterAnimShared;
    static auto fill = [](bool flat) {
        return [flat](abin::AbinWriter& w) {
            w.Add(abin::Pose{"rig_Tpose", {}});
            struct Cycle {
                float seconds, begin, end;
                const char* beginName;
            };
            const Cycle regular[4] = {{1.0f, 1.0f, 2.5f, "HStr_Vel_B"}, {0.8f, 3.0f, 4.0f, "HStr_Vel_B"},
                                      {1.2f, 1.0f, 1.5f, "LStr_Vel_B"}, {0.9f, 3.0f, 3.25f, "LStr_Vel_B"}};
            for (int set = 0; set < 2; ++set)
                for (int i = 0; i < 4; ++i) {
                    const Cycle& c = regular[i];
                    const char* name = set == 0 ? SkaterAnimShared::kRegularPushCycles[i] : SkaterAnimShared::kMongoPushCycles[i];
                    const float shift = set == 0 ? 0.0f : -0.5f;
                    if (flat) w.Add(Clip(name, 0.0f, {Float(c.beginName, 1.0f), Float("Vel_E", 1.0f)}));
                    else w.Add(Clip(name, c.seconds, {Float(c.beginName, c.begin + shift), Float("Vel_E", c.end + shift)}));
                }
        };
    };
    static Fixture normal(fill(false)), flat(fill(true));
    return degenerate ? flat : normal;
}

class LocomotionTest : public HarnessTestBase {
protected:
    void SetUp() override {
        HarnessTestBase::SetUp();
        Vyk::Skater::RegisterSkaterLibrary();
        ASSERT_TRUE(PushCycles().ok);
        mManager.mShared.Init(&PushCycles().playback);
        Vyk::Skater::InitSkaterManager(&mManager);
    }
    void TearDown() override { Vyk::Skater::DeInitSkaterManager(); }

    // A skater whose motion graph is the state "S" holding `behaviours` (not yet stepped).
    std::unique_ptr<HarnessSkater> Skater(const std::string& behaviours, uint32_t parts = kAllParts & ~kActionGraphPart) {
        const std::string file = "loco/graph" + std::to_string(sGraphs++) + ".xml";
        WriteGraph(file, R"(<state name="Top"><state name="S">)" + behaviours + "</state></state>");
        return std::make_unique<HarnessSkater>(cache, "", file, &Clips().playback, parts);
    }
    static Vyk::Intents& Mg(HarnessSkater& s) { return s.GetMotionGraph()->GetMotionGraphIntents(); }
    static Vyk::Physics::PhysOut& Out(HarnessSkater& s) { return s.GetPhysics()->mOut; }
    static void Step(HarnessSkater& s, float seconds = 1.0f / 60.0f) { s.Step({}, seconds); }
    // The value of a settable attribute the graphs left this step, NaN when none.
    static float Settable(const HarnessSkater& s, const char* name) {
        float value = std::nanf("");
        s.SettableValue(name, value);
        return value;
    }
    // The motion-graph attributes of the step just run, in order, "name=value" (names in capitals).
    static std::vector<std::pair<std::string, float>> MgAttributes(const HarnessSkater& s) {
        std::vector<std::pair<std::string, float>> list;
        for (const Vyk::Skater::MgAttribute& a : s.GetSkaterMotionGraph()->GetMgAttributes()) {
            char name[37] = {};
            a.mName.ToUpperString(name);
            list.emplace_back(name, a.mVal);
        }
        return list;
    }

    LocomotionManager mManager;
    static inline int sGraphs = 0;
};

}  // namespace skater_test
