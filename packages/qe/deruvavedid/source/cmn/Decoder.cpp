#include "zt/audio/core/Decoder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/decoders/Layer3Decoders.h"
#include "zt/audio/core/decoders/PcmDecoders.h"
#include "zt/audio/core/decoders/XasDecoders.h"

namespace zt::audio::core {

namespace {

constexpr uint32_t AlignUp(uint32_t n, uint32_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }

// Built-in decoders in registration order; the layer-3 rows join as their codecs are built.
DecoderDesc* const kBuiltInDecoders[] = {
    &QeLayer31Dec::sDecoderDesc,  &QeLayer32PcmDec::sDecoderDesc, &QeLayer32SpikeDec::sDecoderDesc,
    &QeLayer3Dec::sDecoderDesc,   &Layer3Dec::sDecoderDesc,
    &Pcm16BigDec::sDecoderDesc,   &Pcm16LittleDec::sDecoderDesc, &Pcm24BigDec::sDecoderDesc,
    &Pcm24LittleDec::sDecoderDesc, &Pcm8SignedDec::sDecoderDesc, &Pcm8UnsignedDec::sDecoderDesc,
    &XasDec::sDecoderDesc,         &Xas1Dec::sDecoderDesc,       &PcmFloatNativeDec::sDecoderDesc,
};

DecoderDesc* DescOf(ListNode* node) {
    return reinterpret_cast<DecoderDesc*>(reinterpret_cast<uint8_t*>(node) - offsetof(DecoderDesc, listNode));
}

}  // namespace

RequestDesc* Decoder::Requests() const {
    return reinterpret_cast<RequestDesc*>(reinterpret_cast<uintptr_t>(this) + mRequestDescOffset);
}

SampleBuffer* Decoder::BlockBuffer() const {
    return mIsBlockBased ? reinterpret_cast<SampleBuffer*>(reinterpret_cast<uintptr_t>(this) + mSampleBufferOffset)
                         : nullptr;
}

int32_t Decoder::Feed(const void* src, int32_t numSamples, uint8_t feedType, int32_t decoderSkip, const void* seekData,
                      uint8_t seekDataVersion, int32_t numBytes, int32_t seekDataBytes) {
    // A slot frees only when its count is reached exactly, so the count must be positive and the
    // skip must leave at least one sample to deliver.
    if (numSamples <= 0 || decoderSkip < 0 || decoderSkip >= numSamples) return kFeedRefused;
    RequestDesc& slot = Requests()[mFeedSlot];
    if (slot.numSamples != 0) return kFeedRefused;
    slot = RequestDesc{src, seekData, decoderSkip, numSamples, numBytes, feedType, seekDataVersion, seekDataBytes};
    const uint8_t index = mFeedSlot;
    FeedEvent(index);
    if (mFeedSlot == mDecodeSlot) mDecodeSlotSamplesDecoded = decoderSkip;
    mFeedSlot = uint8_t((mFeedSlot + 1) % mMaxSlots);
    return index;
}

void Decoder::EndDecodeRequest() {
    Requests()[mDecodeSlot].numSamples = 0;
    mDecodeSlot = uint8_t((mDecodeSlot + 1) % mMaxSlots);
    mDecodeSlotSamplesDecoded = Requests()[mDecodeSlot].decoderSkip;
}

void Decoder::AdvanceDecodeState(int32_t n) {
    mDecodeSlotSamplesDecoded += n;
    if (mDecodeSlotSamplesDecoded == Requests()[mDecodeSlot].numSamples) EndDecodeRequest();
}

int32_t Decoder::Decode(SampleBuffer* out, int32_t numSamples) {
    const int32_t wanted = std::min<int32_t>(numSamples, out->mMaxSamples);
    int32_t delivered = 0;
    auto busy = [this] { return Requests()[mDecodeSlot].numSamples != 0; };
    auto left = [this] { return Requests()[mDecodeSlot].numSamples - mDecodeSlotSamplesDecoded; };

    if (!mIsBlockBased) {
        while (delivered < wanted && busy()) {
            const int32_t n = std::min(wanted - delivered, left());
            SampleBuffer view = *out;
            view.mpStorage = out->mpStorage + delivered;
            const int32_t produced = std::clamp(mpDecodeEvent(this, &view, n), 0, n);
            if (produced == 0) {
                // A codec with nothing more for this request would otherwise be asked for ever;
                // the requests fed after it still deliver.
                EndDecodeRequest();
                continue;
            }
            delivered += produced;
            AdvanceDecodeState(produced);
        }
        return delivered;
    }

    SampleBuffer* block = BlockBuffer();
    auto copyTail = [&](int32_t m) {
        // The m samples that start mDecodedSamplesAvailable before the block's end.
        const int32_t from = block->mNumSamples - mDecodedSamplesAvailable;
        for (uint32_t c = 0; c < mNumChannels; ++c)
            std::memcpy(out->Channel(c) + delivered, block->Channel(c) + from, sizeof(float) * uint32_t(m));
        mDecodedSamplesAvailable = uint16_t(mDecodedSamplesAvailable - m);
        delivered += m;
        AdvanceDecodeState(m);
    };
    if (mDecodedSamplesAvailable > 0 && delivered < wanted)
        copyTail(std::min<int32_t>(mDecodedSamplesAvailable, wanted));
    while (delivered < wanted && busy()) {
        const int32_t decoded = std::clamp<int32_t>(mpDecodeEvent(this, block, block->mMaxSamples), 0, block->mMaxSamples);
        const int32_t usable = std::min(decoded, left());
        if (usable <= 0) {
            EndDecodeRequest();  // the request came up short (a codec's restart, a refused record)
            continue;
        }
        mDecodedSamplesAvailable = uint16_t(usable);
        block->mNumSamples = uint16_t(usable);
        copyTail(std::min(usable, wanted - delivered));
    }
    return delivered;
}

void Decoder::Release() {
    // The release event is the codec's own teardown and may end the object: read what is needed first.
    System* system = mpSystemUseGetSystemAccessor;
    float* storage = mSampleBufferStorage;
    if (mpReleaseEvent) mpReleaseEvent(this);
    if (storage) system->Free(storage);
    system->Free(this);
}

RequestDesc* Decoder::GetCurrentRequestDesc() {
    RequestDesc* request = &Requests()[mPrepareSlot];
    if (request->numSamples == 0) return nullptr;
    mPrepareSlot = uint8_t((mPrepareSlot + 1) % mMaxSlots);
    return request;
}

RequestDesc* Decoder::GetDecodingRequestDesc() {
    RequestDesc* request = &Requests()[mDecodeSlot];
    return request->numSamples == 0 ? nullptr : request;
}

DecoderRegistry* DecoderRegistry::CreateInstance(System* system) {
    DecoderRegistry* registry;
    system->New2(&registry, "zt::audio::core::DecoderRegistry", 0, 16, nullptr, 1);
    if (registry) registry->mpSystem = system;
    return registry;
}

void DecoderRegistry::Release() {
    System* system = mpSystem;
    this->~DecoderRegistry();
    system->Free(this);
}

DecoderDesc* DecoderRegistry::RegisterDecoder(DecoderDesc* desc) {
    if (DecoderDesc* listed = GetDecoderHandle(desc->guid)) return listed;
    mDecoderDescList.PushHead(&desc->listNode);
    return desc;
}

DecoderDesc* DecoderRegistry::GetDecoderHandle(uint32_t guid) const {
    for (ListNode* node = mDecoderDescList.Head(); node; node = node->pnext)
        if (DescOf(node)->guid == guid) return DescOf(node);
    return nullptr;
}

void DecoderRegistry::RegisterAllDecoders() {
    for (DecoderDesc* desc : kBuiltInDecoders)
        if (desc) RegisterDecoder(desc);
}

Decoder* DecoderRegistry::DecoderFactory(const DecoderDesc* desc, uint8_t numChannels, uint8_t maxRequests,
                                         System* system) {
    if (maxRequests == 0 || numChannels == 0) return nullptr;
    uint32_t alignment = 8;
    const uint32_t codecSize = desc->pGetSize(numChannels, &alignment);
    alignment = std::max<uint32_t>(alignment, alignof(Decoder));
    const uint32_t requestOffset = AlignUp(std::max<uint32_t>(codecSize, sizeof(Decoder)), 8);
    uint32_t size = requestOffset + uint32_t(sizeof(RequestDesc)) * maxRequests;
    const bool blockBased = desc->maxBlockSize != 0;
    uint32_t bufferOffset = 0;
    if (blockBased) {
        uint32_t bufferAlignment = 16;
        const uint32_t bufferSize = SampleBuffer::GetSize(&bufferAlignment);
        bufferOffset = AlignUp(size, bufferAlignment);
        size = bufferOffset + bufferSize;
        alignment = std::max(alignment, bufferAlignment);
    }

    Decoder* decoder;
    system->New2(&decoder, "zt::audio::core::Decoder", size, alignment);
    if (!decoder) return nullptr;
    decoder->mpReleaseEvent = desc->pReleaseEvent;
    decoder->mSampleBufferStorage = nullptr;
    decoder->mNumChannels = numChannels;
    decoder->mpSystemUseGetSystemAccessor = system;
    decoder->mMaxSlots = maxRequests;
    decoder->mRequestDescOffset = requestOffset;
    RequestDesc* requests = decoder->Requests();
    for (uint32_t i = 0; i < maxRequests; ++i) requests[i] = RequestDesc{};
    if (!desc->pCreateInstanceEvent(decoder)) {
        decoder->Release();
        return nullptr;
    }
    decoder->mpDecoder = decoder;
    decoder->mpDecodeEvent = desc->pDecodeEvent;
    decoder->mGuid = desc->guid;
    decoder->mInstanceSize = size;
    decoder->mDecodedSamplesAvailable = 0;
    decoder->mDecodeSlotSamplesDecoded = 0;
    decoder->mFeedSlot = decoder->mPrepareSlot = decoder->mDecodeSlot = 0;
    decoder->mIsBlockBased = blockBased;
    if (blockBased) {
        decoder->mSampleBufferOffset = bufferOffset;
        decoder->mSampleBufferStorage = static_cast<float*>(
            system->Alloc(uint32_t(numChannels) * desc->maxBlockSize * 4, "Decoder block storage", 32, nullptr, 0));
        if (!decoder->mSampleBufferStorage) {
            decoder->Release();
            return nullptr;
        }
        SampleBuffer::CreateInstance(numChannels, 0, desc->maxBlockSize, decoder->BlockBuffer(),
                                     decoder->mSampleBufferStorage, system);
    }
    return decoder;
}

}  // namespace zt::audio::core
