#include <cstdlib>
#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "vp6/Vp6.h"
#include "vp6/Vp6Format.h"

namespace vp6 {

namespace f = format;

Qe::Allocator::ICoreAllocator* gAllocator = nullptr;

void SetAllocator(Qe::Allocator::ICoreAllocator* allocator) { gAllocator = allocator; }

void* Alloc(size_t size) { return gAllocator ? gAllocator->Alloc(size, "VP6", 1) : std::malloc(size); }

void Free(void* block) {
    if (!block) return;
    if (gAllocator)
        gAllocator->Free(block, 0);
    else
        std::free(block);
}

namespace {

// The boolean entropy decoder: a 16-bit window over the data, renormalised a bit at a time.
// Past the end it reads zeros and counts them.
class BoolDecoder {
public:
    BoolDecoder(const uint8_t* data, uint32_t size) : mData(data), mEnd(data + size) {
        mValue = uint32_t(Next()) << 8;
        mValue |= Next();
    }
    bool Read(uint8_t probability) {
        const uint32_t split = 1 + (((mRange - 1) * probability) >> 8);
        const uint32_t bigSplit = split << 8;
        bool bit;
        if (mValue >= bigSplit) {
            mRange -= split;
            mValue -= bigSplit;
            bit = true;
        } else {
            mRange = split;
            bit = false;
        }
        while (mRange < 128) {
            mValue <<= 1;
            mRange <<= 1;
            if (++mBitCount == 8) {
                mBitCount = 0;
                mValue |= Next();
            }
        }
        return bit;
    }
    uint32_t ReadBits(uint32_t n) {
        uint32_t v = 0;
        while (n--) v = (v << 1) | uint32_t(Read(128));
        return v;
    }
    uint32_t Overrun() const { return mOverrun; }

private:
    uint8_t Next() {
        if (mData < mEnd) return *mData++;
        ++mOverrun;
        return 0;
    }
    const uint8_t* mData;
    const uint8_t* mEnd;
    uint32_t mValue = 0;
    uint32_t mRange = 255;
    uint32_t mBitCount = 0;
    uint32_t mOverrun = 0;
};

// The window reads two bytes ahead of what the coded bits need.
constexpr uint32_t kAllowedOverrun = 2;

struct Plane {
    uint8_t* origin;   // the picture's first stored row (its bottom row)
    uint32_t stride;
    uint32_t rows;     // picture rows: stored row of picture row y is rows - 1 - y
    uint32_t blocksX;  // 8x8 blocks per coded row
    int32_t* dc;       // per block, in picture order
    uint8_t* coded;    // per block: carries any coefficient
};

}  // namespace

struct Instance {
    uint32_t width, height, mbCols, mbRows;
    uint8_t* frame;
    uint32_t frameBytes;
    int32_t* dc;     // luma blocks, then U, then V
    uint8_t* coded;  // likewise
    uint8_t probabilities[f::kSlots];
};

namespace {

int32_t ReadToken(BoolDecoder& d, const uint8_t* p, bool noEnd, bool& end) {
    end = false;
    if (!noEnd && !d.Read(p[0])) {
        end = true;
        return 0;
    }
    if (!d.Read(p[1])) return 0;
    int32_t value;
    if (!d.Read(p[2])) {
        value = 1;
    } else if (!d.Read(p[3])) {
        value = !d.Read(p[4]) ? 2 : !d.Read(p[5]) ? 3 : 4;
    } else {
        uint32_t category;
        if (!d.Read(p[6]))
            category = d.Read(p[7]) ? 1 : 0;
        else if (!d.Read(p[8]))
            category = d.Read(p[9]) ? 3 : 2;
        else
            category = d.Read(p[10]) ? 5 : 4;
        const f::Category& c = f::kCategories[category];
        value = int32_t(c.base + d.ReadBits(c.extraBits));
    }
    return d.Read(128) ? -value : value;
}

uint32_t SizeContext(int32_t v) { return v == 0 ? 0 : (v == 1 || v == -1) ? 1 : 2; }

void DecodeBlock(BoolDecoder& d, const Instance& inst, Plane& plane, uint32_t planeIndex, uint32_t bx, uint32_t by,
                 int32_t dcStep, int32_t acStep) {
    const uint32_t i = by * plane.blocksX + bx;
    const bool hasLeft = bx > 0, hasUp = by > 0;
    const uint32_t context = (hasLeft ? plane.coded[i - 1] : 0) + (hasUp ? plane.coded[i - plane.blocksX] : 0);
    const int32_t left = hasLeft ? plane.dc[i - 1] : 0, up = hasUp ? plane.dc[i - plane.blocksX] : 0;
    const int32_t predicted = hasLeft && hasUp ? (left + up) / 2 : hasLeft ? left : up;
    const uint32_t p = planeIndex == 0 ? 0 : 1;

    int32_t levels[64] = {};
    bool end;
    const int32_t dcResidual = ReadToken(d, inst.probabilities + f::DcSlot(p, context), true, end);
    levels[0] = predicted + dcResidual;
    bool any = levels[0] != 0;
    uint32_t previous = SizeContext(dcResidual);
    for (uint32_t pos = 1; pos < 64; ++pos) {
        const uint8_t* probs = inst.probabilities + f::AcSlot(p, f::Band(pos), previous);
        const int32_t v = ReadToken(d, probs, pos > 1 && previous == 0, end);
        if (end) break;
        levels[f::kZigzag[pos]] = v;
        any = any || v != 0;
        previous = SizeContext(v);
    }
    plane.dc[i] = levels[0];
    plane.coded[i] = any ? 1 : 0;

    int32_t coefficients[64];
    for (int k = 0; k < 64; ++k) {
        int64_t c = int64_t(levels[k]) * (k == 0 ? dcStep : acStep);
        coefficients[k] = int32_t(c < -32768 ? -32768 : c > 32767 ? 32767 : c);
    }
    int32_t pixels[64];
    f::InverseTransform(coefficients, pixels);
    for (uint32_t y = 0; y < 8; ++y) {
        // Stored upside down; rows below the picture fall into the top border.
        uint8_t* row = plane.origin + (int64_t(plane.rows) - 1 - int64_t(by * 8 + y)) * int64_t(plane.stride) + bx * 8;
        for (uint32_t x = 0; x < 8; ++x) {
            const int32_t v = pixels[y * 8 + x] + 128;
            row[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
}

uint32_t MacroblocksFor(uint32_t side) { return (side + 15) / 16; }

}  // namespace

Result Init() { return kOk; }
Result DeInit() { return kOk; }

Result StartDecoder(Instance** out, uint32_t width, uint32_t height) {
    if (!out) return kBadArgument;
    *out = nullptr;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return kBadArgument;
    void* memory = Alloc(sizeof(Instance));
    if (!memory) return kNoMemory;
    auto* inst = new (memory) Instance{};
    inst->width = width;
    inst->height = height;
    inst->mbCols = MacroblocksFor(width);
    inst->mbRows = MacroblocksFor(height);
    const uint32_t yStride = width + 2 * kLumaBorder;
    const uint32_t yBytes = yStride * (height + 2 * kLumaBorder);
    inst->frameBytes = yBytes + 2 * (yBytes / 4) + 64;
    const uint32_t blocks = inst->mbCols * inst->mbRows * 6;
    inst->frame = static_cast<uint8_t*>(Alloc(inst->frameBytes));
    inst->dc = static_cast<int32_t*>(Alloc(sizeof(int32_t) * blocks));
    inst->coded = static_cast<uint8_t*>(Alloc(blocks));
    if (!inst->frame || !inst->dc || !inst->coded) {
        StopDecoder(&inst);
        return kNoMemory;
    }
    std::memset(inst->frame, 0, inst->frameBytes);
    *out = inst;
    return kOk;
}

Result StopDecoder(Instance** instance) {
    if (!instance || !*instance) return kBadArgument;
    Instance* inst = *instance;
    Free(inst->frame);
    Free(inst->dc);
    Free(inst->coded);
    inst->~Instance();
    Free(inst);
    *instance = nullptr;
    return kOk;
}

Result GetYUVConfig(Instance* inst, YUVConfig* config) {
    if (!inst || !config) return kBadArgument;
    config->width = inst->width;
    config->height = inst->height;
    config->yStride = inst->width + 2 * kLumaBorder;
    config->uvStride = config->yStride / 2;
    config->frameBuffer = inst->frame;
    return kOk;
}

Result DecodeFrameToYUV(Instance* inst, const uint8_t* data, uint32_t size, uint32_t width, uint32_t height) {
    if (!inst || !data || width != inst->width || height != inst->height) return kBadArgument;
    if (size < f::kHeadBytes) return kCorrupt;
    if (data[0] & 0x80) return kUnsupported;  // an inter frame
    if ((data[0] & 1) || (data[1] >> 3) != f::kVersion || (data[1] & 7) != 0) return kUnsupported;
    const uint32_t q = (data[0] >> 1) & 63;
    if (data[2] != inst->mbRows || data[3] != inst->mbCols || data[4] == 0 || data[5] == 0 || data[4] > data[2] ||
        data[5] > data[3])
        return kCorrupt;

    BoolDecoder d(data + f::kHeadBytes, size - f::kHeadBytes);
    std::memset(inst->probabilities, f::kDefaultProbability, sizeof inst->probabilities);
    for (uint8_t& p : inst->probabilities)
        if (d.Read(f::kUpdateProbability)) {
            const uint32_t v = d.ReadBits(7);
            p = uint8_t(v ? v << 1 : 1);
        }

    const uint32_t yStride = inst->width + 2 * kLumaBorder;
    const uint32_t uvStride = yStride / 2;
    uint8_t* uPlane = inst->frame + yStride * (inst->height + 2 * kLumaBorder);
    uint8_t* vPlane = uPlane + yStride * (inst->height + 2 * kLumaBorder) / 4;
    const uint32_t lumaBlocks = inst->mbCols * inst->mbRows * 4, chromaBlocks = inst->mbCols * inst->mbRows;
    Plane planes[3] = {
        {inst->frame + kLumaBorder * yStride + kLumaBorder, yStride, inst->height, inst->mbCols * 2, inst->dc,
         inst->coded},
        {uPlane + kChromaBorder * uvStride + kChromaBorder, uvStride, inst->height / 2, inst->mbCols,
         inst->dc + lumaBlocks, inst->coded + lumaBlocks},
        {vPlane + kChromaBorder * uvStride + kChromaBorder, uvStride, inst->height / 2, inst->mbCols,
         inst->dc + lumaBlocks + chromaBlocks, inst->coded + lumaBlocks + chromaBlocks},
    };
    const int32_t dcStep = f::DcStep(q), acStep = f::AcStep(q);
    for (uint32_t my = 0; my < inst->mbRows; ++my)
        for (uint32_t mx = 0; mx < inst->mbCols; ++mx) {
            for (uint32_t b = 0; b < 4; ++b) DecodeBlock(d, *inst, planes[0], 0, mx * 2 + (b & 1), my * 2 + b / 2, dcStep, acStep);
            DecodeBlock(d, *inst, planes[1], 1, mx, my, dcStep, acStep);
            DecodeBlock(d, *inst, planes[2], 2, mx, my, dcStep, acStep);
            if (d.Overrun() > kAllowedOverrun) return kCorrupt;
        }
    return kOk;
}

}  // namespace vp6
