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
#include "tools/movie/PlayerSetup.h"
#include "zt/movie/MoviePlayer2.h"
#include "zt/movie/VideoDecoder_Vp6.h"

namespace {

using namespace zt::movie;

// The pictures must be whole renderables and never go back.
class CheckingRenderer : public corvalo::tools::movie::HostVideoRenderer {
protected:
    void Shown(VideoRenderable* r) override {
        if (!r || r->mMagicNumber != VideoRenderable::kMagicNumber || !r->mData[0]) std::abort();
        if (r->mFrameNumber < lastFrame) std::abort();
        lastFrame = r->mFrameNumber;
    }
    int32_t lastFrame = -1;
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
    corvalo::tools::movie::HostRenderableOperations operations;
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
