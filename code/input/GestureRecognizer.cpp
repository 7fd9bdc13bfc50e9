#include "code/input/GestureRecognizer.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "TwMalloc/ICoreAllocator.h"

namespace Vyk::Input {

const char* const kButtonlessNames[Buttonless_NumClasses] = {
    "FlipLeft", "FlipRight", "Nollie", "NollieFlipLeft", "NollieFlipRight",
    "NollieShuvLeft180", "NollieShuvLeft360", "NollieShuvRight180", "NollieShuvRight360", "Ollie",
    "ShuvLeft180", "ShuvLeft360", "ShuvRight180", "ShuvRight360",
    "OllieFlipLeft180Left", "OllieFlipLeft180Right", "OllieFlipRight180Left", "OllieFlipRight180Right",
    "OllieFlipLeft360Left", "OllieFlipLeft360Right", "OllieFlipRight360Left", "OllieFlipRight360Right",
    "NollieFlipLeft180Left", "NollieFlipLeft180Right", "NollieFlipRight180Left", "NollieFlipRight180Right",
    "NollieFlipLeft360Left", "NollieFlipLeft360Right", "NollieFlipRight360Left", "NollieFlipRight360Right",
};

namespace {

constexpr char kAllocTag[] = "LMAlloc";
constexpr float kReportedForce = 10.0f;

bool IsMove(int32_t id) { return id >= 0 && id < Buttonless_NumClasses; }

Qe::Allocator::ICoreAllocator* SystemAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_System) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

}  // namespace

const GestureKit& RealGestureKit() {
    static const GestureKit kit{
        lmOpenMemoryCallback, lmClose, lmNewAcc, lmDeleteAcc, lmUpdate, lmSetDoIntermediateClassification,
        lmBeginClassify, lmGetBestGuessSoFarClassification, lmGetBestGuessSoFarClassificationLikelihoodForClass,
        lmEndClassify, lmUnserializeClassifier, lmDeleteClassifier, lmIsButtonlessClassifier, lmActiveMotion,
    };
    return kit;
}

GestureRecognizer::GestureRecognizer(const GestureKit& kit) : mKit(kit), mAttribs(kCollectionKey, 0) { ReadTuning(); }

void GestureRecognizer::ReadTuning() {
    mTuning.mMaxGestureTime = mAttribs.MaxGestureTime();
    mTuning.mLikelihoodThreshold = mAttribs.LikelihoodThreshold();
    mTuning.mStartMagnitude = mAttribs.StartMagnitude();
    mTuning.mQuietMagnitude = mAttribs.QuietMagnitude();
    mTuning.mQuietSampleCount = mAttribs.QuietSampleCount();
}

void* GestureRecognizer::LMAlloc(uint32_t size) { return SystemAllocator()->Alloc(size, kAllocTag, 0); }

void GestureRecognizer::LMFree(void* block) {
    if (block) SystemAllocator()->Free(block);
}

float GestureRecognizer::CalculateAccelerationMagnitude(const AccelerometerElement& acc) {
    return std::fabs(std::sqrt(acc.x * acc.x + acc.y * acc.y + acc.z * acc.z) - 1.0f);
}

void GestureRecognizer::Init() {
    mKit.openMemoryCallback(LMAlloc, LMFree);
    mKitOpen = true;
    mLMAcc = mKit.newAcc(0);
    LoadClassifier("Buttonless2.lmc");
    if (mIsNativeButtonless) mKit.beginClassify(mLMAcc, mLMClassifier);
}

void GestureRecognizer::InitFromBuffer(const char* data, int32_t size) {
    mKit.openMemoryCallback(LMAlloc, LMFree);
    mKitOpen = true;
    mLMAcc = mKit.newAcc(0);
    LoadClassifierFromBuffer(data, size);
    if (mIsNativeButtonless) mKit.beginClassify(mLMAcc, mLMClassifier);
}

void GestureRecognizer::LoadClassifier(const char* name) {
    const std::string path = std::string("data\\") + (name ? name : "");
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    uint32_t size = loader ? loader->SyncSize(path.c_str()) : 0xFFFFFFFFu;
    void* data = nullptr;
    if (size != 0xFFFFFFFFu && size <= uint32_t(INT32_MAX))
        data = loader->SyncLoad(path.c_str(), &size, 1, 32, SystemAllocator());
    LoadClassifierFromBuffer(static_cast<const char*>(data), data ? int32_t(size) : 0);
    if (data) SystemAllocator()->Free(data, size);
}

void GestureRecognizer::LoadClassifierFromBuffer(const char* data, int32_t size) {
    mLMClassifier = data ? mKit.unserializeClassifier(data, size) : nullptr;
    if (mLMClassifier) mKit.setDoIntermediateClassification(mLMClassifier, true);
    mIsNativeButtonless = mKit.isButtonlessClassifier(mLMClassifier);
}

void GestureRecognizer::Exit() {
    if (!mKitOpen) return;
    if (mLMAcc && (mIsNativeButtonless || mGestureInProgress)) mKit.endClassify(mLMAcc);
    mKit.deleteAcc(mLMAcc);
    mKit.deleteClassifier(mLMClassifier);
    mKit.close();
    mLMAcc = nullptr;
    mLMClassifier = nullptr;
    mIsNativeButtonless = false;
    mGestureInProgress = false;
    mKitOpen = false;
}

void GestureRecognizer::PushInput(const AccelerometerElement& acc, float dt) {
    mKept[mPadTick % kKeptPushes] = {acc, dt};
    if (mIsNativeButtonless)
        PushNative(acc, dt);
    else
        PushCustom(acc, dt);
}

void GestureRecognizer::Report(lm_Buttonless id) {
    mLastGestureID = id;
    if (!FinishGesture(id, mGestureTime, mMaxForce)) return;
    if (mReportSink) mReportSink(mReportCtx, id);
    if (mTrace) {
        char line[64];
        std::snprintf(line, sizeof line, "gesture %s", IsMove(id) ? kButtonlessNames[id] : "?");
        mTrace(mTraceCtx, line);
    }
}

bool GestureRecognizer::FinishGesture(lm_Buttonless id, float time, float force) {
    if (mFinishedCount >= kMaxFinished) return false;
    mFinished[(mFinishedHead + mFinishedCount) % kMaxFinished] = {id, time, force};
    ++mFinishedCount;
    mGestureIsReady = true;
    return true;
}

void GestureRecognizer::PushNative(const AccelerometerElement& acc, float dt) {
    ++mPadTick;
    const lmAccState sample{acc.x, acc.y, acc.z};
    mKit.update(mLMAcc, &sample);
    int16_t final = lmUndeterminedClass;
    const bool active = mKit.activeMotion(mLMAcc, &final);
    if (!mGestureInProgress) {
        if (!active) return;
        mGestureInProgress = true;
        mGestureTime = 0.0f;
        mMaxForce = 0.0f;
        mBestGuessAccepted = false;
    }
    if (active) {
        mGestureTime += dt;
        const float m = CalculateAccelerationMagnitude(acc);
        if (m > mMaxForce) mMaxForce = m;
        const int16_t best = mKit.getBestGuessSoFarClassification(mLMAcc);
        // A class past the gestures' (a shake the file was trained to tell apart) is no guess.
        mBestGuessID = lm_Buttonless(IsMove(best) ? best : lmUndeterminedClass);
        mBestGuessAccepted = false;
        if (!IsMove(best)) return;
        const float likelihood = mKit.getBestGuessSoFarClassificationLikelihoodForClass(mLMAcc, best);
        mBestGuessAccepted = likelihood > mTuning.mLikelihoodThreshold;
        const bool timedOut = !mIgnoreNextGesture && mGestureTime >= mTuning.mMaxGestureTime;
        if (timedOut || likelihood > mTuning.mLikelihoodThreshold) {
            mMaxForce = kReportedForce;  // before the report, which carries it
            Report(mBestGuessID);
            mIgnoreNextGesture = true;
        }
        return;
    }
    mGestureInProgress = false;
    mIgnoreNextGesture = false;
    // The kit always has a best guess once a motion has one averaged sample: with nothing matching,
    // the lowest class id wins a tie. So a motion whose final class the kit rejected (-1) reports
    // its last best guess only when that guess stood above the likelihood threshold. A final class
    // past the gestures' is the kit's verdict that the motion was none: nothing is reported.
    const int32_t id = final != lmUndeterminedClass ? int32_t(final)
                       : mBestGuessAccepted          ? int32_t(mBestGuessID)
                                                     : int32_t(lmUndeterminedClass);
    if (IsMove(id)) Report(lm_Buttonless(id));
}

void GestureRecognizer::BeginGesture() {
    mGestureInProgress = true;
    mIgnoreNextGesture = false;
    mTimer = 0;
    mGestureTime = 0.0f;
    mMaxForce = 0.0f;
    if (mLMClassifier) mKit.beginClassify(mLMAcc, mLMClassifier);
}

void GestureRecognizer::EndGesture(bool stayInProgress) {
    if (!mIgnoreNextGesture && mLMClassifier) {
        const int16_t best = mKit.getBestGuessSoFarClassification(mLMAcc);
        const int16_t final = mKit.endClassify(mLMAcc);
        Report(IsMove(final) ? lm_Buttonless(final) : IsMove(best) ? lm_Buttonless(best) : Buttonless_Ollie);
    }
    if (stayInProgress) {
        mIgnoreNextGesture = true;
    } else {
        mGestureInProgress = false;
        mTimer = 0;
    }
}

void GestureRecognizer::PushCustom(const AccelerometerElement& acc, float dt) {
    ++mPadTick;
    const float m = CalculateAccelerationMagnitude(acc);
    if (!mGestureInProgress) {
        if (m > mTuning.mStartMagnitude) BeginGesture();
    } else {
        mGestureTime += dt;
        if (m > mMaxForce) mMaxForce = m;
        float likelihood = 0.0f;
        if (!mIgnoreNextGesture && mLMClassifier) {
            const int16_t best = mKit.getBestGuessSoFarClassification(mLMAcc);
            likelihood = mKit.getBestGuessSoFarClassificationLikelihoodForClass(mLMAcc, best);
        }
        if (!mIgnoreNextGesture && mGestureTime >= mTuning.mMaxGestureTime) {
            EndGesture(true);
        } else if (likelihood > mTuning.mLikelihoodThreshold) {
            EndGesture(true);
        } else if (m < mTuning.mQuietMagnitude) {
            ++mTimer;
            if (mTimer > mTuning.mQuietSampleCount) EndGesture(false);
        }
    }
    const lmAccState sample{acc.x, acc.y, acc.z};
    mKit.update(mLMAcc, &sample);
}

bool GestureRecognizer::PopGesture(lm_Buttonless& id, float& time, float& force) {
    if (mFinishedCount == 0) return false;
    const tFinished& f = mFinished[mFinishedHead];
    id = f.id;
    time = f.time;
    force = f.force;
    mFinishedHead = (mFinishedHead + 1) % kMaxFinished;
    mGestureIsReady = --mFinishedCount > 0;
    return true;
}

bool GestureRecognizer::HasGestureTimedOut() const {
    return mGestureInProgress && mGestureTime >= mTuning.mMaxGestureTime;
}

}  // namespace Vyk::Input
