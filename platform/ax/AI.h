#pragma once
// The audio interface: DMA of 16-bit stereo samples (big-endian, left then right) from console
// memory to the output at 32 kHz. Once started, the DMA plays the block last given to AIInitDMA
// again and again; each time a block starts, the DMA callback runs as an interrupt, so the
// mixer can prepare the block after it. Time is the platform clock: a block of n samples lasts
// n / 32000 s of it.

#include <cstdint>

inline constexpr uint32_t AI_SAMPLE_RATE = 32000;

using AIDCallback = void (*)();

void AIInit(uint8_t* stack);  // the stack is not needed here; pass null
void AIReset();               // stops the DMA and forgets the callback
bool AICheckInit();
AIDCallback AIRegisterDMACallback(AIDCallback callback);  // returns the previous one
// The next block: a console address aligned to 32 bytes and a length in bytes, a multiple of 32.
void AIInitDMA(uint32_t startAddr, uint32_t length);
void AIStartDMA();
void AIStopDMA();
uint32_t AIGetDMAStartAddr();
uint32_t AIGetDMALength();
uint32_t AIGetDSPSampleRate();
