#pragma once
// The menu's speaker sounds (SpeakerSe.arc): one short mono sound an event, played from the
// speaker of the Remote driving the menu. All fields are big-endian; the file is read in place.
//
//   HBMSpeakerHeader
//   count x HBMSpeakerEntry
//   the sounds: signed 16-bit samples at the header's rate, anywhere after the entries
//
// An archive that is not one (wrong magic or version, short, a sound beyond its end) plays
// nothing; an event without an entry is silent.

#include <array>
#include <cstdint>

#include "ztcore/Endian.h"

inline constexpr uint32_t kHBMSpeakerMagic = 0x48425345;  // "HBSE"
inline constexpr uint16_t kHBMSpeakerVersion = 1;
inline constexpr uint32_t kHBMSpeakerMinRate = 1000, kHBMSpeakerMaxRate = 48000;
inline constexpr uint32_t kHBMSpeakerMaxSeconds = 2;  // longest sound an entry may hold
inline constexpr int kHBMSoundEvents = 4;             // HBM_SOUND_OPEN .. HBM_SOUND_CLOSE

struct HBMSpeakerHeader {
    zt::core::be<uint32_t> magic;    // kHBMSpeakerMagic
    zt::core::be<uint16_t> version;  // kHBMSpeakerVersion
    zt::core::be<uint16_t> count;    // entries that follow, at most one an event
    zt::core::be<uint32_t> rate;     // samples a second of every sound
};
static_assert(sizeof(HBMSpeakerHeader) == 12);

struct HBMSpeakerEntry {
    zt::core::be<uint16_t> event;    // an HBM_SOUND_ value
    zt::core::be<uint16_t> reserved;
    zt::core::be<uint32_t> offset;   // of the first sample, from the start of the file
    zt::core::be<uint32_t> samples;  // 1 .. rate x kHBMSpeakerMaxSeconds
};
static_assert(sizeof(HBMSpeakerEntry) == 12);

namespace platform::hbm {

struct SpeakerSound {
    const uint8_t* samples = nullptr;  // big-endian 16-bit; null: the event is silent
    uint32_t count = 0;
};
struct SpeakerSounds {
    uint32_t rate = 0;
    std::array<SpeakerSound, kHBMSoundEvents> sounds{};
};

// The sounds of a speaker archive of `size` bytes; false (and no sounds) when it is not one.
bool ReadSpeakerArchive(const void* archive, uint32_t size, SpeakerSounds& out);

// The speakers' output for the next `frames` stereo samples at the output rate (32 kHz): what the
// Remotes play, added to `stereo` with saturation. Called once a block of the audio output, as
// an interrupt; each call moves the sounds on.
void RenderSpeaker(int16_t* stereo, uint32_t frames);

// Sounds started since the last HBMCreate, for tests: the event and the Remote of each.
struct SpeakerStart {
    int32_t event;
    int32_t channel;
};
int SpeakerStarts(SpeakerStart* out, int max);

}  // namespace platform::hbm
