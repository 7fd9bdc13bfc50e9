#pragma once
// "Replay": the replay editor's bracket and its clock. EnterReplayEditor pauses the simulation,
// puts an editor clock over the recorded frames in the presentation's place and tells the game;
// LeaveReplayEditor puts a real-time clock back. Frames are counted from the oldest recorded one.
// The frame, speed and marker methods act only inside the bracket and on the clock it installed
// (outside it they change nothing and read 0); frames outside the recording are held to it; a
// speed that is neither an integer nor a float is ignored; when no editor clock can be made the
// presentation keeps its own.

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_REPLAY_METHODS(X)                                                                              \
    X(EnterReplayEditor) X(LeaveReplayEditor) X(GetReplayMaxFrames) X(GetReplayFrameFromStart)                \
    X(SetReplayFrameFromStart) X(SkipToReplayFrameFromStart) X(GetReplayStartMarkerFrameFromStart)            \
    X(GetReplayEndMarkerFrameFromStart) X(SetReplaySpeed) X(TakeScreenshot) X(SaveScreenshot)

namespace Vyk {
class ReplayEditorTimeController;
}

namespace Vyk::FE {

class ReplayEditorCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 11;
    static const char* const kMethodNames[kNumMethods];

    ReplayEditorCmdTranslator() : OvoBaseCmdTranslator("Replay") {}
    void Initialize() override;

    static bool IsInEditor() { return sInEditor; }
    // The editor's clock while the bracket is open and the presentation still follows it.
    static ReplayEditorTimeController* EditorClock();

#define CORVALO_REPLAY_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_REPLAY_METHODS(CORVALO_REPLAY_DECLARE)
#undef CORVALO_REPLAY_DECLARE

private:
    // Main thread. The clock is the presentation's; this only remembers which one it installed.
    static inline bool sInEditor = false;
    static inline ReplayEditorTimeController* sEditorClock = nullptr;
};

}  // namespace Vyk::FE
