#pragma once
// The movie library's audio decoder plug-in interface: the movie player picks a plug-in whose
// IsFormatSupported accepts the stream's audio format id, creates it in memory of GetSize bytes,
// hands it the audio stream tap and asks it for blocks of interleaved 16-bit little-endian PCM.
// The other components' interfaces are in MovieComponents.h.

#include <cstdint>

#include "TwMalloc/ICoreAllocator.h"
#include "ztcore/QeEndian.h"

namespace zt::core::filesys {
struct TapStruct;
}

namespace zt::movie {

// A stream handle is the stream's tap.
using StreamHandle = zt::core::filesys::TapStruct*;

inline constexpr uint32_t AUDIO_FORMAT_GUID_MSIMAADPCM = Qe::Endian::make_id32('M', 'S', 'A', 'D');
inline constexpr uint32_t AUDIO_FORMAT_GUID_FLVIMAADPCM = Qe::Endian::make_id32('F', 'L', 'A', 'D');
inline constexpr uint32_t AUDIO_FORMAT_GUID_PCM = Qe::Endian::make_id32('P', 'C', 'M', ' ');
inline constexpr uint32_t AUDIO_FORMAT_GUID_QEXA_BLK = Qe::Endian::make_id32('Q', 'E', 'X', 'A');
inline constexpr uint32_t AUDIO_FORMAT_GUID_QELAYER3 = Qe::Endian::make_id32('Q', 'E', 'L', '3');
inline constexpr uint32_t AUDIO_FORMAT_GUID_UNKNOWNFORMAT = Qe::Endian::make_id32('A', '?', '?', '?');
inline constexpr uint32_t VIDEO_FORMAT_GUID_MJPG = Qe::Endian::make_id32('M', 'J', 'P', 'G');
inline constexpr uint32_t VIDEO_FORMAT_GUID_MPEG = Qe::Endian::make_id32('M', 'P', 'E', 'G');
inline constexpr uint32_t VIDEO_FORMAT_GUID_VP6 = Qe::Endian::make_id32('V', 'P', '6', '0');
inline constexpr uint32_t VIDEO_FORMAT_GUID_UNKNOWNFORMAT = Qe::Endian::make_id32('V', '?', '?', '?');

enum AudioFormat : uint32_t { AUDIOFORMAT_PCM16 = 0, AUDIOFORMAT_MAXNUM = 1 };

struct AudioDecoderInitParams {
    Qe::Allocator::ICoreAllocator* allocator = nullptr;
    uint32_t samplesPerSecond = 0;
    uint32_t numChannels = 0;
    uint32_t bitsPerSample = 0;
    uint32_t totalFrames = 0;
};

// One block of output: mData holds room for mSize bytes; mNumSamples is the frames asked for and,
// on return, the frames delivered. The audio renderer sets the format before decoding.
struct AudioRenderable {
    uint8_t* mData = nullptr;
    uint32_t mSize = 0;
    uint32_t mNumChannels = 0;
    uint32_t mNumSamples = 0;
    AudioFormat mFormat = AUDIOFORMAT_MAXNUM;
};

class IAudioDecoder {
public:
    virtual ~IAudioDecoder() = default;
    // False when the parameters are unusable or memory is short; the plug-in then holds nothing.
    virtual bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond, uint32_t numChannels,
                      uint32_t bitsPerSample, uint32_t totalFrames) = 0;
    virtual void Shutdown() = 0;
    virtual void SetStreamTapHandle(StreamHandle stream, int32_t requestId) = 0;
    virtual void Decode(AudioRenderable** renderables) = 0;
};

struct AudioDecoderDesc {
    uint32_t (*GetSize)();
    bool (*IsFormatSupported)(uint32_t formatId);
    // Constructs the plug-in in `memory` (GetSize bytes) and initialises it: 1, or 0 when Init
    // fails (the plug-in is then destroyed again and the memory holds nothing).
    int32_t (*CreateInstance)(void* memory, const AudioDecoderInitParams& params);
};

}  // namespace zt::movie
