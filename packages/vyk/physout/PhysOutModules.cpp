#include "physout/PhysOutModules.h"

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/entity/Actor.h"
#include "physout/PhysOutSkaters.h"
#include "physout/PhysOut.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Physics {

namespace {

using Attrib::Gen::kDefaultCollectionKey;
constexpr float kStepSeconds = 1.0f / 60.0f;

// The broadcaster copies the message into queue 4 under its mutex.
template <typename Msg> void Post(Challenge::cChallengeEventBroadcaster* broadcaster, Msg message) {
    broadcaster->Post(message);
}

bool IsActive(const IPhysOutSkaters& skaters, const Actor& skater, uint32_t flags) {
    return (skaters.GetFlags(skater) & flags) != 0;
}

}  // namespace

// ---- mission system ----

void PhysOutModule_MissionSystem::Init(Challenge::cChallengeEventBroadcaster* broadcaster, IPhysOutSkaters* skaters) {
    mBroadcaster = broadcaster;
    mISkaterManager = skaters;
}

void PhysOutModule_MissionSystem::Update(uint32_t simulationFlags) {
    if (!mBroadcaster || !mISkaterManager) return;
    for (uint32_t i = 0; i < mISkaterManager->GetCount(); ++i) {
        const Actor* skater = mISkaterManager->GetActor(i);
        if (!skater || !IsActive(*mISkaterManager, *skater, simulationFlags)) continue;
        const PhysOut* physOut = skater->GetPhysicsOutput();
        if (!physOut) continue;
        if (skater == mISkaterManager->GetLocal()) TrackPushes(*skater);
        GenerateScoringMessages(*skater, mBroadcaster);
        if (physOut->mState->mIsTeleportFinished) Post(mBroadcaster, cMsgSkaterTeleportComplete(skater->GetPlayerID()));
    }
}

void PhysOutModule_MissionSystem::TrackPushes(const Actor& skater) {
    const PhysOut& out = *skater.GetPhysicsOutput();
    const int32_t id = skater.GetPlayerID();
    if (out.mIntents->mIsPushing) {
        if (!mPushedLastFrame) ++mPushAttemptsSinceLastMessage;
        mPushedLastFrame = true;
    } else {
        mPushedLastFrame = false;
    }
    if (mPushMessageDelay == 0 && out.mSkateboardMotion->mIsPhysicallyPushing) {
        mPushMessageDelay = kPushMessageDelay;
        Post(mBroadcaster, cMsgSkaterPushed(id, mPushAttemptsSinceLastMessage));
        mPushAttemptsSinceLastMessage = 0;
    }
    if (mPushMessageDelay > 0) --mPushMessageDelay;
    if (out.mIntents->mIsNewAutoPump) Post(mBroadcaster, cMsgSkaterAutoPumped(id));
}

void PhysOutModule_MissionSystem::GenerateScoringMessages(const Actor& skater,
                                                          Challenge::cChallengeEventBroadcaster* broadcaster) {
    const PhysOut* out = skater.GetPhysicsOutput();
    if (!broadcaster || !out) return;
    const PhysOut_Scoring2& s = *out->mScoring2;
    const int32_t id = skater.GetPlayerID();

    if (s.mJustFinishedGrind)
        Post(broadcaster, cMsgGrindCompleted(id, 0, s.mFinishedGrindLength, s.mJustFinishedGrindPathedGuid,
                                             s.mJustFinishedGrindLocalGuid));
    if (s.mAirFinished)
        Post(broadcaster, cMsgAirCompleted(id, s.mAirFinishedData.mWipedOut ? 1 : 0,
                                           int32_t(s.mAirFinishedData.mInitialTrick.GetScorableID())));
    if (s.mJustFinishedManual) Post(broadcaster, cMsgManualCompleted(id, 0, s.mFinishedManualLength));
    if (s.mJustFinishedPowerslide) Post(broadcaster, cMsgPowerslideCompleted(id, 0, s.mFinishedPowerslideLength));
    for (int i = 0; i < s.mTricksEnded.Size(); ++i) {
        const Score::Scorable& trick = s.mTricksEnded[i];
        const Score::TrickScoringSettings& settings = trick.mTrickScoringSettings;
        if (!settings.mIsValid || trick.mWasATapTrick) continue;
        const bool reversed = out->mAnimation->mIsRegularStance ? trick.mStartedSwitched : !trick.mStartedSwitched;
        Post(broadcaster, cMsgTrickComplete(Util::FastString<36>(settings.GetTrickName()), settings.GetTrickIndexAsInt(),
                                            int32_t(settings.GetTrickType()), id, int32_t(trick.mScore),
                                            reversed ? 1 : 0, i, settings.mTrickAttribKey));
    }
    if (s.mLineTimerFinished) Post(broadcaster, cMsgLineTimerExpired(id, s.mJustWipedOut));
    if (s.mSequenceBegun) Post(broadcaster, cMsgSequenceBegin(id));
    if (s.mSequenceCompleted)
        Post(broadcaster,
             cMsgSequenceComplete(id, int32_t(s.mFinishedSequenceScore), int32_t(s.mFinishedSequenceStartVisualGameTick),
                                  int32_t(s.mFinishedSequenceReplayStartFrameNumber),
                                  int32_t(s.mFinishedSequenceTrickCount), int32_t(s.mFinishedSequenceStoredTrickCount),
                                  s.mWipeoutInterruptedTrick || s.mJustWipedOut,
                                  int32_t(s.mFinishedSequenceStartSimGameTick)));
    if (s.mBankedPointChangeThisFrame > 0)
        Post(broadcaster, cMsgPointsAwarded(id, s.mBankedPointChangeThisFrame, s.mSequenceCompleted));

    // Bone damage, per player id: the history has four entries.
    if (id >= 0 && id < kMaxPlayers) {
        const SkeletonCollisionInfo info = out->mCollision->mSkeletonCollisionInfo;
        int bruised = 0, sprained = 0, broken = 0;
        for (eSkeletonDamageLevel level : info.mDamageLevel) {
            bruised += level == eDAMAGELEVEL_BRUISED;
            sprained += level == eDAMAGELEVEL_SPRAINED;
            broken += level == eDAMAGELEVEL_BROKEN;
        }
        if (bruised != mLastBonesBruised[id] || sprained != mLastBonesSprained[id] || broken != mLastBonesBroken[id])
            Post(broadcaster, cMsgBonesBroken(id, bruised, sprained, broken));
        mLastBonesBruised[id] = bruised;
        mLastBonesSprained[id] = sprained;
        mLastBonesBroken[id] = broken;
    } else {
        static bool sReported = false;
        if (!sReported) OSReport("PhysOutModule_MissionSystem: player id %d has no bone history\n", int(id));
        sReported = true;
    }

    if (s.mHoM_BailCompleted) {
        Post(broadcaster, cMsgWipeoutOver(id, int32_t(s.mHoM_Score)));
        Post(broadcaster, cMsgWipeoutScoring(int32_t(s.mHoM_Score)));
    }
    if (out->mState->mIsWipingOut) {
        const uint32_t score = s.mHoM_IncrementingScore;
        // Unsigned, so that any drop of the score is reported at once.
        if (score - uint32_t(mPreviousHoMScore) >= kBailScoreStep) {
            Post(broadcaster, cMsgWipeoutScoring(int32_t(score)));
            mPreviousHoMScore = int32_t(score);
        }
    }
    if (out->mFiltered->mIsGrinding) Post(broadcaster, cMsgGrinding(id));
    if (out->mState->mIsManual) Post(broadcaster, cMsgDoingManual(id));
    if (out->mState->mPhysicsStateCategory == PHYSICS_CATEGORY_AIR) Post(broadcaster, cMsgIsMidAir(id));
    if (s.mJustStartedLineTimer) Post(broadcaster, cMsgLineTimerStarted(id));
    if (s.mJustWipedOut) Post(broadcaster, cMsgWipeout(id, out->mState->mPhysicsRequestedTeleport));
}

// ---- HUD ----

HUDTweaks::HUDTweaks() {
    const Attrib::Gen::scoring_general tweaks(kDefaultCollectionKey, 0);
    mPlayerTwistFudge = int16_t(tweaks.PlayerTwistFudge());
    mPlayerFlipFudge = int16_t(tweaks.PlayerFlipFudge());
    mBoardFlipFudge = int16_t(tweaks.BoardFlipFudge());
}

void PhysOutModule_Hud::Init(Challenge::cChallengeEventBroadcaster* broadcaster, IPhysOutSkaters* skaters) {
    mBroadcaster = broadcaster;
    mISkaterManager = skaters;
}

void PhysOutModule_Hud::Update(uint32_t simulationFlags) {
    if (!mBroadcaster || !mISkaterManager) return;
    const Actor* skater = mISkaterManager->GetLocal();
    if (!skater || !skater->GetPhysicsOutput() || !IsActive(*mISkaterManager, *skater, simulationFlags)) return;
    Fill(*skater);
    Post(mBroadcaster, cMsgUpdateTricksBE(&tricksDataContainer));
}

void PhysOutModule_Hud::Fill(const Actor& skater) {
    const PhysOut& out = *skater.GetPhysicsOutput();
    const PhysOut_Scoring2& s = *out.mScoring2;
    const PhysOut_Animation& animation = *out.mAnimation;
    TricksDataContainer& c = tricksDataContainer;

    const bool began = s.mTricksBegun.Size() > 0;
    const bool ended = s.mTricksEnded.Size() > 0;
    const bool inAir = s.mIsInState_Air;
    const bool airEnded = s.mAirFinished;
    const Score::AirPeriodData& air = s.mAirFinishedData;
    const bool sequenceCounts = s.mSequenceCompleted && !s.mWipeoutInterruptedTrick;

    c.trickStarted_Switched = began && s.mTricksBegun[0].mStartedSwitched;
    c.trickStarted_Fakie = began && s.mTricksBegun[0].mStartedFakie;
    c.trickStarted_Index = began ? s.mTricksBegun[0].mTrickScoringSettings.GetTrickIndexAsInt() : -1;
    c.trickCurrent_BoardRollCount_Set = inAir;
    c.trickCurrent_BoardRollCount = 0;
    c.trickCurrent_FlipCount_Set = inAir;
    c.trickCurrent_FlipCount = inAir ? s.mAirPlayerNumFlips : 0;
    c.trickCurrent_180Count_Set = inAir;
    c.trickCurrent_180Count = inAir ? s.mAirPlayerSpin180Count : 0;
    c.trickCompleted_Score = ended ? uint32_t(s.mTrickScore) : 0u;
    c.trickCompleted_Airtime_Set = airEnded;
    c.trickCompleted_Airtime = airEnded ? float(air.mInAirFrames) * kStepSeconds : 0.0f;
    c.trickCompleted_ManualLength_Set = s.mJustFinishedManual;
    c.trickCompleted_ManualLength = s.mJustFinishedManual ? s.mFinishedManualLength : 0.0f;
    c.trickCompleted_GrindLength_Set = s.mJustFinishedGrind;
    c.trickCompleted_GrindLength = s.mJustFinishedGrind ? s.mFinishedGrindLength : 0.0f;
    c.trickCompleted_PowerslideLength_Set = s.mJustFinishedPowerslide;
    c.trickCompleted_PowerslideLength = s.mJustFinishedPowerslide ? s.mFinishedPowerslideLength : 0.0f;
    const bool dropped = airEnded && air.mTotalHeightGain < 0.0f;
    c.trickCompleted_Drop_Set = dropped;
    c.trickCompleted_Drop = dropped ? -air.mTotalHeightGain : 0.0f;
    c.trickCompleted_Height_Set = airEnded;
    c.trickCompleted_Height = airEnded && !dropped ? air.mTotalHeightGain : 0.0f;
    const bool grabbed = airEnded && air.mGrabTime > 0.0f;
    c.trickCompleted_AirGrabTime_Set = grabbed;
    c.trickCompleted_AirGrabTime = grabbed ? air.mGrabTime : 0.0f;
    c.sequenceCompletedTrickCount =
        sequenceCounts ? uint16_t(s.mFinishedSequenceTrickCount - s.mFinishedSequenceTappedTrickCount) : uint16_t(0);

    if (began) c.trickBegun = s.mTricksBegun[0];
    if (ended) c.trickEnded = s.mTricksEnded[0];
    if (airEnded) {
        c.airPeriodData = air;
        c.drop = air.mTotalHeightGain;
        c.airGrabTime = air.mGrabTime;
    }
    c.airFinished = airEnded;
    c.wasNewSequenceStarted = s.mSequenceBegun;
    c.isAerialTrickInProgress = inAir;
    c.wasTrickWipedOut = s.mWipeoutInterruptedTrick;
    c.wasTrickStarted = began;
    c.bIsFakie = animation.mIsRidingFakie;
    c.wasSequenceCompleted = s.mSequenceCompleted;
    c.switchStance = animation.mIsRidingSwitch;
    c.isReadyToScore = s.mJustReactivatedScoring;
    c.isWipedOut = s.mJustWipedOut;
    c.isWipeOutOver = out.mSkeleton->mIsWipeoutOver;
    c.pushMongo = animation.mPushMongo;
    c.pushRegular = animation.mPushRegular;
    c.LineTimeLeft = s.mLineTimerSeconds;
    c.SequenceScoreMultiplier = s.mMomentumMeterMultiplier;
    c.AirDistance = s.mAirHorizontalDistance;
    c.AirHeight = s.mAirHeightToPeak;
    c.AirStepHeight = s.mAirTotalHeightGain;
    c.ManualLength = s.mManualLength;
    c.GrindDistance = s.mCurrentGrindLength;
    c.PowerSlideLength = s.mPowerslideLength;
    c.LinetimePoints = s.mLineTimerPoints;
    c.MomentumScore = s.mMomentumMeterPoints;
    c.FSequenceScore = s.mFinishedSequenceScore;
    c.MulSequenceScore = uint32_t(s.mHUDSequenceScore);
    c.LineScore = uint32_t(s.mLineScore);
    c.distanceTravelledThisFrame = s.mDistanceTravelledThisFrame;
    c.wasTrickCompleted = ended;
    if (sequenceCounts) {
        c.finishedSequenceTrickCount = s.mFinishedSequenceTrickCount;
        c.finishedSequenceTappedTrickCount = s.mFinishedSequenceTappedTrickCount;
        c.finishedSequenceRealTrickCount = s.mFinishedSequenceTrickCount - s.mFinishedSequenceTappedTrickCount;
    }
    if (c.isReadyToScore) c.isSwitched = animation.mIsRidingSwitch;
    c.state = out.mFiltered->mFilteredPhysicsState;
}

}  // namespace Vyk::Physics
