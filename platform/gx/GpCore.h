#pragma once
// The processor core: the thread that consumes the command FIFO, and what it does besides
// decoding (tokens, draw-done, breakpoints, copies out of the embedded frame buffer).

#include <cstdint>
#include <span>

#include "platform/gx/GX.h"

namespace platform::gx::detail {

// CPU side of the FIFO.
void FifoInit(uint8_t* base, uint32_t size);      // waits for the processor to drain the old ring first
void FifoWrite(const uint8_t* bytes, uint32_t n);  // may wait for room
void FifoFlush();
uint8_t* FifoReadPtr();
uint8_t* FifoWritePtr();                           // flushed position
bool FifoReady();

void EnableBreakPoint(uint8_t* address);
void DisableBreakPoint();
GXBreakPtCallback SetBreakPointCallback(GXBreakPtCallback cb);
GXDrawSyncCallback SetDrawSyncCallback(GXDrawSyncCallback cb);
GXDrawDoneCallback SetDrawDoneCallback(GXDrawDoneCallback cb);
uint16_t TokenRegister();                         // as the calling thread may see it (handed over)
uint16_t TokenWritten();                          // as the processor last wrote it, seen or not
uint32_t DrawDoneSent();                           // draw-done markers written so far (CPU side)
void NoteDrawDoneSent();
void WaitDrawDone(uint32_t count);                 // until the count-th marker's interrupt has run
// A command the CPU can see the processor carry out (a token, a draw-done marker) ends at the
// FIFO's write position: the virtual clock's steps wait for the processor to get there once it
// is flushed. Past the last such command the processor draws on beside the steps.
void NoteSyncWritten();
// The frame buffer's planes, without the wait for the back end that EfbColor and EfbDepth make.
std::span<uint32_t> EfbColorPlane();
std::span<uint32_t> EfbDepthPlane();

}  // namespace platform::gx::detail
