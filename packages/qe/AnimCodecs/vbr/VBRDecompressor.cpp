#include "AnimCodecs/vbr/VBRDecompressor.h"

#include <cmath>
#include <cstring>

#include "AnimCodecs/CodecSupport.h"
#include "TwMalloc/ICoreAllocator.h"

namespace ANIM_CODEC {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Little-endian bit reader over one block: a 32-bit start, 16-bit refills above the remaining
// bits. Bytes past the block read as zero.
class BitReader {
public:
    BitReader(const uint8_t* p, uint32_t bytes) : mP(p), mBytes(bytes) {
        for (uint32_t i = 0; i < 4; ++i) mBits |= Byte() << (8 * i);  // one byte at a time, in order
        mAvail = 32;
    }
    uint32_t Peek() const { return uint32_t(mBits); }
    void Skip(uint32_t n) {
        n = n < mAvail ? n : mAvail;
        mBits >>= n;
        mAvail -= n;
    }
    void RefillIfLow() {
        if (mAvail > 16) return;
        const uint64_t low = Byte();
        const uint64_t word = low | (Byte() << 8);
        mBits |= word << mAvail;
        mAvail += 16;
    }

private:
    uint64_t Byte() { return mAt < mBytes ? mP[mAt++] : (++mAt, 0u); }
    const uint8_t* mP;
    uint32_t mBytes, mAt = 0;
    uint64_t mBits = 0;
    uint32_t mAvail = 0;
};

}  // namespace

VBRDecompressor::VBRDecompressor() {
    for (uint32_t k = 0; k < 8; ++k)
        for (uint32_t p = 0; p < 8; ++p)
            mIdctCoefTables[k][p] =
                k == 0 ? 0.125f : 0.25f * std::cos(kPi * float(k) * (float(p) + 0.5f) / 8.0f);
    // Row factors accumulate in single precision: 1.0, 1.2, 1.4000001, ...
    float s = 1.0f;
    for (uint32_t q = 0; q < kNumTables; ++q, s += 0.2f)
        for (uint32_t k = 0; k < 8; ++k) mInitialQuantizeTables[q][k] = s * std::log(float(k + 2)) / 32768.0f;
    std::memset(mIsInitedQuantTables, 0, sizeof(mIsInitedQuantTables));
}

void VBRDecompressor::BeginAddingChannels() {
    mCanAddChannel = 1;
    mNumChannelBlocks = 0;
}

bool VBRDecompressor::AddChannel(uint32_t components, void* const* bases, uint32_t offset, uint32_t stride) {
    if (!mCanAddChannel || mNumChannelBlocks == kMaxChannels || components == 0 || components > 4) return false;
    VBRChannelTypeBlockInfo& c = mChannelBlocks[mNumChannelBlocks++];
    c = VBRChannelTypeBlockInfo{};
    c.mDataSize = components, c.mData = bases, c.mOffset = offset, c.mStride = stride;
    return true;
}

bool VBRDecompressor::Init(uint32_t maxEntries) {
    DeInit();
    uint32_t components = 0;
    for (uint32_t t = 0; t < mNumChannelBlocks; ++t) components += mChannelBlocks[t].mDataSize;
    const uint64_t scalars = uint64_t(maxEntries) * components;
    if (maxEntries == 0 || scalars == 0 || scalars > 0x100000) return false;
    const uint32_t s = uint32_t(scalars);
    const uint32_t flags = (maxEntries * mNumChannelBlocks + 3) & ~3u;
    const uint32_t perSlot = 4 * kMaxBlocks + 8 * s * 4 + 8 * s * 4 + s * 4 + flags;
    mWorkBytes = perSlot * kNumSlots;
    mWorkBlock = AnimCategoryAllocator()->Alloc(mWorkBytes, "VBRDecompressor", 0, 16, 0);
    if (!mWorkBlock) return false;
    uint8_t* p = static_cast<uint8_t*>(mWorkBlock);
    for (DataPerDecompress& w : mWork) {
        w = DataPerDecompress{};
        w.mBlockStarts = reinterpret_cast<uint32_t*>(p), p += 4 * kMaxBlocks;
        w.mUncompressedBlkDataScratch = reinterpret_cast<int32_t*>(p), p += 8 * s * 4;
        w.mNormalizedData = reinterpret_cast<float*>(p), p += 8 * s * 4;
        w.mConstData = reinterpret_cast<float*>(p), p += s * 4;
        w.mConstantChannel = p, p += flags;
    }
    mMaxEntries = maxEntries;
    mMaxScalars = s;
    return true;
}

void VBRDecompressor::DeInit() {
    if (mWorkBlock) AnimCategoryAllocator()->Free(mWorkBlock, mWorkBytes);
    mWorkBlock = nullptr;
    mWorkBytes = 0;
    mMaxEntries = mMaxScalars = 0;
    for (DataPerDecompress& w : mWork) w = DataPerDecompress{};
}

uint16_t VBRDecompressor::GetChanBlockNumTotalEntPerFrm(uint32_t type) const {
    if (type >= kMaxChannels || !mWork[0].mBound) return 0;
    return uint16_t(mWork[0].mTypes[type].NumEntPerFrm + mWork[0].mTypes[type].NumConstEntPerFrm);
}

bool VBRDecompressor::InitPerAnim(const uint8_t* stream, uint32_t streamBytes, const uint8_t* header,
                                  uint32_t headerBytes, uint32_t slot) {
    if (slot >= kNumSlots || !mWorkBlock) return false;
    DataPerDecompress& w = mWork[slot];
    w.mBound = false;
    std::memset(mIsInitedQuantTables[slot], 0, kNumTables);
    if (!stream || !header || headerBytes < 16) return false;
    uint32_t* const starts = w.mBlockStarts;

    // The head, its palette and block sizes, then the channel type headers at the next 16.
    VBRHead h;
    h.mConstChanMapSize = ReadBe16(header), h.mNumFrames = ReadBe16(header + 2);
    h.mDctMin = ReadBeF(header + 4), h.mDctMax = ReadBeF(header + 8);
    h.mNumChannels = header[12], h.mConstantPaletteSize = header[13];
    if (h.mNumFrames == 0 || h.mNumChannels != mNumChannelBlocks) return false;
    if (!std::isfinite(h.mDctMin) || !std::isfinite(h.mDctMax)) return false;
    const uint32_t palette = h.mConstantPaletteSize;
    const uint32_t blocks = (uint32_t(h.mNumFrames) + 7) / 8;
    const uint32_t typesAt = (16 + 4 * palette + 2 * blocks + 15) & ~15u;
    if (uint64_t(typesAt) + 16ull * h.mNumChannels > headerBytes) return false;
    for (uint32_t i = 0; i < palette; ++i)
        if (!std::isfinite(ReadBeF(header + 16 + 4 * i))) return false;

    uint32_t varying = 0, constant = 0, entries = 0;
    for (uint32_t t = 0; t < h.mNumChannels; ++t) {
        const uint8_t* c = header + typesAt + 16 * t;
        VBRChannelTypeInfo& ti = w.mTypes[t];
        ti.NumEntPerFrm = ReadBe16(c), ti.NumConstEntPerFrm = ReadBe16(c + 2);
        ti.Min = ReadBeF(c + 4), ti.Max = ReadBeF(c + 8);
        ti.Size = c[12];
        if (ti.Size != mChannelBlocks[t].mDataSize) return false;
        if (!std::isfinite(ti.Min) || !std::isfinite(ti.Max)) return false;
        if (uint32_t(ti.NumEntPerFrm) + ti.NumConstEntPerFrm > mMaxEntries) return false;
        mChannelBlocks[t].mOffsetStart = varying;
        varying += uint32_t(ti.Size) * ti.NumEntPerFrm;
        mChannelBlocks[t].mOffsetEnd = varying;
        constant += uint32_t(ti.Size) * ti.NumConstEntPerFrm;
        entries += uint32_t(ti.NumEntPerFrm) + ti.NumConstEntPerFrm;
    }
    if (varying > mMaxScalars || constant > mMaxScalars) return false;

    // Items 1 to 3 of the stream: constant palette indices, the entry map, the width table.
    const uint64_t headSize = uint64_t(constant) + h.mConstChanMapSize + 4ull * varying;
    if (headSize > streamBytes) return false;
    const uint8_t* p = stream;
    uint32_t ci = 0;
    for (uint32_t t = 0; t < h.mNumChannels; ++t) {
        const VBRChannelTypeInfo& ti = w.mTypes[t];
        for (uint32_t i = 0; i < uint32_t(ti.Size) * ti.NumConstEntPerFrm; ++i, ++ci) {
            const uint8_t index = *p++;
            if (index >= palette) return false;
            w.mConstData[ci] = ti.Min + (ti.Max - ti.Min) * ReadBeF(header + 16 + 4 * index);
        }
    }
    // Runs alternate varying, constant, ...; they must cover every entry exactly, and each
    // type's constant entries must be the number its header gives.
    if (h.mConstChanMapSize == 0) {
        if (constant != 0) return false;
        std::memset(w.mConstantChannel, 0, entries);
    } else {
        uint32_t at = 0;
        for (uint32_t r = 0; r < h.mConstChanMapSize; ++r) {
            const uint32_t run = *p++;
            if (at + run > entries) return false;
            std::memset(w.mConstantChannel + at, r & 1, run);
            at += run;
        }
        if (at != entries) return false;
        uint32_t e = 0;
        for (uint32_t t = 0; t < h.mNumChannels; ++t) {
            uint32_t flagged = 0;
            for (uint32_t i = 0; i < uint32_t(w.mTypes[t].NumEntPerFrm) + w.mTypes[t].NumConstEntPerFrm; ++i)
                flagged += w.mConstantChannel[e++];
            if (flagged != w.mTypes[t].NumConstEntPerFrm) return false;
        }
    }
    w.mpNumBits = p;

    // Blocks: each at least its table ids, all inside the stream.
    const uint8_t* sizes = header + 16 + 4 * palette;
    uint64_t end = headSize;
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint32_t size = ReadBe16(sizes + 2 * b);
        if (size < h.mNumChannels) return false;
        starts[b] = uint32_t(end);
        end += size;
    }
    if (end > streamBytes) return false;

    w.mhdr = h;
    w.mStream = stream;
    w.mStreamBytes = streamBytes;
    w.mBlockSizes = sizes;
    w.mNumBlocks = blocks;
    w.mMemoryHeaderSize = uint32_t(headSize);
    w.mFrameOffset = varying;
    w.mNumConstantChannels = constant;
    w.mBound = true;
    return true;
}

const float* VBRDecompressor::QuantRow(uint32_t slot, uint32_t q) {
    if (!mIsInitedQuantTables[slot][q]) {
        const VBRHead& h = mWork[slot].mhdr;
        const float m = std::fabs(h.mDctMin) > std::fabs(h.mDctMax) ? std::fabs(h.mDctMin) : std::fabs(h.mDctMax);
        for (uint32_t k = 0; k < 8; ++k) mQuantizeTables[slot][q][k] = mInitialQuantizeTables[q][k] * (m * m) + m / 32768.0f;
        mIsInitedQuantTables[slot][q] = 1;
    }
    return mQuantizeTables[slot][q];
}

float VBRDecompressor::PartQuant(uint32_t q, uint32_t k, uint32_t slot) {
    return slot < kNumSlots && q < kNumTables && k < 8 && mWork[slot].mBound ? QuantRow(slot, q)[k] : 0.0f;
}

void VBRDecompressor::DecodeBlock(DataPerDecompress& w, uint32_t block) {
    const uint32_t at = w.mBlockStarts[block];
    const uint32_t size = ReadBe16(w.mBlockSizes + 2 * block);
    const uint32_t T = w.mhdr.mNumChannels;
    BitReader bits(w.mStream + at + T, size - T);
    const uint32_t F = w.mFrameOffset;
    int32_t* scratch = w.mUncompressedBlkDataScratch;
    for (uint32_t s = 0; s < F; ++s) {
        const uint8_t* widths = w.mpNumBits + 4 * s;
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t width = (widths[k / 2] >> (4 * (k & 1))) & 15;
            int32_t c = 0;
            if (width != 0) {
                const uint32_t v = bits.Peek();
                if (v & 1) {
                    const int32_t mag = int32_t((v >> 2) & ((1u << width) - 1));
                    c = (v & 2) ? mag : -mag;
                    bits.Skip(width + 2);
                } else {
                    bits.Skip(1);
                }
                bits.RefillIfLow();
            }
            scratch[k * F + s] = c;
        }
    }
}

void VBRDecompressor::Reconstruct(DataPerDecompress& w, uint32_t block, uint32_t pos, float* out) {
    const uint8_t* tableIds = w.mStream + w.mBlockStarts[block];
    const uint32_t F = w.mFrameOffset;
    const int32_t* scratch = w.mUncompressedBlkDataScratch;
    const uint32_t slot = uint32_t(&w - mWork);
    for (uint32_t t = 0; t < w.mhdr.mNumChannels; ++t) {
        const VBRChannelTypeBlockInfo& cb = mChannelBlocks[t];
        if (cb.mOffsetStart == cb.mOffsetEnd) continue;
        const float* q = QuantRow(slot, tableIds[t]);
        float wk[8];
        for (uint32_t k = 0; k < 8; ++k) wk[k] = q[k] * mIdctCoefTables[k][pos];
        for (uint32_t s = cb.mOffsetStart; s < cb.mOffsetEnd; ++s) {
            float v = 0.5f;
            for (uint32_t k = 0; k < 8; ++k) v += wk[k] * float(scratch[k * F + s]);
            out[s] = v;
        }
    }
}

void VBRDecompressor::Write(const DataPerDecompress& w, const float* varying, uint32_t frame, uint8_t* base) const {
    uint32_t e = 0, vi = 0, ci = 0;
    for (uint32_t t = 0; t < w.mhdr.mNumChannels; ++t) {
        const VBRChannelTypeBlockInfo& cb = mChannelBlocks[t];
        const VBRChannelTypeInfo& ti = w.mTypes[t];
        uint8_t* b = base ? base : (cb.mData ? static_cast<uint8_t*>(cb.mData[frame]) : nullptr);
        const uint32_t n = uint32_t(ti.NumEntPerFrm) + ti.NumConstEntPerFrm;
        for (uint32_t j = 0; j < n; ++j, ++e) {
            float value[4];
            const uint32_t size = ti.Size;
            if (w.mConstantChannel[e]) {
                for (uint32_t c = 0; c < size; ++c) value[c] = w.mConstData[ci++];
            } else {
                for (uint32_t c = 0; c < size; ++c) value[c] = varying[vi++] * (ti.Max - ti.Min) + ti.Min;
            }
            if (b) std::memcpy(b + cb.mOffset + size_t(j) * cb.mStride, value, 4 * size);
        }
    }
}

void VBRDecompressor::DecompressFrame(uint32_t frame, uint8_t* out, uint32_t slot) {
    if (slot >= kNumSlots || !mWork[slot].mBound) return;
    DataPerDecompress& w = mWork[slot];
    if (frame >= w.mhdr.mNumFrames) frame = w.mhdr.mNumFrames - 1u;
    float* values = w.mNormalizedData;
    if (w.mFrameOffset > 0) {
        DecodeBlock(w, frame / 8);
        Reconstruct(w, frame / 8, frame % 8, values);
    }
    Write(w, values, frame, out);
}

void VBRDecompressor::DecompressTwoConsecFrames(uint32_t frameA, uint32_t frameB, uint8_t* outA, uint8_t* outB,
                                                uint32_t slot) {
    if (slot >= kNumSlots || !mWork[slot].mBound) return;
    DataPerDecompress& w = mWork[slot];
    const uint32_t last = w.mhdr.mNumFrames - 1u;
    if (frameA > last) frameA = last;
    if (frameB > last) frameB = last;
    // Across a block boundary only frame B's block is decoded, and both outputs get frame B.
    if (frameA / 8 != frameB / 8) frameA = frameB;
    float* a = w.mNormalizedData;
    float* b = w.mNormalizedData + w.mFrameOffset;
    if (w.mFrameOffset > 0) {
        DecodeBlock(w, frameB / 8);
        Reconstruct(w, frameB / 8, frameA % 8, a);
        Reconstruct(w, frameB / 8, frameB % 8, b);
    }
    Write(w, a, frameA, outA);
    Write(w, b, frameB, outB);
}

}  // namespace ANIM_CODEC
