#include "code/pres/timecontrollers/ReplayEditorTimeController.h"

#include <cmath>

#include "code/main/VykAppMan.h"
#include "dataman/DataMan.h"
#include "input/InputVYK.h"

namespace Vyk {

using DataSystem::kTimeControllerTimeDirection_Advancing;
using DataSystem::kTimeControllerTimeDirection_Rewinding;

// ---- the replay editor's clock ----

ReplayEditorTimeController::ReplayEditorTimeController(DataSystem::DataMan& dataMan)
    : mImpl(new Implementation{dataMan, {0, 0.0f, 0.0f, kTimeControllerTimeDirection_Advancing}}) {
    Reset();
    sNewest = this;
}

ReplayEditorTimeController::~ReplayEditorTimeController() {
    if (sNewest == this) sNewest = nullptr;
}

void ReplayEditorTimeController::Reset() { Reset(mImpl->mDataMan.GetLastFrameNumberWritten()); }

void ReplayEditorTimeController::Reset(uint32_t frame) {
    mImpl->mTimeInfo = {frame, 0.0f, 0.0f, kTimeControllerTimeDirection_Advancing};
    mImpl->mUnAccounteddT = 0.0f;
    mImpl->mReplaySpeed = 0.0f;
}

void ReplayEditorTimeController::JumpToFrame(uint32_t frame) { Reset(frame); }

void ReplayEditorTimeController::SkipToFrame(uint32_t frame) {
    Implementation& m = *mImpl;
    m.mReplaySpeed = 0.0f;
    m.mTimeInfo._delta = 0.0f;
    m.mTimeInfo._rate = 0.0f;
    const uint32_t current = m.mTimeInfo._frame;
    if (current > frame) m.mTimeInfo._frame = m.mDataMan.SkipBackward(current, current - frame);
    else if (current < frame) m.mTimeInfo._frame = m.mDataMan.SkipForward(current, frame - current);
}

void ReplayEditorTimeController::SetSpeed(float speed) {
    if (!std::isfinite(speed)) speed = 0.0f;  // an infinite speed has no step to play by
    mImpl->mReplaySpeed = speed;
    mImpl->mTimeInfo._rate = speed;
    mImpl->mTimeInfo._TimeDirection = speed >= 0.0f ? kTimeControllerTimeDirection_Advancing : kTimeControllerTimeDirection_Rewinding;
}

float ReplayEditorTimeController::StepOf(float speed) {
    if (speed == 0.0f || !std::isfinite(speed)) return 0.0f;
    return std::fabs((1.0f / 60.0f) / speed);
}

uint32_t ReplayEditorTimeController::WholeFrames(float& unaccounted, float step) {
    if (!(step > 0.0f) || !(unaccounted > step)) return 0;
    // Counted in one division: a long pause or a tiny step costs no loop pass per frame.
    const double u = unaccounted, s = step;
    double n = std::floor(u / s);
    double rest = u - n * s;
    // An exact multiple keeps one whole step as the fraction. Float sums of play time (1/30 and
    // 1/60 are not exact) land a hair either side of a multiple, so a rest within 1/10000 of a
    // step counts as none.
    if (rest <= s * 1e-4) n -= 1.0, rest += s;
    if (rest > s) rest = s;
    if (n > double(UINT32_MAX)) n = double(UINT32_MAX);  // the store stops the skip at its ends anyway
    unaccounted = float(rest);
    return n > 0.0 ? uint32_t(n) : 0u;
}

void ReplayEditorTimeController::Update(float dt) {
    Implementation& m = *mImpl;
    if (m.mReplaySpeed == 0.0f) return;
    // Time that is not a finite, non-negative amount plays nothing.
    if (!std::isfinite(dt) || dt < 0.0f) return;
    const float step = StepOf(m.mReplaySpeed);
    m.mUnAccounteddT += dt;
    const uint32_t n = WholeFrames(m.mUnAccounteddT, step);
    const float fraction = m.mUnAccounteddT / step;
    if (m.mReplaySpeed < 0.0f) {
        m.mTimeInfo._TimeDirection = kTimeControllerTimeDirection_Rewinding;
        m.mTimeInfo._frame = m.mDataMan.SkipBackward(m.mTimeInfo._frame, n);
    } else {
        m.mTimeInfo._TimeDirection = kTimeControllerTimeDirection_Advancing;
        m.mTimeInfo._frame = m.mDataMan.SkipForward(m.mTimeInfo._frame, n);
    }
    m.mTimeInfo._delta = fraction;
}

DataSystem::ITimeController::TimeInfo ReplayEditorTimeController::GetCurrentTime() const { return mImpl->mTimeInfo; }

// ---- the manual clock ----

ManualTimeController::ManualTimeController(DataSystem::DataMan& dataMan)
    : mImpl(new Implementation{dataMan, {dataMan.GetLastFrameNumberWritten(), 1.0f, 0.0f, kTimeControllerTimeDirection_Advancing}}) {}

ManualTimeController::~ManualTimeController() = default;

void ManualTimeController::Update(float) { Step(VYKApp ? VYKApp->GetSimInput(0) : nullptr); }

void ManualTimeController::Step(const Input::InputVYK* input) {
    if (!input) return;
    Implementation& m = *mImpl;
    if (input->State(Input::kIS_DebugReplayPreviousFrame) || input->State(Input::kIS_DebugReplayPreviousFrameStep))
        m.mTimeInfo._frame = m.mDataMan.GetPreviousFrameNumber(m.mTimeInfo._frame);
    else if (input->State(Input::kIS_DebugReplayNextFrame) || input->State(Input::kIS_DebugReplayNextFrameStep))
        m.mTimeInfo._frame = m.mDataMan.GetNextFrameNumber(m.mTimeInfo._frame);
}

DataSystem::ITimeController::TimeInfo ManualTimeController::GetCurrentTime() const { return mImpl->mTimeInfo; }

}  // namespace Vyk
