#pragma once
// The host side of the video interface: the console's video settings and where shown frames go.
// Console code never needs this header.

#include <cstdint>
#include <string>

#include "platform/os/OSTypes.h"

namespace platform::vi {

// The console's TV format (VI_NTSC and kin) and whether a component cable is attached; set them
// before VIInit.
void SetTvFormat(uint32_t format);
void SetDTVStatus(bool attached);

// Every frame shown from then on is written as "frame_NNNNNN.png" (numbered from 0) into the
// folder, which must exist; an empty name stops the dump. Returns false when the folder is missing.
// Frames are encoded on host writer threads; changing the folder first waits until every frame
// dumped so far is in its file, and so does the process's exit.
bool SetFrameDumpFolder(const std::string& folder);
uint32_t DumpedFrameCount();  // frames handed to the writers, or counted while held
// While held, each frame shown takes its number but is not written: the files written once the
// hold ends are numbered as a dump of the whole run would number them.
void HoldFrameDump(bool held);
// A text the next flushed frame carries into its dumped file as "Note" (the game's own account of
// what it drew); it stays for the frames after until changed.
void SetFrameNote(const std::string& note);
// Waits until every frame dumped so far is in its file.
void FinishFrameDump();
// Frames that could not be written (only the first is reported).
uint32_t FrameDumpFailures();

// Writes one 4:2:2 YCbCr frame buffer (width x height pixels, `stride` bytes a line) as an RGB PNG
// with the given gamma index; a retrace other than 0 goes into the file as its text "Retrace" (the
// retrace that first showed the frame), a note that is not empty as "Note". Returns false when the
// file cannot be written.
bool WriteFramePng(const std::string& path, const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride,
                   uint32_t gamma, uint32_t retrace = 0, const std::string& note = {});

// Receives every frame as it is first shown, beside the frame dump and at the same moment: the
// 4:2:2 frame (null: a black one), its size, line stride and gamma index, and the retrace. Called
// as an interrupt, holding the interrupt lock: a sink copies what it needs and returns.
using FrameSink = void (*)(const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride, uint32_t gamma,
                           uint32_t retrace, void* context);
void SetFrameSink(FrameSink sink, void* context);

// The retrace count for a host thread (one that is not the console's: it must not take the
// interrupt lock, which would make it a console thread): read without a lock.
uint32_t HostRetraceCount();

// The table the frame dump applies to each RGB byte for a gamma index (the identity at index 9).
void FrameGammaTable(uint32_t gamma, uint8_t table[256]);

// The shown frame's YCbCr pixel pair at (x even, y) converted to two RGB pixels (BT.601 studio range).
void YCbCrPairToRgb(const uint8_t ycbcr[4], uint8_t rgb[6]);

// Retrace period of the configured mode, in time-base ticks.
int64_t RetracePeriod();

// The time the video's retraces count from (retrace n is due n periods later while the rate
// stays), once the video has been set up.
bool RetraceOrigin(OSTime* origin);
// When the latest retrace due by `time` was due; false when none was.
bool LatestRetraceDueBy(OSTime time, OSTime* due);

}  // namespace platform::vi
