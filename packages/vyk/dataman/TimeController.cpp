#include "dataman/TimeController.h"

#include "dataman/DataMan.h"

namespace DataSystem {

RealTimeController::RealTimeController(DataMan* dataMan, float normalSimRate, const IQueryForCurrentUpdateRate* rateQuery)
    : mImpl{dataMan,
            rateQuery,
            kInvalidFrameNumber,
            1.0f,
            dataMan ? dataMan->GetLastFrameNumberWritten() : 0,
            0.0f,
            0.0f,
            normalSimRate,
            normalSimRate} {}

void RealTimeController::Update(float elapsedSeconds) {
    if (!(elapsedSeconds > 0.0f)) return;
    if (!mImpl.mQueryForCurrentUpdateRate) return;
    mImpl.mLastKnownSimRate = mImpl.mQueryForCurrentUpdateRate->GetCurrentUpdateRate();
    if (mImpl.mLastKnownSimRate > 0.0f && mImpl.mDataMan)
        mImpl.mFrameNumberToRestore = mImpl.mDataMan->GetLastFrameNumberWritten();
}

ITimeController::TimeInfo RealTimeController::GetCurrentTime() const {
    TimeInfo info;
    info._frame = mImpl.mFrameNumberToRestore;
    info._delta = mImpl.mFractionalFrameToRestore;
    info._rate = mImpl.mLastKnownSimRate > 0.0f ? mImpl.mNormalSimRate / mImpl.mLastKnownSimRate : 0.0f;
    info._TimeDirection = kTimeControllerTimeDirection_Advancing;
    return info;
}

}  // namespace DataSystem
