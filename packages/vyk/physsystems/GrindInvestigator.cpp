#include "physsystems/GrindInvestigator.h"

#include <algorithm>
#include <cmath>

#include "dizov/tRGBA.h"
#include "physdata/ProcessedPhysIn.h"
#include "physsystems/GrindUtils.h"
#include "physsystems/PhysSystemsTuning.h"
#include "scaffold/AppStubs.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using Vec3 = GrindInvestigator::Vec3;

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kTipDeckDistance = 0.05f;
constexpr float kBoardDeckDistance = 0.058f;
constexpr float k5_OLeadingTranslation = 0.68f;  // within the ground steps, the leading truck needs this input
constexpr float kHangBoardslideMaxDeckSpeed = 0.8f;
constexpr int32_t kHangBoardslideFrames = 10;
constexpr float kBoardslideMinAlongSpeed = 0.75f;
constexpr float kBoardslideMinUpDot = 0.65f;
constexpr float kTipslideSlowAcross = 3.0f;
constexpr float kRideIntoCopingSine = 0.96f, kRideFromBelowSine = 0.25f;
constexpr float kRideFromAboveDeg = 17.0f, kStayInGrindDeg = 90.0f, kGrindToGrindDeg = 24.0f;
constexpr float kRideUpBaseAcross = 2.8f, kRideUpStraightAcross = 2.4f;
constexpr float kRideUpMinSpeedSquared = 0.002f;
constexpr float kEntryMinLength = 0.001f;
constexpr float k5_OMaxRightDot = 0.906f, k5_OMaxUpDot = 0.46f;
constexpr int32_t kStairTipslideFrames = 20;
constexpr float kAcrossHighSideSquared = 12.25f;  // 3.5 m/s across a fat rail or ledge
constexpr float kLooseEndRiseDot = 0.19f;
constexpr float kBackslashStepShare = 0.1f;  // of the geometry collision offset
constexpr float kNoCrossingDot = 999.0f;

const GrindInvestigatorTuning kInvestigatorDefaults{
    .mRideUpAcrossGraph = {{0.0f, 0.5f, 0.9f, 1.0f}, {1.0f, 0.9f, 0.6f, 0.5f}},
    .mBoardslideReach = 0.4f,
    .mBoardslideMinCrossing = 0.05f,
    .mGeometryCollisionOffset = DefaultGrindCollisionTuning().mGeometryCollisionOffset,
};

void ShowRefusal(int y, const char* text) { Debug::DebugOverlay::DrawText2D(40, y, dizov::tRGBA::kRed, false, "%s", text); }

// The unit direction of a primitive; false for one of no length, which makes no grind.
bool PrimitiveDir(const GrindPrimitive& p, Vec3& dir) {
    dir = GrindUtils::CalcNormalizedGrindDir(p);
    return fpu::MagnitudeSquared(dir) > 0.0f;
}

Vec3 Along(const Vec3& v, const Vec3& unit) { return unit * fpu::Dot(v, unit); }

}  // namespace

const GrindInvestigatorTuning& DefaultGrindInvestigatorTuning() { return kInvestigatorDefaults; }

GrindInvestigatorTuning GrindInvestigatorTuningFromAttributes() {
    GrindInvestigatorTuning t = kInvestigatorDefaults;
    t.mGeometryCollisionOffset = GrindCollisionTuningFromAttributes().mGeometryCollisionOffset;
    const Attrib::Gen::physics_grinds a(kDefaultTuningCollectionKey, 0);
    if (!a.GetCollectionPtr()) return t;
    Attrib::Gen::PointGraph4 g4;
    be<float> v;
    if (a.RideUpAcrossGraph(g4)) t.mRideUpAcrossGraph = TuningCurveOf<4>(g4);
    if (a.BoardslideReach(v)) t.mBoardslideReach = float(v);
    if (a.BoardslideMinCrossing(v)) t.mBoardslideMinCrossing = float(v);
    return t;
}

GrindInvestigator::GrindInvestigator(ProcessedPhysIn* input, Skateboard* skateboard, GrindCollision* collision)
    : mProcessedPhysIn(input), mSkateboard(skateboard), mCollision(collision),
      mStepTuning(GrindInvestigatorTuningFromAttributes()) {}

GrindInvestigator::GrindInvestigator(ProcessedPhysIn* input, Skateboard* skateboard, GrindCollision* collision,
                                     const GrindInvestigatorTuning& tuning)
    : mProcessedPhysIn(input), mSkateboard(skateboard), mCollision(collision), mStepTuning(tuning),
      mHasFixedTuning(true), mFixedTuning(tuning) {}

GrindInvestigatorTuning GrindInvestigator::Tuning() const {
    return mHasFixedTuning ? mFixedTuning : GrindInvestigatorTuningFromAttributes();
}

GrindInvestigation GrindInvestigator::Update(bool grindingForbidden) {
    mStepTuning = Tuning();
    UpdateCounters();
    GrindInvestigation result = CheckForLocalGrind(grindingForbidden);
    if (result.mIsGrindPossible) result.mGrindDir = CalcGrindDir(result.mGrindPrimitive);
    mLastVelocity = mProcessedPhysIn->mVelocity;
    return result;
}

void GrindInvestigator::UpdateCounters() {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const bool hangBoardslide = mHangPrimitiveExisted && in.mPhysicsState == PHYSICS_STATE_PHYSICS_GROUND &&
                                in.mNumWheelsInContact < 2 && in.mDeckSpeed < kHangBoardslideMaxDeckSpeed;
    mGroundToBoardslideTimer = hangBoardslide ? mGroundToBoardslideTimer + 1 : 0;
    mAvoidGrindFrames = in.mGrindSubstate == GRIND_SUBSTATE_INVOLUNTARY_EXIT ? kInvoluntaryExitAvoidFrames
                                                                             : std::max(mAvoidGrindFrames - 1, 0);
    mAvoid5_OFrames = std::max(mAvoid5_OFrames - 1, 0);
    if (in.mPhysicsCategory == PHYSICS_CATEGORY_GROUND) {
        ++mGroundFrames;
        mNonGroundFrames = 0;
    } else {
        mGroundFrames = 0;
        ++mNonGroundFrames;
    }
}

const GrindCollTestResultPair& GrindInvestigator::Trucks() {
    if (!mTouches.mTrucks.mTestPerformed) {
        mTouches.mTrucks = mCollision->CalcTruckCollisions();
        mTouches.mTrucks.mTestPerformed = 1;
        ++mTestsRun.mTrucks;
    }
    return mTouches.mTrucks;
}

const GrindCollTestResultPair& GrindInvestigator::Tips() {
    if (!mTouches.mTips.mTestPerformed) {
        mTouches.mTips = mCollision->CalcTipCollisions();
        mTouches.mTips.mTestPerformed = 1;
        ++mTestsRun.mTips;
    }
    return mTouches.mTips;
}

const GrindCollTestResult& GrindInvestigator::Board() {
    if (!mTouches.mBoard.mTestPerformed) {
        mTouches.mBoard = mCollision->CalcBoardslideCollision();
        mTouches.mBoard.mTestPerformed = 1;
        ++mTestsRun.mBoard;
    }
    return mTouches.mBoard;
}

GrindInvestigation GrindInvestigator::CheckForLocalGrind(bool grindingForbidden) {
    mTouches = StepTouches{};
    mTestsRun = TouchTestsRun{};
    GrindInvestigation result;
    const GrindDataQueryResult& nearby = mCollision->GetNearbyPrimitives();
    if (nearby.mNumResults > 0) {
        const ProcessedPhysIn& in = *mProcessedPhysIn;
        if (!grindingForbidden && (mAvoidGrindFrames == 0 || in.mGrindSubstate == GRIND_SUBSTATE_INVOLUNTARY_EXIT)) {
            GrindInvestigation candidate;
            bool tried5050 = false, triedTipslide = false, triedBoardslide = false;
            auto fresh = [&]() -> GrindInvestigation& {
                candidate.Reset();
                return candidate;
            };
            auto found = [&] {
                candidate.mIsGrindPossible = true;
                return candidate;
            };
            switch (in.mPhysicsState) {
            case PHYSICS_STATE_GRIND_5050:
            case PHYSICS_STATE_GRIND_5_O:
                tried5050 = true;
                if (CheckFor5050(nearby, Trucks(), fresh())) return found();
                if (CheckFor5_O(nearby, Trucks(), fresh())) return found();
                break;
            case PHYSICS_STATE_GRIND_TIPSLIDE:
            case PHYSICS_STATE_GRIND_BACKSLASH:
                triedTipslide = true;
                if (CheckForTipslide(nearby, Tips(), fresh())) return found();
                break;
            case PHYSICS_STATE_GRIND_BOARDSLIDE:
                triedBoardslide = true;
                if (CheckForBoardSlide(nearby, Board(), fresh())) return found();
                break;
            default:
                break;
            }
            if (!tried5050 && CheckFor5050(nearby, Trucks(), fresh())) return found();
            if (CheckFor5_O(nearby, Trucks(), fresh())) return found();
            if (!triedTipslide && CheckForTipslide(nearby, Tips(), fresh())) return found();
            if (!triedBoardslide && CheckForBoardSlide(nearby, Board(), fresh())) return found();
        }

        // No grind: the first touch that hits gives the rail the board hangs on.
        auto hang = [&](const GrindCollTestResult& touch, bool boardslide) {
            if (!touch.mHit) return false;
            result.mHangPrimitive = nearby.mPrimitives[touch.mNearbyPrimitivesIndex];
            result.mHangPrimitiveLocation = touch.mCustomCollInfo.mCollisionPoint;
            result.mHangPrimitiveExists = true;
            result.mHangPrimitiveIsBoardslide = boardslide;
            return true;
        };
        if (!hang(Trucks().mFront, false) && !hang(Trucks().mRear, false) && !hang(Board(), true) &&
            !hang(Tips().mFront, false))
            hang(Tips().mRear, false);
    }
    mHangPrimitiveExisted = result.mHangPrimitiveExists;
    result.mIsGrindPossible = false;
    return result;
}

bool GrindInvestigator::CheckFor5050(const GrindDataQueryResult& nearby, const GrindCollTestResultPair& trucks,
                                     GrindInvestigation& out) const {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    if (!trucks.mFront.mHit || !trucks.mRear.mHit) return false;
    if (std::max(std::fabs(in.mGrindStabilityNudge), std::fabs(in.mGrindTranslation)) >= k5050InputLimit) return false;
    const Vec3 front = trucks.mFront.mCustomCollInfo.mCollisionPoint;
    const Vec3 rear = trucks.mRear.mCustomCollInfo.mCollisionPoint;
    const Vec3 deckPos = in.mDeckTransform.wAxis, deckUp = in.mDeckTransform.yAxis;
    if (!(fpu::Dot(deckPos - front, deckUp) < kTruckDeckDistance)) return false;
    if (!(fpu::Dot(deckPos - rear, deckUp) < kTruckDeckDistance)) return false;
    const GrindPrimitive& frontPrimitive = nearby.mPrimitives[trucks.mFront.mNearbyPrimitivesIndex];
    Vec3 frontDir, rearDir;
    if (!PrimitiveDir(frontPrimitive, frontDir)) return false;
    if (!PrimitiveDir(nearby.mPrimitives[trucks.mRear.mNearbyPrimitivesIndex], rearDir)) return false;
    if (trucks.mFront.mNearbyPrimitivesIndex != trucks.mRear.mNearbyPrimitivesIndex) {
        // Two rails side by side: the trucks may not sit more than the limit apart across them,
        // whichever way the front rail was laid.
        const Vec3 across = fpu::Cross(GrindUtils::CalcUpmostNormal(frontDir), frontDir);
        if (std::fabs(fpu::Dot(front - rear, across)) > k5050SidewaysLimit) return false;
    }
    out.mGrindType = GRIND_TYPE_5050;
    out.mPrimitiveLocation = (front + rear) * 0.5f;
    out.mFrontPrimitiveLocation = front;
    out.mRearPrimitiveLocation = rear;
    out.mPrimitiveTangent = Math::NormalizeSafe(front - rear);
    out.mGrindPrimitive = frontPrimitive;
    return IsEntryAngleAcuteEnough(PHYSICS_STATE_GRIND_5050, out.mGrindEntryType, out.mPrimitiveTangent, false);
}

bool GrindInvestigator::CheckFor5_O(const GrindDataQueryResult& nearby, const GrindCollTestResultPair& trucks,
                                    GrindInvestigation& out) const {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    if ((!trucks.mFront.mHit && !trucks.mRear.mHit) || in.mIsGenerallyDoingCoffin) return false;
    struct Truck {
        const GrindCollTestResult* touch;
        bool onFront;
        bool usable = false;
        Vec3 dir{0.0f, 0.0f, 0.0f};
        eGrindEntryType entry = GRIND_ENTRY_RIDE_FROM_ABOVE;
    };
    Truck front{&trucks.mFront, true}, rear{&trucks.mRear, false};
    for (Truck* t : {&front, &rear}) {
        if (!t->touch->mHit || !IsWithinDistToDeck(t->touch->mCustomCollInfo.mCollisionPoint, kTruckDeckDistance))
            continue;
        if (!PrimitiveDir(nearby.mPrimitives[t->touch->mNearbyPrimitivesIndex], t->dir)) continue;
        t->usable = IsEntryAngleAcuteEnough(PHYSICS_STATE_GRIND_5_O, t->entry, t->dir, true) && Is5_OOrientationOK(t->dir);
    }
    const bool frontLeads = fpu::Dot(in.mDeckTransform.zAxis, in.mVelocity) > 0.0f;
    const Truck& leading = frontLeads ? front : rear;
    const Truck& trailing = frontLeads ? rear : front;
    const bool weightRule = DoesWeightForwardsRuleApply();
    const Truck* chosen = nullptr;
    if (leading.usable && trailing.usable) {
        const bool takeLeading = weightRule ? in.mIsWeightForwards : in.mGrindTranslation > k5_OLeadingTranslation;
        chosen = takeLeading ? &leading : &trailing;
    } else if (trailing.usable) {
        chosen = &trailing;
    } else if (leading.usable && (!weightRule || in.mIsWeightForwards)) {
        chosen = &leading;
    }
    if (!chosen) return false;
    out.mGrindType = GRIND_TYPE_5_O;
    out.mPrimitiveTangent = chosen->dir;
    out.mPrimitiveLocation = out.mFrontPrimitiveLocation = chosen->touch->mCustomCollInfo.mCollisionPoint;
    out.mGrindPrimitive = nearby.mPrimitives[chosen->touch->mNearbyPrimitivesIndex];
    out.mGrindEntryType = chosen->entry;
    out.mGrindOnFront = chosen->onFront;
    return true;
}

bool GrindInvestigator::CheckForTipslide(const GrindDataQueryResult& nearby, const GrindCollTestResultPair& tips,
                                         GrindInvestigation& out) const {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    if (in.mIsGenerallyDoingCoffin || (!tips.mFront.mHit && !tips.mRear.mHit)) return false;
    const GrindCollTestResult& tip = tips.mFront.mHit ? tips.mFront : tips.mRear;
    const Vec3 point = tip.mCustomCollInfo.mCollisionPoint;
    out.mPrimitiveLocation = point;
    out.mGrindPrimitive = nearby.mPrimitives[tip.mNearbyPrimitivesIndex];
    out.mGrindOnFront = tips.mFront.mHit;
    if (!PrimitiveDir(out.mGrindPrimitive, out.mPrimitiveTangent)) return false;
    if (!IsEntryAngleAcuteEnough(PHYSICS_STATE_GRIND_TIPSLIDE, out.mGrindEntryType, out.mPrimitiveTangent, true))
        return false;
    const Vec3 deckPos = in.mDeckTransform.wAxis;
    const bool falling = in.mVelocity.y < 0.0f && in.mPhysicsCategory != PHYSICS_CATEGORY_GRIND;
    if ((out.mGrindEntryType == GRIND_ENTRY_DROP_IN || falling) && !(deckPos.y > point.y)) {
        ShowRefusal(300, "tilted drop in tipslide rejected");
        return false;
    }
    if (!IsWithinDistToDeck(point, kTipDeckDistance)) return false;
    const Vec3 across = in.mVelocity - Along(in.mVelocity, out.mPrimitiveTangent);
    if (fpu::Magnitude(across) < kTipslideSlowAcross) {
        if (in.mBalance != 0.0f) {
            if (!(fpu::Dot(point - deckPos, in.mGroundNormal) < 0.0f)) return false;
        } else if (DoesWeightForwardsRuleApply()) {
            const bool ahead = fpu::Dot(point - deckPos, in.mVelocity) > 0.0f;
            if (ahead != in.mIsWeightForwards) return false;
        }
    }
    out.mGrindType = GRIND_TYPE_TIPSLIDE;
    return true;
}

bool GrindInvestigator::CheckForBoardSlide(const GrindDataQueryResult& nearby, const GrindCollTestResult& board,
                                           GrindInvestigation& out) const {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    if (in.mIsGenerallyDoingCoffin || !board.mHit) return false;
    const GrindPrimitive& primitive = nearby.mPrimitives[board.mNearbyPrimitivesIndex];
    Vec3 d;
    if (!PrimitiveDir(primitive, d)) return false;
    const auto& deck = in.mDeckTransform;
    if (!(fpu::Dot(GrindUtils::CalcUpmostNormal(d), deck.yAxis) > kBoardslideMinUpDot)) return false;
    eGrindEntryType entry = GRIND_ENTRY_RIDE_FROM_ABOVE;
    if (!IsEntryAngleAcuteEnough(PHYSICS_STATE_GRIND_BOARDSLIDE, entry, d, false)) return false;
    const Vec3 point = board.mCustomCollInfo.mCollisionPoint;
    if (!IsWithinDistToDeck(point, kBoardDeckDistance)) return false;
    if (in.mPhysicsCategory == PHYSICS_CATEGORY_GROUND && !(std::fabs(fpu::Dot(in.mVelocity, d)) > kBoardslideMinAlongSpeed) &&
        !(mGroundToBoardslideTimer > kHangBoardslideFrames))
        return false;
    const Vec3 inPlane = d - Along(d, deck.yAxis);
    if (!(fpu::MagnitudeSquared(inPlane) > 0.0f)) return false;
    const float c = fpu::Dot(deck.zAxis, inPlane * (1.0f / fpu::Magnitude(inPlane)));
    const float s = std::sqrt(std::max(1.0f - c * c, 0.0f));
    Vec3 offset = point - deck.wAxis;
    offset = offset - Along(offset, deck.yAxis);
    const float r = fpu::Magnitude(offset);
    const float crossing = c == 0.0f ? kNoCrossingDot : s * (mStepTuning.mBoardslideReach - r) / std::fabs(c);
    if (!(crossing > mStepTuning.mBoardslideMinCrossing)) return false;
    out.mGrindType = GRIND_TYPE_BOARDSLIDE;
    out.mPrimitiveLocation = point;
    out.mPrimitiveTangent = d;
    out.mGrindPrimitive = primitive;
    out.mGrindEntryType = entry;
    return true;
}

bool GrindInvestigator::IsEntryAngleAcuteEnough(ePhysicsState target, eGrindEntryType& entryType, const Vec3& railDir,
                                                bool dropInCheck) const {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const ePhysicsState current = in.mPhysicsState;
    float slopeSine = 0.0f;
    if (in.mPhysicsCategory == PHYSICS_CATEGORY_GRIND || current == PHYSICS_STATE_NONSPECIFIC) {
        const bool stay = target == current ||
                          (target == PHYSICS_STATE_GRIND_TIPSLIDE && current == PHYSICS_STATE_GRIND_BACKSLASH);
        entryType = stay ? GRIND_ENTRY_STAY_IN_GRIND : GRIND_ENTRY_GRIND_TO_GRIND;
    } else if (in.mPhysicsCategory == PHYSICS_CATEGORY_GROUND) {
        if (dropInCheck && in.mDeckSpeed < kDropInMaxDeckSpeed) {
            entryType = GRIND_ENTRY_DROP_IN;
        } else {
            slopeSine = GrindUtils::CalcApproachSlopeSine(railDir, in.mVelocity);
            entryType = slopeSine > kRideIntoCopingSine  ? GRIND_ENTRY_RIDE_INTO_COPING
                        : slopeSine > kRideFromBelowSine ? GRIND_ENTRY_RIDE_FROM_BELOW
                                                         : GRIND_ENTRY_RIDE_FROM_ABOVE;
        }
    } else {
        entryType = GRIND_ENTRY_AIR_TO_GRIND;
    }
    switch (entryType) {
    case GRIND_ENTRY_RIDE_FROM_ABOVE: return EntryAngleTest(railDir, kRideFromAboveDeg);
    case GRIND_ENTRY_RIDE_FROM_BELOW:
    case GRIND_ENTRY_RIDE_INTO_COPING: return RideUpTest(railDir, slopeSine);
    case GRIND_ENTRY_STAY_IN_GRIND: return EntryAngleTest(railDir, kStayInGrindDeg);
    case GRIND_ENTRY_GRIND_TO_GRIND: return EntryAngleTest(railDir, kGrindToGrindDeg);
    default: return true;
    }
}

// Riding up into a rail: the speed across it is limited, more so the more squarely it is met.
bool GrindInvestigator::RideUpTest(const Vec3& railDir, float slopeSine) const {
    const Vec3 v = mProcessedPhysIn->mVelocity;
    const Vec3 across = v - Along(v, railDir);
    const float acrossSquared = fpu::MagnitudeSquared(across);
    const float speedSquared = fpu::MagnitudeSquared(v);
    const float q = speedSquared > kRideUpMinSpeedSquared ? std::sqrt(acrossSquared) / std::sqrt(speedSquared) : 1.0f;
    const float scalar = mStepTuning.mRideUpAcrossGraph.Evaluate(slopeSine);
    const float limit = scalar * (kRideUpBaseAcross + kRideUpStraightAcross * (1.0f - q));
    const bool pass = acrossSquared < limit * limit;
    Debug::DebugOverlay::DrawText2D(40, 320, dizov::tRGBA::kWhite, false, "sine slope %f scalar %f : %s", slopeSine,
                                    scalar, pass ? "pass" : "fail");
    return pass;
}

bool GrindInvestigator::EntryAngleTest(const Vec3& railDir, float limitDeg) const {
    const Vec3 v = mProcessedPhysIn->mVelocity;
    const Vec3 left = v - Along(v, GrindUtils::CalcUpmostNormal(railDir));
    const float length = fpu::Magnitude(left);
    if (!(length > kEntryMinLength)) return true;
    return std::fabs(fpu::Dot(left * (1.0f / length), railDir)) > std::cos(limitDeg * kDegToRad);
}

bool GrindInvestigator::IsWithinDistToDeck(const Vec3& point, float distance) const {
    const auto& deck = mProcessedPhysIn->mDeckTransform;
    return std::fabs(fpu::Dot(point - deck.wAxis, deck.yAxis)) < distance;
}

bool GrindInvestigator::Is5_OOrientationOK(const Vec3& railDir) const {
    const auto& deck = mProcessedPhysIn->mDeckTransform;
    return std::fabs(fpu::Dot(deck.xAxis, railDir)) < k5_OMaxRightDot && std::fabs(fpu::Dot(deck.yAxis, railDir)) < k5_OMaxUpDot;
}

Vec3 GrindInvestigator::CalcGrindDir(const GrindPrimitive& primitive) const {
    const Vec3 d = GrindUtils::CalcNormalizedGrindDir(primitive);
    return fpu::Dot(d, mProcessedPhysIn->mVelocity) < 0.0f ? -d : d;
}

bool GrindInvestigator::IsTipslideABackslash(const GrindInvestigation& investigation) const {
    const GrindGeometry& g = investigation.mGrindGeometry;
    if (investigation.mGrindType != GRIND_TYPE_TIPSLIDE || mProcessedPhysIn->mPhysicsState == PHYSICS_STATE_GRIND_TIPSLIDE ||
        g.mUncertain)
        return false;
    const Vec3 a = g.mLine1HitPos - investigation.mPrimitiveLocation;
    const Vec3 b = g.mLine2HitPos - investigation.mPrimitiveLocation;
    const float ha = fpu::Dot(a, g.mUpmostNormal), hb = fpu::Dot(b, g.mUpmostNormal);
    if (!(std::fabs(ha - hb) > kBackslashStepShare * mStepTuning.mGeometryCollisionOffset)) return false;
    const Vec3& higher = ha > hb ? a : b;
    return fpu::Dot(mProcessedPhysIn->mDeckTransform.wAxis - investigation.mPrimitiveLocation, higher) > 0.0f;
}

void GrindInvestigator::TweakForGeometry(GrindInvestigation& inv, float exitTiltAngleDeg, const Vec3& highSideDir) {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const GrindGeometry& g = inv.mGrindGeometry;
    auto refuse = [&](int y, const char* text) {
        inv.mIsGrindPossible = false;
        ShowRefusal(y, text);
    };
    if (inv.mIsGrindPossible && inv.mGrindType == GRIND_TYPE_TIPSLIDE && g.mIsStair &&
        in.mPhysicsCategory != PHYSICS_CATEGORY_GRIND && mNonGroundFrames <= kStairTipslideFrames)
        refuse(340, "no tipslide on stairs now");
    if (inv.mIsGrindPossible && inv.mGrindType == GRIND_TYPE_BOARDSLIDE && g.mIsStair) refuse(360, "no boardslide on stairs");
    if (inv.mIsGrindPossible && IsTipslideABackslash(inv)) inv.mGrindType = GRIND_TYPE_BACKSLASH;
    if (inv.mIsGrindPossible && exitTiltAngleDeg > 0.0f && g.mGrindGeometryType != GRIND_GEOMETRY_TYPE_LEDGE &&
        fpu::Dot(highSideDir, g.mHighSideDir) < 0.0f)
        refuse(380, "no grind against lean");
    if (inv.mIsGrindPossible && g.mGrindGeometryType != GRIND_GEOMETRY_TYPE_THIN_RAIL) {
        // Fast across the rail towards its low side: the board would only clip the edge.
        const Vec3 flatDir = Math::NormalizeSafe(Vec3(inv.mGrindDir.x, 0.0f, inv.mGrindDir.z));
        const Vec3 flatVel(in.mVelocity.x, 0.0f, in.mVelocity.z);
        const Vec3 across = flatVel - Along(flatVel, flatDir);
        if (fpu::MagnitudeSquared(across) > kAcrossHighSideSquared && fpu::Dot(in.mVelocity, g.mHighSideDir) < 0.0f)
            refuse(400, "hs nogrind");
    }
    if (inv.mIsGrindPossible && inv.mGrindType == GRIND_TYPE_5_O && g.mGrindGeometryType == GRIND_GEOMETRY_TYPE_LEDGE) {
        if (mAvoid5_OFrames > 0) {
            refuse(420, "5_O bad");
            return;
        }
        // From the grinding truck towards the loose end.
        const Vec3 z = inv.mGrindOnFront ? -in.mDeckTransform.zAxis : in.mDeckTransform.zAxis;
        if (fpu::Dot(z, g.mHighSideDir) > 0.0f) {
            const float up = fpu::Dot(z, g.mUpmostNormal);
            inv.mLooseEndMustRise = up < kLooseEndRiseDot;
            if (up < 0.0f) {
                refuse(420, "5_O bad");
                mAvoid5_OFrames = kBad5_OAvoidFrames;
            }
        }
    }
}

}  // namespace Vyk::Physics
