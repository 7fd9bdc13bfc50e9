#include "vykgamecamera/CameraGraph.h"

#include <cstdio>

#include "dizov/SingletonHolder.h"
#include "vykstatecore/Factory.h"

namespace Vyk::Camera {

namespace {

// Stand-ins for the camera conditions and the choose-shot behaviour: graph files naming them
// load, and nothing they test ever holds.
class CameraFlagCondition : public StateGraph::Condition {
public:
    CameraFlagCondition(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& attributes)
        : Condition(parent, attributes) {}
    bool ActivationFunc(const StateGraph::Context&) const override { return false; }
};

class CameraValueCondition : public StateGraph::ComparisonCondition {
public:
    CameraValueCondition(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& attributes)
        : ComparisonCondition(parent, attributes) {}
    float GetValue(const StateGraph::Context&) const override { return 0.0f; }
};

class CameraChooseShot : public StateGraph::Behaviour {
public:
    CameraChooseShot(StateGraph::State* parent, const StateGraph::IAttributeMap& attributes) : Behaviour(parent, attributes) {}
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return {}; }
};

enum class Kind : uint8_t { kFlag, kValue, kBehaviour };
struct Node {
    const char* name;
    Kind kind;
};

// In registration order.
constexpr Node kNodes[CameraGraphRegistrations::kCount] = {
    {"SkaterIsOnRoad", Kind::kFlag},
    {"IsPlayerSkateboardOnGround", Kind::kFlag},
    {"IsWipingOut", Kind::kFlag},
    {"IsFrontside", Kind::kFlag},
    {"IsInManual", Kind::kFlag},
    {"SkaterIsGrinding", Kind::kFlag},
    {"SkaterWasGrinding", Kind::kFlag},
    {"IsGrindForwards", Kind::kFlag},
    {"IsGrindType5050", Kind::kFlag},
    {"IsGrindTypeBoardslide", Kind::kFlag},
    {"IsGrindType5O", Kind::kFlag},
    {"IsNoseslide", Kind::kFlag},
    {"IsTailslide", Kind::kFlag},
    {"IsReentry", Kind::kFlag},
    {"IsUpcomingGrindValid", Kind::kFlag},
    {"IsPreparingToJump", Kind::kFlag},
    {"IsGrindLedgeLeft", Kind::kFlag},
    {"IsGrindLedgeRight", Kind::kFlag},
    {"TurningCentredTime", Kind::kValue},
    {"TurningTime", Kind::kValue},
    {"CameraSubjectSpeed", Kind::kValue},
    {"CameraSubjectSpeedY", Kind::kValue},
    {"CameraSubjectAcceleration", Kind::kValue},
    {"HeightRelativeToTakeoff", Kind::kValue},
    {"PredictedAirTime", Kind::kValue},
    {"PredictedLandingHeight", Kind::kValue},
    {"PredictedMaxHeight", Kind::kValue},
    {"PredictedHeightDistanceRatio", Kind::kValue},
    {"FrontsideAngle", Kind::kValue},
    {"InclineAlignmentAngle", Kind::kValue},
    {"InclineAngle", Kind::kValue},
    {"InclineAngleAbs", Kind::kValue},
    {"GrindInclineAngle", Kind::kValue},
    {"TransferAngle", Kind::kValue},
    {"LaunchInclineAngle", Kind::kValue},
    {"LandingInclineAngle", Kind::kValue},
    {"TrajectoryProgressWarped", Kind::kValue},
    {"UpcomingGrindAngle", Kind::kValue},
    {"SkaterIsBeingChased", Kind::kFlag},
    {"PreviousHeading", Kind::kValue},
    {"IsCameraTypeActive", Kind::kFlag},
    {"IsInVolume", Kind::kFlag},
    {"IsOffboard", Kind::kFlag},
    {"IsKickturning", Kind::kFlag},
    {"SkaterIsSkitching", Kind::kFlag},
    {"SkaterIsMovingObject", Kind::kFlag},
    {"CameraChooseShot", Kind::kBehaviour},
};

bool Register(const Node& node) {
    using namespace StateGraph;
    switch (node.kind) {
    case Kind::kFlag: return dizov::SingletonHolder<ConditionFactory>::Instance()->RegisterNewClass<CameraFlagCondition>(node.name);
    case Kind::kValue:
        return dizov::SingletonHolder<ConditionFactory>::Instance()->RegisterNewClass<CameraValueCondition>(node.name);
    case Kind::kBehaviour:
        return dizov::SingletonHolder<BehaviourFactory>::Instance()->RegisterNewClass<CameraChooseShot>(node.name);
    }
    return false;
}

}  // namespace

const CameraGraphRegistrations& RegisterCameraGraphNodes() {
    static CameraGraphRegistrations registrations;
    for (uint32_t i = 0; i < CameraGraphRegistrations::kCount; ++i) {
        registrations.names[i] = kNodes[i].name;
        registrations.registered[i] = Register(kNodes[i]);
    }
    return registrations;
}

CameraGraph::CameraGraph(StateGraph::Cache*, const Actor* actor, Duvi::ICameraMan* cameraMan, const char* fileName)
    : mCameraMan(cameraMan), mActor(actor) {
    std::snprintf(mFileName, sizeof mFileName, "%s", fileName ? fileName : "");
}

void CameraGraph::Update(float) { ++mUpdates; }

}  // namespace Vyk::Camera
