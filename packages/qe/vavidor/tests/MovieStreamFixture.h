#pragma once
// A buffered stream over a memory file with the movie player's taps in its filter order:
// header, subtitle header, video, audio, subtitle, data, then the accept-all discard tap. Run
// collects what each tap received until the request is over.

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "thread/ThreadTypes.h"
#include "tools/movie/PlayerSetup.h"
#include "zt/movie/ContainerParser.h"
#include "zt/movie/ContainerParser_AVI.h"
#include "ztfilesystem/Stream.h"

namespace movietest {

using zt::core::filesys::ChunkInfo;
using zt::core::filesys::Stream;
using zt::core::filesys::TapStruct;
using zt::movie::ContainerParser_AVI;
using zt::movie::ContainerParser_QeChunk;
using zt::movie::IContainerParser;
using zt::movie::StreamerContext;

enum TapIndex { kHeader, kSubtitleHeader, kVideo, kAudio, kSubtitle, kData, kDiscard, kTaps };
static_assert(int(kTaps) == int(corvalo::tools::movie::kPlayerTaps));

struct MovieStream {
    explicit MovieStream(uint32_t bufferBytes = 1 << 20, bool avi = false) : buffer(bufferBytes), avi(avi) {
        ctx.header = &header;
        ctx.maxChunkSize = Stream::LargestChunk(int32_t(bufferBytes), 0);
        mounted = corvalo::test::MountTestDisc("movie", false);
    }
    ~MovieStream() {
        if (taps[0]) taps[0]->Destroy();
    }
    using Parse = zt::core::filesys::StreamParseFunction;
    Parse ParseFn() const { return avi ? &ContainerParser_AVI::ParseFunction : &ContainerParser_QeChunk::ParseFunction; }

    // The file's chunks by tap; false when the stream could not start.
    bool Run(const std::vector<uint8_t>& file) {
        if (!mounted) return false;
        taps[0] = Stream::Create(8, buffer.data(), int32_t(buffer.size()), 0, ParseFn(), &ctx, 0);
        if (!taps[0]) return false;
        corvalo::tools::movie::InstallPlayerTaps(taps, avi, &filter);
        ctx.fileLength = fileLength ? fileLength : file.size();
        const int32_t id = taps[0]->QueueMem(file.data(), int64_t(file.size()), ParseFn(), &ctx);
        if (id == 0) return false;
        for (int spins = 0; spins < 100000; ++spins) {
            bool any = false;
            for (int i = 0; i < kTaps; ++i)
                while (ChunkInfo* c = taps[i]->GetChunk()) {
                    got[i].emplace_back(c->pData, c->pData + c->size);
                    taps[i]->ReleaseChunk(c);
                    any = true;
                }
            const auto s = taps[0]->GetRequestState(id);
            if (!any && s != zt::core::filesys::REQUESTSTATE_PENDING && s != zt::core::filesys::REQUESTSTATE_EXECUTING)
                return true;
            if (!any) Qe::Thread::ThreadSleep(1);
        }
        return false;
    }
    std::string Text(TapIndex t, size_t i) const { return std::string(got[t][i].begin(), got[t][i].end()); }

    std::vector<uint8_t> buffer;
    bool avi;
    bool mounted = false;
    uint64_t fileLength = 0;  // 0: the file's size
    StreamerContext ctx;
    IContainerParser::ContainerHeader header;
    IContainerParser::FilterContext filter;
    TapStruct* taps[kTaps] = {};
    std::vector<std::vector<uint8_t>> got[kTaps];
};

}  // namespace movietest
