#pragma once
// The clocks the presentation restores recorded frames by outside live play. The replay editor's
// clock plays the store at any speed, forwards or backwards, and jumps or skips to a frame; the
// manual clock steps one stored frame at a time on the debug replay inputs. Both always say they
// are in a replay. The replay editor's script global installs the editor's clock.

#include <cstdint>
#include <memory>

#include "dataman/TimeController.h"

namespace DataSystem {
class DataMan;
}
namespace Vyk::Input {
class InputVYK;
}

namespace Vyk {

class ReplayEditorTimeController : public DataSystem::ITimeController {
public:
    explicit ReplayEditorTimeController(DataSystem::DataMan& dataMan);
    ~ReplayEditorTimeController() override;
    ReplayEditorTimeController(const ReplayEditorTimeController&) = delete;
    ReplayEditorTimeController& operator=(const ReplayEditorTimeController&) = delete;

    void Reset();  // to the newest stored frame, stopped
    void Reset(uint32_t frame);
    void JumpToFrame(uint32_t frame);  // as Reset(frame)
    // Stops playback and moves through the store towards `frame`, landing on a stored frame.
    void SkipToFrame(uint32_t frame);
    // Recorded frames per frame of play: 0 stops, negative plays backwards. A speed that is not a
    // finite number stops playback.
    void SetSpeed(float speed);

    TimeInfo GetCurrentTime() const override;
    void Update(float dt) override;
    bool IsInReplay() const override { return true; }

    // The time one recorded frame lasts at this speed, (1/60) / |speed|; 0 at speed 0.
    static float StepOf(float speed);
    // Whole frames in `unaccounted` seconds of play at `step` seconds a frame, counted at once;
    // `unaccounted` keeps the rest, which lies in (0, step]: a remainder of exactly one step is
    // not turned into a frame until more time arrives.
    static uint32_t WholeFrames(float& unaccounted, float step);
    // The editor clock made last, while it lives (null once it is deleted). Main thread.
    static const ReplayEditorTimeController* Newest() { return sNewest; }

private:
    struct Implementation {
        DataSystem::DataMan& mDataMan;
        TimeInfo mTimeInfo;
        float mReplaySpeed = 0.0f;
        float mUnAccounteddT = 0.0f;
    };
    std::unique_ptr<Implementation> mImpl;
    static inline const ReplayEditorTimeController* sNewest = nullptr;
};

class ManualTimeController : public DataSystem::ITimeController {
public:
    explicit ManualTimeController(DataSystem::DataMan& dataMan);
    ~ManualTimeController() override;
    ManualTimeController(const ManualTimeController&) = delete;
    ManualTimeController& operator=(const ManualTimeController&) = delete;

    TimeInfo GetCurrentTime() const override;
    // Steps on the first player's simulation input; the elapsed time is not used.
    void Update(float dt) override;
    bool IsInReplay() const override { return true; }
    // One step on `input` (null: none): a previous-frame input wins over a next-frame one.
    void Step(const Input::InputVYK* input);

private:
    struct Implementation {
        DataSystem::DataMan& mDataMan;
        TimeInfo mTimeInfo;
    };
    std::unique_ptr<Implementation> mImpl;
};

}  // namespace Vyk
