#pragma once
// The command stream's layout, shared by the GX calls that write it and the decoder that reads it.
// Every multi-byte value is big-endian.
//
//   0x00                      no operation
//   0x08 reg:u8 value:u32     command-processor register (vertex descriptor, formats, arrays)
//   0x10 (n-1):u16 addr:u16 n*u32    transform-unit memory or registers
//   0x40 addr:u32 size:u32    call a display list (console address, bytes)
//   0x48                      invalidate the vertex cache
//   0x61 value:u32            pixel/texture register: top byte the register, low 24 bits its value
//   0x80|fmt..0xB8|fmt count:u16 vertices   a primitive in vertex format fmt (0-7)
//
// A display list is the same bytes; it may not call another display list.

#include <array>
#include <cstdint>
#include <string_view>

namespace platform::gx {

namespace op {
inline constexpr uint8_t kNop = 0x00;
inline constexpr uint8_t kLoadCp = 0x08;
inline constexpr uint8_t kLoadXf = 0x10;
inline constexpr uint8_t kCallList = 0x40;
inline constexpr uint8_t kInvalidateVtx = 0x48;
inline constexpr uint8_t kLoadBp = 0x61;
inline constexpr uint8_t kPrimitiveMask = 0xF8;  // opcode & mask: primitive; opcode & 7: vertex format
}  // namespace op

struct Field {
    uint8_t shift;
    uint8_t width;
    constexpr uint32_t Put(uint32_t v) const { return (v & ((1u << width) - 1)) << shift; }
    constexpr uint32_t Get(uint32_t reg) const { return (reg >> shift) & ((1u << width) - 1); }
    constexpr uint32_t Mask() const { return ((1u << width) - 1) << shift; }
};

// Pixel and texture registers (BP).
namespace bp {
inline constexpr uint8_t kGenMode = 0x00;
inline constexpr Field kGenNumTexGens{0, 4}, kGenNumChans{4, 3}, kGenNumTevMinus1{10, 4}, kGenCull{14, 2},
    kGenNumInd{16, 3};
inline constexpr uint8_t kSamplePattern0 = 0x01;   // 4 registers of 3 samples, 4-bit x and y each
inline constexpr uint8_t kIndMtx0 = 0x06;          // 3 registers per indirect matrix: one column each
inline constexpr Field kIndMtxA{0, 11}, kIndMtxB{11, 11}, kIndMtxScale{22, 2};
inline constexpr uint8_t kIndCmd0 = 0x10;          // one per TEV stage
inline constexpr Field kIndStage{0, 2}, kIndFormat{2, 2}, kIndBias{4, 3}, kIndAlpha{7, 2}, kIndMtx{9, 4},
    kIndWrapS{13, 3}, kIndWrapT{16, 3}, kIndUtcLod{19, 1}, kIndAddPrev{20, 1};
inline constexpr uint8_t kScissorTL = 0x20, kScissorBR = 0x21;  // inclusive corners
inline constexpr Field kScissorY{0, 11}, kScissorX{12, 11};
inline constexpr uint8_t kIndScale0 = 0x25, kIndScale1 = 0x26;  // two indirect stages each
inline constexpr Field kIndScaleS0{0, 4}, kIndScaleT0{4, 4}, kIndScaleS1{8, 4}, kIndScaleT1{12, 4};
inline constexpr uint8_t kIndRef = 0x27;
inline constexpr Field kIndRefMap[4]{{0, 3}, {6, 3}, {12, 3}, {18, 3}};
inline constexpr Field kIndRefCoord[4]{{3, 3}, {9, 3}, {15, 3}, {21, 3}};
inline constexpr uint8_t kTevOrder0 = 0x28;        // two stages per register
inline constexpr Field kOrderMap[2]{{0, 3}, {12, 3}}, kOrderCoord[2]{{3, 3}, {15, 3}},
    kOrderEnable[2]{{6, 1}, {18, 1}}, kOrderChan[2]{{7, 3}, {19, 3}};
inline constexpr uint8_t kZMode = 0x40;
inline constexpr Field kZEnable{0, 1}, kZFunc{1, 3}, kZUpdate{4, 1};
inline constexpr uint8_t kBlendMode = 0x41;
inline constexpr Field kBlendEnable{0, 1}, kBlendLogic{1, 1}, kBlendDither{2, 1}, kBlendColorUpdate{3, 1},
    kBlendAlphaUpdate{4, 1}, kBlendDst{5, 3}, kBlendSrc{8, 3}, kBlendSubtract{11, 1}, kBlendLogicOp{12, 4};
inline constexpr uint8_t kConstAlpha = 0x42;
inline constexpr Field kConstAlphaValue{0, 8}, kConstAlphaEnable{8, 1};
inline constexpr uint8_t kPeControl = 0x43;
inline constexpr Field kPePixelFmt{0, 3}, kPeZFmt{3, 3}, kPeZCompBeforeTex{6, 1};
inline constexpr uint8_t kDrawDone = 0x45;
inline constexpr uint8_t kToken = 0x47;            // sets the token register
inline constexpr uint8_t kTokenInt = 0x48;         // sets it and raises the draw-sync interrupt
inline constexpr uint8_t kCopySrcTL = 0x49, kCopySrcWH = 0x4A;
inline constexpr Field kCopyX{0, 10}, kCopyY{10, 10}, kCopyWMinus1{0, 10}, kCopyHMinus1{10, 10};
inline constexpr uint8_t kCopyDstAddr = 0x4B;      // console address / 32
inline constexpr uint8_t kCopyDstStride = 0x4D;    // bytes per line / 32
inline constexpr uint8_t kCopyYScale = 0x4E;       // 256 / scale, 9 bits
inline constexpr uint8_t kClearAR = 0x4F, kClearGB = 0x50, kClearZ = 0x51;
inline constexpr Field kClearHi{8, 8}, kClearLo{0, 8};
inline constexpr uint8_t kCopyExecute = 0x52;
inline constexpr Field kCopyClamp{0, 2}, kCopyTexFmt{3, 6}, kCopyGamma{9, 2}, kCopyMip{11, 1}, kCopyClear{12, 1},
    kCopyField{13, 1}, kCopyToXfb{14, 1}, kCopyYScaleOn{15, 1};
inline constexpr uint8_t kCopyFilter0 = 0x53, kCopyFilter1 = 0x54;  // 4 and 3 six-bit coefficients
inline constexpr uint8_t kScissorOffset = 0x59;    // half units, signed 10 bits each
inline constexpr Field kOffsetX{0, 10}, kOffsetY{10, 10};
inline constexpr uint8_t kTlutSrc = 0x64;          // console address / 32
inline constexpr uint8_t kTlutLoad = 0x65;
inline constexpr Field kTlutSlot{0, 3}, kTlutCount{3, 14}, kTlutFmt{17, 2};
inline constexpr uint8_t kInvalidateTex = 0x66;
inline constexpr uint8_t kFieldMode = 0x68;
inline constexpr Field kFieldOn{0, 1}, kHalfAspect{1, 1};
// Texture maps: eight registers of each kind, map i at base + i.
inline constexpr uint8_t kTexMode0 = 0x80;
inline constexpr Field kTexWrapS{0, 2}, kTexWrapT{2, 2}, kTexMag{4, 1}, kTexMin{5, 3}, kTexEdgeLod{8, 1},
    kTexLodBias{9, 8}, kTexAniso{19, 2}, kTexBiasClamp{21, 1};
inline constexpr uint8_t kTexMode1 = 0x88;
inline constexpr Field kTexMinLod{0, 8}, kTexMaxLod{8, 8};  // 4.4 fixed point
inline constexpr uint8_t kTexImage0 = 0x90;
inline constexpr Field kTexWMinus1{0, 10}, kTexHMinus1{10, 10}, kTexFmt{20, 4};
inline constexpr uint8_t kTexImage3 = 0x98;        // console address / 32
inline constexpr uint8_t kTexTlut = 0xA0;
inline constexpr Field kTexTlutSlot{0, 3}, kTexTlutFmt{3, 2}, kTexMipOn{5, 1}, kTexCI{6, 1};
inline constexpr uint8_t kTevColorEnv0 = 0xC0;     // stage i: 0xC0 + 2i colour, + 1 alpha
inline constexpr Field kEnvD{0, 4}, kEnvC{4, 4}, kEnvB{8, 4}, kEnvA{12, 4}, kEnvBias{16, 2}, kEnvOp{18, 1},
    kEnvClamp{19, 1}, kEnvScale{20, 2}, kEnvDest{22, 2};
inline constexpr Field kAEnvRasSwap{0, 2}, kAEnvTexSwap{2, 2}, kAEnvD{4, 3}, kAEnvC{7, 3}, kAEnvB{10, 3},
    kAEnvA{13, 3};
inline constexpr uint8_t kTevRegLo0 = 0xE0;        // register i: 0xE0 + 2i red/alpha, + 1 blue/green (signed 11 bits)
inline constexpr uint8_t kTevKonstLo0 = 0xE8;      // constant colour i: the same layout, unsigned
inline constexpr Field kTevRegA{0, 11}, kTevRegB{12, 11};
// Fog: the screen depth z (0-1) becomes a fog value t = A / ((1 - z) + Bm1) - C in perspective, or
// t = A z - C in orthographic views, clamped to 0-1 and shaped by the fog function. A, Bm1 and C
// are floats cut to their top 24 bits (sign, exponent and 15 bits of fraction).
inline constexpr uint8_t kFogA = 0xF0, kFogBm1 = 0xF1, kFogC = 0xF2;
inline constexpr uint8_t kFogMode = 0xF4;
inline constexpr Field kFogFunction{0, 3}, kFogOrtho{3, 1};  // the function: 0 off, 2 linear, 4-7 exponentials
inline constexpr uint8_t kFogColor = 0xF5;                   // red, green, blue; 8 bits each, red highest
inline constexpr uint8_t kAlphaCompare = 0xF3;
inline constexpr Field kAcRef0{0, 8}, kAcRef1{8, 8}, kAcComp0{16, 3}, kAcComp1{19, 3}, kAcLogic{22, 2};
inline constexpr uint8_t kTevKSel0 = 0xF6;         // 8 registers: swap table entries and constant selections
inline constexpr Field kKSelSwapA{0, 2}, kKSelSwapB{2, 2}, kKSelKc0{4, 5}, kKSelKa0{9, 5}, kKSelKc1{14, 5},
    kKSelKa1{19, 5};
}  // namespace bp

// Command-processor registers (CP).
namespace cp {
inline constexpr uint8_t kMatIndexA = 0x30;
inline constexpr uint8_t kMatIndexB = 0x40;
inline constexpr uint8_t kVcdLo = 0x50;
inline constexpr Field kVcdPnMtx{0, 1}, kVcdPos{9, 2}, kVcdNrm{11, 2}, kVcdClr0{13, 2}, kVcdClr1{15, 2};
inline constexpr uint8_t kVcdHi = 0x60;            // two bits per texture coordinate
inline constexpr uint8_t kVatA = 0x70, kVatB = 0x80, kVatC = 0x90;  // + vertex format
inline constexpr uint8_t kArrayBase = 0xA0, kArrayStride = 0xB0;      // + attribute - GX_VA_POS
}  // namespace cp

// Transform-unit addresses (XF).
namespace xf {
inline constexpr uint16_t kPosMatrices = 0x0000;   // 64 rows of 4 floats; position and texture matrices
inline constexpr uint16_t kNrmMatrices = 0x0400;   // 32 rows of 3 floats
inline constexpr uint16_t kPostMatrices = 0x0500;  // 64 rows of 4 floats
inline constexpr uint16_t kLights = 0x0600;        // 8 lights of 16 words
inline constexpr uint16_t kMemoryEnd = 0x0700;
inline constexpr uint16_t kNumColors = 0x1009;
inline constexpr uint16_t kAmbient0 = 0x100A, kMaterial0 = 0x100C;  // + channel, RGBA8
inline constexpr uint16_t kChanCtrl0 = 0x100E;     // colour 0, colour 1, alpha 0, alpha 1
inline constexpr Field kChanMatSrc{0, 1}, kChanEnable{1, 1}, kChanLightsLo{2, 4}, kChanAmbSrc{6, 1},
    kChanDiffuse{7, 2}, kChanAttnOn{9, 1}, kChanAttnSpot{10, 1}, kChanLightsHi{11, 4};
inline constexpr uint16_t kMatIndexA = 0x1018, kMatIndexB = 0x1019;
inline constexpr uint16_t kViewport = 0x101A;      // 6 floats: scale x, y, z, offset x, y, z
inline constexpr uint16_t kProjection = 0x1020;    // 6 floats and the projection type
inline constexpr uint16_t kNumTexGens = 0x103F;
inline constexpr uint16_t kTexGen0 = 0x1040;
inline constexpr Field kTgProj{1, 1}, kTgInputForm{2, 1}, kTgType{4, 3}, kTgSrc{7, 5}, kTgBumpSrc{12, 3},
    kTgBumpLight{15, 3};
inline constexpr uint16_t kPostTexGen0 = 0x1050;
inline constexpr Field kPtMtx{0, 6}, kPtNormalize{8, 1};
inline constexpr uint16_t kRegistersEnd = 0x1058;
}  // namespace xf

// The matrix-index registers: position/normal row in bits 0-5, then 6 bits per texture coordinate.
inline constexpr Field kMatIdxPos{0, 6};
inline constexpr Field MatIdxTex(int coord) { return coord < 4 ? Field{uint8_t(6 + 6 * coord), 6} : Field{uint8_t(6 * (coord - 4)), 6}; }

// Viewport offsets carry this origin, as the hardware's screen space starts at -342.
inline constexpr float kScreenOrigin = 342.0f;

}  // namespace platform::gx
