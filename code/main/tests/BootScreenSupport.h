#pragma once
// What the boot tests share: a disc with strap textures made by our texture writer, the boot's
// file system brought up on it once, the stub display on the recording back end, and a reading of
// the recorded commands frame by frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/main/VykAppMan.h"
#include "platform/gx/GpRecorder.h"
#include "platform/os/OSTime.h"
#include "platform/sc/SCHost.h"

namespace boottest {

// A solid image of `width` x `height` in I8 of one grey level.
std::vector<uint8_t> SolidTexture(uint32_t width, uint32_t height, uint8_t grey);

// Once per process: the disc (its files below), systemInit, the file loader and the stub's buffers.
// Strap sets: English 4:3 and 16:9 whole; German A missing; Italian A cut short; Dutch A corrupt;
// Spanish A too large to allocate; French nothing at all. A is 64 x 32, B 64 x 32, the wide A 128 x 64, the icon 16 x 8.
void MountBootDisc();
// Before the first mount: the disc is the folder given (the demo disc) instead of the files above.
void UseDiscRoot(const std::string& root);

// One frame as the processor saw it.
struct Frame {
    OSTime time = 0;         // when the frame began (the exception callback's time)
    int warningAlpha = -1;   // TEV register 0's alpha for the warning quad
    int warningMap = -1;     // texture map of the warning quad
    bool warningDrawn = false;
    bool icon = false;       // the HOME icon's state was sent
    int iconAlpha = -1;
    bool iconDrawn = false;
    std::vector<std::string> iconVertices;
};

// The test application: logs the order of each frame's calls and the frame's start time.
class ScreenApp : public Vyk::VykAppMan {
public:
    ExceptionCallback GetExceptionCallback() override { return &OnException; }
    void InBootControllerDisconnection() override;

    static void OnException();
    static std::vector<char>& Calls();     // 'E' exception callback, 'D' disconnection check, 'R' retrace
    static std::vector<OSTime>& Times();   // one per exception callback
};

class BootScreen : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the textures for these settings through the pre-boot phase's texture step.
    void UseSettings(uint8_t language, bool wide);
    // The controller library started again: idle Remotes until a script is given.
    void ResetControllers();
    // Controllers from a script (times from now), or idle Remotes connected from the start.
    void UseScript(const char* text);
    // Runs the screen and splits what was drawn into frames.
    bool RunScreen();

    // Milliseconds of a frame from the first frame of the screen.
    double Ms(const Frame& f) const { return double(f.time - frames.front().time) / double(OSMillisecondsToTicks(1)); }
    // The index of the first frame of the main phase (full alpha).
    size_t MainStart() const;
    double MainMs(size_t i) const { return Ms(frames[i]) - Ms(frames[MainStart()]); }

    ScreenApp app;
    platform::gx::GpRecorder recorder;
    std::vector<Frame> frames;
};

// One frame at 60 Hz, in milliseconds.
inline constexpr double kFrameMs = 1000.0 / 60.0;

}  // namespace boottest
