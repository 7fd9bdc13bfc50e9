#pragma once
// The movie audio plug-ins. Each reads audio chunks from the stream tap it is given: a table of
// 32-bit big-endian words (g, the samples per channel of the chunk, then one offset per channel,
// counted from the end of the table) and the channels' data; it decodes into per-channel float
// buffers of rate / 16 samples and writes interleaved 16-bit little-endian frames.

#include <cstdint>

#include "thread/Mutex.h"
#include "zt/movie/MovieAudio.h"
#include "zt/movie/QeLayer3DecF.h"
#include "zt/movie/QexaDecoder.h"

namespace zt::core::filesys {
struct ChunkInfo;
}

namespace zt::movie {

inline constexpr uint32_t kMaxAudioChannels = 6;

// One chunk's table, checked against the chunk: every channel's data lies inside it. Channel k's
// bytes run to the next higher channel offset or the chunk's end.
struct AudioChunkPayload {
    uint32_t samples = 0;  // g
    const uint8_t* data[kMaxAudioChannels] = {};
    uint32_t bytes[kMaxAudioChannels] = {};
};
bool ParseAudioChunkPayload(const uint8_t* chunk, uint32_t size, uint32_t channels, AudioChunkPayload& out);

// Truncated toward zero and clipped to the 16-bit range.
int16_t AudioSampleToPcm16(float v);

// The fields and the chunk walk both plug-ins share.
class MovieAudioDecoderBase : public IAudioDecoder {
public:
    MovieAudioDecoderBase() = default;
    ~MovieAudioDecoderBase() override = default;

    void SetStreamTapHandle(StreamHandle stream, int32_t requestId) override;
    void Decode(AudioRenderable** renderables) override;

    uint32_t TotalSamplesDecoded() const { return mTotalSamplesDecoded; }
    uint32_t ChannelBufferSize() const { return mDecoderChannelBufSize; }

protected:
    // Decodes into the channel buffers from their fill positions towards `wanted` samples; the
    // count the last decoder asked gave.
    virtual int32_t DecodeStep(int32_t wanted, int32_t fill[kMaxAudioChannels]) = 0;
    // Feeds the codec decoders from one checked chunk.
    virtual void FeedChunk(const AudioChunkPayload& payload) = 0;

    // Refuses 0 or more than 6 channels and rates below 16 (a buffer of rate / 16 = 0 samples
    // would never move on); stores the common fields.
    bool InitCommon(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond, uint32_t numChannels,
                    uint32_t bitsPerSample);
    void* Allocate(size_t bytes, const char* name);
    void FreeBlock(void* block);
    bool ReadNextChunk();

    zt::core::filesys::ChunkInfo* mCurrentChunk = nullptr;
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    int32_t mCurrentStreamRequestId = 0;
    int32_t mNextStreamRequestId = 0;
    StreamHandle mStreamTapHandle = nullptr;
    Qe::Thread::Mutex mNextStreamRequestIdMutex;
    uint32_t mNumChannels = 0;
    uint32_t mBitsPerSample = 0;
    uint32_t mSamplesPerSecond = 0;
    float* mDecoderBufStart = nullptr;
    float* mDecoderChannelBuf[kMaxAudioChannels] = {};
    int32_t mDecoderChannelBufSize = 0;
    long mDecoderChannelOffeset[kMaxAudioChannels] = {};
    uint32_t mTotalSamplesDecoded = 0;
};

class AudioDecoder_QEXA final : public MovieAudioDecoderBase {
public:
    AudioDecoder_QEXA() = default;
    ~AudioDecoder_QEXA() override { Shutdown(); }

    static const AudioDecoderDesc& GetDecoderDesc();
    static uint32_t GetSize() { return sizeof(AudioDecoder_QEXA); }
    static bool IsFormatSupported(uint32_t formatId) { return formatId == AUDIO_FORMAT_GUID_QEXA_BLK; }
    static int32_t CreateInstance(void* memory, const AudioDecoderInitParams& params);

    bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond, uint32_t numChannels,
              uint32_t bitsPerSample, uint32_t totalFrames) override;
    void Shutdown() override;

    Snd::CQEXABLKDecf* Codec(uint32_t channel) { return channel < mNumChannels ? mXABLKDecoder + channel : nullptr; }

private:
    int32_t DecodeStep(int32_t wanted, int32_t fill[kMaxAudioChannels]) override;
    void FeedChunk(const AudioChunkPayload& payload) override;

    Snd::CQEXABLKDecf* mXABLKDecoder = nullptr;
};

// One decoder for one or two channels (its stream carries both), one per channel beyond two.
class AudioDecoder_QeLayer3 final : public MovieAudioDecoderBase {
public:
    AudioDecoder_QeLayer3() = default;
    ~AudioDecoder_QeLayer3() override { Shutdown(); }

    static const AudioDecoderDesc& GetDecoderDesc();
    static uint32_t GetSize() { return sizeof(AudioDecoder_QeLayer3); }
    static bool IsFormatSupported(uint32_t formatId) { return formatId == AUDIO_FORMAT_GUID_QELAYER3; }
    static int32_t CreateInstance(void* memory, const AudioDecoderInitParams& params);

    bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond, uint32_t numChannels,
              uint32_t bitsPerSample, uint32_t totalFrames) override;
    void Shutdown() override;

    uint32_t NumCodecs() const { return mNumDecoders; }
    Snd::CQeLayer3DecF* Codec(uint32_t i) { return i < mNumDecoders ? mQeLayer3Decoder + i : nullptr; }

private:
    int32_t DecodeStep(int32_t wanted, int32_t fill[kMaxAudioChannels]) override;
    void FeedChunk(const AudioChunkPayload& payload) override;

    Snd::CQeLayer3DecF* mQeLayer3Decoder = nullptr;
    uint32_t mNumDecoders = 0;
};

// Plain 16-bit little-endian PCM, interleaved as the renderer takes it (an AVI's wave chunks):
// the chunks are copied out frame by frame. A chunk's odd byte or partial frame at its end is
// dropped with it.
class AudioDecoder_PCM16 final : public IAudioDecoder {
public:
    AudioDecoder_PCM16() = default;
    ~AudioDecoder_PCM16() override { Shutdown(); }

    static const AudioDecoderDesc& GetDecoderDesc();
    static uint32_t GetSize() { return sizeof(AudioDecoder_PCM16); }
    static bool IsFormatSupported(uint32_t formatId) { return formatId == AUDIO_FORMAT_GUID_PCM; }
    static int32_t CreateInstance(void* memory, const AudioDecoderInitParams& params);

    // Refuses anything but 16 bits and 1 to 6 channels.
    bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond, uint32_t numChannels,
              uint32_t bitsPerSample, uint32_t totalFrames) override;
    void Shutdown() override;
    void SetStreamTapHandle(StreamHandle stream, int32_t requestId) override;
    void Decode(AudioRenderable** renderables) override;

    uint32_t TotalSamplesDecoded() const { return mTotalSamplesDecoded; }

private:
    bool ReadNextChunk();

    zt::core::filesys::ChunkInfo* mCurrentChunk = nullptr;
    uint32_t mChunkOffset = 0;  // bytes of the current chunk already copied
    StreamHandle mStreamTapHandle = nullptr;
    int32_t mCurrentStreamRequestId = 0;
    int32_t mNextStreamRequestId = 0;
    Qe::Thread::Mutex mNextStreamRequestIdMutex;
    uint32_t mNumChannels = 0;
    uint32_t mTotalSamplesDecoded = 0;
};

}  // namespace zt::movie
