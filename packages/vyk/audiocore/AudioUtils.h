#pragma once
// Small value shapers of the game's sound objects: a staged envelope of at most five timed
// segments (PathLine), a clamped linear map (Slope), an integer clamp, and the one place where
// the sound objects turn tuning ratios into fractions and floats into ints. Tuning maxima may
// read 0 (a missing value reads zero); every ratio goes through SafeFraction, so such a value
// gives fraction 0 instead of an infinity or NaN that would then be truncated into an int.

#include <cstdint>

namespace Vyk::Audio::Utils {

enum eCURVETYPE : int32_t { LINEAR = 0, PARABOLIC = 1, INV_PARABOLIC = 2, SINUSOID = 3, POWER = 4, EQ_PWR_SQ = 5 };

// The value if between the bounds, else the bound it passed (the maximum wins when both do).
int32_t IntClamp(int32_t value, int32_t minimum, int32_t maximum);

// numerator / denominator clamped to [0, 1]; 0 when the denominator is 0 or the result is not a
// number (a zero, infinite or NaN tuning value).
float SafeFraction(float numerator, float denominator);
// A float truncated toward zero into an int, saturating: NaN 0, out of range the int's ends.
int32_t SaturatingInt(float value);

class PathLine {
public:
    static constexpr int32_t kMaxStages = 5;

    PathLine() { ClearStages(); }
    void ClearStages();
    // The new number of stages, or -1 (nothing changed) with five already. A length of 0 ms or
    // less lasts 0.01 s.
    int32_t AddStage(float start, float finish, int32_t milliseconds, eCURVETYPE curve);
    // A stage that starts where the previous one finishes; -1 without a stage or with five.
    int32_t AddLinkedStage(float finish, int32_t milliseconds, eCURVETYPE curve);
    void Update(float seconds);

    float ElapsedTime = 0.0f;
    float Length[6] = {};
    float Start[6] = {};
    float Finish[6] = {};
    bool IsLinked[6] = {};
    eCURVETYPE CurveTypes[6] = {};
    int32_t num_stages = 0;
    int32_t cur_stage = 0;
    float CurValue = 0.0f;
    bool bComplete = true;
};

struct SlopeParams {
    float MinInput = 0.0f, MaxInput = 0.0f, MinOutput = 0.0f, MaxOutput = 0.0f;
    void Reset() { *this = SlopeParams{}; }
};

class Slope {
public:
    Slope() { mParams.Reset(); }
    void Initialize(const SlopeParams& params);  // a flat input range is widened by 1e-6
    float GetValue(float x) const;
    SlopeParams mParams;
};

}  // namespace Vyk::Audio::Utils
