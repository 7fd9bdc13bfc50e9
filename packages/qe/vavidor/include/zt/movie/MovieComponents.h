#pragma once
// The movie player's exchangeable components: video decoders, audio renderers, video and
// subtitle renderers and the operations on renderable buffers, their descriptors and init
// records, and the renderables that carry decoded data between them. The audio decoder
// interface is in MovieAudio.h. Virtual operations are declared in the order the player calls
// them by slot.

#include <cstdint>

#include "zt/movie/MovieAudio.h"

namespace zt::audio::core {
class System;
}

namespace zt::movie {

enum ColorSpaceFormat : int32_t {
    COLORSPACEFORMAT_YV12 = 0,
    COLORSPACEFORMAT_RGB24 = 1,
    COLORSPACEFORMAT_ARGB32 = 2,
    COLORSPACEFORMAT_YV12_TILED = 3,
    COLORSPACEFORMAT_INVALID = 4,
};

enum RenderableState : int32_t {
    RENDERABLESTATE_PREMODIFIED = 0,   // buffers open for writing by the decoder
    RENDERABLESTATE_POSTMODIFIED = 1,  // finished, readable by the renderer
    RENDERABLESTATE_NOTINITIALIZED = 2,
};

enum SUBTITLE_JUSTIFICATION : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2, TOP = 3, BOTTOM = 4 };

struct VideoRenderable;
using VideoRenderableCallback = void (*)(VideoRenderable* renderable);

// One decoded picture.
struct VideoRenderable {
    static constexpr uint32_t kMagicNumber = 0x37047734;

    VideoRenderable() = default;
    ~VideoRenderable() { mMagicNumber = 0; }
    VideoRenderable(const VideoRenderable&) = delete;
    VideoRenderable& operator=(const VideoRenderable&) = delete;

    // Bytes of each buffer of a width x height picture; formats that have no such layout leave
    // `sizes` as they are.
    static void GetDataBufSizes(uint32_t width, uint32_t height, ColorSpaceFormat format, uint32_t numBuffers,
                                uint32_t sizes[3]);

    struct CallbackParams {
        void* chunk = nullptr;   // the stream chunk the decoder read the picture from
        void* stream = nullptr;  // the tap it came from
    };

    RenderableState mState = RENDERABLESTATE_NOTINITIALIZED;
    uint32_t mMagicNumber = kMagicNumber;
    uint8_t* mData[3] = {};
    uint32_t mSize[3] = {};
    uint32_t mStride[3] = {};
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    ColorSpaceFormat mFormat = COLORSPACEFORMAT_INVALID;
    int32_t mFrameNumber = 0;  // continues across stitched requests
    uint32_t mNumBuffersUsed = 0;
    int32_t mUseCount = 0;
    bool mIsReadyToRender = false;
    CallbackParams mCBParams;
    void* mContext[3] = {};
    bool mDropFrameFlag = false;  // a repeat of the previous picture, no new data
    bool mFlipFlag = false;       // stored upside down
};

// The subtitle held for display; mData and mDataW point into the subtitle decoder's buffers.
struct SubtitleRenderable {
    const char* mData = nullptr;
    const uint16_t* mDataW = nullptr;
    int32_t mLength = 0;  // bytes of the wide text with its terminator
    int32_t mStartFrameNumber = -1;
    int32_t mEndFrameNumber = -1;  // exclusive; negative: no end
    int32_t mPosX = 0;
    int32_t mPosY = 0;
    int32_t mPosZ = 0;
    uint8_t mColorR = 0;
    uint8_t mColorG = 0;
    uint8_t mColorB = 0;
    uint8_t mColorA = 0;
    float mBoundingBoxWidth = 0.0f;
    float mBoundingBoxHeight = 0.0f;
    SUBTITLE_JUSTIFICATION mJustificationX = LEFT;
    SUBTITLE_JUSTIFICATION mJustificationY = LEFT;
    bool mIsReadyToRender = false;
};

struct VideoDecoderInitParams {
    Qe::Allocator::ICoreAllocator* allocator = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    ColorSpaceFormat colorSpaceFormat = COLORSPACEFORMAT_INVALID;
};

struct AudioRendererInitParams {
    Qe::Allocator::ICoreAllocator* allocator = nullptr;
    zt::audio::core::System* audioSystem = nullptr;
    uint32_t samplesPerSecond = 0;
    uint32_t numChannels = 0;
    float audioLength = 0.0f;  // seconds
};

class IVideoDecoder {
public:
    virtual ~IVideoDecoder() = default;
    virtual bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t width, uint32_t height) = 0;
    virtual void Shutdown() = 0;
    virtual ColorSpaceFormat GetDecodedFormat() = 0;
    // Calls `consumed` once the chunk's bytes are no longer needed, on every path; sets the
    // renderable's frame number, ready flag and drop flag.
    virtual bool Decode(const uint8_t* chunk, uint32_t chunkSize, int32_t frameNumber, VideoRenderable* renderable,
                        VideoRenderableCallback consumed) = 0;
    virtual int32_t GetCurrentFrameNumber() = 0;
    virtual bool IsVideoContentFlipped() = 0;
};

class ISubtitleDecoder {
public:
    virtual ~ISubtitleDecoder() = default;
    virtual void Init(Qe::Allocator::ICoreAllocator* allocator) = 0;
    virtual void Shutdown() = 0;
    virtual void SetStreamTapHandle(StreamHandle stream) = 0;
    virtual void Decode(int32_t frameNumber, SubtitleRenderable* renderable) = 0;
};

class IAudioRenderer {
public:
    using DecodeCallback = void (*)(AudioRenderable** renderables, IAudioDecoder* decoder);
    using FinishedCallback = void (*)(void* context);

    virtual ~IAudioRenderer() = default;
    virtual bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond, uint32_t numChannels,
                      float audioLength) = 0;
    virtual float GetRenderingDelay() = 0;
    virtual float GetRenderingPosition() = 0;  // milliseconds; negative when unknown
    virtual void AddAudioLength(float seconds) = 0;
    virtual void SetAudioDecodeCallback(DecodeCallback callback, IAudioDecoder* decoder) = 0;
    virtual void SetAudioFinishedCallback(FinishedCallback callback, void* context) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual void Begin() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
};

class IVideoRenderer {
public:
    using ReleaseCallback = void (*)(VideoRenderable* renderable, void* context);

    virtual ~IVideoRenderer() = default;
    virtual bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t width, uint32_t height) = 0;
    virtual void Shutdown() = 0;
    virtual uint32_t GetNumberOfVideoBuffers(ColorSpaceFormat format) = 0;
    virtual float GetRenderingDelay() = 0;
    // Called for a renderable once the renderer no longer displays it.
    virtual void SetReleaseRenderableCallback(ReleaseCallback callback, void* context) = 0;
    virtual void SetPositionX(float x) = 0;
    virtual void SetPositionY(float y) = 0;
    virtual void SetPositionZ(float z) = 0;
    virtual float GetPositionX() = 0;
    virtual float GetPositionY() = 0;
    virtual float GetPositionZ() = 0;
    virtual void SetScaleX(float x) = 0;
    virtual void SetScaleY(float y) = 0;
    virtual float GetScaleX() = 0;
    virtual float GetScaleY() = 0;
    virtual void Render(VideoRenderable* renderable) = 0;
};

class ISubtitleRenderer {
public:
    virtual ~ISubtitleRenderer() = default;
    virtual bool Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t width, uint32_t height) = 0;
    virtual void Shutdown() = 0;
    virtual void SetSubtitlePositionX(float x) = 0;
    virtual void SetSubtitlePositionY(float y) = 0;
    virtual void SetSubtitlePositionZ(float z) = 0;
    virtual float GetSubtitlePositionX() = 0;
    virtual float GetSubtitlePositionY() = 0;
    virtual float GetSubtitlePositionZ() = 0;
    virtual void SetSubtitleBoundingBoxWidth(float width) = 0;
    virtual void SetSubtitleBoundingBoxHeight(float height) = 0;
    virtual float GetSubtitleBoundingBoxWidth() = 0;
    virtual float GetSubtitleBoundingBoxHeight() = 0;
    virtual void SetVideoPositionX(float x) = 0;
    virtual void SetVideoPositionY(float y) = 0;
    virtual void SetVideoPositionZ(float z) = 0;
    virtual float GetVideoPositionX() = 0;
    virtual float GetVideoPositionY() = 0;
    virtual float GetVideoPositionZ() = 0;
    virtual void SetScaleX(float x) = 0;
    virtual void SetScaleY(float y) = 0;
    virtual float GetScaleX() = 0;
    virtual float GetScaleY() = 0;
    virtual void SetXJustification(SUBTITLE_JUSTIFICATION justification) = 0;
    virtual void SetYJustification(SUBTITLE_JUSTIFICATION justification) = 0;
    virtual SUBTITLE_JUSTIFICATION GetXJustification() = 0;
    virtual SUBTITLE_JUSTIFICATION GetYJustification() = 0;
    virtual void Render(SubtitleRenderable* renderable) = 0;
};

class IVideoRenderableOperations {
public:
    virtual ~IVideoRenderableOperations() = default;
    // Allocates and describes the renderable's buffers.
    virtual bool Prepare(VideoRenderable* renderable, uint32_t width, uint32_t height, ColorSpaceFormat format,
                         uint32_t numBuffers) = 0;
    virtual void Init(Qe::Allocator::ICoreAllocator* allocator) = 0;
    virtual void Shutdown() = 0;
    virtual void Release(VideoRenderable* renderable) = 0;    // frees the buffers
    virtual void PreModify(VideoRenderable* renderable) = 0;  // before the decoder writes
    virtual void PostModify(VideoRenderable* renderable) = 0; // before the renderer reads
};

struct VideoDecoderDesc {
    uint32_t (*GetSize)();
    bool (*IsFormatSupported)(uint32_t formatId);
    bool (*CreateInstance)(void* memory, const VideoDecoderInitParams* params);
};

struct AudioRendererDesc {
    uint32_t (*GetSize)();
    bool (*IsFormatSupported)(uint32_t formatId);
    bool (*CreateInstance)(void* memory, const AudioRendererInitParams* params);
};

}  // namespace zt::movie
