#pragma once
// Gains of a source's channels (emitters) on up to five speakers in the horizontal plane: pairwise
// vector-base panning on the speaker circle plus an interior term by distance, so a source can
// move through the listening area as well as around it. x is forward, y to the left; angles
// count counter-clockwise from straight ahead. A level row holds five gains in speaker order
// front left, centre, front right, rear left, rear right (with two speakers: left, right).

#include <cstdint>

namespace zt::audio::core {

inline constexpr int32_t kPanSpeakers = 5;
inline constexpr int32_t kPanEmitters = 5;
using PanLevels = float[kPanEmitters][kPanSpeakers];

class Pan2DKernelBase {
public:
    struct Speaker {
        float x = 0.0f, y = 0.0f;
        void Set(float angle);  // radians
    };
    struct Emitter {
        float x = 0.0f, y = 0.0f;
        float dist = 0.0f;  // squared distance from the centre, at most 1
        float angle = 0.0f;
        void Set(float x, float y);  // pulled onto the unit circle when outside it
        void ComputeAngle();
    };
    using XForm = float[2][2];

    void SpeakerConfig(int32_t numSpeakers, float frontAngle, float rearAngle);  // degrees

    Speaker mSpeakers[kPanSpeakers];  // front left, centre, front right, rear left, rear right
    int32_t mNumSpeakers = 0;         // 2, 4 or 5
    float mSpeakerFrontAngle = 0.0f;  // radians
    float mSpeakerRearAngle = 0.0f;
    float mFrontProjection = 0.0f;
    XForm mFrontXForm = {}, mRightXForm = {}, mRearXForm = {}, mLeftXForm = {};

protected:
    void ComputeLevels2(const Emitter& e, float mainLevel, float normalization, float* row) const;
    void ComputeLevels5(const Emitter& e, float mainLevel, float centreLevel, float normalization, float* row) const;
};

class Pan2DKernel : public Pan2DKernelBase {
public:
    // Places the emitters (angles in degrees; a positive pan angle is to the right). Counts other
    // than 1, 2, 4 and 5 place nothing.
    void EmitterConfig(int32_t numEmitters, float frontAngle, float rearAngle, float panAngle, float panDistance,
                       float panSize, float panTwist);
    // One row per emitter of the count, never past the fifth; emitters the count did not place
    // keep where they were (at the centre when never placed).
    void ComputeLevels(float mainLevel, float centreLevel, float normalization, PanLevels& out) const;

    int32_t mNumEmitters = 0;
    Emitter mEmitters[kPanEmitters];
};

}  // namespace zt::audio::core
