#pragma once
// The movie targets' stream: the input queued from memory into a buffered stream of one of the
// movie parsers, with the player's taps in its filter order (header, subtitle header, video,
// audio, subtitle, data, discard). Every delivered chunk must lie inside the stream's buffer and
// no larger than it, the deliveries must not add up to more than the input, and the request must
// end: a stream that stops moving aborts the run.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "thread/ThreadTypes.h"
#include "tools/cli/ToolDisc.h"
#include "tools/movie/PlayerSetup.h"
#include "zt/movie/ContainerParser.h"
#include "zt/movie/ContainerParser_AVI.h"
#include "ztfilesystem/Stream.h"

namespace corvalo::fuzz {

struct MovieStreamRun {
    enum Tap { kHeader, kSubtitleHeader, kVideo, kAudio, kSubtitle, kData, kDiscard, kTaps };
    static_assert(int(kTaps) == int(tools::movie::kPlayerTaps));
    using Chunk = zt::core::filesys::ChunkInfo;
    // Called for every chunk as it is taken; it may keep it (return false) to release it later.
    using Visit = std::function<bool(Tap tap, zt::core::filesys::TapStruct* t, Chunk* c)>;

    zt::movie::StreamerContext ctx;
    zt::movie::IContainerParser::ContainerHeader header;
    zt::movie::IContainerParser::FilterContext filter;
    bool filling = false;
    int skipTap = -1;  // a tap the caller empties itself (in `idle`)

    // Runs the input to the end of its request; `idle` is called on each pass that took no chunk.
    void Run(const uint8_t* data, size_t size, uint32_t bufferBytes, bool avi, const Visit& visit,
             const std::function<void(zt::core::filesys::TapStruct*)>& idle = {}) {
        Platform();
        // Memory requests need the file system; the drive points at an empty folder of its own
        // once (pointing it anew would scan the folder for every input).
        static const bool disc = [] {
            const std::filesystem::path root = std::filesystem::temp_directory_path() / "movie-fuzz-disc";
            std::filesystem::create_directories(root);
            return tools::OpenToolDisc(root.c_str());
        }();
        if (!disc) std::abort();
        std::vector<uint8_t> buffer(bufferBytes);
        using namespace zt::movie;
        const auto parse = avi ? &ContainerParser_AVI::ParseFunction : &ContainerParser_QeChunk::ParseFunction;
        ctx.header = &header;
        ctx.maxChunkSize = zt::core::filesys::Stream::LargestChunk(int32_t(bufferBytes), 0);
        ctx.fileLength = size;
        ctx.pBufferIsFilling = &filling;
        zt::core::filesys::TapStruct* taps[kTaps] = {};
        taps[0] = zt::core::filesys::Stream::Create(8, buffer.data(), int32_t(buffer.size()), 0, parse, &ctx, 0);
        if (!taps[0]) std::abort();
        tools::movie::InstallPlayerTaps(taps, avi, &filter);
        const int32_t id = taps[0]->QueueMem(data, int64_t(size), parse, &ctx);
        if (id == 0) std::abort();
        size_t delivered = 0;
        auto lastChunk = std::chrono::steady_clock::now();
        for (;;) {
            bool any = false;
            for (int i = 0; i < kTaps; ++i)
                while (Chunk* c = i == skipTap ? nullptr : taps[i]->GetChunk()) {
                    if (c->size > bufferBytes || c->pData < buffer.data() ||
                        c->pData + c->size > buffer.data() + buffer.size())
                        std::abort();
                    delivered += c->size;
                    if (visit(Tap(i), taps[i], c)) taps[i]->ReleaseChunk(c);
                    any = true;
                }
            if (delivered > size) std::abort();
            const auto s = taps[0]->GetRequestState(id);
            const bool done = s != zt::core::filesys::REQUESTSTATE_PENDING && s != zt::core::filesys::REQUESTSTATE_EXECUTING;
            if (any) {
                lastChunk = std::chrono::steady_clock::now();
                continue;
            }
            if (idle) idle(skipTap >= 0 ? taps[skipTap] : nullptr);
            if (done && (skipTap < 0 || taps[skipTap]->Gettable() == 0)) break;
            // No chunk for five seconds: the parse is stuck.
            if (std::chrono::steady_clock::now() - lastChunk > std::chrono::seconds(5)) std::abort();
            Qe::Thread::ThreadSleep(0);
        }
        taps[0]->Destroy();
    }
};

}  // namespace corvalo::fuzz
