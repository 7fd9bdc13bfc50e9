#pragma once
// The video interface: it scans an external frame buffer (4:2:2 YCbCr, two bytes a pixel) out to
// the television once per field, at the render mode's rate of platform time. Changes made with the
// set calls take effect at the next retrace after VIFlush.

#include <cstdint>

struct GXRenderModeObj;

// TV formats, the standard part of a render mode's viTVmode.
enum : uint32_t { VI_NTSC = 0, VI_PAL = 1, VI_MPAL = 2, VI_DEBUG = 3, VI_DEBUG_PAL = 4, VI_EURGB60 = 5 };
// Scan modes, the low two bits of viTVmode.
enum : uint32_t { VI_INTERLACE = 0, VI_NON_INTERLACE = 1, VI_PROGRESSIVE = 2 };
enum : uint32_t { VI_XFBMODE_SF = 0, VI_XFBMODE_DF = 1 };

// Output gamma: index 9 is 1.0; below it 0.1 to 0.9, above it 1.1 to 1.9, then 2.0, 2.5 and 3.0.
enum VIGamma : uint32_t { VI_GM_0_1 = 0, VI_GM_1_0 = 9, VI_GM_2_0 = 19, VI_GM_2_5 = 20, VI_GM_3_0 = 21 };

using VIRetraceCallback = void (*)(uint32_t retraceCount);

void VIInit();
void VIConfigure(const GXRenderModeObj* mode);
void VISetNextFrameBuffer(void* frameBuffer);
void* VIGetNextFrameBuffer();
void* VIGetCurrentFrameBuffer();   // the one being scanned out
void VIFlush();
void VIWaitForRetrace();           // until the next retrace has happened
void VISetBlack(bool black);
void VISetGamma(VIGamma gamma);
uint32_t VIGetRetraceCount();
uint32_t VIGetNextField();         // 1 for the upper field, 0 for the lower; always 1 when progressive
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb);
uint32_t VIGetTvFormat();
uint32_t VIGetDTVStatus();         // 1 when a component cable is attached
