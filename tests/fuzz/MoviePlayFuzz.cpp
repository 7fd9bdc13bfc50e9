// The movie player on outside file bytes: the input (after a selector byte that picks the file's
// name, and with it the container by extension or by its first bytes) is written as a disc file
// and queued; the player's renders must end the movie within a bounded number of renders (the
// longest the input's frames can take at the slowest rate the player accepts), the frames shown
// must never go back, and the shutdown must return every renderable.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TwMalloc/ICoreAllocator.h"
#include "tests/fuzz/FuzzSupport.h"
#include "thread/ThreadTypes.h"
#include "tools/cli/ToolDisc.h"
#include "zt/movie/MoviePlayer2.h"
#include "zt/movie/VideoDecoder_Vp6.h"

namespace {

using namespace zt::movie;

class CheckingRenderer : public IVideoRenderer {
public:
    bool Init(Qe::Allocator::ICoreAllocator*, uint32_t, uint32_t) override { return true; }
    void Shutdown() override {
        if (last && release) release(last, context);
        last = nullptr;
    }
    uint32_t GetNumberOfVideoBuffers(ColorSpaceFormat) override { return 3; }
    float GetRenderingDelay() override { return 0.0f; }
    void SetReleaseRenderableCallback(ReleaseCallback callback, void* c) override {
        release = callback;
        context = c;
    }
    void SetPositionX(float) override {}
    void SetPositionY(float) override {}
    void SetPositionZ(float) override {}
    float GetPositionX() override { return 0; }
    float GetPositionY() override { return 0; }
    float GetPositionZ() override { return 0; }
    void SetScaleX(float) override {}
    void SetScaleY(float) override {}
    float GetScaleX() override { return 1; }
    float GetScaleY() override { return 1; }
    void Render(VideoRenderable* r) override {
        if (!r || r->mMagicNumber != VideoRenderable::kMagicNumber || !r->mData[0]) std::abort();
        if (r->mFrameNumber < lastFrame) std::abort();  // the pictures never go back
        lastFrame = r->mFrameNumber;
        if (last && release) release(last, context);
        last = r;
    }
    VideoRenderable* last = nullptr;
    ReleaseCallback release = nullptr;
    void* context = nullptr;
    int32_t lastFrame = -1;
};

class HostOperations : public IVideoRenderableOperations {
public:
    bool Prepare(VideoRenderable* r, uint32_t width, uint32_t height, ColorSpaceFormat format, uint32_t) override {
        auto* b = new uint8_t[size_t(width) * height * 3 / 2]();
        r->mData[0] = b;
        r->mData[1] = b + size_t(width) * height;
        r->mData[2] = b + size_t(width) * height * 5 / 4;
        r->mStride[0] = width;
        r->mStride[1] = r->mStride[2] = width / 2;
        r->mNumBuffersUsed = 3;
        r->mWidth = width;
        r->mHeight = height;
        r->mFormat = format;
        ++live;
        return true;
    }
    void Init(Qe::Allocator::ICoreAllocator*) override {}
    void Shutdown() override {}
    void Release(VideoRenderable* r) override {
        delete[] r->mData[0];
        r->mData[0] = r->mData[1] = r->mData[2] = nullptr;
        --live;
    }
    void PreModify(VideoRenderable*) override {}
    void PostModify(VideoRenderable*) override {}
    int live = 0;
};

constexpr size_t kMaxInput = 1 << 16;
constexpr uint32_t kRenderMs = 100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    corvalo::fuzz::Platform();
    static const std::filesystem::path root = std::filesystem::temp_directory_path() / "movie-play-fuzz-disc";
    static const char* const kNames[] = {"play.vp6", "play.avi", "play.bin", "play.flv"};
    const char* name = kNames[data[0] % 4];
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    if (!corvalo::tools::OpenToolDisc(root.c_str())) std::abort();  // the file table again, with the file

    CheckingRenderer renderer;
    HostOperations operations;
    {
        MoviePlayer2 player(Qe::Allocator::ICoreAllocator::GetDefaultAllocator(), nullptr, nullptr, nullptr);
        player.SetNumVideoRenderables(3);
        player.SetVideoRenderer(&renderer);
        player.SetVideoRenderableOperations(&operations);
        player.RegisterVideoDecoder(&VideoDecoder_Vp6::GetDecoderDesc());
        PlaybackRequest request;
        std::snprintf(request.movieFilePath, sizeof(request.movieFilePath), "%s", name);
        if (player.QueuePlaybackRequest(request) == 0) std::abort();
        // Every frame takes a chunk of 8 bytes or more and stays at most a second (the slowest
        // rate set-up accepts); a stalled stream gives up after 10 s.
        const uint32_t frames = uint32_t(size / 8) + 1;
        const uint32_t budget = (frames * 1000 + 12000) / kRenderMs;
        bool finished = false;
        for (uint32_t i = 0; i < budget && !finished; ++i) {
            player.RenderNextFrame();
            finished = player.IsFinished();
            if (!finished) Qe::Thread::ThreadSleep(kRenderMs);
        }
        if (!finished) std::abort();
        player.Shutdown();
        if (player.GetState() != STATE_SHUTDOWN) std::abort();
    }
    if (operations.live != 0) std::abort();  // every renderable is given back
    return 0;
}
