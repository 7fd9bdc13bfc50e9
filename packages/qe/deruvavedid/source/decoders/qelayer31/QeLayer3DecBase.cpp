#include <algorithm>
#include <cstring>
#include <new>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/decoders/Layer3Decoders.h"
#include "zt/audio/core/private/DecoderInstance.h"

namespace zt::audio::core {

namespace {

constexpr float kUnit = 3.0517578125e-05f;  // 1/32768
constexpr int32_t kGranule = layer3::kGranuleSamples;
constexpr int32_t kLatency = layer3::kLatency;

uint32_t ReadBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
float ReadSample(const uint8_t* p) { return float(int16_t(uint16_t(p[0] << 8 | p[1]))); }

}  // namespace

bool QeLayer32Block::Read(const uint8_t* data, int32_t bytes, int32_t coreChannels) {
    if (bytes < 2) return false;
    const uint32_t h = uint32_t(data[0] << 8 | data[1]);
    mBlockSize = int32_t(h & 0xFFF);
    mNumChannels = (h & 0x4000) ? 2 : 1;
    if (mBlockSize > bytes) return false;
    if (!(h & 0x8000)) {
        if (mBlockSize < 2) return false;
        mGranuleOffset = mBlockSize > 2 ? 2 : 0;
        mGranuleSize = mBlockSize - 2;
        mPcmDataOffset = mBlockSize;
        mPcmSamples = 0;
        mOffsetSamples = 0;
        mBlockOffsetMode = BLOCKOFFSETMODE_IGNORE;
        return true;
    }
    if (mBlockSize < 6) return false;
    const uint32_t w = ReadBe32(data + 2);
    mBlockOffsetMode = int32_t(w >> 30);
    mOffsetSamples = int32_t((w >> 20) & 0x3FF);
    mPcmSamples = int32_t((w >> 10) & 0x3FF);
    mGranuleSize = int32_t(w & 0x3FF);
    mGranuleOffset = mGranuleSize ? 6 : 0;
    mPcmDataOffset = 6 + mGranuleSize;
    const int32_t pcmCount = mBlockOffsetMode == BLOCKOFFSETMODE_MUTE ? 2 * mPcmSamples : mPcmSamples;
    if (mOffsetSamples + pcmCount > kGranule || mOffsetSamples + mPcmSamples > kGranule) return false;
    return mPcmDataOffset + 2 * mPcmSamples * coreChannels <= mBlockSize;
}

int32_t QeLayer32Block::GetUsableSamples() const {
    const bool granule = mGranuleOffset != 0;
    switch (mBlockOffsetMode) {
        case BLOCKOFFSETMODE_IGNORE: return granule ? kGranule - mOffsetSamples : mPcmSamples;
        case BLOCKOFFSETMODE_PRESERVE: return granule ? kGranule : mPcmSamples;
        case BLOCKOFFSETMODE_MUTE: return granule ? kGranule : 2 * mPcmSamples;
        default: return kGranule;
    }
}

void QeLayer3DecBase::Reset(QeLayer3DecBase* d) {
    d->mLatency = kLatency;
    d->mSkipSamples = 0;
}

namespace {

struct RecordResult {
    int32_t bytes = -1;  // -1: the record is refused
    int32_t usable = 0;
    int32_t latencyDropped = 0;
    int32_t skipDropped = 0;
};

RecordResult DecodeGranule(QeLayer3DecBase* d, QeLayer3DecBase::Core& core, float* out0, float* out1) {
    RecordResult result;
    const uint8_t* p = d->mpEncodedSample;
    const int32_t avail = int32_t(d->mpEncodedEnd - p);
    if (avail <= 0) return result;
    float* const outs[2] = {out0, out1};
    const int32_t channels = core.channels;
    int32_t a = 0, b = 0;
    bool marker = false;
    QeLayer32Block block;
    const uint8_t* granule = nullptr;
    int32_t granuleBytes = 0;
    if (d->mVersion == 0) {
        marker = p[0] == 0xEE;
        granule = p + 1;
        granuleBytes = avail - 1;
    } else {
        if (!block.Read(p, avail, channels)) return result;
        if (block.mGranuleOffset) {
            granule = p + block.mGranuleOffset;
            granuleBytes = block.mGranuleSize;
        }
    }
    uint32_t size = 0;
    if (granule) {
        if (d->mNewFeed) core.core.ClearSynthesis();
        layer3::GranuleFormat format;
        float* targets[2] = {out0, channels == 2 ? out1 : nullptr};
        if (granuleBytes <= 0 || !core.core.DecodeQeGranule(granule, uint32_t(granuleBytes), targets, &format, &size))
            return result;
        if (format.channels == 1 && channels == 2) std::memcpy(out1, out0, sizeof(float) * kGranule);
    } else {
        for (int32_t c = 0; c < channels; ++c) std::fill(outs[c], outs[c] + kGranule, 0.0f);
    }

    int32_t u;
    if (d->mVersion == 0) {
        u = kGranule;
        if (d->mLatency > 0 && d->mLatency < kGranule) {
            result.latencyDropped = d->mLatency;
            u = kGranule - d->mLatency;
            a = d->mLatency;
        } else if (d->mLatency >= kGranule) {
            result.latencyDropped = kGranule;
            u = 0;
        }
    } else {
        u = block.GetUsableSamples();
        if (block.mBlockOffsetMode == BLOCKOFFSETMODE_IGNORE) a = block.mOffsetSamples;
        if (block.mBlockOffsetMode == BLOCKOFFSETMODE_MUTE) b = block.mOffsetSamples;
    }
    if (d->mSkipSamples > 0) {
        if (d->mSkipSamples < u) {
            result.skipDropped = d->mSkipSamples;
            u -= d->mSkipSamples;
            a += d->mSkipSamples;
        } else {
            result.skipDropped = u;
            u = 0;
        }
    }

    if (d->mVersion == 0) {
        int32_t bytes = 1 + int32_t(size);
        if (marker) {
            if (avail - bytes < 8) return result;
            const uint32_t k = ReadBe32(p + bytes);
            const uint32_t offset = ReadBe32(p + bytes + 4);
            const int64_t at = int64_t(offset) + result.latencyDropped;
            if (k > 576 || offset > 576 || at + k > kGranule) return result;
            if (avail - bytes - 8 < 2 * int64_t(k) * channels) return result;
            for (int32_t c = 0; c < channels; ++c)
                for (uint32_t i = 0; i < k; ++i)
                    outs[c][at + i] = ReadSample(p + bytes + 8 + 2 * (uint32_t(c) * k + i));
            bytes += 8 + 2 * int32_t(k) * channels;
        }
        result.bytes = bytes;
    } else {
        for (int32_t i = 0; i < block.mPcmSamples; ++i)
            for (int32_t c = 0; c < channels; ++c)
                outs[c][block.mOffsetSamples + i] = ReadSample(p + block.mPcmDataOffset + 2 * (i * channels + c));
        result.bytes = block.mBlockSize;
    }
    if (u > 0 && a > 0) {
        if (a + u > kGranule) return RecordResult{};
        for (int32_t c = 0; c < channels; ++c) std::memmove(outs[c], outs[c] + a, sizeof(float) * size_t(u));
    }
    if (b - a > 0)
        for (int32_t c = 0; c < channels; ++c) std::fill(outs[c], outs[c] + (b - a), 0.0f);
    result.usable = u;
    return result;
}

// Moves the read position past the groups a request's skip covers, using its seek data.
void SkipBlocks(QeLayer3DecBase* d, int32_t s, const RequestDesc& request) {
    const bool latencyApplies = d->mNewFeed && d->mVersion != 1;
    if (latencyApplies && s < 2 * kGranule - kLatency) d->mLatency -= kGranule;
    else d->mLatency = 0;
    int32_t r, done;
    if (latencyApplies) {
        r = (s + kLatency) / kGranule;
        done = r >= 2 ? r * kGranule - kLatency : 0;
    } else {
        r = s / kGranule;
        done = r * kGranule;
    }
    const int32_t entries = d->mVersion == 0 ? r : (r > 0 ? (r - 1) / 10 : 0);
    d->mSkipSamples = s - done;
    // Entries are big-endian 16-bit sizes; the request's seek data bounds how many exist.
    const auto* seek = static_cast<const uint8_t*>(request.pSeekData);
    const int32_t available = !seek ? 0 : request.seekDataBytes < 0 ? entries : request.seekDataBytes / 2;
    int64_t total = 0;
    int32_t walked = 0;
    for (; walked < entries && walked < available; ++walked)
        total += uint16_t(seek[2 * walked] << 8 | seek[2 * walked + 1]);
    if (walked < entries) {  // entries past the seek data: the request cannot be placed and ends
        d->mRemainingSamples = 0;
        d->mpEncodedSample = d->mpEncodedEnd;
        return;
    }
    if (d->mVersion != 0) {
        for (int32_t g = 10 * entries; g < r; ++g)
            for (int32_t k = 0; k < d->mNumQeLayer3CoreInstances; ++k) {
                if (d->mpEncodedEnd - (d->mpEncodedSample + total) < 2) break;
                const int32_t size = QeLayer32Block::ReadBlockSize(d->mpEncodedSample + total);
                if (size < 2) break;
                total += size;
            }
    }
    total = std::min<int64_t>(total, d->mpEncodedEnd - d->mpEncodedSample);
    d->mpEncodedSample += total;
}

int32_t DecodeBase(Decoder* decoder, SampleBuffer* out, int32_t) {
    auto* d = static_cast<QeLayer3DecBase*>(decoder);
    if (d->mRemainingSamples <= 0) {
        const RequestDesc* request = d->GetCurrentRequestDesc();
        if (!request) return 0;
        if (request->feedType == 0) {
            d->mNewFeed = 1;
            QeLayer3DecBase::Reset(d);
        }
        d->mpEncodedSample = static_cast<const uint8_t*>(request->pSrc);
        d->mpEncodedEnd = d->mpEncodedSample ? d->mpEncodedSample + std::max(request->numBytes, 0) : nullptr;
        d->mSkipSamples = request->decoderSkip;
        d->mRemainingSamples = request->numSamples - request->decoderSkip;
        if (request->decoderSkip > 0) SkipBlocks(d, request->decoderSkip, *request);
    }
    int32_t u = 0;
    while (u <= 0 && d->mRemainingSamples > 0) {
        RecordResult last;
        for (int32_t k = 0; k < d->mNumQeLayer3CoreInstances; ++k) {
            QeLayer3DecBase::Core& core = d->mppQeLayer3Core[k];
            float* out0 = out->Channel(uint32_t(2 * k));
            float* out1 = core.channels == 2 ? out->Channel(uint32_t(2 * k + 1)) : nullptr;
            last = DecodeGranule(d, core, out0, out1);
            if (last.bytes < 0) break;
            d->mpEncodedSample += last.bytes;
        }
        if (last.bytes < 0) {  // a refused record ends the request, with no samples
            d->mRemainingSamples = 0;
            return 0;
        }
        d->mNewFeed = 0;
        if (d->mLatency > 0) d->mLatency -= last.latencyDropped;
        if (d->mSkipSamples > 0) d->mSkipSamples -= last.skipDropped;
        u = last.usable;
    }
    if (u <= 0) return 0;
    for (uint32_t c = 0; c < d->mNumChannels; ++c) ScaleSamples(out->Channel(c), kUnit, u);
    if (d->mRemainingSamples < u) u = d->mRemainingSamples;
    if (d->mRemainingSamples >= 0) d->mRemainingSamples -= u;
    return u;
}

void ReleaseBase(Decoder* decoder) {
    auto* d = static_cast<QeLayer3DecBase*>(decoder);
    if (!d->mppQeLayer3Core) return;
    for (int32_t k = 0; k < d->mNumQeLayer3CoreInstances; ++k) d->mppQeLayer3Core[k].~Core();
    d->mpSystemUseGetSystemAccessor->Free(d->mppQeLayer3Core);
    d->mppQeLayer3Core = nullptr;
}

uint32_t GetSizeBase(uint32_t, uint32_t* alignment) {
    if (alignment) *alignment = 16;
    return uint32_t(sizeof(QeLayer3DecBase));
}

template <int8_t kVersion>
bool CreateVersion(Decoder* decoder) { return QeLayer3DecBase::CreateInstance(decoder, kVersion); }

}  // namespace

bool QeLayer3DecBase::CreateInstance(Decoder* decoder, int8_t version) {
    const Decoder base = *decoder;
    auto* d = new (decoder) QeLayer3DecBase(base);
    d->mVersion = version;
    d->mTotalChannels = d->mNumChannels;
    d->mNumQeLayer3CoreInstances = (d->mTotalChannels + 1) / 2;
    void* block = d->mpSystemUseGetSystemAccessor->Alloc(uint32_t(sizeof(Core)) * uint32_t(d->mNumQeLayer3CoreInstances),
                                                         "QeLayer3Core Instances", 16);
    if (!block) return false;
    d->mppQeLayer3Core = static_cast<Core*>(block);
    for (int32_t k = 0; k < d->mNumQeLayer3CoreInstances; ++k) {
        layer3::CoreOptions options;
        auto* core = new (&d->mppQeLayer3Core[k]) Core{layer3::CMpegLayer3Base(options), 2};
        core->channels = (2 * k + 1 < d->mTotalChannels) ? 2 : 1;
    }
    return true;
}

DecoderDesc QeLayer31Dec::sDecoderDesc = {&GetSizeBase, &CreateVersion<0>, &ReleaseBase, &DecodeBase,
                                          {}, detail::DecoderFourCC("QL31"), 576};
DecoderDesc QeLayer32PcmDec::sDecoderDesc = {&GetSizeBase, &CreateVersion<1>, &ReleaseBase, &DecodeBase,
                                             {}, detail::DecoderFourCC("L32P"), 576};
DecoderDesc QeLayer32SpikeDec::sDecoderDesc = {&GetSizeBase, &CreateVersion<2>, &ReleaseBase, &DecodeBase,
                                               {}, detail::DecoderFourCC("L32S"), 576};
DecoderDesc* QeLayer31Dec::GetDecoderDesc() { return &sDecoderDesc; }
DecoderDesc* QeLayer32PcmDec::GetDecoderDesc() { return &sDecoderDesc; }
DecoderDesc* QeLayer32SpikeDec::GetDecoderDesc() { return &sDecoderDesc; }

}  // namespace zt::audio::core
