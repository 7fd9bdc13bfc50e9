#include "zt/movie/MoviePlayer2.h"

#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "thread/ThreadTypes.h"
#include "zt/movie/ContainerParser_AVI.h"
#include "zt/movie/SubtitleDecoder.h"
#include "zt/movie/VideoRenderableManager.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/FileSystem.h"
#include "ztfilesystem/Stream.h"

namespace zt::movie {

// The callbacks of one container.
struct MoviePlayerParser {
    zt::core::filesys::StreamParseFunction parse = nullptr;
    bool (*header)(void*, ...) = nullptr;
    bool (*video)(void*, ...) = nullptr;
    bool (*audio)(void*, ...) = nullptr;
    bool (*discard)(void*, ...) = nullptr;
    bool (*data)(void*, ...) = nullptr;  // null: the container has no data chunks
};

namespace {
using Parser = MoviePlayerParser;
using zt::core::filesys::ChunkInfo;
using zt::core::filesys::Stream;
using zt::core::filesys::StreamParseFunction;
using zt::core::filesys::TapStruct;


constexpr Parser kChunked{&ContainerParser_QeChunk::ParseFunction, &ContainerParser_QeChunk::HeaderFilterFunc,
                          &ContainerParser_QeChunk::VideoFilterFunc, &ContainerParser_QeChunk::AudioFilterFunc,
                          &ContainerParser_QeChunk::NULLFilterFunc, &ContainerParser_QeChunk::DataFilterFunc};
constexpr Parser kAvi{&ContainerParser_AVI::ParseFunction, &ContainerParser_AVI::HeaderFilterFunc,
                      &ContainerParser_AVI::VideoFilterFunc, &ContainerParser_AVI::AudioFilterFunc,
                      &ContainerParser_AVI::NULLFilterFunc};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The extension's three characters after the last dot, or null.
const char* Extension(const char* path) {
    const size_t n = std::strlen(path);
    if (n < 4 || path[n - 4] != '.') return nullptr;
    return path + n - 3;
}

bool ExtensionIs(const char* ext, const char* want) {
    for (int i = 0; i < 3; ++i)
        if (Lower(ext[i]) != want[i]) return false;
    return true;
}

bool RequestOver(TapStruct* tap, int32_t id) {
    const auto s = tap->GetRequestState(id);
    return s != zt::core::filesys::REQUESTSTATE_PENDING && s != zt::core::filesys::REQUESTSTATE_EXECUTING;
}

void Drain(TapStruct* tap) {
    if (!tap) return;
    while (ChunkInfo* c = tap->GetChunk()) tap->ReleaseChunk(c);
}

void ReleaseChunk(VideoRenderable* r) {
    if (r->mCBParams.stream && r->mCBParams.chunk)
        static_cast<TapStruct*>(r->mCBParams.stream)->ReleaseChunk(static_cast<ChunkInfo*>(r->mCBParams.chunk));
    r->mCBParams = {};
}

bool Taken(int32_t semaphoreResult) { return semaphoreResult >= 0; }

struct Locked {
    explicit Locked(Qe::Thread::Mutex& m) : m(m) { m.Lock(); }
    ~Locked() { m.Unlock(); }
    Qe::Thread::Mutex& m;
};

zt::core::filesys::OpStatus Finish(zt::core::filesys::AsyncOp& op) {
    for (;;) {
        const auto s = op.GetStatus(Qe::Thread::kTimeoutImmediate);
        if (s != zt::core::filesys::OPSTATUS_PENDING) return s;
        Qe::Thread::ThreadSleep(1);
    }
}

// `size` bytes of a file from `offset`, read synchronously; false unless all of them came.
bool ReadFilePart(const char* path, uint32_t offset, void* out, uint32_t size) {
    zt::core::filesys::AsyncOp op;
    op.Open(path, 0);
    Finish(op);
    zt::core::filesys::Handle* h = op.mFileHandle;
    if (!h) return false;
    op.Read(h, out, offset, size);
    const bool ok = Finish(op) == zt::core::filesys::OPSTATUS_COMPLETE && op.mTotalBytes == size;
    op.Close(h);
    Finish(op);
    return ok;
}

// The first 8 bytes of the movie data.
bool ReadFirstBytes(const char* path, uint32_t offset, uint8_t out[8]) { return ReadFilePart(path, offset, out, 8); }

}  // namespace

struct MoviePlayer2::Request {
    PlaybackRequest in;
    int32_t mPlayRequestId = 0;
    Parser parser;
    StreamerContext mMovieStreamingContext;
    StreamerContext mSubtitleStreamingContext;
    int32_t mMovieStreamRequestId = 0;
    int32_t mSubtitleStreamRequestId = 0;
    void* mSubtitlePreloadBuffer = nullptr;
    void* mMoviePreloadBuffer = nullptr;
    IContainerParser::ContainerHeader mMovieContainerHeader;
    // A separate audio file: its context, request, preloaded bytes and header.
    StreamerContext mAudioStreamingContext;
    int32_t mAudioStreamRequestId = 0;
    void* mAudioPreloadBuffer = nullptr;
    IContainerParser::ContainerHeader mAudioContainerHeader;
    bool HasSeparateAudio() const { return in.audioFilePath[0] != 0; }
    // The header the audio is played from, and the request the audio decoder reads.
    const IContainerParser::ContainerHeader& AudioHeader() const {
        return HasSeparateAudio() ? mAudioContainerHeader : mMovieContainerHeader;
    }
    int32_t AudioRequestId() const { return HasSeparateAudio() ? mAudioStreamRequestId : mMovieStreamRequestId; }
    std::atomic<bool> mVideoRenderFinished{false};
    std::atomic<bool> mVideoDecodeFinished{false};
    std::atomic<bool> mAudioRenderFinished{false};
    Qe::Thread::Semaphore mVideoRenderSemaphore{0};
    Qe::Thread::Semaphore mVideoDecodeSemaphore{0};
    Qe::Thread::Semaphore mAudioRenderSemaphore{0};
    bool mAudioRenderStarted = false;
    bool mIsStitched = true;  // until a set-up step finds a reason to rebuild
    int32_t mFirstFrame = 0;  // frame number of this pass's first frame
    bool mHasLooped = false;
};

float MovieTimer::GetElapsedTime() {
    const float watch = float(mStopwatch.GetElapsedTime());
    if (!mAudioRenderer) return watch;
    const float position = mAudioRenderer->GetRenderingPosition();
    if (position < 0.0f) return watch;
    if (position != mLastAudioPosition) {
        mLastAudioPosition = position;
        mLastAudioChange = watch;
    }
    return position + (watch - mLastAudioChange);
}

MoviePlayer2::MoviePlayer2(Qe::Allocator::ICoreAllocator* allocator, zt::audio::core::System* system,
                           zt::audio::core::Voice* masterVoice, zt::audio::core::PlugIn* dac)
    : mAllocator(allocator), mSndSystem(system), mMasterVoice(masterVoice), mDac(dac) {
    if (!allocator) {
        mState = STATE_ERROR;
        return;
    }
    void* m = allocator->Alloc(sizeof(VideoRenderableManager), "VideoRenderableManager", 0, 16);
    if (m) mVideoRenderableManager = new (m) VideoRenderableManager(allocator);
    else mState = STATE_ERROR;
}

MoviePlayer2::~MoviePlayer2() {
    if (mDecodeThreadRunning.load()) Shutdown();
    for (uint32_t i = 0; i < mPlayListSize; ++i) DestroyRequest(mPlayList[i]);
    for (uint32_t i = 0; i < mNumFailedRequests; ++i) DestroyRequest(mFailedRequests[i]);
    if (mVideoRenderableManager) {
        mVideoRenderableManager->~VideoRenderableManager();
        mAllocator->Free(mVideoRenderableManager);
    }
}

void MoviePlayer2::SetMovieStreamerParams(uint32_t bufferSize, int32_t greedyThreshold, int32_t readBlockSize,
                                          uint32_t lowWatermark, uint32_t highWatermark) {
    if (mState != STATE_CREATED) return;
    mMovieStreamBufferSize = bufferSize;
    mMovieStreamGreedyThreshold = greedyThreshold;
    mMovieStreamReadBlockSize = readBlockSize;
    mMovieStreamLowWatermark = lowWatermark;
    mMovieStreamHighWatermark = highWatermark;
}

void MoviePlayer2::SetAudioStreamerParams(uint32_t bufferSize, int32_t greedyThreshold, int32_t readBlockSize) {
    if (mState != STATE_CREATED) return;
    mAudioStreamBufferSize = bufferSize;
    mAudioGreedyThreshold = greedyThreshold;
    mAudioReadBlockSize = readBlockSize;
}

void MoviePlayer2::SetSubtitleStreamerParams(uint32_t bufferSize, int32_t greedyThreshold, int32_t readBlockSize) {
    if (mState != STATE_CREATED) return;
    mSubtitleStreamBufferSize = bufferSize;
    mSubtitleGreedyThreshold = greedyThreshold;
    mSubtitleReadBlockSize = readBlockSize;
}

void MoviePlayer2::SetNumVideoRenderables(uint32_t count) {
    if (mState == STATE_CREATED && count >= 1 && count <= kMaxVideoRenderables) mNumVideoRenderables = count;
}

void MoviePlayer2::SetColorSpaceFormat(ColorSpaceFormat format) {
    if (mState == STATE_CREATED) mColorSpaceFormat = format;
}

void MoviePlayer2::SetVideoRenderer(IVideoRenderer* renderer) {
    if (mState != STATE_CREATED) return;
    mVideoRenderer = renderer;
    if (renderer) renderer->SetReleaseRenderableCallback(&ReleaseVideoRenderable, this);
}

void MoviePlayer2::SetSubtitleRenderer(ISubtitleRenderer* renderer) {
    if (mState == STATE_CREATED) mSubtitleRenderer = renderer;
}

void MoviePlayer2::SetVideoRenderableOperations(IVideoRenderableOperations* operations) {
    if (mState == STATE_CREATED) mVideoRenderableOperations = operations;
}

bool MoviePlayer2::RegisterVideoDecoder(const VideoDecoderDesc* desc) {
    if (mState != STATE_CREATED || !desc || mNumVideoDecoders == kMaxVideoDecoders) return false;
    mVideoDecoders[mNumVideoDecoders++] = desc;
    return true;
}

bool MoviePlayer2::RegisterAudioDecoder(const AudioDecoderDesc* desc) {
    if (mState != STATE_CREATED || !desc || mNumAudioDecoders == kMaxAudioDecoders) return false;
    mAudioDecoders[mNumAudioDecoders++] = desc;
    return true;
}

bool MoviePlayer2::RegisterAudioRenderer(const AudioRendererDesc* desc) {
    if (mState != STATE_CREATED || !desc || mNumAudioRenderers == kMaxAudioRenderers) return false;
    mAudioRenderers[mNumAudioRenderers++] = desc;
    return true;
}

void MoviePlayer2::AudioDecodeCallback(AudioRenderable** renderables, IAudioDecoder* decoder) {
    if (decoder) decoder->Decode(renderables);
    else if (renderables && *renderables) (*renderables)->mNumSamples = 0;
}

void MoviePlayer2::AudioFinishedCallback(void* player) {
    auto* self = static_cast<MoviePlayer2*>(player);
    Locked lock(self->mCurPlayRequestMutex);
    Request* cur = self->mCurrentPlaybackRequest;
    if (cur && !cur->mAudioRenderFinished.exchange(true)) cur->mAudioRenderSemaphore.Post();
}

// ---- lists ----

int32_t MoviePlayer2::QueuePlaybackRequest(const PlaybackRequest& request) {
    const MoviePlayer2State state = mState.load();
    if (state == STATE_SHUTDOWN || state == STATE_ERROR) return 0;
    if (!mVideoRenderer || !mVideoRenderableOperations) return 0;
    void* m = mAllocator->Alloc(sizeof(Request), "PlaybackRequest", 0, 16);
    if (!m) return 0;
    Request* r = new (m) Request;
    r->in = request;
    r->in.movieFilePath[kMoviePathBytes - 1] = 0;
    r->in.subtitleFilePath[kMoviePathBytes - 1] = 0;
    r->in.audioFilePath[kMoviePathBytes - 1] = 0;
    {
        Locked lock(mPlayListMutex);
        if (mPlayListSize == kMaxQueuedRequests) {
            r->~Request();
            mAllocator->Free(r);
            return 0;
        }
        r->mPlayRequestId = mNextFreeRequestId++;
        mPlayList[mPlayListSize++] = r;
    }
    const int32_t id = r->mPlayRequestId;
    mPlayListSemaphore.Post();
    if (state == STATE_CREATED) {
        mState = STATE_PLAYING;
        Qe::Thread::ThreadParameters p;
        p.mpName = "MoviePlayer2 Decode Thread";
        p.mnPriority = 0;
        mDecodeThreadRunning = true;
        if (!mDecodeThread.Begin(&DecodeThreadEntry, this, &p)) mDecodeThreadRunning = false;
    }
    return id;
}

MoviePlayer2::Request* MoviePlayer2::RetrieveFromPlayList() {
    Locked lock(mPlayListMutex);
    return mPlayListSize ? mPlayList[0] : nullptr;
}

MoviePlayer2::Request* MoviePlayer2::RemoveFromPlayList() {
    Locked lock(mPlayListMutex);
    if (!mPlayListSize) return nullptr;
    Request* head = mPlayList[0];
    for (uint32_t i = 1; i < mPlayListSize; ++i) mPlayList[i - 1] = mPlayList[i];
    mPlayList[--mPlayListSize] = nullptr;
    return head;
}

uint32_t MoviePlayer2::GetPlayListSize() {
    Locked lock(mPlayListMutex);
    return mPlayListSize;
}

void MoviePlayer2::AddToFailedRequestsList(Request* r) {
    Locked lock(mFailedRequestsListMutex);
    if (mNumFailedRequests == kMaxFailedRequests) DestroyRequest(mFailedRequests[--mNumFailedRequests]);
    mFailedRequests[mNumFailedRequests++] = r;
}

uint32_t MoviePlayer2::GetFailedRequestsListSize() {
    Locked lock(mFailedRequestsListMutex);
    return mNumFailedRequests;
}

int32_t MoviePlayer2::GetFailedRequestId(uint32_t index) {
    Locked lock(mFailedRequestsListMutex);
    return index < mNumFailedRequests ? mFailedRequests[index]->mPlayRequestId : 0;
}

void MoviePlayer2::DestroyRequest(Request* r) {
    if (!r) return;
    if (r->mSubtitlePreloadBuffer) mAllocator->Free(r->mSubtitlePreloadBuffer);
    if (r->mAudioPreloadBuffer) mAllocator->Free(r->mAudioPreloadBuffer);
    if (r->mMoviePreloadBuffer) mAllocator->Free(r->mMoviePreloadBuffer);
    r->~Request();
    mAllocator->Free(r);
}

// ---- decode thread ----

int32_t MoviePlayer2::DecodeThreadEntry(void* player) {
    auto* self = static_cast<MoviePlayer2*>(player);
    self->DecodeThread();
    self->mDecodeThreadRunning = false;
    return 0;
}

void MoviePlayer2::DecodeThread() {
    while (mState != STATE_SHUTDOWN) {
        Request* r = nullptr;
        Request* cur = mCurrentPlaybackRequest;
        if (cur && cur->in.loop) {
            // A looping request plays again as a request stitched to itself.
            r = cur;
            r->mIsStitched = true;
            r->mHasLooped = true;
        } else {
            mPlayListSemaphore.Wait();
            if (mState == STATE_SHUTDOWN) break;
            r = RetrieveFromPlayList();
            if (!r) continue;
        }
        if (mState == STATE_SHUTDOWN) break;
        if (!SetupStreams(r) || !SetupDecoders(r) || !SetupRenderers(r)) {
            if (r == mCurrentPlaybackRequest) {
                // A loop whose next pass cannot be set up ends with the pass on screen.
                {
                    Locked lock(mCurPlayRequestMutex);
                    r->in.loop = false;
                }
                RemoveFromPlayList();
                mFilledSemaphore.Post();
                continue;
            }
            RemoveFromPlayList();
            AddToFailedRequestsList(r);
            mFilledSemaphore.Post();
            continue;
        }
        {
            Locked lock(mCurPlayRequestMutex);
            if (r->mIsStitched && mCurrentPlaybackRequest) {
                mTotalNumFrames += r->mMovieContainerHeader.numFrames;
            } else {
                mTotalNumFrames = r->mMovieContainerHeader.numFrames;
                mPlaybackFps = r->mMovieContainerHeader.fps;
                mFrameCounter = 0;
                mLastDecodedFrame = -1;
            }
            if (r != mCurrentPlaybackRequest) {
                if (mPreviousPlaybackRequest && mPreviousPlaybackRequest != mCurrentPlaybackRequest)
                    DestroyRequest(mPreviousPlaybackRequest);
                mPreviousPlaybackRequest = mCurrentPlaybackRequest;
                mCurrentPlaybackRequest = r;
            }
        }
        if (!r->in.loop) RemoveFromPlayList();
        DecodeFrames(r);
        if (!r->in.loop && RetrieveFromPlayList() == r) RemoveFromPlayList();  // a loop that ended
    }
    DecodeThreadExit();
}

void MoviePlayer2::DrainUnreadTaps() {
    Drain(mHeaderTap);
    Drain(mDiscardTap);
    if (!mAudioDecoder) Drain(mAudioStream);
    Drain(mSubtitleHeaderTap);
    Drain(mSubtitleDiscardTap);
    Drain(mAudioNullStream);
}

bool MoviePlayer2::PassDataChunk(Request* r) {
    if (!mDataStream) return false;
    for (;;) {
        const int32_t owner = mDataStream->TapRequestId();
        if (owner == 0) return false;
        // The data of a stitched movie waits for its own frames; what the movie before it left
        // over goes.
        const Request* prev = mPreviousPlaybackRequest;
        const bool stale = owner != r->mMovieStreamRequestId && prev && prev != r && owner == prev->mMovieStreamRequestId;
        if (owner != r->mMovieStreamRequestId && !stale) return false;
        ChunkInfo* c = mDataStream->GetChunk();
        if (!c) return false;
        if (!stale && r->in.dataCallbackFunc)
            r->in.dataCallbackFunc(c->pData, uint32_t(c->size), r->in.dataCallbackContext);
        mDataStream->ReleaseChunk(c);
        if (!stale) return true;
    }
}

bool MoviePlayer2::QueueMovie(Request* r) {
    if (r->mMoviePreloadBuffer)
        r->mMovieStreamRequestId = mMovieStream->QueueMem(r->mMoviePreloadBuffer, r->in.movieFileSize, r->parser.parse,
                                                          &r->mMovieStreamingContext);
    else
        r->mMovieStreamRequestId = mMovieStream->QueueFile(r->in.movieFilePath, r->in.movieFileOffset, r->parser.parse,
                                                           &r->mMovieStreamingContext, 1);
    return r->mMovieStreamRequestId != 0;
}

void MoviePlayer2::DecodeFrames(Request* r) {
    const bool flip = r->mMovieContainerHeader.flipVideo != mVideoDecoder->IsVideoContentFlipped();
    int32_t frame = mFrameCounter;
    r->mFirstFrame = frame;
    r->mVideoDecodeFinished = false;  // a loop's next pass
    uint32_t idle = 0;
    while (frame < mTotalNumFrames && mState != STATE_SHUTDOWN) {
        mEmptyVideoRenderablesSemaphore.Wait();
        if (mState == STATE_SHUTDOWN) {
            mEmptyVideoRenderablesSemaphore.Post();
            break;
        }
        VideoRenderable* v = mVideoRenderableManager->RemoveEmptyRenderable();
        if (!v) continue;
        v->mIsReadyToRender = false;
        DrainUnreadTaps();
        PassDataChunk(r);
        ChunkInfo* c = mMovieStream->GetChunk();
        if (!c) {
            ReturnToEmpty(v);
            // A stream whose request is over holds no more pictures: the movie ends with the last
            // one it had. A stream that stalls without ending gives up after the progress limit.
            if (RequestOver(mMovieStream, r->mMovieStreamRequestId) && mMovieStream->Gettable() == 0) break;
            if (++idle > kFramesPerProgressCheck) break;
            Qe::Thread::ThreadSleep(1);
            continue;
        }
        idle = 0;
        v->mCBParams = {c, mMovieStream};
        v->mFlipFlag = flip;
        if (!mVideoDecoder->Decode(c->pData, c->size, frame, v, &ReleaseChunk)) {
            ReturnToEmpty(v);
        } else if (v->mDropFrameFlag || v->mIsReadyToRender) {
            mVideoRenderableManager->AddFilledSortedRenderable(v);
            mLastDecodedFrame = frame;
            mFilledSemaphore.Post();
        } else {
            mVideoRenderableManager->AddSentToDecoderRenderable(v);
        }
        ++frame;
    }
    mFrameCounter = frame;
    // The data chunks after the last frame, up to the end of the movie's data.
    if (mDataStream) {
        for (uint32_t idle = 0; mState != STATE_SHUTDOWN && idle <= kFramesPerProgressCheck;) {
            if (PassDataChunk(r)) {
                idle = 0;
                continue;
            }
            // Done once this movie's data has all been read: the request is over, or the tap already
            // holds the next movie's.
            if (mDataStream->Gettable() != 0 || RequestOver(mMovieStream, r->mMovieStreamRequestId)) {
                if (!PassDataChunk(r)) break;
                continue;
            }
            DrainUnreadTaps();
            // The pictures of the next movie wait in the stream's own tap; the data behind them
            // would never come.
            if (mMovieStream->Gettable() != 0 && mMovieStream->TapRequestId() != r->mMovieStreamRequestId) break;
            ++idle;
            Qe::Thread::ThreadSleep(1);
        }
    }
    // Whatever ended the loop, no more pictures come for this request.
    {
        Locked lock(mCurPlayRequestMutex);
        if (frame < mTotalNumFrames) mTotalNumFrames = frame;
        if (mLastDecodedFrame.load() < 0) r->mVideoRenderFinished = true;  // nothing to show
        // A pass that delivered nothing cannot loop: it would spin without showing a frame.
        if (r->in.loop && frame == r->mFirstFrame) r->in.loop = false;
    }
    r->mVideoDecodeFinished = true;
    r->mVideoDecodeSemaphore.Post();
    if (r->mVideoRenderFinished.load()) r->mVideoRenderSemaphore.Post();
    mFilledSemaphore.Post();
}

void MoviePlayer2::DestroyVideoDecoder() {
    if (!mVideoDecoder) return;
    mVideoDecoder->Shutdown();
    mVideoDecoder->~IVideoDecoder();
    mAllocator->Free(mVideoDecoderMemory);
    mVideoDecoder = nullptr;
    mVideoDecoderMemory = nullptr;
}

void MoviePlayer2::DestroySubtitleDecoder() {
    if (!mSubtitleDecoder) return;
    mSubtitleDecoder->~SubtitleDecoder();
    mAllocator->Free(mSubtitleDecoder);
    mSubtitleDecoder = nullptr;
}

void MoviePlayer2::DestroyAudioRenderer() {
    mMovieTimer.SetAudioRenderer(nullptr);
    if (!mAudioRenderer) return;
    mAudioRenderer->Stop();
    mAudioRenderer->~IAudioRenderer();
    mAllocator->Free(mAudioRendererMemory);
    mAudioRenderer = nullptr;
    mAudioRendererMemory = nullptr;
}

void MoviePlayer2::DestroyAudio() {
    Locked lock(mAudioRendererMutex);
    DestroyAudioRenderer();
    if (mAudioDecoder) {
        mAudioDecoder->Shutdown();
        mAudioDecoder->~IAudioDecoder();
        mAllocator->Free(mAudioDecoderMemory);
        mAudioDecoder = nullptr;
        mAudioDecoderMemory = nullptr;
    }
}

void MoviePlayer2::DecodeThreadExit() {
    DestroyAudio();
    DestroyVideoDecoder();
    DestroySubtitleDecoder();
    DestroyStreams();
    if (mMovieStreamBuffer) mAllocator->Free(mMovieStreamBuffer);
    if (mSubtitleStreamBuffer) mAllocator->Free(mSubtitleStreamBuffer);
    if (mAudioStreamBuffer) mAllocator->Free(mAudioStreamBuffer);
    mMovieStreamBuffer = mSubtitleStreamBuffer = mAudioStreamBuffer = nullptr;
    Locked lock(mCurPlayRequestMutex);
    // A looping request is still the head of the play list; the list must not destroy it again.
    if (mCurrentPlaybackRequest && RetrieveFromPlayList() == mCurrentPlaybackRequest) RemoveFromPlayList();
    if (mPreviousPlaybackRequest != mCurrentPlaybackRequest) DestroyRequest(mPreviousPlaybackRequest);
    DestroyRequest(mCurrentPlaybackRequest);
    mPreviousPlaybackRequest = mCurrentPlaybackRequest = nullptr;
}

void MoviePlayer2::DestroyStreams() {
    if (mSeparateAudioStream) {
        for (Request* r : {mPreviousPlaybackRequest, mCurrentPlaybackRequest})
            if (r && r->HasSeparateAudio()) mSeparateAudioStream->CancelRequest(r->mAudioStreamRequestId);
        Drain(mSeparateAudioStream);
        Drain(mAudioNullStream);
        mSeparateAudioStream->Destroy();
        if (mAudioStream == mSeparateAudioStream) mAudioStream = nullptr;
        mSeparateAudioStream = mAudioNullStream = nullptr;
    }
    if (mMovieStream) {
        if (Request* prev = mPreviousPlaybackRequest) mMovieStream->CancelRequest(prev->mMovieStreamRequestId);
        if (Request* cur = mCurrentPlaybackRequest) mMovieStream->CancelRequest(cur->mMovieStreamRequestId);
        Drain(mMovieStream);
        Drain(mAudioStream);
        Drain(mDataStream);
        DrainUnreadTaps();
        mMovieStream->Destroy();
        mMovieStream = mHeaderTap = mAudioStream = mDiscardTap = mDataStream = nullptr;
    }
    if (mSubtitleStream) {
        Drain(mSubtitleStream);
        Drain(mSubtitleHeaderTap);
        Drain(mSubtitleDiscardTap);
        mSubtitleStream->Destroy();
        mSubtitleStream = mSubtitleHeaderTap = mSubtitleDiscardTap = nullptr;
    }
}

bool MoviePlayer2::WaitForEnd(Request* r) {
    if (!r) return true;
    if (!r->mVideoRenderFinished.load()) r->mVideoRenderSemaphore.Wait();
    if (!r->mAudioRenderFinished.load()) r->mAudioRenderSemaphore.Wait();
    if (!r->mVideoDecodeFinished.load()) r->mVideoDecodeSemaphore.Wait();
    return mState != STATE_SHUTDOWN;
}

namespace {

// The movie stream's context of one pass of a request.
void ResetMovieContext(StreamerContext& ctx, uint32_t size, uint32_t low, uint32_t high, bool* filling,
                       IContainerParser::ContainerHeader* header, uint32_t maxChunk) {
    ctx = StreamerContext{};
    ctx.fileLength = size;
    ctx.enableWatermarks = high != 0;
    ctx.bufferLowWatermark = low;
    ctx.bufferHighWatermark = high;
    *filling = true;
    ctx.pBufferIsFilling = filling;
    ctx.header = header;
    ctx.maxChunkSize = maxChunk;
}

}  // namespace

bool MoviePlayer2::IsStitchable(const Request* r) const {
    const Request* cur = mCurrentPlaybackRequest;
    // A separate audio file has a stream of its own: such a movie is set up afresh, and so is
    // the one after it.
    // The taps sort by the first request's track code and data tag: another track or another
    // data tap needs streams of its own.
    const bool sameTaps = std::memcmp(cur ? cur->in.audioContext : r->in.audioContext, r->in.audioContext, 2) == 0 &&
                          cur && (cur->in.dataCallbackFunc != nullptr) == (r->in.dataCallbackFunc != nullptr) &&
                          std::memcmp(cur->in.dataContext, r->in.dataContext, 4) == 0 &&
                          cur->in.disableAudio == r->in.disableAudio;
    return cur && mMovieStream && cur->parser.parse == r->parser.parse && !r->in.subtitleFilePath[0] &&
           !cur->in.loop && !r->HasSeparateAudio() && !cur->HasSeparateAudio() && sameTaps;
}

bool MoviePlayer2::QueueSeparateAudio(Request* r) {
    StreamerContext& ctx = r->mAudioStreamingContext;
    ctx = StreamerContext{};
    ctx.fileLength = r->in.audioFileSize;
    ctx.audioOnly = true;
    ctx.header = &r->mAudioContainerHeader;
    ctx.maxChunkSize = Stream::LargestChunk(int32_t(mAudioStreamBufferSize), mAudioReadBlockSize);
    r->mAudioContainerHeader.audioHeaderParsed = 0;
    mAudioFilterContext = {};
    if (r->mAudioPreloadBuffer)
        r->mAudioStreamRequestId = mSeparateAudioStream->QueueMem(r->mAudioPreloadBuffer, r->in.audioFileSize,
                                                                  &ContainerParser_QeChunk::ParseFunction, &ctx);
    else
        r->mAudioStreamRequestId = mSeparateAudioStream->QueueFile(
            r->in.audioFilePath, r->in.audioFileOffset, &ContainerParser_QeChunk::ParseFunction, &ctx, 2);
    return r->mAudioStreamRequestId != 0;
}

bool MoviePlayer2::SetupSeparateAudioStream(Request* r) {
    // The audio file is part of the movie: one that cannot be read fails the request.
    const uint64_t size = zt::core::filesys::GetSize(r->in.audioFilePath);
    if (size == 0 || size <= r->in.audioFileOffset) return false;
    if (r->in.audioFileSize == 0 || r->in.audioFileSize > size - r->in.audioFileOffset)
        r->in.audioFileSize = uint32_t(size - r->in.audioFileOffset);
    if (r->in.preloadAudio && !r->mAudioPreloadBuffer) {
        r->mAudioPreloadBuffer = mAllocator->Alloc(r->in.audioFileSize, "MovieAudioPreload", 0, 32);
        if (!r->mAudioPreloadBuffer ||
            !ReadFilePart(r->in.audioFilePath, r->in.audioFileOffset, r->mAudioPreloadBuffer, r->in.audioFileSize))
            return false;
    }
    if (!mAudioStreamBuffer) mAudioStreamBuffer = mAllocator->Alloc(mAudioStreamBufferSize, "AudioStreamBuffer", 0, 16);
    if (!mAudioStreamBuffer) return false;
    mSeparateAudioStream =
        Stream::Create(6, mAudioStreamBuffer, int32_t(mAudioStreamBufferSize), mAudioReadBlockSize, nullptr, nullptr, 2);
    if (!mSeparateAudioStream) return false;
    mSeparateAudioStream->SetGreedyLevel(mAudioGreedyThreshold);
    mAudioNullStream = mSeparateAudioStream->CreateTap();
    if (!mAudioNullStream) return false;
    mSeparateAudioStream->SetFilter(mSeparateAudioStream->TapNum(), &ContainerParser_QeChunk::AudioFilterFunc,
                                    &mAudioFilterContext);
    mSeparateAudioStream->SetFilter(mAudioNullStream->TapNum(), &ContainerParser_QeChunk::NULLFilterFunc,
                                    &mAudioFilterContext);
    mAudioStream = mSeparateAudioStream;
    return QueueSeparateAudio(r);
}

bool MoviePlayer2::SetupStreams(Request* r) {
    const uint32_t maxChunk = Stream::LargestChunk(int32_t(mMovieStreamBufferSize), mMovieStreamReadBlockSize);
    if (r == mCurrentPlaybackRequest) {
        // The next pass of a loop: the files again on the streams they play from.
        r->mMovieContainerHeader.videoHeaderParsed = 0;
        r->mMovieContainerHeader.audioHeaderParsed = 0;
        ResetMovieContext(r->mMovieStreamingContext, r->in.movieFileSize, mMovieStreamLowWatermark,
                          mMovieStreamHighWatermark, &mBufferIsFilling, &r->mMovieContainerHeader, maxChunk);
        if (!QueueMovie(r)) return false;
        if (mSubtitleStream && r->mSubtitleStreamRequestId) {
            StreamerContext& sctx = r->mSubtitleStreamingContext;
            const uint32_t length = uint32_t(sctx.fileLength);
            sctx = StreamerContext{};
            sctx.fileLength = length;
            sctx.maxChunkSize = Stream::LargestChunk(int32_t(mSubtitleStreamBufferSize), mSubtitleReadBlockSize);
            r->mSubtitleStreamRequestId = mSubtitleStream->QueueFile(
                r->in.subtitleFilePath, r->in.subtitleFileOffset, &ContainerParser_QeChunk::ParseFunction, &sctx, 2);
        }
        return !r->HasSeparateAudio() || (mSeparateAudioStream && QueueSeparateAudio(r));
    }

    const char* path = r->in.movieFilePath;
    if (!path[0]) return false;
    const uint64_t size = zt::core::filesys::GetSize(path);
    if (size == 0 || size <= r->in.movieFileOffset) return false;
    if (r->in.movieFileSize == 0 || r->in.movieFileSize > size - r->in.movieFileOffset)
        r->in.movieFileSize = uint32_t(size - r->in.movieFileOffset);
    if (r->in.preloadMovie && !r->mMoviePreloadBuffer) {
        r->mMoviePreloadBuffer = mAllocator->Alloc(r->in.movieFileSize, "MoviePreload", 0, 4);
        if (!r->mMoviePreloadBuffer ||
            !ReadFilePart(path, r->in.movieFileOffset, r->mMoviePreloadBuffer, r->in.movieFileSize))
            return false;
    }

    // The container by the name's extension; an unknown one by the first bytes. A movie named as
    // chunked may be an AVI under that name: when its first bytes are not a chunked file's, the
    // AVI parser is asked before the request is given up.
    const char* ext = Extension(path);
    if (ext && ExtensionIs(ext, "avi")) r->parser = kAvi;
    else if (ext && ExtensionIs(ext, "flv")) return false;
    else {
        const bool namedChunked = ext && (ExtensionIs(ext, "vp6") || ExtensionIs(ext, "mpv"));
        uint8_t first[8] = {};
        const bool read = ReadFirstBytes(path, r->in.movieFileOffset, first);
        if (!read && !namedChunked) return false;
        if (read && ContainerParser_QeChunk::DiscoverFormat(first) == 0) r->parser = kChunked;
        else if (read && ContainerParser_AVI::DiscoverFormat(first) == 0) r->parser = kAvi;
        else if (namedChunked) r->parser = kChunked;
        else return false;
    }

    // The request before the current one goes once the audio tap has read past its data.
    if (Request* prev = mPreviousPlaybackRequest; prev && prev != mCurrentPlaybackRequest) {
        for (uint32_t waited = 0; mAudioStream && !prev->HasSeparateAudio() &&
                                  mAudioStream->TapRequestId() == prev->mMovieStreamRequestId &&
                                  waited < kFramesPerProgressCheck;
             ++waited) {
            if (mState == STATE_SHUTDOWN) return false;
            Qe::Thread::ThreadSleep(1);
        }
        if (mMovieStream) mMovieStream->CancelRequest(prev->mMovieStreamRequestId);
        Locked lock(mCurPlayRequestMutex);
        DestroyRequest(prev);
        mPreviousPlaybackRequest = nullptr;
    }

    StreamerContext& ctx = r->mMovieStreamingContext;
    if (IsStitchable(r)) {
        // Stitched: the file only joins the stream the current movie plays from.
        ResetMovieContext(ctx, r->in.movieFileSize, mMovieStreamLowWatermark, mMovieStreamHighWatermark,
                          &mBufferIsFilling, &r->mMovieContainerHeader, maxChunk);
        return QueueMovie(r);
    }
    r->mIsStitched = false;

    // The request before this one plays out before its stream goes.
    if (!WaitForEnd(mCurrentPlaybackRequest)) return false;
    DestroyStreams();
    if (!mMovieStreamBuffer) mMovieStreamBuffer = mAllocator->Alloc(mMovieStreamBufferSize, "MovieStreamBuffer", 0, 16);
    if (!mMovieStreamBuffer) return false;
    ResetMovieContext(ctx, r->in.movieFileSize, mMovieStreamLowWatermark, mMovieStreamHighWatermark, &mBufferIsFilling,
                      &r->mMovieContainerHeader, maxChunk);
    mFilterContext = {};
    mMovieStream = Stream::Create(6, mMovieStreamBuffer, int32_t(mMovieStreamBufferSize), mMovieStreamReadBlockSize,
                                  nullptr, nullptr, 1);
    if (!mMovieStream) return false;
    mMovieStream->SetGreedyLevel(mMovieStreamGreedyThreshold);
    // Taps in the order the filters are asked: header, audio, then the discard tap takes the rest.
    // With a separate audio file the movie's own audio goes to the discard tap.
    const bool movieAudio = !r->in.disableAudio && !r->HasSeparateAudio();
    const bool takesData = r->in.dataCallbackFunc && r->parser.data;
    std::memcpy(mFilterContext.audioFilterContext, r->in.audioContext, 2);
    if (takesData) std::memcpy(mFilterContext.dataFilterContext, r->in.dataContext, 4);
    mHeaderTap = mMovieStream->CreateTap();
    if (mHeaderTap && takesData) mDataStream = mMovieStream->CreateTap();
    const bool tapsSoFar = mHeaderTap && (mDataStream || !takesData);
    if (tapsSoFar && movieAudio) mAudioStream = mMovieStream->CreateTap();
    mDiscardTap = tapsSoFar && (mAudioStream || !movieAudio) ? mMovieStream->CreateTap() : nullptr;
    if (!mDiscardTap) return false;
    mMovieStream->SetFilter(mMovieStream->TapNum(), r->parser.video, &mFilterContext);
    mMovieStream->SetFilter(mHeaderTap->TapNum(), r->parser.header, &mFilterContext);
    if (mDataStream) mMovieStream->SetFilter(mDataStream->TapNum(), r->parser.data, &mFilterContext);
    if (mAudioStream) mMovieStream->SetFilter(mAudioStream->TapNum(), r->parser.audio, &mFilterContext);
    mMovieStream->SetFilter(mDiscardTap->TapNum(), r->parser.discard, &mFilterContext);
    if (!QueueMovie(r)) return false;
    if (r->HasSeparateAudio() && !SetupSeparateAudioStream(r)) return false;

    if (!r->in.subtitleFilePath[0]) return true;
    // Subtitles are an extra: a subtitle file that cannot be read only drops them.
    const uint64_t subSize = zt::core::filesys::GetSize(r->in.subtitleFilePath);
    if (subSize == 0 || subSize <= r->in.subtitleFileOffset) return true;
    if (r->in.subtitleFileSize == 0) r->in.subtitleFileSize = uint32_t(subSize - r->in.subtitleFileOffset);
    if (!mSubtitleStreamBuffer)
        mSubtitleStreamBuffer = mAllocator->Alloc(mSubtitleStreamBufferSize, "SubtitleStreamBuffer", 0, 16);
    if (!mSubtitleStreamBuffer) return true;
    mSubtitleStream = Stream::Create(6, mSubtitleStreamBuffer, int32_t(mSubtitleStreamBufferSize),
                                     mSubtitleReadBlockSize, nullptr, nullptr, 2);
    if (!mSubtitleStream) return true;
    mSubtitleStream->SetGreedyLevel(mSubtitleGreedyThreshold);
    mSubtitleFilterContext = {};
    std::memcpy(mSubtitleFilterContext.subtitleFilterContext, r->in.subtitleContext, 4);
    mSubtitleHeaderTap = mSubtitleStream->CreateTap();
    mSubtitleDiscardTap = mSubtitleHeaderTap ? mSubtitleStream->CreateTap() : nullptr;
    if (!mSubtitleDiscardTap) {
        mSubtitleStream->Destroy();
        mSubtitleStream = mSubtitleHeaderTap = nullptr;
        return true;
    }
    mSubtitleStream->SetFilter(mSubtitleStream->TapNum(), &ContainerParser_QeChunk::SubtitleFilterFunc,
                               &mSubtitleFilterContext);
    mSubtitleStream->SetFilter(mSubtitleHeaderTap->TapNum(), &ContainerParser_QeChunk::SubtitleHeaderFilterFunc,
                               &mSubtitleFilterContext);
    mSubtitleStream->SetFilter(mSubtitleDiscardTap->TapNum(), &ContainerParser_QeChunk::NULLFilterFunc,
                               &mSubtitleFilterContext);
    StreamerContext& sctx = r->mSubtitleStreamingContext;
    sctx.fileLength = r->in.subtitleFileSize;
    sctx.maxChunkSize = Stream::LargestChunk(int32_t(mSubtitleStreamBufferSize), mSubtitleReadBlockSize);
    r->mSubtitleStreamRequestId = mSubtitleStream->QueueFile(r->in.subtitleFilePath, r->in.subtitleFileOffset,
                                                             &ContainerParser_QeChunk::ParseFunction, &sctx, 2);
    return true;
}

bool MoviePlayer2::WaitForHeader(Request* r) {
    const IContainerParser::ContainerHeader& h = r->mMovieContainerHeader;
    // Bounded: the wait ends with the stream request or, should the stream stall, after 10 s
    // without the header.
    for (uint32_t waited = 0; !h.videoHeaderParsed.load() || !h.audioHeaderParsed.load(); ++waited) {
        if (mState == STATE_SHUTDOWN || waited > kFramesPerProgressCheck) return false;
        Drain(mDiscardTap);
        if (RequestOver(mMovieStream, r->mMovieStreamRequestId) &&
            (!h.videoHeaderParsed.load() || !h.audioHeaderParsed.load()))
            return h.videoHeaderParsed.load() != 0;
        Qe::Thread::ThreadSleep(1);
    }
    if (!r->HasSeparateAudio()) return true;
    // The separate audio file's header, in the same bounds; a file without audio fails.
    const IContainerParser::ContainerHeader& a = r->mAudioContainerHeader;
    for (uint32_t waited = 0; !a.audioHeaderParsed.load(); ++waited) {
        if (mState == STATE_SHUTDOWN || waited > kFramesPerProgressCheck || !mSeparateAudioStream) return false;
        Drain(mAudioNullStream);
        if (RequestOver(mSeparateAudioStream, r->mAudioStreamRequestId) && !a.audioHeaderParsed.load()) return false;
        Qe::Thread::ThreadSleep(1);
    }
    return a.hasAudio;
}

bool MoviePlayer2::SetupDecoders(Request* r) {
    const bool looping = r == mCurrentPlaybackRequest;
    if (!WaitForHeader(r)) return false;
    const IContainerParser::ContainerHeader& h = r->mMovieContainerHeader;
    // A header the pool cannot hold or pace is refused rather than played wrongly.
    // A rate below one frame a second is refused too: nothing plays that slowly, and a movie's
    // length stays bounded by its frames.
    if (!h.hasVideo || h.numFrames <= 0 || !(h.fps >= 1.0f) || h.width == 0 || h.height == 0 ||
        uint64_t(h.width) * h.height > kMaxPixels || (h.width & 1) || (h.height & 1))
        return false;
    if (looping) {
        if (mAudioDecoder) mAudioDecoder->SetStreamTapHandle(mAudioStream, r->AudioRequestId());
        return true;
    }
    const Request* cur = mCurrentPlaybackRequest;
    const IContainerParser::ContainerHeader* ch = cur ? &cur->mMovieContainerHeader : nullptr;

    // Video: kept for a stitched request of the same format, size and rate.
    if (!(mVideoDecoder && r->mIsStitched && ch && ch->videoGUID == h.videoGUID && ch->width == h.width &&
          ch->height == h.height && ch->fps == h.fps)) {
        r->mIsStitched = false;
        if (mVideoDecoder && !WaitForEnd(mCurrentPlaybackRequest)) return false;
        DestroyVideoDecoder();
        const VideoDecoderInitParams params{mAllocator, h.width, h.height, mColorSpaceFormat};
        for (uint32_t i = 0; i < mNumVideoDecoders && !mVideoDecoder; ++i) {
            const VideoDecoderDesc* d = mVideoDecoders[i];
            if (!d->IsFormatSupported(h.videoGUID)) continue;
            void* m = mAllocator->Alloc(d->GetSize(), "VideoDecoder", 0, 16);
            if (!m) return false;
            if (!d->CreateInstance(m, &params)) {
                mAllocator->Free(m);
                return false;
            }
            mVideoDecoderMemory = m;
            mVideoDecoder = static_cast<IVideoDecoder*>(m);
        }
        if (!mVideoDecoder) return false;
    }

    // Audio is played only where it can be heard: a player given no audio engine or no audio
    // decoder paces the pictures by its stopwatch and leaves the movie's audio unread.
    // A separate audio file plays whatever the movie's own flags say.
    const IContainerParser::ContainerHeader& a = r->AudioHeader();
    const bool wanted = (r->HasSeparateAudio() || !r->in.disableAudio) && a.hasAudio && mAudioStream && mSndSystem &&
                        mNumAudioDecoders > 0;
    const IContainerParser::ContainerHeader* ca = cur ? &cur->AudioHeader() : nullptr;
    const bool keep = (mAudioDecoder != nullptr) == wanted && ca && r->mIsStitched &&
                      (!wanted || (ca->audioGUID == a.audioGUID && ca->audioSamplesPerSecond == a.audioSamplesPerSecond &&
                                   ca->audioNumChannels == a.audioNumChannels &&
                                   ca->audioBitsPerSample == a.audioBitsPerSample && ch->fps == h.fps));
    if (!keep) {
        r->mIsStitched = false;
        if (mAudioDecoder || mAudioRenderer) {
            if (!WaitForEnd(mCurrentPlaybackRequest)) return false;
            DestroyAudio();
        }
        if (wanted) {
            const AudioDecoderInitParams params{mAllocator, a.audioSamplesPerSecond, a.audioNumChannels,
                                                a.audioBitsPerSample, a.audioNumFrames};
            for (uint32_t i = 0; i < mNumAudioDecoders && !mAudioDecoder; ++i) {
                const AudioDecoderDesc* d = mAudioDecoders[i];
                if (!d->IsFormatSupported(a.audioGUID)) continue;
                void* m = mAllocator->Alloc(d->GetSize(), "AudioDecoder", 0, 16);
                if (!m) return false;
                if (d->CreateInstance(m, params) != 1) {
                    mAllocator->Free(m);
                    return false;
                }
                Locked lock(mAudioRendererMutex);
                mAudioDecoderMemory = m;
                mAudioDecoder = static_cast<IAudioDecoder*>(m);
            }
            if (!mAudioDecoder) return false;
        }
    }
    if (mAudioDecoder) mAudioDecoder->SetStreamTapHandle(mAudioStream, r->AudioRequestId());

    // Subtitles belong to a request that is not stitched (a stitched one has none of its own).
    if (!r->mIsStitched) {
        DestroySubtitleDecoder();
        mCurrentSubtitleRenderable = {};
        if (mSubtitleStream && r->in.subtitleFilePath[0]) {
            void* m = mAllocator->Alloc(sizeof(SubtitleDecoder), "SubtitleDecoder", 0, 16);
            if (m) {
                mSubtitleDecoder = new (m) SubtitleDecoder;
                mSubtitleDecoder->Init(mAllocator);
                mSubtitleDecoder->SetStreamTapHandle(mSubtitleStream);
            }
        }
    }
    return true;
}

bool MoviePlayer2::SetupRenderers(Request* r) {
    const IContainerParser::ContainerHeader& h = r->mMovieContainerHeader;
    const IContainerParser::ContainerHeader& a = r->AudioHeader();
    if (r == mCurrentPlaybackRequest || r->mIsStitched) {
        // A loop's next pass or a stitched movie: the audio plays on for the added length.
        Locked lock(mAudioRendererMutex);
        if (mAudioRenderer) mAudioRenderer->AddAudioLength(a.audioLength);
        r->mAudioRenderStarted = true;
        if (!mAudioRenderer) {
            r->mAudioRenderFinished = true;
            r->mAudioRenderSemaphore.Post();
        }
        return true;
    }
    if (!WaitForEnd(mCurrentPlaybackRequest)) return false;
    mWidth = h.width;
    mHeight = h.height;
    mInitRendererReqSemaphore.Post();
    mInitRendererDoneSemaphore.Wait();
    if (mState == STATE_SHUTDOWN) return false;
    if (mRenderWidth != h.width || mRenderHeight != h.height) return false;
    {
        Locked lock(mAudioRendererMutex);
        DestroyAudioRenderer();
        if (mAudioDecoder) {
            const AudioRendererInitParams params{mAllocator, mSndSystem, a.audioSamplesPerSecond, a.audioNumChannels,
                                                 a.audioLength};
            for (uint32_t i = 0; i < mNumAudioRenderers && !mAudioRenderer; ++i) {
                const AudioRendererDesc* d = mAudioRenderers[i];
                if (!d->IsFormatSupported(a.audioGUID)) continue;
                void* m = mAllocator->Alloc(d->GetSize(), "AudioRenderer", 0, 16);
                if (!m) return false;
                if (!d->CreateInstance(m, &params)) {
                    mAllocator->Free(m);
                    return false;
                }
                mAudioRendererMemory = m;
                mAudioRenderer = static_cast<IAudioRenderer*>(m);
            }
            if (!mAudioRenderer) return false;
            mAudioRenderingDelay = mAudioRenderer->GetRenderingDelay();
            mAudioRenderer->SetAudioDecodeCallback(&AudioDecodeCallback, mAudioDecoder);
            mAudioRenderer->SetAudioFinishedCallback(&AudioFinishedCallback, this);
            mAudioRenderer->SetVolume(mVolume);
        }
        mMovieTimer.SetAudioRenderer(mAudioRenderer);
    }
    // Without an audio renderer the audio of the request counts as played.
    if (!mAudioRenderer) {
        r->mAudioRenderFinished = true;
        r->mAudioRenderSemaphore.Post();
    }
    return true;
}


// ---- rendering components (render thread) ----

void MoviePlayer2::InitRenderingComponents(uint32_t width, uint32_t height) {
    mRenderWidth = mRenderHeight = 0;
    if (!mVideoRenderer->Init(mAllocator, width, height)) return;
    mVideoRenderableOperations->Init(mAllocator);
    if (mSubtitleRenderer) mSubtitleRenderer->Init(mAllocator, width, height);
    const uint32_t buffers = mVideoRenderer->GetNumberOfVideoBuffers(mColorSpaceFormat);
    uint32_t made = 0;
    for (uint32_t i = 0; i < mNumVideoRenderables; ++i) {
        void* m = mAllocator->Alloc(sizeof(VideoRenderable), "VideoRenderable", 0, 16);
        if (!m) break;
        auto* v = new (m) VideoRenderable;
        if (!mVideoRenderableOperations->Prepare(v, width, height, mColorSpaceFormat, buffers)) {
            v->~VideoRenderable();
            mAllocator->Free(v);
            break;
        }
        mVideoRenderableOperations->PreModify(v);
        v->mState = RENDERABLESTATE_PREMODIFIED;
        mRenderables[i] = v;
        mVideoRenderableManager->AddEmptyRenderable(v);
        mEmptyVideoRenderablesSemaphore.Post();
        ++made;
    }
    if (made == mNumVideoRenderables) {
        mRenderWidth = width;
        mRenderHeight = height;
    }
}

void MoviePlayer2::FreeRenderable(VideoRenderable* v) {
    if (v->mState == RENDERABLESTATE_PREMODIFIED) mVideoRenderableOperations->PostModify(v);
    mVideoRenderableOperations->Release(v);
    v->~VideoRenderable();
    mAllocator->Free(v);
}

void MoviePlayer2::ShutdownRenderingComponents() {
    mVideoRenderer->Shutdown();
    if (mSubtitleRenderer) mSubtitleRenderer->Shutdown();
    mCurrentVideoRenderable = nullptr;
    // Every renderable is in one list or another once the decode thread waits; free them all.
    while (VideoRenderable* v = mVideoRenderableManager->RemoveSentToDecoderRenderable(0)) FreeRenderable(v);
    while (VideoRenderable* v = mVideoRenderableManager->RemoveSentToRendererRenderable()) FreeRenderable(v);
    while (VideoRenderable* v = mVideoRenderableManager->RemoveFilledRenderable()) FreeRenderable(v);
    while (VideoRenderable* v = mVideoRenderableManager->RemoveEmptyRenderable()) {
        mEmptyVideoRenderablesSemaphore.Wait(Qe::Thread::kTimeoutImmediate);
        FreeRenderable(v);
    }
    for (VideoRenderable*& v : mRenderables) v = nullptr;
    mVideoRenderableOperations->Shutdown();
    mRenderingComponentsAreInitialized = false;
    mRenderWidth = mRenderHeight = 0;
}

void MoviePlayer2::ReturnToEmpty(VideoRenderable* v) {
    if (v->mState != RENDERABLESTATE_PREMODIFIED) {
        mVideoRenderableOperations->PreModify(v);
        v->mState = RENDERABLESTATE_PREMODIFIED;
    }
    v->mUseCount = 0;
    mVideoRenderableManager->AddEmptyRenderable(v);
    mEmptyVideoRenderablesSemaphore.Post();
}

void MoviePlayer2::ReleaseVideoRenderable(VideoRenderable* renderable, void* player) {
    auto* self = static_cast<MoviePlayer2*>(player);
    if (renderable && renderable->mUseCount > 0) --renderable->mUseCount;
    VideoRenderable* head = self->mVideoRenderableManager->RetrieveSentToRendererRenderable();
    if (head && head->mUseCount <= 0) self->ReturnToEmpty(self->mVideoRenderableManager->RemoveSentToRendererRenderable());
}

void MoviePlayer2::UpdateRenderableLists() {
    VideoRenderableManager& m = *mVideoRenderableManager;
    // The clock restarts with a request's first shown frame; until then its frame 0 is due (the
    // previous movie's time would make the new one's first frames late).
    Request* shown = mCurrentPlaybackRequest;
    mGoalFrame = shown && !shown->mAudioRenderStarted
                     ? 0
                     : int32_t(mPlaybackFps * 0.001f * (GetElapsedTime() + mVideoRenderingDelay));

    // Waiting for the picture that is due keeps a slow decoder from showing stale pictures; the
    // wait is bounded and ends whenever decoding ends or the pool has no room left.
    if (mWaitForDecodedFrames) {
        for (int tries = 0; tries < 50 && mState == STATE_PLAYING; ++tries) {
            Request* cur = mCurrentPlaybackRequest;
            if (!cur || cur->mVideoDecodeFinished.load()) break;
            if (mLastDecodedFrame.load() >= mGoalFrame) break;
            if (m.GetNumberEmptyRenderables() == 0 && m.GetNumberSentToDecoderRenderables() == 0 &&
                m.GetNumberFilledRenderables() != 0)
                break;
            mFilledSemaphore.Wait(Qe::Thread::GetThreadTime() + 20);
        }
    }

    for (uint32_t i = 0; VideoRenderable* v = m.RetrieveSentToDecoderRenderable(i);) {
        if (!v->mIsReadyToRender) {
            ++i;
            continue;
        }
        m.RemoveSentToDecoderRenderable(i);
        m.AddFilledSortedRenderable(v);
    }
    m.PassDroppedFrameNumbers();

    VideoRenderable* selected = nullptr;
    while (VideoRenderable* head = m.RetrieveFilledRenderable()) {
        if (head->mFrameNumber >= mGoalFrame || m.GetNumberFilledRenderables() == 1) {
            selected = head;
            break;
        }
        m.RemoveFilledRenderable();
        if (head->mUseCount <= 0) ReturnToEmpty(head);
        else m.AddSentToRendererRenderable(head);
    }
    if (selected) {
        ++selected->mUseCount;
        if (selected->mState != RENDERABLESTATE_POSTMODIFIED) {
            mVideoRenderableOperations->PostModify(selected);
            selected->mState = RENDERABLESTATE_POSTMODIFIED;
        }
    }
    mCurrentVideoRenderable = selected;
}

int32_t MoviePlayer2::RenderNextFrame() {
    if (mState == STATE_ERROR || !mVideoRenderer) return 0;
    Request* cur = mCurrentPlaybackRequest;
    if (!cur || cur->mVideoRenderFinished.load()) {
        if (Taken(mInitRendererReqSemaphore.Wait(Qe::Thread::kTimeoutImmediate))) {
            if (mRenderingComponentsAreInitialized) ShutdownRenderingComponents();
            InitRenderingComponents(mWidth.load(), mHeight.load());
            mRenderingComponentsAreInitialized = true;
            mInitRendererDoneSemaphore.Post();
        }
        return 0;
    }
    if (!mRenderingComponentsAreInitialized) return 0;
    UpdateRenderableLists();
    VideoRenderable* v = mCurrentVideoRenderable;
    if (!v) {
        Qe::Thread::ThreadSleep(1);
        return 0;
    }
    if (!cur->mAudioRenderStarted) {
        // The first shown frame starts the clock and the sound together.
        mMovieTimer.Restart();
        Locked lock(mAudioRendererMutex);
        mMovieTimer.SetAudioRenderer(mAudioRenderer);
        if (mAudioRenderer) mAudioRenderer->Begin();
        cur->mAudioRenderStarted = true;
    }
    mVideoRenderer->Render(v);
    if (mSubtitleDecoder) {
        // A loop's passes show the same subtitles: its frame numbers are taken per pass.
        const int32_t n = cur->mMovieContainerHeader.numFrames;
        const int32_t frame = (cur->in.loop || cur->mHasLooped) && n > 0 ? v->mFrameNumber % n : v->mFrameNumber;
        mSubtitleDecoder->Decode(frame, &mCurrentSubtitleRenderable);
        if (mSubtitleRenderer) mSubtitleRenderer->Render(&mCurrentSubtitleRenderable);
    }
    const int32_t id = cur->mPlayRequestId;
    {
        Locked lock(mCurPlayRequestMutex);
        // The end: the newest picture of a request whose decoding is over is on screen, and its
        // sound has played (audio whose clock has stood still for a second is given up).
        // The last frame's number also ends it: a picture that dropped frames passed their numbers to
        // stands for them.
        const bool lastOnScreen =
            cur->mVideoDecodeFinished.load() && !cur->in.loop &&
            (v->mFrameNumber == mTotalNumFrames - 1 ||
             (v->mFrameNumber >= mLastDecodedFrame.load() && mVideoRenderableManager->GetNumberFilledRenderables() <= 1));
        if (lastOnScreen && !cur->mAudioRenderFinished.load() && mState == STATE_PLAYING &&
            mMovieTimer.GetAudioStallTime() > kAudioGiveUpMs) {
            cur->mAudioRenderFinished = true;
            cur->mAudioRenderSemaphore.Post();
        }
        if (lastOnScreen && !cur->mVideoRenderFinished.load() && cur->mAudioRenderFinished.load()) {
            cur->mVideoRenderFinished = true;
            cur->mVideoRenderSemaphore.Post();
        }
    }
    return id;
}

bool MoviePlayer2::IsFinished() {
    const MoviePlayer2State s = mState.load();
    if (s != STATE_PLAYING && s != STATE_PAUSED) return false;
    {
        Locked lock(mCurPlayRequestMutex);
        // Without audio the finished test waits for the last picture, so the movie is seen whole.
        Request* cur = mCurrentPlaybackRequest;
        if (cur && !cur->mVideoRenderFinished.load()) return false;
    }
    return GetPlayListSize() == 0;
}

int32_t MoviePlayer2::GetGoalFrameNumber() {
    Request* cur = mCurrentPlaybackRequest;
    return !cur || cur->mVideoRenderFinished.load() ? 0 : mGoalFrame;
}

void MoviePlayer2::Pause() {
    MoviePlayer2State expected = STATE_PLAYING;
    if (!mState.compare_exchange_strong(expected, STATE_PAUSED)) return;
    Locked lock(mAudioRendererMutex);
    if (mAudioRenderer) mAudioRenderer->Pause();
    mMovieTimer.Stop();
}

void MoviePlayer2::Resume() {
    MoviePlayer2State expected = STATE_PAUSED;
    if (!mState.compare_exchange_strong(expected, STATE_PLAYING)) return;
    Locked lock(mAudioRendererMutex);
    if (mAudioRenderer) mAudioRenderer->Resume();
    mMovieTimer.Start();
}

float MoviePlayer2::GetElapsedTime() {
    Locked lock(mAudioRendererMutex);
    return mMovieTimer.GetElapsedTime();
}

void MoviePlayer2::Shutdown() {
    if (mState == STATE_ERROR) return;
    mState = STATE_SHUTDOWN;
    for (bool first = true; mDecodeThreadRunning.load(); first = false) {
        if (first) {
            // Wake the thread out of whichever wait it is in.
            if (VideoRenderable* v = mVideoRenderableManager->RemoveFilledRenderable()) ReturnToEmpty(v);
            else mEmptyVideoRenderablesSemaphore.Post();
            if (Request* cur = mCurrentPlaybackRequest) {
                cur->mVideoRenderSemaphore.Post();
                cur->mAudioRenderSemaphore.Post();
                cur->mVideoDecodeSemaphore.Post();
            }
            mInitRendererDoneSemaphore.Post();
            mPlayListSemaphore.Post();
        }
        Qe::Thread::ThreadSleep(1);
    }
    mDecodeThread.WaitForEnd();
    if (mRenderingComponentsAreInitialized) ShutdownRenderingComponents();
}

}  // namespace zt::movie
