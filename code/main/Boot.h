#pragma once
// The program's boot: the steps `main` takes before the game's own systems exist (disc,
// allocator, file system, a stub display of its own, the Remote libraries), the
// health-and-safety screen drawn on that stub display, then the application's game boot and its
// main loop. Everything here runs on the main thread.
//
// The globals are plain statics of the boot code, declared here so that tests can look at them.

#include <cstdint>
#include <string>

#include "platform/gx/GX.h"

class AppMan;
struct TPLPalette;

namespace boot {

inline constexpr int32_t SCREEN_WIDTH = 640;
inline constexpr int32_t SCREEN_HEIGHT = 480;
inline constexpr uint32_t kFifoSize = 0x100000;
inline constexpr uint32_t kWpadWorkAreaSize = 0x4B000;
inline constexpr const char kEUBuildFile[] = "data/buildID.EU";

// Screen timings, in milliseconds.
inline constexpr uint32_t kFadeMs = 500;
inline constexpr uint32_t kScreenMs = 20000;
inline constexpr uint32_t kFirstPressMs = 1000;  // presses before this are ignored
inline constexpr float kIconFadeMs = 250.0f;
inline constexpr float kIconHoldMs = 1000.0f;

extern bool isEUBuild;
extern bool isWideScreen;
extern bool isUsingDeviceBuffers;
extern GXRenderModeObj Rmodeobj;
extern void* gx_fifo_p;
extern GXFifoObj* gx_fifo_obj;
extern void* xfb_p[2];
extern uint32_t fbSize;
extern int32_t draw_xfb_idx;
extern int32_t disp_xfb_idx;
extern const uint8_t vfilter[7];

extern bool warningAdisplayed;
extern GXColor gColor;
// The loaded texture files (null when absent) and their sizes in bytes.
extern TPLPalette* tpl;
extern TPLPalette* tplB;
extern TPLPalette* hbtpl;
extern uint32_t tplSize, tplBSize, hbtplSize;
extern GXTexObj gx_tex_obj, gx_tex_objB, gx_hb_tex_obj;
extern float gRectHalfWidth, gRectHalfHeight;
extern float gHbiWidth, gHbiHeight;
extern bool gHomeButtonOn;
extern uint8_t gHBIconMode;  // 0 fading in, 1 holding, 2 fading out
extern int64_t gHBIconTime;
extern uint8_t gHBIconAlpha;

// Step 1: disc, the category allocator as the default, the file-system manager (kept when one
// already exists), "dvd:" as current directory and search path, the region flag.
void systemInit();
// The stub display.
void initGXMemory();  // an allocation that fails leaves its pointer null
void initDisplay();
void initGx();
void setupViewport();
void cleanUpStub();
// The allocator pair handed to the Remote library.
void* alloc32(uint32_t size);
int32_t free32(void* block);

// One frame of the screen (the quads of the textures that loaded), copied out and shown.
void renderWarning();
// The screen itself: fades, the two warnings and the controller rules. Every frame runs the
// application's exception callback, then InBootControllerDisconnection, then renderWarning.
// False when a host stop request ended it early.
bool HealthAndSafetyScreen(AppMan* app);

// Loads a texture file whole into the System category and binds it. On a missing, short,
// unallocatable or refused file `*out` is null and 0 is returned; otherwise the file's size.
uint32_t LoadPalette(TPLPalette** out, const char* path);
// Takes image 0 of a bound file into a texture object; false when there is none.
bool TextureFromPalette(TPLPalette* palette, uint32_t size, GXTexObj* obj);
void FreePalette(TPLPalette** palette, uint32_t* size);

// "data/strap/" + region + "_strap" + letter + "_" + language + ("_ws" | "_pd") + ".tpl".
std::string StrapTextureName(uint8_t language, bool euBuild, bool wide, char letter);

// A host request to stop (the frame limit of --frames). Checked once a frame by the screen and
// by the application's timer; null means never.
using StopCheck = bool (*)();
void SetStopCheck(StopCheck check);
bool StopRequested();

// `main`'s twelve steps after the host is set up; returns the program's exit code.
int Main(int argc, char** argv);

}  // namespace boot
