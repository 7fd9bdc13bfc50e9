#include "zt/audio/core/Pan2DKernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt::audio::core {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = kPi / 180.0f;
enum : int32_t { kFrontLeft, kCentre, kFrontRight, kRearLeft, kRearRight };

// The inverse basis of a speaker pair: gains g1 (v1), g2 (v2) with g1 v1 + g2 v2 = the direction.
void InverseBasis(const Pan2DKernelBase::Speaker& v1, const Pan2DKernelBase::Speaker& v2, Pan2DKernelBase::XForm& m) {
    const float d = v1.y * v2.x - v1.x * v2.y;
    m[0][0] = v2.x / d;
    m[0][1] = -v2.y / d;
    m[1][0] = -v1.x / d;
    m[1][1] = v1.y / d;
}

float Distance(const Pan2DKernelBase::Emitter& e, const Pan2DKernelBase::Speaker& s) {
    return std::sqrt((e.x - s.x) * (e.x - s.x) + (e.y - s.y) * (e.y - s.y));
}

// sqrt(share / power), 0 where there is no power to scale.
float ShareScale(float share, float power) { return power > 0.0f ? std::sqrt(share / power) : 0.0f; }

}  // namespace

void Pan2DKernelBase::Speaker::Set(float angle) {
    x = std::cos(angle);
    y = std::sin(angle);
}

void Pan2DKernelBase::Emitter::Set(float newX, float newY) {
    x = newX;
    y = newY;
    dist = x * x + y * y;
    if (dist > 1.0f) {
        const float r = std::sqrt(dist);
        x /= r;
        y /= r;
        dist = 1.0f;
    }
}

void Pan2DKernelBase::Emitter::ComputeAngle() { angle = std::atan2(y, x); }

void Pan2DKernelBase::SpeakerConfig(int32_t numSpeakers, float frontAngle, float rearAngle) {
    mNumSpeakers = numSpeakers;
    mSpeakerFrontAngle = frontAngle * kDegrees;
    mSpeakerRearAngle = rearAngle * kDegrees;
    mSpeakers[kFrontLeft].Set(mSpeakerFrontAngle);
    mSpeakers[kCentre] = Speaker{1.0f, 0.0f};
    mSpeakers[kFrontRight].Set(-mSpeakerFrontAngle);
    mSpeakers[kRearLeft].Set(mSpeakerRearAngle);
    mSpeakers[kRearRight].Set(-mSpeakerRearAngle);
    mFrontProjection = 2.0f * std::cos(mSpeakerFrontAngle);
    InverseBasis(mSpeakers[kFrontRight], mSpeakers[kFrontLeft], mFrontXForm);
    InverseBasis(mSpeakers[kRearRight], mSpeakers[kFrontRight], mRightXForm);
    InverseBasis(mSpeakers[kRearLeft], mSpeakers[kRearRight], mRearXForm);
    InverseBasis(mSpeakers[kFrontLeft], mSpeakers[kRearLeft], mLeftXForm);
}

void Pan2DKernelBase::ComputeLevels2(const Emitter& e, float mainLevel, float normalization, float* row) const {
    const float l = 0.5f + 0.5f * e.y;
    const float scale = mainLevel * normalization / std::sqrt(l * l + (1.0f - l) * (1.0f - l));
    row[0] = l * scale;
    row[1] = (1.0f - l) * scale;
}

void Pan2DKernelBase::ComputeLevels5(const Emitter& e, float mainLevel, float centreLevel, float normalization,
                                     float* row) const {
    // Interior: by proximity to each speaker, front and rear shares by depth.
    float front = 0.5f + 0.5f * e.x;
    float rear = 1.0f - front;
    if (std::fabs(front) < 0.0005f) front = 0.0f;
    if (std::fabs(rear) < 0.0005f) rear = 0.0f;
    float fl = 1.0f - Distance(e, mSpeakers[kFrontLeft]) / 2.0f;
    float fr = 1.0f - Distance(e, mSpeakers[kFrontRight]) / 2.0f;
    float ct = 0.0f;
    if (mNumSpeakers == 5) ct = centreLevel * (1.0f - Distance(e, mSpeakers[kCentre]) / 2.0f);
    const float frontScale = ShareScale(front, ct * ct + fl * fl + fr * fr);
    fl *= frontScale, fr *= frontScale, ct *= frontScale;
    float rl = 1.0f - Distance(e, mSpeakers[kRearLeft]) / 2.0f;
    float rr = 1.0f - Distance(e, mSpeakers[kRearRight]) / 2.0f;
    const float rearScale = ShareScale(rear, rl * rl + rr * rr);
    rl *= rearScale, rr *= rearScale;
    const float interior = std::sqrt(std::max(0.0f, 1.0f - e.dist * e.dist));
    row[kFrontLeft] = fl * interior;
    row[kCentre] = ct * interior;
    row[kFrontRight] = fr * interior;
    row[kRearLeft] = rl * interior;
    row[kRearRight] = rr * interior;

    // Perimeter: the speaker pair around the azimuth, wrapped into [-front, 2π - front).
    float azimuth = e.angle;
    const float low = -mSpeakerFrontAngle;
    azimuth = low + std::fmod(std::fmod(azimuth - low, 2.0f * kPi) + 2.0f * kPi, 2.0f * kPi);
    const XForm* m;
    int32_t s1, s2;
    if (azimuth < mSpeakerFrontAngle) m = &mFrontXForm, s1 = kFrontRight, s2 = kFrontLeft;
    else if (azimuth < mSpeakerRearAngle) m = &mLeftXForm, s1 = kFrontLeft, s2 = kRearLeft;
    else if (azimuth < 2.0f * kPi - mSpeakerRearAngle) m = &mRearXForm, s1 = kRearLeft, s2 = kRearRight;
    else m = &mRightXForm, s1 = kRearRight, s2 = kFrontRight;
    const float sa = std::sin(azimuth), ca = std::cos(azimuth);
    float g1 = (*m)[0][0] * sa + (*m)[0][1] * ca;
    float g2 = (*m)[1][0] * sa + (*m)[1][1] * ca;
    float centre = 0.0f;
    if (m == &mFrontXForm && mNumSpeakers == 5) {
        const float moved = std::min(g1, g2) * centreLevel;
        g1 -= moved;
        g2 -= moved;
        centre = moved * mFrontProjection;
    }
    const float rss = std::sqrt(g1 * g1 + g2 * g2 + centre * centre);
    const float scale = rss > 0.0f ? e.dist / rss : 0.0f;
    row[s1] += g1 * scale;
    row[s2] += g2 * scale;
    row[kCentre] += centre * scale;

    float power = 0.0f;
    for (int32_t s = 0; s < kPanSpeakers; ++s) power += row[s] * row[s];
    const float gain = power > 0.0f ? mainLevel * normalization / std::sqrt(power) : 0.0f;
    for (int32_t s = 0; s < kPanSpeakers; ++s) row[s] *= gain;
}

void Pan2DKernel::EmitterConfig(int32_t numEmitters, float frontAngle, float rearAngle, float panAngle,
                                float panDistance, float panSize, float panTwist) {
    mNumEmitters = numEmitters;
    const float theta = -panAngle * kDegrees;
    const float tau = -panTwist * kDegrees;
    const float px = panDistance * std::cos(theta), py = panDistance * std::sin(theta);
    const float front = frontAngle * kDegrees, rear = rearAngle * kDegrees;
    auto place = [&](int32_t index, float offset) {
        const float a = theta + tau + offset;
        mEmitters[index].Set(px + panSize * std::cos(a), py + panSize * std::sin(a));
        mEmitters[index].ComputeAngle();
    };
    switch (numEmitters) {
    case 1:
        mEmitters[0].Set(px, py);
        mEmitters[0].angle = panDistance <= 0.0f ? theta + kPi : theta;
        break;
    case 2:
        place(0, front), place(1, -front);
        break;
    case 4:
        place(0, front), place(1, -front), place(2, rear), place(3, -rear);
        break;
    case 5:
        place(1, 0.0f), place(0, front), place(2, -front), place(3, rear), place(4, -rear);
        break;
    default:
        break;  // no layout for this count
    }
}

void Pan2DKernel::ComputeLevels(float mainLevel, float centreLevel, float normalization, PanLevels& out) const {
    const int32_t emitters = std::clamp(mNumEmitters, 0, kPanEmitters);
    for (int32_t e = 0; e < emitters; ++e) {
        if (mNumSpeakers == 2) ComputeLevels2(mEmitters[e], mainLevel, normalization, out[e]);
        else ComputeLevels5(mEmitters[e], mainLevel, centreLevel, normalization, out[e]);
    }
}

}  // namespace zt::audio::core
