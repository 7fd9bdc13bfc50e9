#pragma once
// The observers that ask for slow motion when a skater grinds or wipes out, updated at the end of
// every active step, grind first. Their curves and requests come with the slow-motion work; until
// then each update is named on the call trace.

namespace Vyk {

class SlowMotionObserver {
public:
    virtual ~SlowMotionObserver() = default;
    virtual void Update() = 0;
};

class GrindSlowMotionObserver : public SlowMotionObserver {
public:
    void Update() override;
};

class WipeoutSlowMotionObserver : public SlowMotionObserver {
public:
    void Update() override;
};

}  // namespace Vyk
