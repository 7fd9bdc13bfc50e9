#pragma once
// Decoder of "VBR" clip parts: per channel type (scale, rotation, translation) a set of scalar
// tracks, cut into blocks of 8 frames, each block holding 8 quantised cosine-transform
// coefficients per track packed with per-coefficient bit widths; tracks that never change are
// stored once as palette indices. Decoded entries go straight into caller records.
//
// A part is checked whole when it is bound (`InitPerAnim`): its head, constant bytes, entry map,
// width table and block sizes must fit its bytes and the sizes given to `Init`. A part that does
// not leaves the slot unbound, and decoding an unbound slot writes nothing. Bit reads stop at the
// end of their block (missing bits read as zeros); frames past the part's last are clamped to it.
// The work arrays come from the animation memory category; nothing is allocated per frame.

#include <array>
#include <cstdint>

namespace ANIM_CODEC {

struct VBRChannelTypeBlockInfo {
    uint32_t mOffsetStart = 0, mOffsetEnd = 0;  // varying scalars of this type within a frame
    uint32_t mDataSize = 0;                     // components per entry
    void* const* mData = nullptr;               // optional per-frame output bases
    uint32_t mOffset = 0;                       // byte offset in a caller record
    uint32_t mStride = 0;                       // bytes between records
};

// The fixed 16-byte head of a part's codec header, as read (the file is big-endian).
struct VBRHead {
    uint16_t mConstChanMapSize = 0, mNumFrames = 0;
    float mDctMin = 0.0f, mDctMax = 0.0f;
    uint8_t mNumChannels = 0, mConstantPaletteSize = 0;
};

struct VBRChannelTypeInfo {
    uint16_t NumEntPerFrm = 0, NumConstEntPerFrm = 0;
    float Min = 0.0f, Max = 0.0f;
    uint8_t Size = 0;
};

class VBRDecompressor {
public:
    static constexpr uint32_t kMaxChannels = 4;
    static constexpr uint32_t kNumSlots = 1;
    static constexpr uint32_t kNumTables = 256;
    static constexpr uint32_t kMaxBlocks = (0xFFFFu + 7u) / 8u;  // a 16-bit frame count

    VBRDecompressor();
    ~VBRDecompressor() { DeInit(); }
    VBRDecompressor(const VBRDecompressor&) = delete;
    VBRDecompressor& operator=(const VBRDecompressor&) = delete;

    void BeginAddingChannels();
    // 1 to 4 components; false when full or outside that.
    bool AddChannel(uint32_t components, void* const* bases, uint32_t offset, uint32_t stride);
    void EndAddingChannels() { mCanAddChannel = 0; }

    bool Init(uint32_t maxEntries);  // false when the work arrays cannot be had
    void DeInit();

    // Binds the slot to one part: `stream` of `streamBytes`, the codec header with `headerBytes`
    // readable from it. False (slot unbound) when the part does not fit.
    bool InitPerAnim(const uint8_t* stream, uint32_t streamBytes, const uint8_t* header, uint32_t headerBytes,
                     uint32_t slot);
    void DecompressFrame(uint32_t frame, uint8_t* out, uint32_t slot);
    // frameB is frameA + 1; both decoded from one block.
    void DecompressTwoConsecFrames(uint32_t frameA, uint32_t frameB, uint8_t* outA, uint8_t* outB, uint32_t slot);

    uint16_t GetChanBlockNumTotalEntPerFrm(uint32_t type) const;
    uint32_t NumFrames(uint32_t slot) const { return slot < kNumSlots && mWork[slot].mBound ? mWork[slot].mhdr.mNumFrames : 0; }

    // Tables, for tests.
    float Idct(uint32_t k, uint32_t p) const { return mIdctCoefTables[k][p]; }
    float InitialQuant(uint32_t q, uint32_t k) const { return mInitialQuantizeTables[q][k]; }
    float PartQuant(uint32_t q, uint32_t k, uint32_t slot = 0);

private:
    struct DataPerDecompress {
        VBRHead mhdr;
        std::array<VBRChannelTypeInfo, kMaxChannels> mTypes;
        const uint8_t* mStream = nullptr;
        uint32_t mStreamBytes = 0;
        const uint8_t* mBlockSizes = nullptr;  // big-endian u16 each
        uint32_t* mBlockStarts = nullptr;      // each block's offset in the stream
        uint32_t mNumBlocks = 0;
        const uint8_t* mpNumBits = nullptr;    // 4 bytes per varying scalar
        uint32_t mMemoryHeaderSize = 0;
        uint32_t mFrameOffset = 0;             // varying scalars per frame
        uint32_t mNumConstantChannels = 0;     // constant scalars per frame
        int32_t* mUncompressedBlkDataScratch = nullptr;  // 8 rows of mMaxScalars
        float* mNormalizedData = nullptr;      // 8 rows
        float* mConstData = nullptr;
        uint8_t* mConstantChannel = nullptr;   // one flag per entry, all types in order
        bool mBound = false;
    };

    void DecodeBlock(DataPerDecompress& w, uint32_t block);
    void Reconstruct(DataPerDecompress& w, uint32_t block, uint32_t pos, float* out);  // after DecodeBlock
    void Write(const DataPerDecompress& w, const float* varying, uint32_t frame, uint8_t* base) const;
    const float* QuantRow(uint32_t slot, uint32_t q);

    uint8_t mCanAddChannel = 0;
    std::array<VBRChannelTypeBlockInfo, kMaxChannels> mChannelBlocks{};
    uint32_t mNumChannelBlocks = 0;
    float mIdctCoefTables[8][8];
    float mInitialQuantizeTables[kNumTables][8];
    float mQuantizeTables[kNumSlots][kNumTables][8];
    DataPerDecompress mWork[kNumSlots];
    uint8_t mIsInitedQuantTables[kNumSlots][kNumTables];
    uint32_t mMaxEntries = 0, mMaxScalars = 0;
    void* mWorkBlock = nullptr;
    uint32_t mWorkBytes = 0;
};

}  // namespace ANIM_CODEC
