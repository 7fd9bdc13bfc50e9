#pragma once
// The gesture recogniser: turns the Remote's accelerometer stream into the 30 buttonless gestures
// through the motion kit. On the native path the loaded classifier segments motions itself (one
// classification runs from Init to Exit); on the custom path the recogniser starts and ends a
// gesture by magnitude and classifies each one separately.
//
// The kit is reached through a table of its functions, so that unit cases can put a scripted kit
// behind the same calls; the game uses the real one.

#include <cstdint>

#include "code/input/Gestures.h"
#include "motionkit/lmInterface.h"
#include "scaffold/Accelerometer.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Input {

// The class names a trained file carries, in id order (without the "Buttonless_" prefix).
extern const char* const kButtonlessNames[Buttonless_NumClasses];

// The kit functions the recogniser calls, with the interface's signatures.
struct GestureKit {
    void (*openMemoryCallback)(lmAllocFunction, lmFreeFunction);
    void (*close)();
    lmAcc* (*newAcc)(int32_t);
    void (*deleteAcc)(lmAcc*);
    void (*update)(lmAcc*, const lmAccState*);
    void (*setDoIntermediateClassification)(lmClassifier*, bool);
    void (*beginClassify)(lmAcc*, const lmClassifier*);
    int16_t (*getBestGuessSoFarClassification)(lmAcc*);
    float (*getBestGuessSoFarClassificationLikelihoodForClass)(lmAcc*, int16_t);
    int16_t (*endClassify)(lmAcc*);
    lmClassifier* (*unserializeClassifier)(const char*, int32_t);
    void (*deleteClassifier)(lmClassifier*);
    bool (*isButtonlessClassifier)(const lmClassifier*);
    bool (*activeMotion)(lmAcc*, int16_t*);
};
const GestureKit& RealGestureKit();

// The five tuning values, as read from the attribute collection.
struct GestureTuning {
    float mMaxGestureTime = 0.0f;      // seconds
    float mLikelihoodThreshold = 0.0f;
    float mStartMagnitude = 0.0f;      // g away from 1 g
    float mQuietMagnitude = 0.0f;
    uint32_t mQuietSampleCount = 0;
};

class GestureRecognizer {
public:
    // The key of the recogniser's collection, "default".
    static constexpr uint64_t kCollectionKey = Attrib::Gen::kDefaultCollectionKey;

    explicit GestureRecognizer(const GestureKit& kit = RealGestureKit());
    ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // Opens the kit over LMAlloc/LMFree, makes the tracker and loads "Buttonless2.lmc".
    void Init();
    // The same with the classifier's file already in memory (tools and tests).
    void InitFromBuffer(const char* data, int32_t size);
    // Loads "data\" + name from the disc; a file that does not load leaves no classifier.
    void LoadClassifier(const char* name);
    // Loads a classifier from memory, as LoadClassifier does with the file's bytes.
    void LoadClassifierFromBuffer(const char* data, int32_t size);
    void Exit();

    void PushInput(const AccelerometerElement& acc, float dt);
    // Reported gestures wait, oldest first, with the gesture's time and peak force at the report,
    // so that none is lost between two pops; one pop per report. A report made while
    // kMaxFinished wait is dropped.
    static constexpr uint32_t kMaxFinished = 8;
    bool PopGesture(lm_Buttonless& id, float& time, float& force);
    // Queues a finished gesture as a report does (tests of the gesture's consumers).
    bool FinishGesture(lm_Buttonless id, float time, float force);
    bool HasGestureTimedOut() const;
    // Hears one line per queued report ("gesture ShuvLeft180"); null stops it. The input
    // manager's trace passes itself on here.
    using TraceFn = void (*)(void* ctx, const char* line);
    void SetTrace(TraceFn fn, void* ctx) {
        mTrace = fn;
        mTraceCtx = ctx;
    }
    // Hears each report as it is queued (the game's input patterns); null stops it.
    using ReportFn = void (*)(void* ctx, lm_Buttonless id);
    void SetReportSink(ReportFn fn, void* ctx) {
        mReportSink = fn;
        mReportCtx = ctx;
    }
    lm_Buttonless GetBestGuess() const { return mBestGuessID; }

    // The tuning values are read from the attributes when bound; tests and tools may set them.
    const GestureTuning& GetTuning() const { return mTuning; }
    void SetTuning(const GestureTuning& tuning) { mTuning = tuning; }
    void ReadTuning();  // from the attribute collection (default data for a missing field)

    bool IsNativeButtonless() const { return mIsNativeButtonless; }
    bool IsGestureInProgress() const { return mGestureInProgress; }

    bool mGestureInProgress = false;  // read by the skater's input listener
    const lmClassifier* GetClassifier() const { return mLMClassifier; }
    lmAcc* GetTracker() const { return mLMAcc; }

    static float CalculateAccelerationMagnitude(const AccelerometerElement& acc);
    static void* LMAlloc(uint32_t size);
    static void LMFree(void* block);

    // The last pushes, kept for diagnostics in push order.
    struct tPush {
        AccelerometerElement sample;
        float seconds;
    };
    static constexpr uint32_t kKeptPushes = 64;
    uint32_t GetPushCount() const { return mPadTick; }
    const tPush& GetPush(uint32_t index) const { return mKept[index % kKeptPushes]; }
    void Reset() { mPadTick = 0; }

private:
    void PushNative(const AccelerometerElement& acc, float dt);
    void PushCustom(const AccelerometerElement& acc, float dt);
    void BeginGesture();
    void EndGesture(bool stayInProgress);
    void Report(lm_Buttonless id);

    const GestureKit& mKit;
    Attrib::Gen::input_wii_gesture_recognizer mAttribs;
    GestureTuning mTuning;
    lmAcc* mLMAcc = nullptr;
    lmClassifier* mLMClassifier = nullptr;
    bool mKitOpen = false;
    lm_Buttonless mLastGestureID = Buttonless_FlipLeft;
    lm_Buttonless mBestGuessID = Buttonless_FlipLeft;
    bool mBestGuessAccepted = false;  // native path: the last best guess passed the likelihood threshold
    float mGestureTime = 0.0f;
    float mMaxForce = 0.0f;
    uint32_t mPadTick = 0;
    uint32_t mTimer = 0;
    bool mGestureIsReady = false;  // a report waits
    bool mIgnoreNextGesture = false;
    bool mIsNativeButtonless = false;
    tPush mKept[kKeptPushes] = {};
    struct tFinished {
        lm_Buttonless id;
        float time, force;
    };
    tFinished mFinished[kMaxFinished] = {};
    uint32_t mFinishedHead = 0, mFinishedCount = 0;
    TraceFn mTrace = nullptr;
    void* mTraceCtx = nullptr;
    ReportFn mReportSink = nullptr;
    void* mReportCtx = nullptr;
};

}  // namespace Vyk::Input
