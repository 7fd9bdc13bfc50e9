#pragma once
// The clocks with which the presentation chooses the frame number and fraction to restore. The
// real-time controller follows live play: the newest frame, at the simulation's current rate.

#include <cstdint>

namespace DataSystem {

class DataMan;

enum eTimeControllerTimeDirection : int32_t {
    kTimeControllerTimeDirection_Rewinding = 0,
    kTimeControllerTimeDirection_Advancing = 1,
};

class ITimeController {
public:
    struct TimeInfo {
        uint32_t _frame = 0;
        float _delta = 0.0f;  // between the frame before _frame (0.0) and _frame (1.0)
        float _rate = 0.0f;
        eTimeControllerTimeDirection _TimeDirection = kTimeControllerTimeDirection_Advancing;
    };

    virtual ~ITimeController() = default;
    virtual TimeInfo GetCurrentTime() const = 0;
    virtual void Update(float elapsedSeconds) = 0;
    virtual bool IsInReplay() const = 0;
};

class IQueryForCurrentUpdateRate {
public:
    virtual float GetCurrentUpdateRate() const = 0;
    virtual ~IQueryForCurrentUpdateRate() = default;
};

class RealTimeController : public ITimeController {
public:
    RealTimeController(DataMan* dataMan, float normalSimRate, const IQueryForCurrentUpdateRate* rateQuery);

    TimeInfo GetCurrentTime() const override;
    void Update(float elapsedSeconds) override;
    bool IsInReplay() const override { return false; }

private:
    struct Implementation {
        DataMan* mDataMan;
        const IQueryForCurrentUpdateRate* mQueryForCurrentUpdateRate;
        uint32_t mFrameNumberToRestore;
        float mFractionalFrameToRestore;
        uint32_t mLastFrameNumberToRestore;
        float mLastFractionalFrameToRestore;
        float mUnAccounteddT;
        float mNormalSimRate;
        float mLastKnownSimRate;
    };
    Implementation mImpl;
};

}  // namespace DataSystem
