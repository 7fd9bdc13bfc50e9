#include "zt/movie/MovieAudioDecoders.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "ztcore/QeEndian.h"
#include "ztfilesystem/Stream.h"

namespace zt::movie {

namespace {
constexpr unsigned kAllocFlags = 1, kAllocAlign = 4;
}

bool ParseAudioChunkPayload(const uint8_t* chunk, uint32_t size, uint32_t channels, AudioChunkPayload& out) {
    out = AudioChunkPayload{};
    if (!chunk || channels == 0 || channels > kMaxAudioChannels) return false;
    const uint32_t table = 4 + 4 * channels;
    if (size < table) return false;
    const uint32_t g = Qe::Endian::big_get(chunk, 4);
    if (g > 0x7FFFFFFFu) return false;
    out.samples = g;
    const uint32_t dataBytes = size - table;
    uint32_t offsets[kMaxAudioChannels];
    for (uint32_t k = 0; k < channels; ++k) {
        offsets[k] = Qe::Endian::big_get(chunk + 4 + 4 * k, 4);
        if (offsets[k] > dataBytes) return false;  // a channel past the chunk fails the chunk
    }
    for (uint32_t k = 0; k < channels; ++k) {
        uint32_t end = dataBytes;
        for (uint32_t j = 0; j < channels; ++j)
            if (offsets[j] > offsets[k] && offsets[j] < end) end = offsets[j];
        out.data[k] = chunk + table + offsets[k];
        out.bytes[k] = end - offsets[k];
    }
    return true;
}

namespace {

// Constructs T in the memory and initialises it; destroyed again when Init fails.
template <typename T>
int32_t CreateIn(void* memory, const AudioDecoderInitParams& p) {
    if (!memory) return 0;
    auto* d = new (memory) T();
    if (!d->Init(p.allocator, p.samplesPerSecond, p.numChannels, p.bitsPerSample, p.totalFrames)) {
        d->~T();
        return 0;
    }
    return 1;
}

template <typename T>
const AudioDecoderDesc& DescOf() {
    static const AudioDecoderDesc desc{&T::GetSize, &T::IsFormatSupported, &T::CreateInstance};
    return desc;
}

}  // namespace

int16_t AudioSampleToPcm16(float v) {
    if (!(v > -32768.0f)) return v != v ? 0 : -32768;
    if (v >= 32767.0f) return 32767;
    return int16_t(std::trunc(v));
}

bool MovieAudioDecoderBase::InitCommon(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond,
                                       uint32_t numChannels, uint32_t bitsPerSample) {
    if (!allocator || numChannels == 0 || numChannels > kMaxAudioChannels || samplesPerSecond < 16) return false;
    mAllocator = allocator;
    mNumChannels = numChannels;
    mBitsPerSample = bitsPerSample;
    mSamplesPerSecond = samplesPerSecond;
    mDecoderChannelBufSize = int32_t(samplesPerSecond / 16);
    return true;
}

void* MovieAudioDecoderBase::Allocate(size_t bytes, const char* name) {
    return mAllocator ? mAllocator->Alloc(bytes, name, kAllocFlags, kAllocAlign, 0) : nullptr;
}

void MovieAudioDecoderBase::FreeBlock(void* block) {
    if (block && mAllocator) mAllocator->Free(block, 0);
}

void MovieAudioDecoderBase::SetStreamTapHandle(StreamHandle stream, int32_t requestId) {
    if (!mStreamTapHandle) {
        mStreamTapHandle = stream;
        mCurrentStreamRequestId = requestId;
        return;
    }
    mNextStreamRequestIdMutex.Lock();
    mNextStreamRequestId = requestId;
    mNextStreamRequestIdMutex.Unlock();
}

bool MovieAudioDecoderBase::ReadNextChunk() {
    if (!mStreamTapHandle) return false;
    if (mCurrentChunk) {
        mStreamTapHandle->ReleaseChunk(mCurrentChunk);
        mCurrentChunk = nullptr;
    }
    const int32_t id = mStreamTapHandle->TapRequestId();
    if (id != 0 && id == mCurrentStreamRequestId) {
        mCurrentChunk = mStreamTapHandle->GetChunk();
    } else {
        mNextStreamRequestIdMutex.Lock();
        if (mNextStreamRequestId != 0 && id == mNextStreamRequestId) {
            mCurrentStreamRequestId = mNextStreamRequestId;
            mNextStreamRequestId = 0;
            mCurrentChunk = mStreamTapHandle->GetChunk();
        }
        mNextStreamRequestIdMutex.Unlock();
    }
    return mCurrentChunk != nullptr;
}

void MovieAudioDecoderBase::Decode(AudioRenderable** renderables) {
    if (!renderables || !*renderables) return;
    AudioRenderable& r = **renderables;
    if (!mDecoderBufStart || mNumChannels == 0) {
        r.mNumSamples = 0;
        return;
    }
    // Never more frames than the block holds.
    const uint32_t frameBytes = 2 * mNumChannels;
    uint32_t a = r.mData ? std::min(r.mNumSamples, r.mSize / frameBytes) : 0;
    uint32_t b = 0;
    while (a > 0) {
        const int32_t c = int32_t(std::min<uint32_t>(a, uint32_t(mDecoderChannelBufSize)));
        int32_t fill[kMaxAudioChannels] = {};
        for (;;) {
            const int32_t last = DecodeStep(c, fill);
            bool full = true;
            for (uint32_t k = 0; k < mNumChannels; ++k) full = full && fill[k] >= c;
            if (full || last > 0) {
                if (full) break;
                continue;
            }
            // Dry: the next chunk that parses feeds every decoder.
            bool fed = false;
            while (ReadNextChunk()) {
                AudioChunkPayload payload;
                if (ParseAudioChunkPayload(mCurrentChunk->pData, mCurrentChunk->size, mNumChannels, payload)) {
                    FeedChunk(payload);
                    fed = true;
                    break;
                }
            }
            if (!fed) break;
        }
        int32_t frames = c;
        for (uint32_t k = 0; k < mNumChannels; ++k) frames = std::min(frames, fill[k]);
        uint8_t* out = r.mData + size_t(b) * frameBytes;
        for (int32_t i = 0; i < frames; ++i)
            for (uint32_t k = 0; k < mNumChannels; ++k) {
                const uint16_t v = uint16_t(AudioSampleToPcm16(mDecoderChannelBuf[k][i]));
                *out++ = uint8_t(v & 0xFF);
                *out++ = uint8_t(v >> 8);
            }
        b += uint32_t(frames);
        a -= uint32_t(frames);
        if (!mCurrentChunk || frames < c) break;
    }
    r.mNumSamples = b;
    mTotalSamplesDecoded += b;
}

// ---- QEXA

const AudioDecoderDesc& AudioDecoder_QEXA::GetDecoderDesc() { return DescOf<AudioDecoder_QEXA>(); }
int32_t AudioDecoder_QEXA::CreateInstance(void* memory, const AudioDecoderInitParams& p) {
    return CreateIn<AudioDecoder_QEXA>(memory, p);
}

bool AudioDecoder_QEXA::Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond, uint32_t numChannels,
                             uint32_t bitsPerSample, uint32_t) {
    Shutdown();
    if (!InitCommon(allocator, samplesPerSecond, numChannels, bitsPerSample)) return false;
    void* codecs = Allocate(sizeof(Snd::CQEXABLKDecf) * numChannels, "Snd::CQEXABLKDecf object");
    const size_t stride = size_t(mDecoderChannelBufSize) + 4;
    auto* buffers = static_cast<float*>(Allocate(sizeof(float) * stride * numChannels, "Snd::CQEXABLKDecf decoder buffer"));
    if (!codecs || !buffers) {
        FreeBlock(codecs);
        FreeBlock(buffers);
        mNumChannels = 0;
        return false;
    }
    mXABLKDecoder = static_cast<Snd::CQEXABLKDecf*>(codecs);
    for (uint32_t k = 0; k < numChannels; ++k) new (mXABLKDecoder + k) Snd::CQEXABLKDecf();
    mDecoderBufStart = buffers;
    for (uint32_t k = 0; k < numChannels; ++k) {
        // Four floats of room ahead of each channel for the decoder's history.
        mDecoderChannelOffeset[k] = long(k * stride + 4);
        mDecoderChannelBuf[k] = buffers + mDecoderChannelOffeset[k];
        std::fill(buffers + k * stride, buffers + k * stride + 4, 0.0f);
    }
    return true;
}

void AudioDecoder_QEXA::Shutdown() {
    if (mCurrentChunk && mStreamTapHandle) mStreamTapHandle->ReleaseChunk(mCurrentChunk);
    mCurrentChunk = nullptr;
    if (mXABLKDecoder) {
        for (uint32_t k = 0; k < mNumChannels; ++k) mXABLKDecoder[k].~CQEXABLKDecf();
        FreeBlock(mXABLKDecoder);
    }
    FreeBlock(mDecoderBufStart);
    mXABLKDecoder = nullptr;
    mDecoderBufStart = nullptr;
    for (float*& p : mDecoderChannelBuf) p = nullptr;
}

int32_t AudioDecoder_QEXA::DecodeStep(int32_t wanted, int32_t fill[kMaxAudioChannels]) {
    int32_t last = 0;
    for (uint32_t k = 0; k < mNumChannels; ++k) {
        if (fill[k] >= wanted) continue;
        float* out = mDecoderChannelBuf[k] + fill[k];
        last = mXABLKDecoder[k].Decode(&out, wanted - fill[k]);
        fill[k] += last;
    }
    return last;
}

void AudioDecoder_QEXA::FeedChunk(const AudioChunkPayload& p) {
    for (uint32_t k = 0; k < mNumChannels; ++k)
        mXABLKDecoder[k].Feed(p.data[k], int32_t(p.bytes[k]), int32_t(p.samples));  // a busy decoder refuses
}

// ---- QEL3

const AudioDecoderDesc& AudioDecoder_QeLayer3::GetDecoderDesc() { return DescOf<AudioDecoder_QeLayer3>(); }
int32_t AudioDecoder_QeLayer3::CreateInstance(void* memory, const AudioDecoderInitParams& p) {
    return CreateIn<AudioDecoder_QeLayer3>(memory, p);
}

bool AudioDecoder_QeLayer3::Init(Qe::Allocator::ICoreAllocator* allocator, uint32_t samplesPerSecond,
                                 uint32_t numChannels, uint32_t bitsPerSample, uint32_t) {
    Shutdown();
    if (!InitCommon(allocator, samplesPerSecond, numChannels, bitsPerSample)) return false;
    const uint32_t decoders = numChannels <= 2 ? 1 : numChannels;
    void* codecs = Allocate(sizeof(Snd::CQeLayer3DecF) * decoders, "Snd::CQeLayer3DecF object");
    auto* buffers = static_cast<float*>(
        Allocate(sizeof(float) * size_t(mDecoderChannelBufSize) * numChannels, "Snd::CQeLayer3DecF decoder buffer"));
    bool ok = codecs && buffers;
    if (codecs) {
        mQeLayer3Decoder = static_cast<Snd::CQeLayer3DecF*>(codecs);
        for (uint32_t i = 0; i < decoders; ++i) new (mQeLayer3Decoder + i) Snd::CQeLayer3DecF();
        mNumDecoders = decoders;
        for (uint32_t i = 0; i < decoders && ok; ++i)
            ok = mQeLayer3Decoder[i].Init(allocator, numChannels <= 2 ? int32_t(numChannels) : 1);
    }
    mDecoderBufStart = buffers;
    if (!ok) {  // no core runs without its buffers
        Shutdown();
        mNumChannels = 0;
        return false;
    }
    for (uint32_t k = 0; k < numChannels; ++k) {
        mDecoderChannelOffeset[k] = long(k) * mDecoderChannelBufSize;
        mDecoderChannelBuf[k] = buffers + mDecoderChannelOffeset[k];
    }
    return true;
}

void AudioDecoder_QeLayer3::Shutdown() {
    if (mCurrentChunk && mStreamTapHandle) mStreamTapHandle->ReleaseChunk(mCurrentChunk);
    mCurrentChunk = nullptr;
    if (mQeLayer3Decoder) {
        for (uint32_t i = 0; i < mNumDecoders; ++i) mQeLayer3Decoder[i].~CQeLayer3DecF();
        FreeBlock(mQeLayer3Decoder);
    }
    FreeBlock(mDecoderBufStart);
    mQeLayer3Decoder = nullptr;
    mNumDecoders = 0;
    mDecoderBufStart = nullptr;
    for (float*& p : mDecoderChannelBuf) p = nullptr;
}

int32_t AudioDecoder_QeLayer3::DecodeStep(int32_t wanted, int32_t fill[kMaxAudioChannels]) {
    if (mNumChannels <= 2) {
        float* out[2] = {mDecoderChannelBuf[0] + fill[0], mNumChannels == 2 ? mDecoderChannelBuf[1] + fill[1] : nullptr};
        const int32_t got = mQeLayer3Decoder[0].Decode(out, wanted - fill[0]);
        for (uint32_t k = 0; k < mNumChannels; ++k) fill[k] += got;
        return got;
    }
    int32_t last = 0;
    for (uint32_t k = 0; k < mNumChannels; ++k) {
        if (fill[k] >= wanted) continue;
        float* out = mDecoderChannelBuf[k] + fill[k];
        last = mQeLayer3Decoder[k].Decode(&out, wanted - fill[k]);
        fill[k] += last;
    }
    return last;
}

void AudioDecoder_QeLayer3::FeedChunk(const AudioChunkPayload& p) {
    // The real bytes of each stream, never more (a refused feed is ignored).
    if (mNumChannels <= 2) {
        mQeLayer3Decoder[0].Feed(p.data[0], int32_t(std::min<uint32_t>(p.bytes[0], 0x7FFFFFFF)), int32_t(p.samples));
        return;
    }
    for (uint32_t k = 0; k < mNumChannels; ++k)
        mQeLayer3Decoder[k].Feed(p.data[k], int32_t(std::min<uint32_t>(p.bytes[k], 0x7FFFFFFF)), int32_t(p.samples));
}

// ---- PCM16 ----

const AudioDecoderDesc& AudioDecoder_PCM16::GetDecoderDesc() { return DescOf<AudioDecoder_PCM16>(); }
int32_t AudioDecoder_PCM16::CreateInstance(void* memory, const AudioDecoderInitParams& p) {
    return CreateIn<AudioDecoder_PCM16>(memory, p);
}

bool AudioDecoder_PCM16::Init(Qe::Allocator::ICoreAllocator*, uint32_t samplesPerSecond, uint32_t numChannels,
                              uint32_t bitsPerSample, uint32_t) {
    Shutdown();
    if (bitsPerSample != 16 || numChannels == 0 || numChannels > kMaxAudioChannels || samplesPerSecond == 0)
        return false;
    mNumChannels = numChannels;
    return true;
}

void AudioDecoder_PCM16::Shutdown() {
    if (mCurrentChunk && mStreamTapHandle) mStreamTapHandle->ReleaseChunk(mCurrentChunk);
    mCurrentChunk = nullptr;
    mChunkOffset = 0;
    mStreamTapHandle = nullptr;
    mCurrentStreamRequestId = mNextStreamRequestId = 0;
    mNumChannels = 0;
}

void AudioDecoder_PCM16::SetStreamTapHandle(StreamHandle stream, int32_t requestId) {
    if (!mStreamTapHandle) {
        mStreamTapHandle = stream;
        mCurrentStreamRequestId = requestId;
        return;
    }
    mNextStreamRequestIdMutex.Lock();
    mNextStreamRequestId = requestId;
    mNextStreamRequestIdMutex.Unlock();
}

bool AudioDecoder_PCM16::ReadNextChunk() {
    if (!mStreamTapHandle) return false;
    if (mCurrentChunk) {
        mStreamTapHandle->ReleaseChunk(mCurrentChunk);
        mCurrentChunk = nullptr;
    }
    mChunkOffset = 0;
    // The current request's chunks, then the next request's once the tap reaches them.
    const int32_t id = mStreamTapHandle->TapRequestId();
    if (id != 0 && id == mCurrentStreamRequestId) {
        mCurrentChunk = mStreamTapHandle->GetChunk();
    } else {
        mNextStreamRequestIdMutex.Lock();
        if (mNextStreamRequestId != 0 && id == mNextStreamRequestId) {
            mCurrentStreamRequestId = mNextStreamRequestId;
            mNextStreamRequestId = 0;
            mCurrentChunk = mStreamTapHandle->GetChunk();
        }
        mNextStreamRequestIdMutex.Unlock();
    }
    return mCurrentChunk != nullptr;
}

void AudioDecoder_PCM16::Decode(AudioRenderable** renderables) {
    if (!renderables || !*renderables) return;
    AudioRenderable& r = **renderables;
    const uint32_t frameBytes = 2 * mNumChannels;
    const uint32_t wanted = mNumChannels && r.mData ? std::min(r.mNumSamples, r.mSize / frameBytes) : 0;
    uint32_t done = 0;
    while (done < wanted) {
        if (!mCurrentChunk || mChunkOffset + frameBytes > mCurrentChunk->size) {
            if (!ReadNextChunk()) break;
            continue;
        }
        const uint32_t frames = std::min(wanted - done, (mCurrentChunk->size - mChunkOffset) / frameBytes);
        std::copy_n(mCurrentChunk->pData + mChunkOffset, size_t(frames) * frameBytes, r.mData + size_t(done) * frameBytes);
        mChunkOffset += frames * frameBytes;
        done += frames;
    }
    r.mNumSamples = done;
    mTotalSamplesDecoded += done;
}

}  // namespace zt::movie
