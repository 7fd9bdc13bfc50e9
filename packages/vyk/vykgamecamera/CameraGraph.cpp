#include "vykgamecamera/CameraGraph.h"

#include <cmath>
#include <cstdio>

#include "code/entity/Actor.h"
#include "dizov/SingletonHolder.h"
#include "duvi/CameraMan.h"
#include "duvi/Rig.h"
#include "duvi/ShotManager2.h"
#include "physout/PhysOut.h"
#include "vykgamecamera/GameCameraManager.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/HierarchicalController.h"

namespace Vyk::Camera {

namespace {

using StateGraph::Context;
constexpr float kDegrees = 57.29578f;

const GlobalConditionData& Global() { return GameCameraManager::mGlobalConditionData; }

int32_t GrindType() {
    const Physics::PhysOut* out = Global().mPhysOut;
    return out && out->mGrinds ? static_cast<int32_t>(out->mGrinds->mGrindType) : -1;
}

// Conditions on the camera man are false without one in the context.
template <bool (*F)(const Duvi::CameraMan&)> bool OnMan(const Context& c) { return c.mCameraMan && F(*c.mCameraMan); }
template <float (*F)(const Duvi::CameraMan&)> float OfMan(const Context& c) { return c.mCameraMan ? F(*c.mCameraMan) : 0.0f; }

template <bool (*F)(const Context&)> class FlagCondition final : public StateGraph::Condition {
public:
    FlagCondition(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& attributes)
        : Condition(parent, attributes) {}
    bool ActivationFunc(const Context& context) const override { return F(context); }
};

template <float (*F)(const Context&)> class ValueCondition final : public StateGraph::ComparisonCondition {
public:
    ValueCondition(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& attributes)
        : ComparisonCondition(parent, attributes) {}
    float GetValue(const Context& context) const override { return F(context); }
};

bool Never(const Context&) { return false; }

// Keeps its "type"; true while that camera type is selected.
class IsCameraTypeActive final : public StateGraph::Condition {
public:
    IsCameraTypeActive(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& attributes)
        : Condition(parent, attributes), mCameraType(static_cast<int32_t>(attributes.GetFloat("type"))) {}
    bool ActivationFunc(const Context&) const override {
        return mCameraType == static_cast<int32_t>(Global().mCurrentCameraSettings.mCurrentCameraType);
    }

private:
    int32_t mCameraType;
};

// Trigger volumes are not in this game: the volume is kept and the test never holds.
class IsInVolume final : public StateGraph::Condition {
public:
    IsInVolume(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& attributes) : Condition(parent, attributes) {
        std::snprintf(mVolume, sizeof mVolume, "%s", attributes.GetString("volume", ""));
    }
    bool ActivationFunc(const Context&) const override { return false; }

private:
    char mVolume[65];
};

// The flags.
bool OnRoad(const Context&) { return Global().mSkaterIsOnRoad; }
bool OnGround(const Duvi::CameraMan& m) { return m.GetRig() && m.GetRig()->mSubjectState == Duvi::SS_ONGROUND; }
bool WipingOut(const Context&) {
    const Physics::PhysOut* out = Global().mPhysOut;
    return out && out->mState && out->mState->mIsWipingOut;
}
bool Frontside(const Duvi::CameraMan& m) { return m.mFrontside; }
bool InManual(const Duvi::CameraMan& m) { return m.GetIsInManual(); }
bool Grinding(const Duvi::CameraMan& m) { return m.GetIsGrinding(); }
bool WasGrinding(const Duvi::CameraMan& m) { return m.GetWasGrinding(); }
bool GrindForwards(const Duvi::CameraMan& m) { return m.GetIsGrindForwards(); }
bool Grind5050(const Context&) { return GrindType() == Physics::GRIND_TYPE_5050; }
bool GrindBoardslide(const Context&) { return GrindType() == Physics::GRIND_TYPE_BOARDSLIDE; }
// Graphs rely on these as the game has them: "5-O" tests 50-50, and nose and tail slides are both
// any tip slide.
bool Grind5O(const Context&) { return GrindType() == Physics::GRIND_TYPE_5050; }
bool TipSlide(const Context&) { return GrindType() == Physics::GRIND_TYPE_TIPSLIDE; }
bool Reentry(const Duvi::CameraMan& m) { return m.mReentry; }
bool UpcomingGrindValid(const Duvi::CameraMan& m) { return m.mGrindDetector && m.mGrindDetector->GetGrindPositionValid(); }
bool PreparingToJump(const Duvi::CameraMan& m) { return m.GetIsPreparingToJump(); }
bool LedgeLeft(const Context&) { return Global().mIsGrindLedgeLeft; }
bool LedgeRight(const Context&) { return Global().mIsGrindLedgeRight; }
bool Kickturning(const Context&) {
    const Physics::PhysOut* out = Global().mPhysOut;
    return out && out->mIntents && out->mIntents->mIsKickturning;
}

// The values.
float TurningCentredTime(const Duvi::CameraMan& m) { return m.mTurningCentredTime; }
float TurningTime(const Duvi::CameraMan& m) { return m.mTurningTime; }
float SubjectSpeed(const Duvi::CameraMan& m) { return m.GetRig() ? m.GetRig()->GetSubjectSpeed() : 0.0f; }
float SubjectSpeedY(const Duvi::CameraMan& m) { return m.GetRig() ? m.GetRig()->mSubjectVelocity.y : 0.0f; }
float SubjectAcceleration(const Duvi::CameraMan& m) { return m.GetRig() ? m.GetRig()->mSubjectAccelerationScalar : 0.0f; }
float HeightRelativeToTakeoff(const Duvi::CameraMan& m) { return m.GetHeightRelativeToTakeoff(); }
float PredictedAirTime(const Duvi::CameraMan& m) { return m.GetTrajectoryCollisionTime(); }
float LandingHeight(const Duvi::CameraMan& m) { return m.mTrajectoryLandingHeight; }
float MaxHeight(const Duvi::CameraMan& m) { return m.mMaximumPredictorHeight; }
float HeightDistanceRatio(const Duvi::CameraMan& m) { return m.mTrajectoryHeightDistanceRatio; }
float FrontsideAngle(const Duvi::CameraMan& m) { return m.mFrontsideAngle.mAngle; }
float InclineAlignment(const Duvi::CameraMan& m) { return m.mInclineAlignmentAngle.mAngle * kDegrees; }
float Incline(const Duvi::CameraMan& m) { return m.mInclineAngle.mAngle * kDegrees; }
float InclineAbs(const Duvi::CameraMan& m) { return std::fabs(m.mInclineAngleAbs.mAngle) * kDegrees; }
float GrindIncline(const Duvi::CameraMan& m) { return m.mGrindInclineAngle.mAngle * kDegrees; }
float Transfer(const Duvi::CameraMan& m) { return m.mTransferAngle * kDegrees; }
float LaunchIncline(const Duvi::CameraMan& m) { return m.mInclineAbsAtLaunch.mAngle * kDegrees; }
float LandingIncline(const Duvi::CameraMan& m) { return m.mInclineAbsAtLanding.mAngle * kDegrees; }
float ProgressWarped(const Duvi::CameraMan& m) { return m.GetTrajectoryProgressWarped(); }
float UpcomingGrindAngle(const Duvi::CameraMan& m) { return m.GetUpcomingGrindAngle() * kDegrees; }
float PreviousHeading(const Duvi::CameraMan& m) { return m.mPreviousHeading * kDegrees; }

using Register = bool (*)(const char*);
template <typename C> bool RegisterCondition(const char* name) {
    return dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance()->RegisterNewClass<C>(name);
}
template <bool (*F)(const Context&)> constexpr Register kFlag = &RegisterCondition<FlagCondition<F>>;
template <bool (*F)(const Duvi::CameraMan&)> constexpr Register kManFlag = &RegisterCondition<FlagCondition<&OnMan<F>>>;
template <float (*F)(const Duvi::CameraMan&)> constexpr Register kValue = &RegisterCondition<ValueCondition<&OfMan<F>>>;

bool RegisterChooseShot(const char* name) {
    return dizov::SingletonHolder<StateGraph::BehaviourFactory>::Instance()->RegisterNewClass<CameraChooseShot>(name);
}

struct Node {
    const char* name;
    Register add;
};

// In registration order.
const Node kNodes[CameraGraphRegistrations::kCount] = {
    {"SkaterIsOnRoad", kFlag<OnRoad>},
    {"IsPlayerSkateboardOnGround", kManFlag<OnGround>},
    {"IsWipingOut", kFlag<WipingOut>},
    {"IsFrontside", kManFlag<Frontside>},
    {"IsInManual", kManFlag<InManual>},
    {"SkaterIsGrinding", kManFlag<Grinding>},
    {"SkaterWasGrinding", kManFlag<WasGrinding>},
    {"IsGrindForwards", kManFlag<GrindForwards>},
    {"IsGrindType5050", kFlag<Grind5050>},
    {"IsGrindTypeBoardslide", kFlag<GrindBoardslide>},
    {"IsGrindType5O", kFlag<Grind5O>},
    {"IsNoseslide", kFlag<TipSlide>},
    {"IsTailslide", kFlag<TipSlide>},
    {"IsReentry", kManFlag<Reentry>},
    {"IsUpcomingGrindValid", kManFlag<UpcomingGrindValid>},
    {"IsPreparingToJump", kManFlag<PreparingToJump>},
    {"IsGrindLedgeLeft", kFlag<LedgeLeft>},
    {"IsGrindLedgeRight", kFlag<LedgeRight>},
    {"TurningCentredTime", kValue<TurningCentredTime>},
    {"TurningTime", kValue<TurningTime>},
    {"CameraSubjectSpeed", kValue<SubjectSpeed>},
    {"CameraSubjectSpeedY", kValue<SubjectSpeedY>},
    {"CameraSubjectAcceleration", kValue<SubjectAcceleration>},
    {"HeightRelativeToTakeoff", kValue<HeightRelativeToTakeoff>},
    {"PredictedAirTime", kValue<PredictedAirTime>},
    {"PredictedLandingHeight", kValue<LandingHeight>},
    {"PredictedMaxHeight", kValue<MaxHeight>},
    {"PredictedHeightDistanceRatio", kValue<HeightDistanceRatio>},
    {"FrontsideAngle", kValue<FrontsideAngle>},
    {"InclineAlignmentAngle", kValue<InclineAlignment>},
    {"InclineAngle", kValue<Incline>},
    {"InclineAngleAbs", kValue<InclineAbs>},
    {"GrindInclineAngle", kValue<GrindIncline>},
    {"TransferAngle", kValue<Transfer>},
    {"LaunchInclineAngle", kValue<LaunchIncline>},
    {"LandingInclineAngle", kValue<LandingIncline>},
    {"TrajectoryProgressWarped", kValue<ProgressWarped>},
    {"UpcomingGrindAngle", kValue<UpcomingGrindAngle>},
    {"SkaterIsBeingChased", kFlag<Never>},
    {"PreviousHeading", kValue<PreviousHeading>},
    {"IsCameraTypeActive", &RegisterCondition<IsCameraTypeActive>},
    {"IsInVolume", &RegisterCondition<IsInVolume>},
    {"IsOffboard", kFlag<Never>},
    {"IsKickturning", kFlag<Kickturning>},
    {"SkaterIsSkitching", kFlag<Never>},
    {"SkaterIsMovingObject", kFlag<Never>},
    {"CameraChooseShot", &RegisterChooseShot},
};

}  // namespace

CameraChooseShot::CameraChooseShot(StateGraph::State* parent, const StateGraph::IAttributeMap& attributes)
    : Behaviour(parent, attributes), mTransitionOut(attributes.GetFloat("transitionOut", -1.0f)) {
    for (uint32_t i = 1;; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "shot%u", i);
        const char* name = attributes.GetString(key);
        if (!name) break;
        if (mNumShots < kMaxShots) std::snprintf(mShots[mNumShots++], kNameSize, "%s", name);
    }
}

void CameraChooseShot::Begin(const Context& context) const {
    if (!context.mCameraMan || !context.mCameraMan->mShotManager) return;
    Duvi::ShotManager2& shots = *context.mCameraMan->mShotManager;
    shots.ClearShotChoices();
    for (uint32_t i = 0; i < mNumShots; ++i) shots.AddShotChoice(mShots[i]);
    shots.MakeShotChoice(mTransitionOut);
}

const CameraGraphRegistrations& RegisterCameraGraphNodes() {
    static CameraGraphRegistrations registrations;
    for (uint32_t i = 0; i < CameraGraphRegistrations::kCount; ++i) {
        registrations.names[i] = kNodes[i].name;
        registrations.registered[i] = kNodes[i].add(kNodes[i].name);
    }
    return registrations;
}

CameraGraph::CameraGraph(StateGraph::Cache* cache, const Actor* actor, Duvi::ICameraMan* cameraMan, const char* fileName)
    : mCameraMan(cameraMan), mCache(cache), mActor(actor) {
    std::snprintf(mFileName, sizeof mFileName, "%s", fileName ? fileName : "");
    Build();
}

CameraGraph::~CameraGraph() { delete mController; }

void CameraGraph::Build() {
    delete mController;
    StateGraph::Context context(const_cast<Actor*>(mActor));
    context.mCameraMan = dynamic_cast<Duvi::CameraMan*>(mCameraMan);
    mController = new StateGraph::HierarchicalController(context, StateGraph::HierarchicalController::DEBUG_NONE,
                                                         StateGraph::HierarchicalController::DEBUG_NO_BUFFER);
    if (mController) mController->Load(mCache, mFileName);
}

void CameraGraph::SetActor(const Actor* actor) {
    if (actor == mActor && mController) return;
    mActor = actor;
    Build();
}

void CameraGraph::Update(float dt) {
    ++mUpdates;
    if (mController) mController->Update(dt);
}

bool CameraGraph::HasStates() const { return mController && mController->GetRootState(); }

const char* CameraGraph::GetCurrentStateName() const {
    const StateGraph::State* s = mController ? mController->GetCurrentState() : nullptr;
    return s ? s->GetName() : "";
}

}  // namespace Vyk::Camera
