#include "zt/movie/ContainerParser.h"

#include <cstdarg>
#include <cstring>

#include "zt/movie/MovieAudio.h"
#include "zt/movie/SndTags.h"
#include "LittleEndianBytes.h"

namespace zt::movie {

using zt::core::filesys::ParseReturnValue;
using zt::core::filesys::PARSE_RETURN_CHUNK;
using zt::core::filesys::PARSE_RETURN_CHUNK_END_REQ;
using zt::core::filesys::PARSE_RETURN_MORE_DATA_NEEDED;

IContainerParser::ContainerHeader::ContainerHeader()
    : videoGUID(VIDEO_FORMAT_GUID_UNKNOWNFORMAT), audioGUID(AUDIO_FORMAT_GUID_UNKNOWNFORMAT) {}

namespace {
using detail::Le16;
using detail::Le32;
using FilterContext = IContainerParser::FilterContext;

bool TagIs(const uint8_t* p, const char* t) { return std::memcmp(p, t, 4) == 0; }

FilterContext* Ctx(void* c) { return static_cast<FilterContext*>(c); }
const uint8_t* BytesArg(void* context, va_list args) {
    (void)context;
    return va_arg(args, const uint8_t*);
}

bool IsAudioHeader(const uint8_t* tag, const FilterContext* f) {
    if (!f || f->audioFilterContext[0] == 0) return TagIs(tag, "SCHl");
    return tag[0] == 'S' && tag[1] == 'H' && tag[2] == uint8_t(f->audioFilterContext[0]) &&
           tag[3] == uint8_t(f->audioFilterContext[1]);
}
bool IsAudioData(const uint8_t* tag, const FilterContext* f) {
    if (!f || f->audioFilterContext[0] == 0) return TagIs(tag, "SCDl");
    return tag[0] == 'S' && tag[1] == 'D' && tag[2] == uint8_t(f->audioFilterContext[0]) &&
           tag[3] == uint8_t(f->audioFilterContext[1]);
}

void ReadAudioHeader(IContainerParser::ContainerHeader* h, const uint8_t* payload, uint32_t bytes) {
    if (!h) return;
    SNDSAMPLEFORMAT format;
    SNDSAMPLEATTR attributes;
    SNDSAMPLEDESC description;
    SNDI_patchtohdrgen(nullptr, payload, bytes, format, attributes, description);
    h->audioGUID = format.samplerep == kAudioCodecQexa       ? AUDIO_FORMAT_GUID_QEXA_BLK
                   : format.samplerep == kAudioCodecQeLayer3 ? AUDIO_FORMAT_GUID_QELAYER3
                                                             : AUDIO_FORMAT_GUID_UNKNOWNFORMAT;
    if (h->audioGUID != AUDIO_FORMAT_GUID_UNKNOWNFORMAT) {
        h->audioSamplesPerSecond = format.samplerate;
        h->audioNumChannels = format.channels;
        h->audioBitsPerSample = 0;
        h->audioLength = format.samplerate ? float(description.totalframes) / float(format.samplerate) : 0.0f;
        h->audioNumFrames = description.totalframes;
        h->hasAudio = true;
    }
    h->audioHeaderParsed.store(1);
}

// Readers poll the parsed flags; a request that ends on a corrupt chunk sets both.
void EndCorrupt(IContainerParser::ContainerHeader* h) {
    if (!h) return;
    h->videoHeaderParsed.store(1);
    h->audioHeaderParsed.store(1);
}

void ReadVideoHeader(IContainerParser::ContainerHeader* h, const uint8_t* chunk, uint32_t size) {
    if (!h) return;
    h->hasVideo = true;
    h->flipVideo = false;
    if (size >= 30) {
        const uint8_t* c = chunk + 8;
        h->videoGUID = TagIs(c, "VP60") || TagIs(c, "vp60") || TagIs(c, "06pv") || TagIs(c, "06PV") ? VIDEO_FORMAT_GUID_VP6
                       : TagIs(c, "MPEG") || TagIs(c, "mpeg") || TagIs(c, "gepm") || TagIs(c, "GEPM")
                           ? VIDEO_FORMAT_GUID_MPEG
                           : VIDEO_FORMAT_GUID_UNKNOWNFORMAT;
        h->width = Le16(chunk + 12);
        h->height = Le16(chunk + 14);
        h->numFrames = int32_t(Le32(chunk + 16));
        const uint16_t den = Le16(chunk + 28);
        h->fps = den ? float(Le32(chunk + 24)) / float(den) : 0.0f;
    }
    h->videoHeaderParsed.store(1);
}
}  // namespace

int32_t ContainerParser_QeChunk::DiscoverFormat(const uint8_t* p) {
    if (!p) return 1;
    return TagIs(p, "MVhd") || TagIs(p, "SCHl") || (p[0] == 'S' && p[1] == 'T') ? 0 : 1;
}

bool ContainerParser_QeChunk::HeaderFilterFunc(void* context, ...) {
    FilterContext* f = Ctx(context);
    va_list args;
    va_start(args, context);
    const uint8_t* p = BytesArg(context, args);
    va_end(args);
    if (!f || !p || f->chunkInfo.chunkType != CHUNKTYPE_UNKNOWN || !TagIs(p, "MVhd")) return false;
    f->chunkInfo = {};
    return true;
}

bool ContainerParser_QeChunk::SubtitleHeaderFilterFunc(void* context, ...) {
    FilterContext* f = Ctx(context);
    va_list args;
    va_start(args, context);
    const uint8_t* p = BytesArg(context, args);
    va_end(args);
    if (!f || !p || f->subtitleFilterContext[0] == 0 || std::memcmp(p, f->subtitleFilterContext, 4) != 0) return false;
    f->chunkInfo = {};
    return true;
}

bool ContainerParser_QeChunk::VideoFilterFunc(void* c, ...) { return c && Ctx(c)->chunkInfo.chunkType == CHUNKTYPE_VIDEO; }
bool ContainerParser_QeChunk::AudioFilterFunc(void* c, ...) { return c && Ctx(c)->chunkInfo.chunkType == CHUNKTYPE_AUDIO; }
bool ContainerParser_QeChunk::SubtitleFilterFunc(void* c, ...) {
    return c && Ctx(c)->chunkInfo.chunkType == CHUNKTYPE_SUBTITLE;
}
bool ContainerParser_QeChunk::DataFilterFunc(void* c, ...) { return c && Ctx(c)->chunkInfo.chunkType == CHUNKTYPE_DATA; }
bool ContainerParser_QeChunk::NULLFilterFunc(void*, ...) { return true; }

bool ContainerParser_QeChunk::UpdateStreamerContext(StreamerContext& ctx, uint32_t consumed, bool checkEndTag,
                                                    const uint8_t* tag) {
    ctx.bytesSoFar += consumed;
    if (ctx.fileLength && ctx.bytesSoFar >= ctx.fileLength) return true;
    return checkEndTag && ctx.streamEnd && tag && std::memcmp(tag, ctx.streamEnd, 4) == 0;
}

bool ContainerParser_QeChunk::NeedToBufferMoreData(StreamerContext& ctx, uint32_t available) {
    const uint32_t remaining = uint32_t(ctx.fileLength - ctx.bytesSoFar);
    bool filling = ctx.pBufferIsFilling && *ctx.pBufferIsFilling;
    auto lesser = [&](uint32_t mark) { return available < (remaining < mark ? remaining : mark); };
    if (filling) {
        if (lesser(ctx.bufferHighWatermark)) return true;
    } else if (lesser(ctx.bufferLowWatermark)) {
        if (ctx.pBufferIsFilling) *ctx.pBufferIsFilling = true;
        return true;
    }
    if (ctx.pBufferIsFilling) *ctx.pBufferIsFilling = false;
    return false;
}

ParseReturnValue ContainerParser_QeChunk::ParseFunction(void* data, uint32_t available, int32_t, void* streamerContext,
                                                        zt::core::filesys::StreamFilterFunction filter,
                                                        void* filterContext, uint32_t* consumed) {
    auto* ctx = static_cast<StreamerContext*>(streamerContext);
    auto* f = Ctx(filterContext);
    const auto* p = static_cast<const uint8_t*>(data);
    if (!ctx || !f || !p || !consumed) return PARSE_RETURN_MORE_DATA_NEEDED;
    if (ctx->enableWatermarks && NeedToBufferMoreData(*ctx, available)) return PARSE_RETURN_MORE_DATA_NEEDED;
    const bool pending = f->chunkInfo.chunkType != CHUNKTYPE_UNKNOWN;
    // A pending payload needs only its own bytes: a short one at the end of the file still
    // reaches its tap.
    if (available < (pending ? f->chunkInfo.chunkSize : 8u) || available == 0) return PARSE_RETURN_MORE_DATA_NEEDED;
    if (filter && !filter(filterContext, p)) return PARSE_RETURN_MORE_DATA_NEEDED;

    if (f->chunkInfo.chunkType != CHUNKTYPE_UNKNOWN) {
        const uint32_t n = f->chunkInfo.chunkSize;
        *consumed = n;
        f->chunkInfo = {};
        return UpdateStreamerContext(*ctx, n, false, nullptr) ? PARSE_RETURN_CHUNK_END_REQ : PARSE_RETURN_CHUNK;
    }
    const uint32_t size = Le32(p + 4);
    const bool subtitle = f->subtitleFilterContext[0] && std::memcmp(p, f->subtitleFilterContext, 4) == 0;
    if (size < 8 || (ctx->maxChunkSize && size > ctx->maxChunkSize) ||
        (subtitle && !ctx->audioOnly && size - 8 < kSubtitleEntryHeadBytes)) {
        EndCorrupt(ctx->header);
        *consumed = 0;
        return PARSE_RETURN_CHUNK_END_REQ;
    }
    if (available < size) return PARSE_RETURN_MORE_DATA_NEEDED;
    uint32_t take = size;
    ChunkType type = CHUNKTYPE_UNKNOWN;
    if (ctx->audioOnly) {
        if (IsAudioHeader(p, f))
            ReadAudioHeader(ctx->header, p + 8, size - 8);
        else if (IsAudioData(p, f))
            type = CHUNKTYPE_AUDIO;
    } else if (TagIs(p, "MVhd")) {
        ReadVideoHeader(ctx->header, p, size);
    } else if (IsAudioHeader(p, f)) {
        ReadAudioHeader(ctx->header, p + 8, size - 8);
    } else if (p[0] == 'M' && (p[1] == 'V' || p[1] == 'P')) {
        type = CHUNKTYPE_VIDEO;
    } else if (IsAudioData(p, f)) {
        type = CHUNKTYPE_AUDIO;
    } else if (subtitle) {
        type = CHUNKTYPE_SUBTITLE;
    } else if (f->dataFilterContext[0] && std::memcmp(p, f->dataFilterContext, 4) == 0) {
        type = CHUNKTYPE_DATA;
    }
    // An empty payload would be a delivery of nothing: the header alone is the whole chunk.
    if (type != CHUNKTYPE_UNKNOWN && size > 8) {
        f->chunkInfo = {type, size - 8};
        take = 8;
    }
    ++ctx->chunkCount;
    if (ctx->header && !ctx->header->audioHeaderParsed.load() && ctx->chunkCount > (ctx->audioOnly ? 3u : 10u)) {
        ctx->header->hasAudio = false;
        ctx->header->audioHeaderParsed.store(1);
    }
    *consumed = take;
    return UpdateStreamerContext(*ctx, take, true, p) ? PARSE_RETURN_CHUNK_END_REQ : PARSE_RETURN_CHUNK;
}

}  // namespace zt::movie
