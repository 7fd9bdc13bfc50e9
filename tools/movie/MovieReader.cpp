#include "tools/movie/MovieReader.h"

#include <algorithm>
#include <memory>

#include "thread/ThreadTypes.h"
#include "tools/movie/PlayerSetup.h"
#include "zt/movie/ContainerParser.h"
#include "zt/movie/VideoDecoder_Vp6.h"
#include "ztfilesystem/Stream.h"

namespace corvalo::tools::movie {

namespace {
using namespace zt::movie;
using zt::core::filesys::ChunkInfo;
using zt::core::filesys::Stream;
using zt::core::filesys::TapStruct;

void ReleaseChunk(VideoRenderable* r) {
    static_cast<TapStruct*>(r->mCBParams.stream)->ReleaseChunk(static_cast<ChunkInfo*>(r->mCBParams.chunk));
}

void Drain(TapStruct* tap) {
    while (ChunkInfo* c = tap->GetChunk()) tap->ReleaseChunk(c);
}

bool RequestDone(TapStruct* tap, int32_t id) {
    const auto s = tap->GetRequestState(id);
    return s != zt::core::filesys::REQUESTSTATE_PENDING && s != zt::core::filesys::REQUESTSTATE_EXECUTING;
}

struct Taps {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kMovieStreamBuffer);
    StreamerContext ctx;
    IContainerParser::ContainerHeader header;
    IContainerParser::FilterContext filter;
    TapStruct* headerTap = nullptr;
    TapStruct* video = nullptr;
    TapStruct* discard = nullptr;
    ~Taps() {
        if (!headerTap) return;
        Drain(headerTap);
        Drain(discard);
        headerTap->Destroy();
    }
};
}  // namespace

bool StreamMovie(const char* discPath, const FrameVisitor& visit, StreamedMovie* out, std::string* reason) {
    Taps t;
    t.ctx.header = &t.header;
    t.ctx.maxChunkSize = Stream::LargestChunk(int32_t(kMovieStreamBuffer), 0);
    t.headerTap = Stream::Create(8, t.buffer.data(), int32_t(t.buffer.size()), 0, &ContainerParser_QeChunk::ParseFunction,
                                 &t.ctx, 0);
    if (!t.headerTap) return *reason = "no stream", false;
    t.video = t.headerTap->CreateTap();
    t.discard = t.headerTap->CreateTap();
    t.headerTap->SetFilter(t.headerTap->TapNum(), &ContainerParser_QeChunk::HeaderFilterFunc, &t.filter);
    t.headerTap->SetFilter(t.video->TapNum(), &ContainerParser_QeChunk::VideoFilterFunc, &t.filter);
    t.headerTap->SetFilter(t.discard->TapNum(), &ContainerParser_QeChunk::NULLFilterFunc, &t.filter);
    const int32_t id = t.headerTap->QueueFile(discPath, 0, &ContainerParser_QeChunk::ParseFunction, &t.ctx);
    if (id == 0) return *reason = "the request was refused", false;
    while (!t.header.videoHeaderParsed.load()) {
        Drain(t.headerTap);
        Drain(t.discard);
        if (RequestDone(t.headerTap, id) && !t.header.videoHeaderParsed.load()) return *reason = "no video header", false;
        Qe::Thread::ThreadSleep(1);
    }
    IContainerParser::ContainerHeader& h = t.header;
    *out = {h.width, h.height, h.fps, h.numFrames, h.hasAudio, h.audioGUID, 0};
    if (!h.hasVideo || h.videoGUID != VIDEO_FORMAT_GUID_VP6) return *reason = "not a VP6 movie", false;
    if (h.fps <= 0.0f) return *reason = "no frame rate", false;

    const VideoDecoderDesc& desc = VideoDecoder_Vp6::GetDecoderDesc();
    std::unique_ptr<uint64_t[]> memoryBlock(new uint64_t[(desc.GetSize() + 7) / 8]);
    const VideoDecoderInitParams params{nullptr, h.width, h.height, COLORSPACEFORMAT_YV12};
    if (!desc.CreateInstance(memoryBlock.get(), &params)) return *reason = "the decoder did not start", false;
    auto* decoder = reinterpret_cast<IVideoDecoder*>(memoryBlock.get());

    HostRenderable host(h.width, h.height, COLORSPACEFORMAT_YV12, 3);
    VideoRenderable& r = host.r;
    const std::vector<uint8_t>* planes = host.planes;
    bool ok = true;
    for (int32_t frame = 0; ok;) {
        ChunkInfo* c = t.video->GetChunk();
        if (!c) {
            Drain(t.headerTap);
            Drain(t.discard);
            if (RequestDone(t.headerTap, id) && t.video->Gettable() == 0) break;
            Qe::Thread::ThreadSleep(1);
            continue;
        }
        r.mWidth = h.width;
        r.mHeight = h.height;
        r.mCBParams = {c, t.video};
        if (!decoder->Decode(c->pData, c->size, frame, &r, &ReleaseChunk)) {
            *reason = "frame " + std::to_string(frame) + " did not decode";
            ok = false;
            break;
        }
        YuvPicture p;
        p.width = h.width;
        p.height = h.height;
        p.y.resize(size_t(h.width) * h.height);
        p.u.resize(size_t(p.ChromaWidth()) * p.ChromaHeight());
        p.v.resize(p.u.size());
        // Stored upside down: the renderable's last row is the picture's first.
        for (uint32_t y = 0; y < h.height; ++y)
            std::copy_n(&planes[0][size_t(h.height - 1 - y) * h.width], h.width, &p.y[size_t(y) * h.width]);
        for (uint32_t y = 0; y < h.height / 2; ++y) {
            std::copy_n(&planes[1][size_t(h.height / 2 - 1 - y) * (h.width / 2)], h.width / 2, &p.u[size_t(y) * p.ChromaWidth()]);
            std::copy_n(&planes[2][size_t(h.height / 2 - 1 - y) * (h.width / 2)], h.width / 2, &p.v[size_t(y) * p.ChromaWidth()]);
        }
        ++out->framesDecoded;
        if (!visit(frame++, p)) break;
    }
    decoder->Shutdown();
    decoder->~IVideoDecoder();
    return ok;
}

}  // namespace corvalo::tools::movie
