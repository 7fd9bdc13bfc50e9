#pragma once
// The home-button menu: a modal menu the game runs on top of a paused frame. Ours is a small
// stand-in with three items (close, back to the console's menu, reset), driven by the Remotes'
// records the game hands to HBMCalc and drawn with GX into the caller's view, each item with the
// label the layout archive of the console language gives it.
//
// A frame of the menu is HBMUpdateSound, HBMCalc, then HBMDraw inside the caller's set-up: an
// orthographic view of -304..304 by -228..228 menu units (y up), or -304 x adjust.x .. 304 x
// adjust.x wide once HBMSetAdjustFlag(true). HBMDraw sets its own vertex format, channel, stage
// and blending and loads position matrix 0; it leaves projection, viewport and scissor alone.
//
// Controls: the pointer focuses the item under it, the +Control Pad moves the focus, A chooses
// the focused item, HOME (and B, when the back flag is set) closes the menu. A button already
// held when the menu opens must be let go before it counts.

#include <cstdint>

struct KPADStatus;

// What HBMCalc reports: the menu is still running, or how it ended.
enum HBMSelectBtnNum : int32_t {
    HBM_SELECT_NULL = -1,    // nothing chosen yet
    HBM_SELECT_HOMEBTN = 0,  // closed: back to the game
    HBM_SELECT_BTN1 = 1,     // back to the console's menu
    HBM_SELECT_BTN2 = 2,     // reset
};

// Sound events the menu reports to the sound callback, with the item concerned as `num`
// (-1 for none). They are raised by HBMCalc and delivered by the next HBMUpdateSound; the
// opening's by HBMInit itself.
inline constexpr int32_t HBM_SOUND_OPEN = 0;
inline constexpr int32_t HBM_SOUND_FOCUS = 1;
inline constexpr int32_t HBM_SOUND_SELECT = 2;
inline constexpr int32_t HBM_SOUND_CLOSE = 3;

// The game's answer: 0 leaves the sound to the menu, which plays the event's sound from the speaker
// archive on the Remote driving the menu; anything else means the game played it itself.
using HBMSoundCallback = int32_t (*)(int32_t event, int32_t num);

struct HBMVec2 {
    float x, y;
};

// What the game hands to HBMCreate. Of the archives our menu reads the layout archive, for the
// items' labels (platform/hbm/HBMLayout.h), and the speaker archive, for the sounds the Remote
// driving the menu plays (platform/hbm/HBMSpeaker.h); both must stay loaded while the menu
// exists. Any other content (or none) will do: without labels the items are drawn bare, without
// speaker sounds the menu is silent.
struct HBMDataInfo {
    void* layoutBuf;          // layout archive of the console language
    uint32_t layoutBufSize;   // its size in bytes: nothing beyond is read
    void* spkSeBuf;           // speaker sound archive
    uint32_t spkSeBufSize;    // its size in bytes: nothing beyond is read
    void* msgBuf;             // message table
    void* configBuf;          // configuration text
    void* mem;                // work memory
    HBMSoundCallback sound_callback;  // may be null
    int32_t backFlag;         // non-zero: B closes the menu as HOME does
    int32_t region;           // console language of the archives
    int32_t cursor;           // pointer shape; ours has one
    int32_t messageFlag;
    uint32_t configBufSize;
    uint32_t memSize;
    float frameDelta;         // frames of 60 Hz that one HBMCalc stands for (1 at 60 Hz)
    HBMVec2 adjust;           // scale of the menu's x and y while the adjust flag is set
    void* pAllocator;         // unused: our menu allocates nothing
};

// Device types of a controller entry.
inline constexpr int32_t HBM_DEVTYPE_REMOTE = 0;
inline constexpr int32_t HBM_DEVTYPE_BOARD = 3;  // a Balance Board: it cannot work the menu

struct HBMKPadData {
    const KPADStatus* kpad;   // the channel's newest record; null when nothing is connected
    int32_t use_devtype;      // an HBM_DEVTYPE_ value
};

// One frame of controller input: the records of Remote channels 0 to 3.
struct HBMControllerData {
    HBMKPadData wiiCon[4];
};

bool HBMCreate(const HBMDataInfo* info);   // false (and no menu) for a null record
// Takes the sound archive and a work buffer; false without a buffer. Sound events go to the
// callback only once this has succeeded.
bool HBMCreateSound(const void* soundData, void* buffer, uint32_t size);
void HBMInit();                            // opens the menu: fades in, the focus on "close"
void HBMSetAdjustFlag(bool wide);          // widen the menu by adjust.x for a 16:9 view
void HBMUpdateSound();                     // delivers the sound events of the last HBMCalc and plays them
HBMSelectBtnNum HBMCalc(const HBMControllerData* data);  // one frame; data may be null (no input)
void HBMDraw();                            // draws the current frame of the menu
void HBMStartBlackOut();                   // fades the picture to black over the next frames
