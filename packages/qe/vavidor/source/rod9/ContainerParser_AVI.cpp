#include "zt/movie/ContainerParser_AVI.h"

#include <cstdarg>
#include <cstring>

#include "zt/movie/AviUtils.h"
#include "zt/movie/MovieAudio.h"
#include "LittleEndianBytes.h"

namespace zt::movie {

using zt::core::filesys::ParseReturnValue;
using zt::core::filesys::PARSE_RETURN_CHUNK;
using zt::core::filesys::PARSE_RETURN_CHUNK_END_REQ;
using zt::core::filesys::PARSE_RETURN_MORE_DATA_NEEDED;
using FilterContext = IContainerParser::FilterContext;
using ContainerHeader = IContainerParser::ContainerHeader;

namespace {
using detail::Le16;
using detail::Le32;

bool Advance(const uint8_t*& p, uint32_t& remaining, uint32_t n) {
    if (remaining < n) return false;
    p += n;
    remaining -= n;
    return true;
}

uint16_t StreamCode(uint32_t fourcc) { return uint16_t(fourcc >> 16); }
bool IsVideoData(uint32_t id) {
    return StreamCode(id) == AVIUtils::TCC_chunkTypeDIBbits || StreamCode(id) == AVIUtils::TCC_chunkTypeDIBcompressed;
}
bool IsAviAudioData(uint32_t id) { return StreamCode(id) == AVIUtils::TCC_chunkTypeWAVEbytes; }

bool CodeIs(uint32_t code, const char* c) {
    const uint32_t forward = CCUtils::MakeFOURCC(c[0], c[1], c[2], c[3]);
    const uint32_t reversed = CCUtils::MakeFOURCC(c[3], c[2], c[1], c[0]);
    return code == forward || code == reversed;
}
// Either case, in file order or byte-reversed.
bool CodeIsAnyCase(uint32_t code, const char* upper, const char* lower) { return CodeIs(code, upper) || CodeIs(code, lower); }

uint32_t VideoGuid(uint32_t compression) {
    if (CodeIsAnyCase(compression, "MJPG", "mjpg")) return VIDEO_FORMAT_GUID_MJPG;
    if (CodeIsAnyCase(compression, "VP60", "vp60")) return VIDEO_FORMAT_GUID_VP6;
    if (CodeIsAnyCase(compression, "MPEG", "mpeg")) return VIDEO_FORMAT_GUID_MPEG;
    return VIDEO_FORMAT_GUID_UNKNOWNFORMAT;
}

void SetAviParsed(ContainerHeader* h) {
    if (!h) return;
    h->videoHeaderParsed.store(1);
    h->audioHeaderParsed.store(1);
}

FilterContext* AviCtx(void* c) { return static_cast<FilterContext*>(c); }
}  // namespace

bool RIFFUtils::ReadRIFFChunkHeader(const uint8_t*& p, uint32_t& remaining, RIFFChunkHeader& out) {
    if (remaining < 8) return false;
    out = {Le32(p), Le32(p + 4)};
    return Advance(p, remaining, 8);
}

bool RIFFUtils::ReadFOURCC(const uint8_t*& p, uint32_t& remaining, uint32_t& out) {
    if (remaining < 4) return false;
    out = Le32(p);
    return Advance(p, remaining, 4);
}

bool AVIUtils::ReadAVIHeader(const uint8_t*& p, uint32_t& remaining, AVIHeader& out) {
    if (remaining < 56) return false;
    uint32_t v[14];
    for (int i = 0; i < 14; ++i) v[i] = Le32(p + 4 * i);
    out = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], {v[10], v[11], v[12], v[13]}};
    return Advance(p, remaining, 56);
}

bool AVIUtils::ReadAVIStreamHeader(const uint8_t*& p, uint32_t& remaining, AVIStreamHeader& out) {
    if (remaining < 56) return false;
    out.fccType = Le32(p);
    out.fccHandler = Le32(p + 4);
    out.flags = Le32(p + 8);
    out.priority = Le16(p + 12);
    out.language = Le16(p + 14);
    uint32_t* fields[] = {&out.initialFrames, &out.scale, &out.rate, &out.start, &out.length,
                          &out.suggestedBufferSize, &out.quality, &out.sampleSize};
    for (int i = 0; i < 8; ++i) *fields[i] = Le32(p + 16 + 4 * i);
    for (int i = 0; i < 4; ++i) out.frame[i] = Le16(p + 48 + 2 * i);
    return Advance(p, remaining, 56);
}

bool AVIUtils::ReadBitmapInfoHeader(const uint8_t*& p, uint32_t& remaining, BitmapInfoHeader& out) {
    if (remaining < 40) return false;
    out.size = Le32(p);
    out.width = Le32(p + 4);
    out.height = Le32(p + 8);
    out.planes = Le16(p + 12);
    out.bitsPerPixel = Le16(p + 14);
    uint32_t* fields[] = {&out.compression, &out.sizeImage, &out.xPelsPerMeter, &out.yPelsPerMeter,
                          &out.colorsUsed, &out.colorsImportant};
    for (int i = 0; i < 6; ++i) *fields[i] = Le32(p + 16 + 4 * i);
    return Advance(p, remaining, 40);
}

bool AVIUtils::ReadWaveFormatEx(const uint8_t*& p, uint32_t& remaining, uint32_t chunkSize, WaveFormatEx& out) {
    const uint32_t base = chunkSize > 17 ? 18 : 16;
    if (remaining < base || chunkSize < 16) return false;
    out = {};
    out.formatTag = Le16(p);
    out.channels = Le16(p + 2);
    out.samplesPerSec = Le32(p + 4);
    out.averageBytesPerSec = Le32(p + 8);
    out.blockAlign = Le16(p + 12);
    out.bitsPerSample = Le16(p + 14);
    if (base == 18) out.extendedSize = Le16(p + 16);
    Advance(p, remaining, base);
    // The extra bytes present, bounded by the chunk; the first 64 are kept.
    uint32_t extra = out.extendedSize;
    if (extra > chunkSize - base) extra = chunkSize - base;
    if (extra > remaining) extra = remaining;
    std::memcpy(out.extra, p, extra < kWaveExtraBytes ? extra : kWaveExtraBytes);
    return Advance(p, remaining, extra);
}

int32_t ContainerParser_AVI::DiscoverFormat(const uint8_t* p) { return p && std::memcmp(p, "RIFF", 4) == 0 ? 0 : 1; }

bool ContainerParser_AVI::HeaderFilterFunc(void* context, ...) {
    FilterContext* f = AviCtx(context);
    va_list args;
    va_start(args, context);
    const uint8_t* p = va_arg(args, const uint8_t*);
    va_end(args);
    if (!f || !p || f->chunkInfo.chunkType != CHUNKTYPE_UNKNOWN) return false;
    const uint32_t id = Le32(p);
    if (id != AVIUtils::FCC_RIFF && !IsVideoData(id) && !IsAviAudioData(id)) return false;
    f->chunkInfo = {};
    return true;
}

bool ContainerParser_AVI::VideoFilterFunc(void* c, ...) { return c && AviCtx(c)->chunkInfo.chunkType == CHUNKTYPE_VIDEO; }
bool ContainerParser_AVI::AudioFilterFunc(void* c, ...) { return c && AviCtx(c)->chunkInfo.chunkType == CHUNKTYPE_AUDIO; }
bool ContainerParser_AVI::NULLFilterFunc(void*, ...) { return true; }

bool ContainerParser_AVI::NeedToBufferMoreData(StreamerContext& ctx, uint32_t available) {
    return ContainerParser_QeChunk::NeedToBufferMoreData(ctx, available);
}

ParseReturnValue ContainerParser_AVI::ParseFunction(void* data, uint32_t available, int32_t, void* streamerContext,
                                                    zt::core::filesys::StreamFilterFunction filter,
                                                    void* filterContext, uint32_t* consumed) {
    auto* ctx = static_cast<StreamerContext*>(streamerContext);
    FilterContext* f = AviCtx(filterContext);
    const auto* start = static_cast<const uint8_t*>(data);
    if (!ctx || !f || !start || !consumed) return PARSE_RETURN_MORE_DATA_NEEDED;
    if (ctx->enableWatermarks && NeedToBufferMoreData(*ctx, available)) return PARSE_RETURN_MORE_DATA_NEEDED;
    const bool pending = f->chunkInfo.chunkType != CHUNKTYPE_UNKNOWN;
    if (available < (pending ? f->chunkInfo.chunkSize : 4u) || available == 0) return PARSE_RETURN_MORE_DATA_NEEDED;
    if (filter && !filter(filterContext, start)) return PARSE_RETURN_MORE_DATA_NEEDED;
    if (pending) {
        *consumed = f->chunkInfo.chunkSize;
        f->chunkInfo = {};
        return PARSE_RETURN_CHUNK;
    }
    ContainerHeader* h = ctx->header;
    // The stream type of the last stream header decides how its format chunk reads.
    uint32_t streamType = 0;
    uint32_t pos = 0;
    auto endCorrupt = [&] {
        SetAviParsed(h);
        *consumed = 0;
        return PARSE_RETURN_CHUNK_END_REQ;
    };
    while (available - pos >= 8) {
        const uint8_t* p = start + pos;
        const uint32_t id = Le32(p);
        const uint32_t size = Le32(p + 4);
        if (id == AVIUtils::FCC_RIFF || id == AVIUtils::FCC_LIST) {
            if (available - pos < 12) return PARSE_RETURN_MORE_DATA_NEEDED;
            if (Le32(p + 8) == AVIUtils::FCC_movi) {
                SetAviParsed(h);
                *consumed = pos + 12;
                return PARSE_RETURN_CHUNK;
            }
            pos += 12;  // into the list
            continue;
        }
        if (id == AVIUtils::FCC_idx1) {
            *consumed = pos + 8;
            return PARSE_RETURN_CHUNK_END_REQ;
        }
        const uint64_t padded = uint64_t(size) + (size & 1u);
        if (ctx->maxChunkSize && pos + 8 + padded > ctx->maxChunkSize) return endCorrupt();
        if (available - pos - 8 < padded) return PARSE_RETURN_MORE_DATA_NEEDED;
        if (IsVideoData(id) || IsAviAudioData(id)) {
            if (padded == 0) {
                pos += 8;
                continue;
            }
            f->chunkInfo = {IsVideoData(id) ? CHUNKTYPE_VIDEO : CHUNKTYPE_AUDIO, uint32_t(padded)};
            *consumed = pos + 8;
            return PARSE_RETURN_CHUNK;
        }
        const uint8_t* body = p + 8;
        uint32_t bodyBytes = size;
        if (id == AVIUtils::FCC_avih) {
            AVIUtils::AVIHeader a;
            if (!AVIUtils::ReadAVIHeader(body, bodyBytes, a)) return endCorrupt();
            if (h) {
                h->width = a.width;
                h->height = a.height;
                h->numFrames = int32_t(a.totalFrames);
            }
        } else if (id == AVIUtils::FCC_strh) {
            AVIUtils::AVIStreamHeader s;
            if (!AVIUtils::ReadAVIStreamHeader(body, bodyBytes, s)) return endCorrupt();
            streamType = s.fccType;
            // A scale or rate of 0 gives fps 0, which the player refuses.
            const float fps = s.scale && s.rate ? float(s.rate) / float(s.scale) : 0.0f;
            if (h && s.fccType == AVIUtils::FCC_vids) {
                h->fps = fps;
                h->hasVideo = true;
                h->flipVideo = false;
            } else if (h && s.fccType == AVIUtils::FCC_auds) {
                h->hasAudio = true;
                h->audioLength = fps > 0.0f ? float(s.length) / fps : 0.0f;
            }
        } else if (id == AVIUtils::FCC_strf && streamType == AVIUtils::FCC_vids) {
            AVIUtils::BitmapInfoHeader b;
            if (!AVIUtils::ReadBitmapInfoHeader(body, bodyBytes, b)) return endCorrupt();
            if (h) h->videoGUID = VideoGuid(b.compression);
        } else if (id == AVIUtils::FCC_strf && streamType == AVIUtils::FCC_auds) {
            AVIUtils::WaveFormatEx w;
            if (!AVIUtils::ReadWaveFormatEx(body, bodyBytes, size, w)) return endCorrupt();
            if (h) {
                h->audioGUID = w.formatTag == 1      ? AUDIO_FORMAT_GUID_PCM
                               : w.formatTag == 0x11 ? AUDIO_FORMAT_GUID_MSIMAADPCM
                                                     : AUDIO_FORMAT_GUID_UNKNOWNFORMAT;
                h->audioSamplesPerSecond = w.samplesPerSec;
                h->audioNumChannels = w.channels;
                h->audioBitsPerSample = w.bitsPerSample;
            }
        }
        // Every chunk, read or not, is left by its padded size: bytes a structure does not
        // cover (a palette after the bitmap header) are never read as chunk headers.
        pos += 8 + uint32_t(padded);
    }
    return PARSE_RETURN_MORE_DATA_NEEDED;
}

}  // namespace zt::movie
