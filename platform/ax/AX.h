#pragma once
// The audio DSP's voice mixer. 96 voices play PCM8, PCM16 or the console's 4-bit ADPCM from
// console memory with loops and sample-rate conversion into a main bus and auxiliary buses, one
// frame of 96 samples at 32 kHz (3 ms) at a time, driven by the audio interface's DMA (AI.h).
// Each frame: every running voice is mixed; each auxiliary bus with a callback is handed to it
// and what the callback leaves is added to the main bus; the main bus goes to the DMA buffer;
// then the frame callback runs. All of it runs as an interrupt, so code that changes a voice's
// parameter block directly does it with interrupts disabled, as the AXSetVoice calls do.
//
// Addresses in a parameter block count nibbles (ADPCM), bytes (PCM8) or 16-bit words (PCM16)
// from the start of console memory. An ADPCM frame is 8 bytes: a header byte (predictor index
// in the high nibble, scale shift in the low one) and 14 samples, high nibble first; so nibble
// addresses whose low four bits are 0 or 1 hold headers, never samples.

#include <cstdint>

inline constexpr uint32_t AX_MAX_VOICES = 96;
inline constexpr uint32_t AX_SAMPLE_RATE = 32000;
inline constexpr uint32_t AX_SAMPLES_PER_FRAME = 96;
inline constexpr uint32_t AX_PRIORITY_NODROP = 31;  // the highest priority; such a voice is never taken away
inline constexpr uint32_t AX_PRIORITY_LOWEST = 1;

enum : uint16_t { AX_PB_STATE_STOP = 0, AX_PB_STATE_RUN = 1 };
// A normal voice reloads its ADPCM history from the loop context when it loops; a stream keeps it.
enum : uint16_t { AX_PB_TYPE_NORMAL = 0, AX_PB_TYPE_STREAM = 1 };
enum : uint16_t { AX_PB_FORMAT_ADPCM = 0x00, AX_PB_FORMAT_PCM16 = 0x0A, AX_PB_FORMAT_PCM8 = 0x19 };
// Interpolation of the sample-rate converter: none (the newest input sample), linear between the
// last two input samples, or four taps with a low-pass at 8, 12 or 16 kHz.
enum : uint32_t { AX_SRC_TYPE_NONE = 0, AX_SRC_TYPE_LINEAR = 1, AX_SRC_TYPE_4TAP_8K = 2, AX_SRC_TYPE_4TAP_12K = 3, AX_SRC_TYPE_4TAP_16K = 4 };
// Output modes. In Pro Logic II mode every bus has four channels (left, right, left surround,
// right surround), bus C does not exist and its level slots carry the right-surround sends of
// the main bus and of buses A and B; the output is Lt = L - Ls, Rt = R + Rs.
enum : uint32_t { AX_MODE_STEREO = 0, AX_MODE_SURROUND = 1, AX_MODE_DPL2 = 2 };
enum : uint32_t { AX_AUX_A = 0, AX_AUX_B = 1, AX_AUX_C = 2 };

// Which of a voice's mix levels are heard, and which ramp by their delta every sample.
enum : uint32_t {
    AX_MIXER_CTRL_L = 0x00000001,
    AX_MIXER_CTRL_R = 0x00000002,
    AX_MIXER_CTRL_DELTA = 0x00000004,   // ramp of L and R
    AX_MIXER_CTRL_S = 0x00000008,
    AX_MIXER_CTRL_DELTA_S = 0x00000010,
    AX_MIXER_CTRL_A_L = 0x00010000,
    AX_MIXER_CTRL_A_R = 0x00020000,
    AX_MIXER_CTRL_A_DELTA = 0x00040000,
    AX_MIXER_CTRL_A_S = 0x00080000,
    AX_MIXER_CTRL_A_DELTA_S = 0x00100000,
    AX_MIXER_CTRL_B_L = 0x00200000,
    AX_MIXER_CTRL_B_R = 0x00400000,
    AX_MIXER_CTRL_B_DELTA = 0x00800000,
    AX_MIXER_CTRL_B_S = 0x01000000,
    AX_MIXER_CTRL_B_DELTA_S = 0x02000000,
    AX_MIXER_CTRL_C_L = 0x04000000,
    AX_MIXER_CTRL_C_R = 0x08000000,
    AX_MIXER_CTRL_C_DELTA = 0x10000000,
    AX_MIXER_CTRL_C_S = 0x20000000,
    AX_MIXER_CTRL_C_DELTA_S = 0x40000000,
    AX_MIXER_CTRL_DPL2 = 0x80000000,    // set by callers that place the voice in the four-channel field
};

// Which parts of a parameter block were changed since the last frame; the mixer clears them.
enum : uint32_t {
    AX_SYNC_USER_SRCSELECT = 0x00000001,
    AX_SYNC_USER_MIXCTRL = 0x00000002,
    AX_SYNC_USER_STATE = 0x00000004,
    AX_SYNC_USER_TYPE = 0x00000008,
    AX_SYNC_USER_MIX = 0x00000010,
    AX_SYNC_USER_ADDR = 0x00000040,
    AX_SYNC_USER_ADPCM = 0x00000080,
    AX_SYNC_USER_VE = 0x00000100,
    AX_SYNC_USER_SRC = 0x00000200,
    AX_SYNC_USER_ADPCMLOOP = 0x00000400,
    AX_SYNC_USER_SRCRATIO = 0x00000800,
    AX_SYNC_USER_RMTON = 0x00001000,
    AX_SYNC_USER_PRIORITY = 0x00002000,
};

// Levels are unsigned 1.15 (0x8000 is unity, up to almost 2); deltas are added every sample.
struct AXPBMIX {
    uint16_t vL;     int16_t vDeltaL;
    uint16_t vR;     int16_t vDeltaR;
    uint16_t vAuxAL; int16_t vDeltaAuxAL;
    uint16_t vAuxAR; int16_t vDeltaAuxAR;
    uint16_t vAuxBL; int16_t vDeltaAuxBL;
    uint16_t vAuxBR; int16_t vDeltaAuxBR;
    uint16_t vAuxCL; int16_t vDeltaAuxCL;
    uint16_t vAuxCR; int16_t vDeltaAuxCR;
    uint16_t vS;     int16_t vDeltaS;
    uint16_t vAuxAS; int16_t vDeltaAuxAS;
    uint16_t vAuxBS; int16_t vDeltaAuxBS;
    uint16_t vAuxCS; int16_t vDeltaAuxCS;
};

// The voice's own volume, applied before the mix levels; 1.15 like them.
struct AXPBVE {
    uint16_t currentVolume;
    int16_t currentDelta;
};

struct AXPBADDR {
    uint16_t loopFlag;
    uint16_t format;
    uint16_t loopAddressHi, loopAddressLo;
    uint16_t endAddressHi, endAddressLo;      // the last sample played
    uint16_t currentAddressHi, currentAddressLo;
};

// ADPCM decoding state: eight predictor pairs in 1/2048 units, the current header byte and the
// two previous output samples. `gain` is kept for callers and not used by the mixer.
struct AXPBADPCM {
    int16_t a[8][2];
    uint16_t gain;
    uint16_t pred_scale;
    int16_t yn1;
    int16_t yn2;
};

// Sample-rate conversion: input samples per output sample as unsigned 16.16, the fraction of
// the next input sample already passed, and the last four input samples (oldest first).
struct AXPBSRC {
    uint16_t ratioHi, ratioLo;
    uint16_t currentAddressFrac;
    int16_t last_samples[4];
};

// The ADPCM state to resume with when the voice jumps back to its loop address.
struct AXPBADPCMLOOP {
    uint16_t loop_pred_scale;
    int16_t loop_yn1;
    int16_t loop_yn2;
};

struct AXPB {
    uint32_t mixerCtrl;
    uint16_t state;
    uint16_t type;
    uint16_t srcSelect;  // AX_SRC_TYPE_*
    uint16_t rmtOn;      // routed to the remote speakers as well; not modelled here
    AXPBMIX mix;
    AXPBVE ve;
    AXPBADDR addr;
    AXPBADPCM adpcm;
    AXPBSRC src;
    AXPBADPCMLOOP adpcmLoop;
};

// Called when the voice is taken away to serve a request of higher priority; the argument is the
// voice. It runs on the thread that asked, with interrupts disabled, before AXAcquireVoice returns.
using AXVoiceCallback = void (*)(void* vpb);

struct _AXVPB {
    _AXVPB* next;           // in the mixer's list of acquired voices
    _AXVPB* prev;
    uint32_t priority;      // 0 while free
    AXVoiceCallback callback;
    void* userContext;
    uint32_t index;         // 0 to 95, fixed
    uint32_t sync;          // AX_SYNC_USER_* changes not yet seen by the mixer
    uint64_t acquired;      // order of acquisition: the oldest of the lowest priority goes first
    AXPB pb;
};
using AXVPB = _AXVPB;

// The auxiliary bus of one frame: AX_SAMPLES_PER_FRAME samples per channel, channel after
// channel (four in Pro Logic II mode, else three: left, right, surround), 16-bit scale in 32
// bits. What the callback leaves in the block is added to the main bus.
using AXAuxCallback = void (*)(int32_t* block, void* context);
using AXUserCallback = void (*)();

// Starts the mixer on the audio interface's DMA (initialising the interface when needed).
void AXInit();
void AXQuit();
bool AXIsInit();
void AXSetMode(uint32_t mode);
uint32_t AXGetMode();
// On, a limiter keeps the output below full scale instead of letting it clip.
void AXSetCompressor(uint32_t on);
AXUserCallback AXRegisterCallback(AXUserCallback callback);  // returns the previous one
void AXRegisterAuxCallback(uint32_t bus, AXAuxCallback callback, void* context);
void AXGetAuxCallback(uint32_t bus, AXAuxCallback* callback, void** context);

// A free voice, or else the oldest voice of the lowest priority below `priority` (its callback
// is told, with interrupts disabled), or null. The voice comes stopped and silent, every
// parameter cleared.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, void* userContext);
void AXFreeVoice(AXVPB* voice);
void AXSetVoicePriority(AXVPB* voice, uint32_t priority);

void AXSetVoiceState(AXVPB* voice, uint16_t state);
void AXSetVoiceType(AXVPB* voice, uint16_t type);
void AXSetVoiceRmtOn(AXVPB* voice, uint16_t on);
void AXSetVoiceSrcType(AXVPB* voice, uint32_t type);
void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src);
void AXSetVoiceSrcRatio(AXVPB* voice, float ratio);  // limited to 0..64
void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop);
void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr);
void AXSetVoiceLoop(AXVPB* voice, uint16_t loop);
void AXSetVoiceLoopAddr(AXVPB* voice, uint32_t address);
void AXSetVoiceEndAddr(AXVPB* voice, uint32_t address);
void AXSetVoiceCurrentAddr(AXVPB* voice, uint32_t address);
void AXSetVoiceVe(AXVPB* voice, const AXPBVE* ve);
void AXSetVoiceVeDelta(AXVPB* voice, int16_t delta);
void AXSetVoiceMix(AXVPB* voice, const AXPBMIX* mix);
void AXSetVoiceMixerCtrl(AXVPB* voice, uint32_t mixerCtrl);
uint32_t AXGetVoiceCurrentAddr(const AXVPB* voice);
