#pragma once
// The solver's two-lane streams. Each is four addresses into the workspace (start, read cursor,
// write cursor, end); a block holds two lanes, stored either as two consecutive lane records or
// field by field as pairs (interleaved). Lane records are plain 32-bit words, never pointers, so
// the block sizes are the same on every host. Nothing reads or writes outside [mMinimum, mLimit).

#include <bit>
#include <cstdint>
#include <cstring>

namespace zt::physics {

template <uint32_t kWords, bool kInterleaved, bool kAdvanceWhenFull = false> struct LaneStream {
    static constexpr uint32_t kLaneWords = kWords;
    static constexpr uint32_t kLaneBytes = kWords * 4;
    static constexpr uint32_t kBlockBytes = kWords * 8;

    uint8_t* mMinimum = nullptr;
    uint8_t* mRead = nullptr;
    uint8_t* mWrite = nullptr;
    uint8_t* mLimit = nullptr;

    void Build(void* memory, uint32_t size) {
        mMinimum = mRead = mWrite = static_cast<uint8_t*>(memory);
        mLimit = mMinimum + size / kBlockBytes * kBlockBytes;
    }
    void Clear() { mRead = mWrite = mMinimum; }
    uint32_t Lanes() const { return uint32_t(mWrite - mMinimum) / kLaneBytes; }  // pushed, kept or not
    uint32_t Blocks() const { return uint32_t(mWrite - mMinimum) / kBlockBytes; }
    uint32_t CapacityBlocks() const { return uint32_t(mLimit - mMinimum) / kBlockBytes; }
    bool Overflowed() const { return mWrite > mLimit; }

    // Word k of lane `lane` (counted from mMinimum); the caller keeps lane below the capacity.
    uint32_t* Word(uint32_t lane, uint32_t k) const {
        uint32_t offset;
        if constexpr (kInterleaved) offset = (lane / 2) * kBlockBytes + (k * 2 + lane % 2) * 4;
        else offset = lane * kLaneBytes + k * 4;
        return reinterpret_cast<uint32_t*>(mMinimum + offset);
    }
    float& F(uint32_t lane, uint32_t k) const { return *reinterpret_cast<float*>(Word(lane, k)); }
    uint32_t& U(uint32_t lane, uint32_t k) const { return *Word(lane, k); }

    // One lane at mWrite. At mLimit the lane is dropped (false); a scheduling stream still moves
    // its cursor on, so that its overflow shows.
    bool Push(const uint32_t (&words)[kWords]) {
        if (mWrite >= mLimit) {
            if constexpr (kAdvanceWhenFull) mWrite += kLaneBytes;
            return false;
        }
        const uint32_t lane = Lanes();
        for (uint32_t k = 0; k < kWords; ++k) *Word(lane, k) = words[k];
        mWrite += kLaneBytes;
        return true;
    }
    // Completes a half-filled last block with an all-zero lane.
    void Flush() {
        if (Lanes() % 2 == 0) return;
        const uint32_t zero[kWords] = {};
        Push(zero);
    }
    // The lane at mRead, false below nothing left.
    bool Pop(uint32_t (&words)[kWords]) {
        if (mRead >= mWrite || mRead >= mLimit) return false;
        const uint32_t lane = uint32_t(mRead - mMinimum) / kLaneBytes;
        for (uint32_t k = 0; k < kWords; ++k) words[k] = *Word(lane, k);
        mRead += kLaneBytes;
        return true;
    }
};

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Word layouts of the lane records.
namespace lane {
// Body: orientation w x y z, position, angular velocity, linear velocity, spare.
enum Body : uint32_t { kQw = 0, kQx, kQy, kQz, kPos = 4, kOmega = 7, kVel = 10, kBodyWords = 14 };
enum Accel : uint32_t { kAlpha = 0, kAcc = 3, kAccelWords = 6 };
enum Limits : uint32_t { kMaxOmega = 0, kMaxVel, kAngDrag, kLinDrag, kLimitsWords };
// Inverse mass then world inverse inertia 00 01 02 11 12 22, spare.
enum BodyInertia : uint32_t { kInvMass = 0, kI = 1, kInertiaWords = 8 };
enum Displacement : uint32_t { kTheta = 0, kX = 3, kDisplacementWords = 6 };
enum ContactIn : uint32_t { kNormal = 0, kPointA = 3, kPointB = 6, kContactIndex = 9, kContactWords = 10 };
enum Coefficient : uint32_t { kMus = 0, kMud, kRes, kCoefficientWords = 4 };
enum Schedule : uint32_t { kConstraint = 0, kBodyA, kBodyB, kScheduleWords };
enum JointIn : uint32_t {
    kSwing = 0, kTwist = 1, kJQA = 2, kJQB = 6, kJQL = 10, kJPA = 14, kJPB = 17, kCosSwing = 20, kCosTwist = 21,
    kPprism = 22, kVtwist = 25, kVswing = 26, kVprism = 28, kJointWords = 32
};
enum DriveIn : uint32_t {
    kAngFlag = 0, kLinFlag = 1, kDQA = 2, kDQB = 6, kDPA = 10, kDPB = 13, kAngSoft = 16, kLinSoft, kAngDamp, kLinDamp,
    kAngStrength, kLinStrength, kAngHard, kLinHard, kDriveWords = 24
};
// Compiled contact: W (00 01 02 11 12 22), target, gap, friction term, dynamic friction, normal,
// rA, mA, IA, rB, mB, IB, contact index, body A and body B stream indices.
enum ContactC : uint32_t {
    kW = 0, kB = 6, kGap = 9, kFric = 10, kCMud = 11, kCN = 12, kCRA = 15, kCMA = 18, kCIA = 19, kCRB = 25, kCMB = 28,
    kCIB = 29, kCIndex = 35, kCBodyA = 36, kCBodyB = 37, kContactCWords = 38
};
enum ContactImpulse : uint32_t { kLambda = 0, kLambdaC = 3, kContactImpulseWords = 4 };
// Compiled joint: masses, angular axes, linear axes (each a 3x3 of columns, stored row by row),
// lower and upper bounds, then body A (index, rA, mA, IA) and body B likewise.
enum JointC : uint32_t {
    kJMass = 0, kJAng = 6, kJLin = 15, kJLo = 24, kJHi = 30, kJBodyA = 36, kJRA = 37, kJMA = 40, kJIA = 41,
    kJBodyB = 47, kJRB = 48, kJMB = 51, kJIB = 52, kJointCWords = 58
};
enum DriveC : uint32_t {
    kDMass = 0, kDTarget = 6, kDAng = 12, kDLin = 21, kDAngLimit = 30, kDLinLimit = 31, kDAngDecay = 32,
    kDLinDecay = 33, kDBodyA = 34, kDRA = 35, kDMA = 38, kDIA = 39, kDBodyB = 45, kDRB = 46, kDMB = 49, kDIB = 50,
    kDriveCWords = 56
};
enum RowImpulse : uint32_t { kRowImpulseWords = 6 };
enum ContactSpyL : uint32_t { kSN = 0, kSNimp = 3, kSFric = 6, kSRA = 9, kSRB = 12, kSIndex = 15, kContactSpyWords = 16 };
enum ConstraintSpyL : uint32_t { kSAng = 0, kSLin = 3, kConstraintSpyWords = 6 };
}  // namespace lane

using BodyIterator = LaneStream<lane::kBodyWords, false>;
using BodyAccelerationIterator = LaneStream<lane::kAccelWords, false>;
using BodyLimitsIterator = LaneStream<lane::kLimitsWords, true>;
using BodyInertiaIterator = LaneStream<lane::kInertiaWords, false>;
using DisplacementIterator = LaneStream<lane::kDisplacementWords, false>;
using Deprecated_CorrectionIterator = LaneStream<lane::kDisplacementWords, false>;
using ContactIterator = LaneStream<lane::kContactWords, false>;
using ContactCoefficientIterator = LaneStream<lane::kCoefficientWords, false>;
using SchedulingIterator = LaneStream<lane::kScheduleWords, true, true>;
using JointIterator = LaneStream<lane::kJointWords, false>;
using DriveIterator = LaneStream<lane::kDriveWords, false>;
using Deprecated_ContactConstraintTwoBodyIterator = LaneStream<lane::kContactCWords, true>;
using JointConstraintTwoBodyIterator = LaneStream<lane::kJointCWords, true>;
using DriveConstraintTwoBodyIterator = LaneStream<lane::kDriveCWords, true>;
using Deprecated_ContactImpulseIterator = LaneStream<lane::kContactImpulseWords, true>;
using JointImpulseIterator = LaneStream<lane::kRowImpulseWords, true>;
using DriveImpulseIterator = LaneStream<lane::kRowImpulseWords, true>;
using ContactSpyIterator = LaneStream<lane::kContactSpyWords, true>;
using JointSpyIterator = LaneStream<lane::kConstraintSpyWords, true>;
using DriveSpyIterator = LaneStream<lane::kConstraintSpyWords, true>;

static_assert(BodyIterator::kBlockBytes == 112 && BodyAccelerationIterator::kBlockBytes == 48 &&
              BodyLimitsIterator::kBlockBytes == 32 && BodyInertiaIterator::kBlockBytes == 64 &&
              DisplacementIterator::kBlockBytes == 48 && ContactIterator::kBlockBytes == 80 &&
              ContactCoefficientIterator::kBlockBytes == 32 && SchedulingIterator::kBlockBytes == 24 &&
              JointIterator::kBlockBytes == 256 && DriveIterator::kBlockBytes == 192 &&
              Deprecated_ContactConstraintTwoBodyIterator::kBlockBytes == 304 &&
              JointConstraintTwoBodyIterator::kBlockBytes == 464 && DriveConstraintTwoBodyIterator::kBlockBytes == 448 &&
              Deprecated_ContactImpulseIterator::kBlockBytes == 32 && JointImpulseIterator::kBlockBytes == 48 &&
              ContactSpyIterator::kBlockBytes == 128 && JointSpyIterator::kBlockBytes == 48);

// Scheduler inputs: records of four words whose cross-references are index * 16, so that 0 is
// both the world body and "none".
struct ScheduleBody {
    uint32_t previous, next;  // the sorted body list, circular through the world body
    uint32_t valid;           // 1 while the body may join the block being built
    uint32_t useCount;        // constraints not yet scheduled that move it
};
struct SchedulePair {
    uint32_t usageA, usageB;
    uint32_t bodyA, bodyB;
};
struct ScheduleUsage {
    uint32_t previous, next;  // the body's circular usage list
    uint32_t pair, otherBody; // all ones in a body's dummy head
};
static_assert(sizeof(ScheduleBody) == 16 && sizeof(SchedulePair) == 16 && sizeof(ScheduleUsage) == 16);

// The three arrays of one constraint kind, built by the simulation's populate step.
struct ScheduleInputs {
    ScheduleBody* bodies = nullptr;   // one per stream body, the world first
    SchedulePair* pairs = nullptr;    // one per constraint
    ScheduleUsage* usages = nullptr;  // a dummy head per body, then two per constraint
    uint32_t numBodies = 0;
    uint32_t numPairs = 0;

    void Begin(uint32_t bodyCount);                   // heads, sorted list 0 -> 1 -> ... -> 0
    void AddPair(uint32_t bodyA, uint32_t bodyB);     // stream indices; counts one use on each
    void End();                                       // drops unused bodies from the sorted list
};

// The three pairing algorithms. Each writes slots (constraint, bodyA, bodyB) and flushes; false
// when the inputs are refused (the linear search's 4096 flags), in which case nothing is written.
bool ScheduleTwoBody(SchedulingIterator& out, ScheduleInputs& in);
bool ScheduleTwoBodyLinearSearch(SchedulingIterator& out, const ScheduleInputs& in);
bool ScheduleTwoBodyWorstCase(SchedulingIterator& out, const ScheduleInputs& in);
inline constexpr uint32_t kLinearSchedulerFlags = 4096;

}  // namespace zt::physics
