#include "audiocore/AudioUtils.h"

#include <cmath>

#include "Kestrin/HovMixShape.h"

namespace Vyk::Audio::Utils {

int32_t IntClamp(int32_t value, int32_t minimum, int32_t maximum) {
    if (value > maximum) return maximum;
    if (value < minimum) return minimum;
    return value;
}

float SafeFraction(float numerator, float denominator) {
    if (denominator == 0.0f) return 0.0f;
    const float f = numerator / denominator;
    if (!(f == f)) return 0.0f;
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

int32_t SaturatingInt(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

void PathLine::ClearStages() {
    for (int32_t i = 0; i < 6; ++i) {
        Length[i] = Start[i] = Finish[i] = 0.0f;
        IsLinked[i] = false;
        CurveTypes[i] = LINEAR;
    }
    ElapsedTime = 0.0f;
    CurValue = 0.0f;
    num_stages = 0;
    cur_stage = 0;
    bComplete = true;
}

int32_t PathLine::AddStage(float start, float finish, int32_t milliseconds, eCURVETYPE curve) {
    if (num_stages >= kMaxStages) return -1;
    const int32_t i = num_stages;
    Length[i] = milliseconds > 0 ? float(milliseconds) / 1000.0f : 0.01f;
    Start[i] = start;
    Finish[i] = finish;
    CurveTypes[i] = curve;
    IsLinked[i] = false;
    bComplete = false;
    if (i == 0) CurValue = start;
    return ++num_stages;
}

int32_t PathLine::AddLinkedStage(float finish, int32_t milliseconds, eCURVETYPE curve) {
    if (num_stages == 0 || num_stages >= kMaxStages) return -1;
    const int32_t n = AddStage(0.0f, finish, milliseconds, curve);
    IsLinked[n - 1] = true;
    return n;
}

void PathLine::Update(float seconds) {
    if (bComplete || num_stages == 0) return;
    ElapsedTime += seconds;
    const int32_t i = cur_stage;
    if (ElapsedTime > Length[i]) {
        CurValue = Finish[i];
        if (i + 1 < num_stages) {
            cur_stage = i + 1;
            ElapsedTime -= Length[i];
            if (IsLinked[i + 1]) Start[i + 1] = Finish[i];
        } else {
            bComplete = true;
        }
        return;
    }
    const float t = ElapsedTime / Length[i];
    const float s = Start[i], f = Finish[i];
    switch (CurveTypes[i]) {
    case PARABOLIC: CurValue = s + (f - s) * t * t; break;
    case INV_PARABOLIC: CurValue = s + (f - s) * (1.0f - (t - 1.0f) * (t - 1.0f)); break;
    case EQ_PWR_SQ: {
        const int32_t x = IntClamp(SaturatingInt(32767.0f * t), 0, 32767);
        CurValue = s + (f - s) * float(Kestrin::HovMixShape::GetCurveOutput(Kestrin::SHAPE_UP_EQPWR_SQ, x)) / 32767.0f;
        break;
    }
    default: CurValue = s + (f - s) * t; break;
    }
}

void Slope::Initialize(const SlopeParams& params) {
    mParams = params;
    if (std::fabs(mParams.MaxInput - mParams.MinInput) < 0.000001f) mParams.MaxInput += 0.000001f;
}

float Slope::GetValue(float x) const {
    float s = (x - mParams.MinInput) / (mParams.MaxInput - mParams.MinInput);
    if (!(s == s)) s = 0.0f;
    s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
    return mParams.MinOutput + s * (mParams.MaxOutput - mParams.MinOutput);
}

}  // namespace Vyk::Audio::Utils
