#pragma once
// The software sample player: the input plug-in of a voice. It queues play requests, feeds a
// sample's chunks to the decoder its codec names, decodes one mixer frame at a time at the
// sample's own rate and channel count, loops, honours start times and seek tables, and fades to
// silence on stop.
//
// Sample header (big-endian bit fields, most significant first): optional 'H' chunk header; format
// version 4; codec 4; channels - 1 6; rate 18; play type 2; loop 1; sample count 29; then 32-bit
// words: loop start (loop flag), samples in memory (play type 2), loop-start stream offset (loop
// and play type 1, or play type 2 with the loop start in the tail). Memory data follows.

#include <atomic>
#include <cstdint>

#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/Timer.h"

namespace zt::core::filesys { struct ChunkInfo; struct TapStruct; }

namespace zt::audio::core {

class Decoder;
class StreamPool;
struct StreamDesc;

enum SndPlayerCodec : uint8_t {
    SNDPLAYER_CODEC_XAS_INT = 0,
    SNDPLAYER_CODEC_QELAYER3_INT = 1,
    SNDPLAYER_CODEC_SIGN16BIG_INT = 2,
    SNDPLAYER_CODEC_QEXMA = 3,
    SNDPLAYER_CODEC_XAS1_INT = 4,
    SNDPLAYER_CODEC_QELAYER31_INT = 5,
    SNDPLAYER_CODEC_QELAYER32PCM_INT = 6,
    SNDPLAYER_CODEC_QELAYER32SPIKE_INT = 7,
    SNDPLAYER_CODEC_GCADPCM = 8,
    SNDPLAYER_CODEC_MAX = 9,
};

struct FileInfo {
    uint8_t numChannels;
    int32_t sampleRate;
    int32_t numSamples;
    SndPlayerCodec codec;
};

// A header's fields, unpacked.
struct SampleHeader {
    uint8_t formatVersion, codec, numChannels, playType;
    bool loop;
    int32_t sampleRate, numSamples, loopStart, samplesInMemory, loopStartStreamOffset;
    uint32_t size;  // bytes of the header, prefix included
};

// What a loader learns from checking a sample file before playing it from memory.
enum class SampleFileCheck : uint8_t {
    kOk,
    kTruncatedHeader,
    kBadFormat,       // format version above 1
    kNoChannels,      // rate 0 counts here too
    kBadPlayType,     // play type 3
    kNoDecoder,       // a codec without a decoder (0, 1, 3, 8)
    kBadChunk,        // a chunk smaller than its header or past the data
    kCountMismatch,   // chunks' samples differ from the header's count
    kBadAdpcmBlock,   // codec 8: a data block, channel data or loop outside the sample
};
const char* SampleFileCheckName(SampleFileCheck check);
SampleFileCheck ValidateSampleFile(const void* data, uint32_t size);

enum RequestState : uint8_t {
    REQUESTSTATE_FREE = 0,
    REQUESTSTATE_QUEUED = 1,
    REQUESTSTATE_FEEDING = 2,
    REQUESTSTATE_FEEDCOMPLETE = 3,
    REQUESTSTATE_COMPLETE = 4,
};

enum ParseReturn : int32_t { PARSE_RETURN_MORE_DATA_NEEDED = 0, PARSE_RETURN_CHUNK = 1, PARSE_RETURN_CHUNK_END_REQ = 2 };

class SndPlayer1 : public PlugIn {
public:
    static constexpr int32_t kFeedSlots = 20;
    static constexpr float kMaxHandle = 4194304.0f;
    static constexpr int32_t kDeclickSamples = 16;

    explicit SndPlayer1(const PlugIn& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static bool CreateInstance(void* memory, const Param* constructorParams);
    void ReleaseEvent() override;
    void EventEvent(uint32_t eventIndex, Param* params) override;
    uint32_t GetPpuTicksEvent() const override { return mTimerHandle.mCpuTicks; }
    static int32_t PreProcess(PlugIn* plugIn, Mixer* mixer, bool discontinuity, int32_t numSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

    // Null-safe readers of a header; `size` bounds every read (UINT32_MAX: trusted memory).
    static bool UnpackHeader(const void* header, uint32_t size, SampleHeader* out);
    static void GetFileInfo(const void* header, FileInfo* info);
    static uint32_t DecoderGuidOf(uint8_t codec);  // 0 when the codec has no decoder id
    // The seven slots of event 0 (play), the out handle last; a null name plays from memory.
    static void SetPlayParams(Param* params, const void* header, double startTime = 0.0, const char* fileName = nullptr,
                              double streamFileOffset = 0.0, uint32_t streamPoolId = 0, bool expel = false);
    static ParseReturn Format0ChunkParser(uint8_t* data, uint32_t available, uint32_t* chunkSize);
    static ParseReturn Format1ChunkParser(uint8_t* data, uint32_t available, uint32_t* chunkSize);
    // Stream file names come from data: only relative names that stay below the disc's folders
    // are played (no "..", no leading separator, no device prefix, no control characters).
    static bool IsSafeStreamName(const char* name);
    // Given to the stream pool. It may run on any thread, so it only marks the loss; the timer
    // removes the requests.
    static void StreamLostCallback(void* context);

    struct Request;
    struct FeedDesc {
        const uint8_t* pChunk;   // the chunk's header, in memory or in a stream's buffer
        zt::core::filesys::ChunkInfo* pChunkInfo;  // the stream chunk, null for memory data
        zt::core::filesys::TapStruct* pRwCoreStream;
        int32_t samples;         // to deliver from it
        int32_t played;
        uint8_t feedState;       // 0 free, 1 fed, 2 decoded
        uint8_t requestIndex;
    };

    TimerHandle mTimerHandle;
    Request* mpRequests = nullptr;      // ring of mMaxRequests, in the external block
    float* mpRequestHandle = nullptr;   // last handle issued (events, system lock)
    uint32_t* mpNumUnexecutedPlayHandlers = nullptr;
    void* mpExternal = nullptr;
    FeedDesc mFeedDesc[kFeedSlots] = {};
    Decoder* mpLoadedDecoder = nullptr;
    float mCurrentRequestHandle = 0.0f;
    float mCurrentRequestSampleRate = 0.0f;
    int32_t mCurrentRequestSamplesPlayed = 0;
    int32_t mCurrentRequestNumSamples = 0;
    float mLastRequestHandleProcessed = 0.0f;
    float mLastRequestHandleSuccessfullyProcessed = 0.0f;
    float mPreviousSampleRate = 0.0f;
    uint8_t mPreviousChannels = 0;
    uint16_t mSamplesRequested = 0;
    float* mpDeclick = nullptr;         // one per output channel, in the plug-in's memory
    uint8_t mMaxChannels = 0;
    uint8_t mNextFreeRequest = 0;
    uint8_t mNextRequestToFree = 0;
    uint8_t mCurrentRequest = 0;
    uint8_t mMaxRequests = 1;
    uint8_t mDcOffsetsGathered = 0;
    uint8_t mNumDeclickSamples = 0;
    uint8_t mNextFeedSlotToFill = 0;
    uint8_t mNextFeedSlotToFree = 0;
    uint8_t mTimerAdded = 0;
    std::atomic<uint8_t> mStreamLost{0};  // set by the stream-lost callback, handled by the timer

private:
    static void ZtacTimerClient(void* context, float period);
    static uint32_t PlayHandler(Command* record);
    static uint32_t StopHandler(Command* record);
    static uint32_t ModifyStartTimeHandler(Command* record);
    float IssuePlay(const Param* params, bool withSeek);
    bool StartRequest(uint8_t index);
    bool FeedNext(uint8_t index, bool newFeed, bool seek);
    bool SubmitChunk(uint8_t index, const uint8_t* chunk, zt::core::filesys::ChunkInfo* info, bool newFeed, bool seek);
    const uint8_t* NextMemoryChunk(Request& r);
    const uint8_t* NextStreamChunk(uint8_t index, zt::core::filesys::ChunkInfo** info);
    bool ReadsFromMemory(const Request& r) const;
    bool QueueRead(Request& r, int32_t fileOffset);
    bool ReadHeaderChunk(uint8_t index);
    void StreamRanDry(uint8_t index);
    void HandleStreamLoss();
    void ForgetLostStreams();
    void EndRequest(uint8_t index);
    void RemoveRequest(uint8_t index);
    void RemoveAllRequests();
    void AdvanceCurrentRequest();
    void FeedCleanup();
    bool IsActive(const Request& r) const;
};

}  // namespace zt::audio::core
