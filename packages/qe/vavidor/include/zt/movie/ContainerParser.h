#pragma once
// The movie library's chunked container: chunks of a four-character tag, a little-endian size
// that counts the 8 header bytes, and the payload. The parse function hands each classified
// chunk to the taps in two deliveries, its 8-byte header (to the discard tap) and then its
// payload (to the tap of its type); headers are consumed whole into the ContainerHeader.
// A corrupt chunk (a size below its own header, a subtitle entry shorter than its head, or a
// chunk the stream's buffer cannot hold) ends the request with both parsed flags set, so no
// reader waits for a header that will never come.

#include <atomic>
#include <cstdint>

#include "ztfilesystem/Stream.h"

namespace zt::movie {

enum ChunkType : int32_t {
    CHUNKTYPE_UNKNOWN = 0,
    CHUNKTYPE_VIDEO = 1,
    CHUNKTYPE_AUDIO = 2,
    CHUNKTYPE_SUBTITLE = 3,
    CHUNKTYPE_DATA = 4,
};

// Codec numbers of the audio header's representation tag.
inline constexpr uint32_t kAudioCodecQexa = 10;
inline constexpr uint32_t kAudioCodecQeLayer3 = 23;

class IContainerParser {
public:
    struct ContainerHeader {
        std::atomic<int32_t> videoHeaderParsed{0};
        std::atomic<int32_t> audioHeaderParsed{0};
        bool hasVideo = false;
        bool flipVideo = false;
        uint32_t videoGUID = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t numFrames = 0;
        float fps = 0.0f;
        bool hasAudio = false;
        uint32_t audioGUID = 0;
        uint32_t audioSamplesPerSecond = 0;
        uint32_t audioNumChannels = 0;
        uint32_t audioBitsPerSample = 0;
        float audioLength = 0.0f;
        uint32_t audioNumFrames = 0;
        ContainerHeader();
    };
    struct FilterContext {
        struct {
            ChunkType chunkType = CHUNKTYPE_UNKNOWN;
            uint32_t chunkSize = 0;  // payload bytes still to deliver
        } chunkInfo;
        char subtitleFilterContext[4] = {};
        char audioFilterContext[2] = {};  // track code; zero: SCHl/SCDl
        char dataFilterContext[4] = {};
    };
};

struct StreamerContext {
    const char* streamEnd = nullptr;
    uint64_t fileLength = 0;
    uint64_t bytesSoFar = 0;
    bool audioOnly = false;
    uint32_t chunkCount = 0;
    uint32_t bufferLowWatermark = 0;
    uint32_t bufferHighWatermark = 0;
    bool* pBufferIsFilling = nullptr;
    bool enableWatermarks = false;
    IContainerParser::ContainerHeader* header = nullptr;
    // The largest chunk the stream can offer whole (Stream::LargestChunk); a larger one is corrupt.
    // 0: not known.
    uint32_t maxChunkSize = 0;
};

// Bytes of a subtitle entry's head before its text.
inline constexpr uint32_t kSubtitleEntryHeadBytes = 32;

class ContainerParser_QeChunk {
public:
    static int32_t DiscoverFormat(const uint8_t* first8);  // 0 recognised, 1 not
    static zt::core::filesys::ParseReturnValue ParseFunction(void* data, uint32_t available, int32_t requestId,
                                                             void* streamerContext,
                                                             zt::core::filesys::StreamFilterFunction filter,
                                                             void* filterContext, uint32_t* consumed);
    // Filters: called as (FilterContext*, bytes at the position).
    static bool HeaderFilterFunc(void* context, ...);
    static bool SubtitleHeaderFilterFunc(void* context, ...);
    static bool VideoFilterFunc(void* context, ...);
    static bool AudioFilterFunc(void* context, ...);
    static bool SubtitleFilterFunc(void* context, ...);
    static bool DataFilterFunc(void* context, ...);
    static bool NULLFilterFunc(void* context, ...);
    static bool UpdateStreamerContext(StreamerContext& ctx, uint32_t consumed, bool checkEndTag, const uint8_t* tag);
    static bool NeedToBufferMoreData(StreamerContext& ctx, uint32_t available);
};

}  // namespace zt::movie
