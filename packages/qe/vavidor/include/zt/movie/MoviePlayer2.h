#pragma once
// The movie player: queued playback requests are set up one at a time by a decode thread (file,
// container, stream and taps, video decoder from the registered descriptors) which decodes
// pictures ahead into a fixed pool of renderables; the render thread calls RenderNextFrame once
// per displayed frame, which shows the oldest decoded picture that is not late by the movie clock
// and draws the subtitle of that frame.
//
// A movie's audio is decoded by a registered audio decoder and played by a registered audio
// renderer, whose playing position is then the movie clock; a request of the same container,
// size, rate and audio format as the one before it (and without subtitles of its own) is stitched
// to it: same streams, decoders and renderers, frame numbers running on. A looping request plays
// again until the player is shut down. A request may name a separate audio file to play instead
// of the movie's own audio, choose one of the movie's audio tracks by its code, and take the
// movie's data chunks of one tag through a callback.

#include <atomic>
#include <cstdint>

#include "thread/Mutex.h"
#include "thread/Semaphore.h"
#include "thread/Thread.h"
#include "zt/movie/ContainerParser.h"
#include "zt/movie/MovieComponents.h"
#include "ztcore/Stopwatch.h"

namespace zt::audio::core {
class Voice;
class PlugIn;
}  // namespace zt::audio::core

namespace zt::movie {

class VideoRenderableManager;
class SubtitleDecoder;

enum MoviePlayer2State : int32_t {
    STATE_CREATED = 0,
    STATE_PLAYING = 1,
    STATE_PAUSED = 2,
    STATE_SHUTDOWN = 3,
    STATE_ERROR = 4,
};

inline constexpr uint32_t kMoviePathBytes = 128;

// What the caller asks for; copied when queued.
struct PlaybackRequest {
    char movieFilePath[kMoviePathBytes] = {};
    uint32_t movieFileOffset = 0;
    uint32_t movieFileSize = 0;  // 0: the whole file
    bool preloadMovie = false;   // read the movie data into memory before it plays
    bool disableAudio = false;
    // The audio track to play: a movie may carry several, each under its two-character code (its
    // header SH and data SD followed by the code). Zero: the track without a code (SCHl, SCDl).
    char audioContext[2] = {};
    char subtitleFilePath[kMoviePathBytes] = {};  // empty: none
    uint32_t subtitleFileOffset = 0;
    uint32_t subtitleFileSize = 0;
    bool preloadSubtitle = true;
    char subtitleContext[4] = {};  // tag of the subtitle chunks to show; zero: any
    bool loop = false;             // plays again when finished, until the player is shut down
    // A separate audio file (a chunked file of audio chunks) played instead of the movie's own
    // audio; empty: none. Such a request is never stitched to another.
    char audioFilePath[kMoviePathBytes] = {};
    uint32_t audioFileOffset = 0;
    uint32_t audioFileSize = 0;  // 0: the rest of the file
    bool preloadAudio = true;    // read the audio file part into memory before it plays
    // Data chunks of this tag go to dataCallbackFunc, one with each frame decoded and the rest
    // when the movie's frames are done; no callback: they are skipped. Chunked movies only.
    char dataContext[4] = {};
    void (*dataCallbackFunc)(const void* data, uint32_t size, void* context) = nullptr;
    void* dataCallbackContext = nullptr;
};

// The clock of the pictures: milliseconds since the first shown frame, paused with the player.
// With an audio renderer it is the audio's playing position. Between the position's updates,
// and should the position stop moving (the audio ended before the pictures, or starved), the
// stopwatch carries the clock on from the position's last change, so the pictures never wait
// for audio that does not come.
class MovieTimer {
public:
    MovieTimer() : mStopwatch(zt::core::timer::Stopwatch::UnitsMilliseconds) {}
    float GetElapsedTime();
    void Restart() {
        mStopwatch.Reset();
        mStopwatch.Start();
        mLastAudioPosition = -1.0f;
        mLastAudioChange = 0.0f;
    }
    void Stop() { mStopwatch.Stop(); }
    void Start() { mStopwatch.Start(); }
    void SetAudioRenderer(IAudioRenderer* renderer) {
        mAudioRenderer = renderer;
        mLastAudioPosition = -1.0f;
        mLastAudioChange = float(mStopwatch.GetElapsedTime());
    }
    IAudioRenderer* GetAudioRenderer() const { return mAudioRenderer; }
    // Stopwatch milliseconds since the audio position last moved; 0 without audio.
    float GetAudioStallTime() const {
        return mAudioRenderer ? float(mStopwatch.GetElapsedTime()) - mLastAudioChange : 0.0f;
    }

private:
    zt::core::timer::Stopwatch mStopwatch;
    IAudioRenderer* mAudioRenderer = nullptr;
    float mLastAudioPosition = -1.0f;
    float mLastAudioChange = 0.0f;  // stopwatch milliseconds
};

class MoviePlayer2 {
public:
    static constexpr uint32_t kMaxFailedRequests = 10;
    static constexpr uint32_t kMaxQueuedRequests = 8;
    static constexpr uint32_t kMaxVideoDecoders = 4;
    static constexpr uint32_t kMaxAudioDecoders = 4;
    static constexpr uint32_t kMaxAudioRenderers = 4;
    static constexpr float kAudioGiveUpMs = 1000.0f;  // the last picture waits this long for still audio
    static constexpr uint32_t kMaxVideoRenderables = 8;
    static constexpr uint32_t kFramesPerProgressCheck = 10000;  // 10 s of 1 ms waits
    static constexpr uint32_t kMaxPixels = 1280 * 720;           // largest picture the pool takes

    MoviePlayer2(Qe::Allocator::ICoreAllocator* allocator, zt::audio::core::System* system,
                 zt::audio::core::Voice* masterVoice, zt::audio::core::PlugIn* dac);
    ~MoviePlayer2();  // Shutdown must have been called
    MoviePlayer2(const MoviePlayer2&) = delete;
    MoviePlayer2& operator=(const MoviePlayer2&) = delete;

    // Configuration: effective only before the first request.
    void SetMovieStreamerParams(uint32_t bufferSize, int32_t greedyThreshold, int32_t readBlockSize,
                                uint32_t lowWatermark, uint32_t highWatermark);
    void SetAudioStreamerParams(uint32_t bufferSize, int32_t greedyThreshold, int32_t readBlockSize);
    void SetSubtitleStreamerParams(uint32_t bufferSize, int32_t greedyThreshold, int32_t readBlockSize);
    void SetNumVideoRenderables(uint32_t count);  // 1 to kMaxVideoRenderables
    void SetColorSpaceFormat(ColorSpaceFormat format);
    void SetVideoRenderer(IVideoRenderer* renderer);  // also installs the release callback
    void SetSubtitleRenderer(ISubtitleRenderer* renderer);
    void SetVideoRenderableOperations(IVideoRenderableOperations* operations);
    bool RegisterVideoDecoder(const VideoDecoderDesc* desc);
    bool RegisterAudioDecoder(const AudioDecoderDesc* desc);
    bool RegisterAudioRenderer(const AudioRendererDesc* desc);
    void SetWaitForDecodedFrames(bool wait) { mWaitForDecodedFrames = wait; }

    // The request's id, or 0 when it is refused (shut down, errored, the queue full).
    int32_t QueuePlaybackRequest(const PlaybackRequest& request);
    // Render thread: the id of the request whose frame was shown, or 0.
    int32_t RenderNextFrame();
    bool IsFinished();
    void Pause();
    void Resume();
    void Shutdown();

    MoviePlayer2State GetState() const { return mState.load(); }
    int32_t GetGoalFrameNumber();
    int32_t GetCurrentFrameNumber() const { return mCurrentVideoRenderable ? mCurrentVideoRenderable->mFrameNumber : 0; }
    uint32_t GetFailedRequestsListSize();
    uint32_t GetPlayListSize();
    int32_t GetFailedRequestId(uint32_t index);  // oldest first; 0 past the end
    uint32_t GetRenderableWidth() const { return mRenderWidth; }
    uint32_t GetRenderableHeight() const { return mRenderHeight; }
    // The audio renderer of the movie now playing, or null (the tests look at it).
    IAudioRenderer* GetAudioRenderer() const { return mAudioRenderer; }
    float GetElapsedTime();  // the clock, in milliseconds

    static void ReleaseVideoRenderable(VideoRenderable* renderable, void* player);
    static void AudioDecodeCallback(AudioRenderable** renderables, IAudioDecoder* decoder);
    static void AudioFinishedCallback(void* player);

private:
    struct Request;

    static int32_t DecodeThreadEntry(void* player);
    void DecodeThread();
    void DecodeFrames(Request* r);
    void DecodeThreadExit();

    bool SetupStreams(Request* r);
    bool SetupDecoders(Request* r);
    bool SetupRenderers(Request* r);
    bool WaitForEnd(Request* r);  // false when shut down meanwhile
    bool WaitForHeader(Request* r);
    bool SetupSeparateAudioStream(Request* r);
    bool QueueSeparateAudio(Request* r);
    void DestroyStreams();
    void DestroyVideoDecoder();
    void DestroySubtitleDecoder();
    void DestroyAudio();          // renderer and decoder, under mAudioRendererMutex
    void DestroyAudioRenderer();  // the caller holds mAudioRendererMutex
    bool IsStitchable(const Request* r) const;
    void DestroyRequest(Request* r);
    void DrainUnreadTaps();
    bool PassDataChunk(Request* r);  // one waiting data chunk to the request's callback; false: none
    bool QueueMovie(Request* r);     // the movie data on the movie stream, from memory when preloaded

    void InitRenderingComponents(uint32_t width, uint32_t height);
    void ShutdownRenderingComponents();
    void UpdateRenderableLists();
    void ReturnToEmpty(VideoRenderable* r);
    void FreeRenderable(VideoRenderable* r);

    void AddToFailedRequestsList(Request* r);
    Request* RetrieveFromPlayList();
    Request* RemoveFromPlayList();

    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    zt::audio::core::System* mSndSystem = nullptr;
    zt::audio::core::Voice* mMasterVoice = nullptr;
    zt::audio::core::PlugIn* mDac = nullptr;
    std::atomic<int32_t> mNextFreeRequestId{1};

    Qe::Thread::Mutex mFailedRequestsListMutex;
    Request* mFailedRequests[kMaxFailedRequests] = {};
    uint32_t mNumFailedRequests = 0;
    Qe::Thread::Mutex mPlayListMutex;
    Qe::Thread::Semaphore mPlayListSemaphore{0};
    Request* mPlayList[kMaxQueuedRequests] = {};
    uint32_t mPlayListSize = 0;

    Qe::Thread::Mutex mCurPlayRequestMutex;
    Request* mCurrentPlaybackRequest = nullptr;
    Request* mPreviousPlaybackRequest = nullptr;

    Qe::Thread::Semaphore mInitRendererReqSemaphore{0};
    Qe::Thread::Semaphore mInitRendererDoneSemaphore{0};
    Qe::Thread::Semaphore mFilledSemaphore{0};  // posted whenever the decode thread makes progress
    std::atomic<uint32_t> mWidth{0};
    std::atomic<uint32_t> mHeight{0};
    uint32_t mRenderWidth = 0;  // size of the renderables now in the pool (render thread)
    uint32_t mRenderHeight = 0;
    bool mRenderingComponentsAreInitialized = false;

    uint32_t mMovieStreamBufferSize = 0x80000;
    int32_t mMovieStreamReadBlockSize = 0;
    int32_t mMovieStreamGreedyThreshold = 0;
    uint32_t mMovieStreamLowWatermark = 0;
    uint32_t mMovieStreamHighWatermark = 0;
    uint32_t mAudioStreamBufferSize = 0x20000;
    int32_t mAudioReadBlockSize = 0;
    int32_t mAudioGreedyThreshold = 0;
    uint32_t mSubtitleStreamBufferSize = 0x4000;
    int32_t mSubtitleReadBlockSize = 0;
    int32_t mSubtitleGreedyThreshold = 0;
    void* mMovieStreamBuffer = nullptr;
    void* mSubtitleStreamBuffer = nullptr;
    void* mAudioStreamBuffer = nullptr;  // a separate audio file's stream

    // Movie stream taps: the stream's own (video), header, discard; subtitle stream: its own
    // (subtitles), header, discard.
    zt::core::filesys::TapStruct* mMovieStream = nullptr;
    zt::core::filesys::TapStruct* mHeaderTap = nullptr;
    zt::core::filesys::TapStruct* mDataStream = nullptr;  // data chunks, when the request takes them
    // The audio the decoder reads: the audio tap of the movie stream, or a separate audio file's
    // stream (mSeparateAudioStream, its own chunks the audio; its discard tap mAudioNullStream).
    zt::core::filesys::TapStruct* mAudioStream = nullptr;
    zt::core::filesys::TapStruct* mDiscardTap = nullptr;
    zt::core::filesys::TapStruct* mSeparateAudioStream = nullptr;
    zt::core::filesys::TapStruct* mAudioNullStream = nullptr;
    zt::core::filesys::TapStruct* mSubtitleStream = nullptr;
    zt::core::filesys::TapStruct* mSubtitleHeaderTap = nullptr;
    zt::core::filesys::TapStruct* mSubtitleDiscardTap = nullptr;
    IContainerParser::FilterContext mFilterContext;
    IContainerParser::FilterContext mSubtitleFilterContext;
    IContainerParser::FilterContext mAudioFilterContext;
    bool mBufferIsFilling = true;

    const VideoDecoderDesc* mVideoDecoders[kMaxVideoDecoders] = {};
    uint32_t mNumVideoDecoders = 0;
    IVideoDecoder* mVideoDecoder = nullptr;
    void* mVideoDecoderMemory = nullptr;
    const AudioDecoderDesc* mAudioDecoders[kMaxAudioDecoders] = {};
    uint32_t mNumAudioDecoders = 0;
    const AudioRendererDesc* mAudioRenderers[kMaxAudioRenderers] = {};
    uint32_t mNumAudioRenderers = 0;
    IAudioDecoder* mAudioDecoder = nullptr;
    void* mAudioDecoderMemory = nullptr;
    IAudioRenderer* mAudioRenderer = nullptr;
    void* mAudioRendererMemory = nullptr;
    Qe::Thread::Mutex mAudioRendererMutex;
    float mAudioRenderingDelay = 0.0f;
    float mVolume = 1.0f;
    int32_t mFrameCounter = 0;  // next frame number to decode; runs on across stitched requests
    SubtitleDecoder* mSubtitleDecoder = nullptr;
    IVideoRenderer* mVideoRenderer = nullptr;
    ISubtitleRenderer* mSubtitleRenderer = nullptr;
    IVideoRenderableOperations* mVideoRenderableOperations = nullptr;
    ColorSpaceFormat mColorSpaceFormat = COLORSPACEFORMAT_YV12;

    float mVideoRenderingDelay = 0.0f;
    bool mWaitForDecodedFrames = true;
    int32_t mTotalNumFrames = 0;
    std::atomic<int32_t> mLastDecodedFrame{-1};  // newest frame handed to the filled list
    VideoRenderable* mCurrentVideoRenderable = nullptr;
    SubtitleRenderable mCurrentSubtitleRenderable;
    float mPlaybackFps = 0.0f;
    int32_t mGoalFrame = 0;

    Qe::Thread::Semaphore mEmptyVideoRenderablesSemaphore{0};
    VideoRenderableManager* mVideoRenderableManager = nullptr;
    VideoRenderable* mRenderables[kMaxVideoRenderables] = {};
    Qe::Thread::Thread mDecodeThread;
    std::atomic<bool> mDecodeThreadRunning{false};
    uint32_t mNumVideoRenderables = 6;
    MovieTimer mMovieTimer;
    std::atomic<MoviePlayer2State> mState{STATE_CREATED};
};

}  // namespace zt::movie
