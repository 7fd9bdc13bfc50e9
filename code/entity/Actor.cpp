#include "code/entity/Actor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <new>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "Zadivo/PlaybackData.h"
#include "code/camera/CameraManager.h"
#include "code/entity/ActionGraphInputListener.h"
#include "code/input/InputManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/world/SimWorld.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "physdata/AnimOutPhysIn.h"
#include "physdata/InputRecords.h"
#include "physout/PhysOut.h"
#include "physskater/PhysicalPlayerHiLOD.h"
#include "skater/SkaterIntents.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykbreadcrumb/BreadCrumbManager.h"
#include "vykstatecore/Cache.h"

namespace Vyk {

namespace {

using zt::math::fpu::Cross;
using zt::math::fpu::Dot;

constexpr Util::FastString<36> kSkaterPlayback{"Skater"};
constexpr Util::FastString<36> kTPoseParams{"phys_Tpose"};

template <typename T, typename... Args> T* New(dizov::MemCategoryID category, const char* tag, Args&&... args) {
    return new (category, tag, 0) T(static_cast<Args&&>(args)...);
}

// Deletes an owned part and clears its pointer.
template <typename T> void Release(T*& part) {
    dizov::Delete(part);
    part = nullptr;
}

BE::PlayersBackEnd* Players() { return BE::BackEndManager::Get<BE::PlayersBackEnd>(); }

Zadivo::PlaybackData* SkaterPlayback(const Simulation* simulation, int32_t player) {
    Zadivo::PlaybackDataManager* manager = simulation ? simulation->GetPlaybackDataManager() : nullptr;
    return manager ? manager->GetPlaybackData(kSkaterPlayback, player) : nullptr;
}

Camera::CameraManager* Cameras(const Simulation* simulation) {
    return simulation ? simulation->GetCameraManager() : nullptr;
}

// The stored gesture choice of the profile and the set it selects.
constexpr Skater::eGestureSet kGestureChoices[] = {Skater::ROCK, Skater::PUNK, Skater::COOL};

}  // namespace

const char* GetCACSettings(int32_t player, Skater::eStance& stance, Skater::eGestureSet& gestures, int32_t& hat) {
    const BE::PlayersBackEnd* players = Players();
    if (!players) return nullptr;
    stance = players->IsPlayerStanceRegular(player) ? Skater::REGULAR : Skater::GOOFY;
    hat = players->GetHatType(player);
    const int32_t choice = players->GetPlayerGestures(player);
    if (choice >= 0 && choice < int32_t(std::size(kGestureChoices))) gestures = kGestureChoices[choice];
    return nullptr;
}

namespace {
std::atomic<int32_t> sLiveActors{0};
}  // namespace

int32_t Actor::GetLiveCount() { return sLiveActors.load(); }

Actor::Actor() : ICollidable(this), IActor(this) { ++sLiveActors; }

Actor::Actor(const Matrix& spawn, int32_t playerId, uint32_t flags, const ActorServices& services)
    : ICollidable(this), IActor(this), mPlayerID(playerId), mFlags(flags), mServices(services) {
    ++sLiveActors;
    const Simulation* simulation = mServices.mSimulation;
    mInputListener = New<Skater::ActionGraphInputListener>(dizov::kMemCategory_StateGraph, "ActionGraphInputListener",
                                                           this, mPlayerID);
    mActionGraph = New<ActionGraph>(dizov::kMemCategory_StateGraph, "ActionGraph", this,
                                    StateGraph::HierarchicalController::DEBUG_NONE,
                                    StateGraph::HierarchicalController::DEBUG_NO_BUFFER);
    mMotionGraph = New<Skater::SkaterMotionGraph>(dizov::kMemCategory_StateGraph, "SkaterMotionGraph", this, 0, 0);
    // Seeded from the player id, so a skater's draws (the grind noise, random choices in the graphs)
    // repeat from run to run and two players do not draw alike.
    if (mMotionGraph) mMotionGraph->SeedRandom(mPlayerID);
    StateGraph::Cache* cache = simulation ? simulation->GetStateGraphCache() : nullptr;
    if (StateGraph::HierarchicalController* controller = mActionGraph->GetController())
        controller->Load(cache, ActionGraph::kGraphName);
    if (StateGraph::HierarchicalController* controller = mMotionGraph->GetController())
        controller->Load(cache, MotionGraph::kGraphName);
    mExternalPlayerReset = New<Physics::ExternalPlayerReset>(dizov::kMemCategory_Sim, "ExternalPlayerReset",
                                                             Physics::ExternalPlayerReset{spawn});

    Zadivo::PlaybackData* playback = SkaterPlayback(simulation, mPlayerID);
    Skater::eStance stance = Skater::GOOFY;
    Skater::eGestureSet gestures = Skater::ROCK;
    int32_t hat = 0;
    GetCACSettings(mPlayerID, stance, gestures, hat);
    mSkaterAnim = New<Skater::SkaterAnim>(dizov::kMemCategory_Sim, "SkaterAnim", this, Zadivo::TRANSIENT, true);
    mSkaterAnim->Initialize(playback, stance, gestures, nullptr);

    Physics::Init_IPhysical init;
    if (mServices.mAnimationSource) {
        mServices.mAnimationSource->GetRig(init);
    } else if (playback) {
        init.mAnimPhysicsData.mHierarchy = playback->mHir;
        init.mAnimPhysicsData.mPhysicsParams =
            playback->GetPhysicsParam(kTPoseParams, init.mAnimPhysicsData.mPhysicsParamsSize);
        init.mAnimPhysicsData.mBindPose = mSkaterAnim->GetBindPoseMatrices();
    }
    // The record holds the rig the physics is built over.
    const Zadivo::HierarchyData* rig = init.mAnimPhysicsData.mHierarchy;
    const int32_t bones = rig && rig->mNbBones > 0 ? std::min(int32_t(uint32_t(rig->mNbBones)), Physics::AnimOutPhysIn::kMaxBones)
                                                  : mSkaterAnim->GetPhysBoneCount();
    mAnimOutPhysIn = New<Physics::AnimOutPhysIn>(dizov::kMemCategory_Sim, "AnimOutPhysIn", bones);

    SimWorld* world = simulation ? simulation->GetSimWorld() : nullptr;
    init.mPhysicsData.mGrabSplineQueryManager = world ? world->GetGrabSplineQueryManager() : nullptr;
    init.mPhysicsData.mIsland = world ? world->GetIsland() : nullptr;
    mIsland = init.mPhysicsData.mIsland;  // the breadcrumbs test the ground through it
    init.mSimulationData.mNetworkGameQuery = mServices.mNetworkGame;
    init.mSimulationData.mPhysicalWorldServices = mServices.mPhysicalWorld;
    init.mSimulationData.mActorQuery = this;
    init.mSimulationData.mHuman = true;
    // A spawn point lies on the floor; a board built there would have its wheels under it and
    // fall through, so a skater with a body starts standing on its wheels over the point.
    const Matrix start = Physics::PhysicalPlayerHiLOD::BuildsBody(init) ? Physics::PhysicalPlayerHiLOD::OnWheels(spawn) : spawn;
    if (mServices.mPhysicsMaker)
        mPhysical = mServices.mPhysicsMaker->MakePhysical(*this, init, start, hat);
    else
        mPhysical = New<Physics::PhysicalPlayerHiLOD>(dizov::kMemCategory_Sim, "PhysicalPlayerHiLOD", this, init, start, hat);
    if (mPhysical) mPhysical->SetPhysUpdateData(mAnimOutPhysIn);

    mpBreadCrumbs = New<Skater::BreadCrumbManager>(
        dizov::kMemCategory_Sim, "BreadCrumbs", *this, spawn, nullptr, nullptr, mServices.mNetworkGame,
        mServices.mNetworkGameCollision, mServices.mPhysicalWorld,
        simulation ? simulation->GetLocationManager() : nullptr, nullptr);

    if (Camera::CameraManager* cameras = Cameras(simulation)) {
        cameras->OnSkaterCreated(this);
        cameras->OnLocalSkaterChanged(this);
    }
}

Actor::~Actor() {
    --sLiveActors;
    Release(mExternalPlayerReset);
    Release(mInputListener);
    Release(mActionGraph);
    Release(mMotionGraph);
    Release(mpBreadCrumbs);
    Release(mAnimOutPhysIn);
    if (mServices.mPhysicsMaker && mPhysical) mServices.mPhysicsMaker->DestroyPhysical(mPhysical);
    else Release(mPhysical);
    mPhysical = nullptr;
    Release(mSkaterAnim);
    if (Camera::CameraManager* cameras = Cameras(mServices.mSimulation)) cameras->OnSkaterDestroyed(this);
}

void Actor::Reload() {
    if (mSkaterAnim)
        mSkaterAnim->Initialize(SkaterPlayback(mServices.mSimulation, mPlayerID), Skater::GOOFY, Skater::ROCK, "");
}

const Physics::PhysOut* Actor::GetPhysOut() const { return mPhysical ? mPhysical->GetPhysOut() : mPhysOut; }

Actor::Matrix Actor::GetTransform() const {
    const Physics::PhysOut* out = GetPhysOut();
    return out ? out->mSkateboardReckoning->mTransform : Physics::IdentityAffine();
}

Actor::Matrix Actor::GetEffectiveTransform() const {
    const Physics::PhysOut* out = GetPhysOut();
    return out ? out->mSkateboardReckoning->mEffectiveTransform : Physics::IdentityAffine();
}

Actor::Vector3 Actor::GetVelocity() const {
    const Physics::PhysOut* out = GetPhysOut();
    return out ? out->mSystemReckoning->mDampedCentreOfMassVelocity : Vector3(0.0f, 0.0f, 0.0f);
}

Actor::Vector3 Actor::GetBasePosition() const {
    const Physics::PhysOut* out = GetPhysOut();
    return out ? out->mSkateboardReckoning->mDeckPosition : Vector3(0.0f, 0.0f, 0.0f);
}

Actor::Vector3 Actor::GetTopPosition() const {
    const Physics::PhysOut* out = GetPhysOut();
    return out ? out->mSkeleton->mSkeletonHeadPos : Vector3(0.0f, 0.0f, 0.0f);
}

Actor::Vector3 Actor::GetCentreOfMass() const {
    const Physics::PhysOut* out = GetPhysOut();
    return out ? out->mSystemReckoning->mCentreOfMass : Vector3(0.0f, 0.0f, 0.0f);
}

int32_t Actor::GetRandomInt() { return mMotionGraph ? mMotionGraph->GetRandomInt() : 0; }

Input::InputVYK* Actor::GetInput() const {
    Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get();
    return input ? input->GetInputRecord(Input::kINPUT_SIM, mPlayerID) : nullptr;
}

bool Actor::IsLocalPlayer() const { return mServices.mSkaters && GetPlayerID() == mServices.mSkaters->GetLocalIndex(); }

void Actor::Teleport(const Matrix& transform) {
    ++mTeleportCount;
    if (mExternalPlayerReset) mExternalPlayerReset->mTransform = transform;
    mExternalPlayerResetActive = true;
    mTimeSinceFadeInStarted = 0.0f;
}

void Actor::SetTransform(const Matrix& transform) {
    ++mSetTransformCount;
    Teleport(transform);
}

void Actor::TeleportSomewhereAppropriate() {
    if (!mpBreadCrumbs) return;
    const Skater::tBreadCrumb crumb = mpBreadCrumbs->GetSuggestedBreadCrumb();
    SpawnFootForwardStance(crumb.footforward);
    Teleport(crumb.transform);
}

Actor::Matrix Actor::CalcRespawnTransform() const {
    Matrix result = GetEffectiveTransform();
    result.wAxis.y += 0.2f;
    const Physics::PhysOut* out = GetPhysOut();
    if (!out) return result;
    const Vector3& velocity = out->mSkateboardMotion->mDeckVelocity;
    const float speedSquared = Dot(velocity, velocity);
    if (speedSquared <= 0.25f) return result;
    const Vector3 up(0.0f, 1.0f, 0.0f);
    const Vector3 forward = velocity / std::sqrt(speedSquared);
    const Vector3 x = Cross(up, forward);
    const Vector3 z = Cross(x, up);
    if (Dot(z, z) > 0.9f) {
        result.xAxis = x;
        result.yAxis = up;
        result.zAxis = z;
    }
    return result;
}

Skater::eStance Actor::GetNaturalStance() const { return mSkaterAnim ? mSkaterAnim->GetNaturalStance() : Skater::GOOFY; }

Skater::FootForward Actor::GetFootForwardWithFakie() const {
    if (!mSkaterAnim) return mLastSetFootForward;
    const Skater::FootForward foot = mSkaterAnim->GetFootForward();
    if (!mSkaterAnim->GetIsRidingFakie()) return foot;
    return foot == Skater::FOOTFORWARD_RIGHT ? Skater::FOOTFORWARD_LEFT : Skater::FOOTFORWARD_RIGHT;
}

void Actor::SpawnFootForwardStance(Skater::FootForward foot) {
    if (mSkaterAnim) mSkaterAnim->SetSpawnFootForwardStance(foot);
    mLastSetFootForward = foot;
}

void Actor::SetInputListener(Skater::IActionGraphInputListener* listener) { mInputInPlace = listener; }

Skater::IActionGraphInputListener* Actor::GetInputListener() const {
    return mInputInPlace ? mInputInPlace : mInputListener;
}

void Actor::GenerateActionGraphIntents() {
    if (!mActionGraph) return;
    Intents& intents = mActionGraph->GetActionGraphIntents();
    intents.Clear();
    if (Skater::IActionGraphInputListener* input = GetInputListener()) {
        input->Fill(intents);
        input->Clear();
    }
    if (mForceBrake) intents[Skater::ForceBrakeIntent] = 1.0f;
}

void Actor::SetUpAnimation(float seconds) {
    UpdateSkaterOpacity(seconds);
    // A component without a controller (it could not be allocated) is skipped.
    if (mActionGraph && mActionGraph->GetController()) mActionGraph->GetController()->Update(seconds);
    if (mMotionGraph) {
        mMotionGraph->ClearMgAttributes();
        if (mMotionGraph->GetController()) mMotionGraph->GetController()->Update(seconds);
    }
    // Without its playback data the animation has nothing to play.
    if (!mSkaterAnim || !mSkaterAnim->IsInitialized()) return;
    mSkaterAnim->SetAttributes();
    mSkaterAnim->AddTime(seconds);
    mSkaterAnim->ProcessTreeAttrs();
    mSkaterAnim->TrimLowWeightAnimations();
    mSkaterAnim->ToggleSkaterStates();
}

void Actor::DispatchBodyAnim(float) {
    const Zadivo::PlaybackData* playback = SkaterPlayback(mServices.mSimulation, mPlayerID);
    AnimCmdSys::AnimCommandSystem* poses = playback ? playback->mACS : nullptr;
    if (!poses || !mSkaterAnim || !mSkaterAnim->IsInitialized()) return;
    poses->BeginCommandSet();
    mSkaterAnim->EvalCurrAnim();
    poses->EndCommandSet();
}

void Actor::SetUpPhysics(float seconds) {
    if (!mAnimOutPhysIn || !mPhysical) return;
    Physics::AnimOutPhysIn& record = *mAnimOutPhysIn;
    IActorAnimationSource* source = mServices.mAnimationSource;
    const bool animating = !source && mSkaterAnim && mSkaterAnim->IsInitialized();
    if (source) {
        source->GetPhysUpdateData(record, seconds);  // its attributes first, the motion graph's after
    } else {
        if (animating) {
            mSkaterAnim->UpdateTrajectoryNode();
            mSkaterAnim->GetPhysUpdateData(record, seconds);
        }
        record.attributes.Clear();
    }
    if (mMotionGraph) {
        mMotionGraph->GetPhysUpdateData(seconds, record);
        record.motionGraphIntents = mMotionGraph->GetMotionGraphIntents();
        record.attributes.AddAttrs(mMotionGraph->GetMgAttributes());
    }
    if (animating) record.attributes.AddAttrs(mSkaterAnim->GetTreeAttrs());
    record.mExternalPlayerReset = *mExternalPlayerReset;
    record.mExternalPlayerResetActive = mExternalPlayerResetActive;
    record.mPreventManualRespawn = mPreventManualRespawn;
    record.mIsForceBraking = mForceBrake;
    mPreventManualRespawn = false;
    const BE::PlayersBackEnd* players = Players();
    record.mTruckTightness = players ? players->GetPhysicsSetting(mPlayerID, BE::PlayersBackEnd::kTruckTightness) : 0.0f;
    record.mWheelHardness = players ? players->GetPhysicsSetting(mPlayerID, BE::PlayersBackEnd::kWheelStiffness) : 0.0f;
    mPhysical->SetPhysUpdateData(mAnimOutPhysIn);
    mLivingWorldImpulseActive = false;
    mExternalPlayerResetActive = false;
    mAIPhysicsInputActive = false;
}

void Actor::PostPhysicsUpdate() {
    if (mpBreadCrumbs) mpBreadCrumbs->Update();
}

void Actor::UpdateSkaterOpacity(float seconds) {
    const auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    float opacity = 1.0f;
    bool mainCameraOnly = false;
    const Camera::CameraManager* cameras = Cameras(mServices.mSimulation);
    if (mTimeSinceFadeInStarted < kFadeSeconds) {
        opacity = clamp01(mTimeSinceFadeInStarted);
    } else if (mTimeSinceFadeOutStarted < kFadeSeconds) {
        opacity = 1.0f - clamp01(mTimeSinceFadeOutStarted);
    } else if (cameras && cameras->GetCameraSkater() == this) {
        opacity = cameras->GetCameraSkaterOpacity();
        mainCameraOnly = true;
    }
    if (mSkaterAnim) mSkaterAnim->SetOpacity(opacity, mainCameraOnly);
    mTimeSinceFadeInStarted += seconds;
    mTimeSinceFadeOutStarted += seconds;
}

}  // namespace Vyk
