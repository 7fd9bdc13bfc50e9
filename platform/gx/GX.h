#pragma once
// The console's graphics-processor interface. Every call writes commands into the command FIFO
// (or into the display list being built) in the processor's big-endian layout; the processor side
// (a thread of its own, see GpThread) decodes them in order. State that only lives on the CPU side
// (texture and light objects, the copy set-up) is kept here until a command needs it.

#include <cstdint>

struct OSThread;

using GXBool = uint8_t;
inline constexpr GXBool GX_FALSE = 0;
inline constexpr GXBool GX_TRUE = 1;
inline constexpr GXBool GX_ENABLE = 1;
inline constexpr GXBool GX_DISABLE = 0;

struct GXColor { uint8_t r, g, b, a; };
struct GXColorS10 { int16_t r, g, b, a; };

// A video render mode. The field names are the ones the game reads.
struct GXRenderModeObj {
    uint32_t viTVmode;       // (standard << 2) | scan: 0 interlaced, 1 non-interlaced, 2 progressive
    uint16_t fbWidth;
    uint16_t efbHeight;
    uint16_t xfbHeight;
    uint16_t viXOrigin;
    uint16_t viYOrigin;
    uint16_t viWidth;
    uint16_t viHeight;
    uint32_t xFBmode;        // 0 single field, 1 double field
    uint8_t field_rendering;
    uint8_t aa;
    uint8_t sample_pattern[12][2];
    uint8_t vfilter[7];
};

extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480Prog;
extern GXRenderModeObj GXMpal480IntDf;
extern GXRenderModeObj GXMpal480Prog;
extern GXRenderModeObj GXPal528IntDf;
extern GXRenderModeObj GXEurgb60Hz480IntDf;
extern GXRenderModeObj GXEurgb60Hz480Prog;

// The command FIFO: a ring in console memory. Positions are host pointers into it.
struct GXFifoObj {
    uint8_t* base;
    uint8_t* end;       // one past the last byte
    uint32_t size;
    uint8_t* readPtr;   // where the processor will read next (a snapshot)
    uint8_t* writePtr;  // one past the last byte flushed to the processor
};

// Texture, palette and light objects: filled by the GXInit* calls, loaded by GXLoad*.
struct GXTexObj {
    uint32_t image;      // console address of the texel data
    uint16_t width, height;
    uint8_t format;      // GXTexFmt, or GXCITexFmt for colour-indexed objects
    uint8_t wrapS, wrapT;
    uint8_t mipmap;
    uint8_t minFilter, magFilter;
    uint8_t edgeLod, biasClamp, maxAniso;
    uint8_t isCI;
    float minLod, maxLod, lodBias;
    uint32_t tlut;       // GXTlut name for colour-indexed objects
};

struct GXTlutObj {
    uint32_t data;       // console address of the entries
    uint8_t format;      // GXTlutFmt
    uint16_t entries;
};

struct GXLightObj {
    GXColor color;
    float a[3];          // angle attenuation
    float k[3];          // distance attenuation
    float pos[3];
    float dir[3];
};

enum GXPrimitive : uint8_t {
    GX_QUADS = 0x80, GX_TRIANGLES = 0x90, GX_TRIANGLESTRIP = 0x98, GX_TRIANGLEFAN = 0xA0,
    GX_LINES = 0xA8, GX_LINESTRIP = 0xB0, GX_POINTS = 0xB8,
};

enum GXVtxFmt : uint8_t { GX_VTXFMT0, GX_VTXFMT1, GX_VTXFMT2, GX_VTXFMT3, GX_VTXFMT4, GX_VTXFMT5, GX_VTXFMT6, GX_VTXFMT7, GX_MAX_VTXFMT };

enum GXAttr : uint8_t {
    GX_VA_PNMTXIDX, GX_VA_TEX0MTXIDX, GX_VA_TEX1MTXIDX, GX_VA_TEX2MTXIDX, GX_VA_TEX3MTXIDX,
    GX_VA_TEX4MTXIDX, GX_VA_TEX5MTXIDX, GX_VA_TEX6MTXIDX, GX_VA_TEX7MTXIDX,
    GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_CLR1,
    GX_VA_TEX0, GX_VA_TEX1, GX_VA_TEX2, GX_VA_TEX3, GX_VA_TEX4, GX_VA_TEX5, GX_VA_TEX6, GX_VA_TEX7,
    GX_VA_NBT = 25, GX_VA_MAX_ATTR = 26, GX_VA_NULL = 0xFF,
};

enum GXAttrType : uint8_t { GX_NONE, GX_DIRECT, GX_INDEX8, GX_INDEX16 };
enum GXCompCnt : uint8_t {
    GX_POS_XY = 0, GX_POS_XYZ = 1, GX_NRM_XYZ = 0, GX_NRM_NBT = 1, GX_NRM_NBT3 = 2,
    GX_CLR_RGB = 0, GX_CLR_RGBA = 1, GX_TEX_S = 0, GX_TEX_ST = 1,
};
enum GXCompType : uint8_t {
    GX_U8 = 0, GX_S8 = 1, GX_U16 = 2, GX_S16 = 3, GX_F32 = 4,
    GX_RGB565 = 0, GX_RGB8 = 1, GX_RGBX8 = 2, GX_RGBA4 = 3, GX_RGBA6 = 4, GX_RGBA8 = 5,
};

enum GXCullMode : uint8_t { GX_CULL_NONE, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_ALL };
enum GXCompare : uint8_t { GX_NEVER, GX_LESS, GX_EQUAL, GX_LEQUAL, GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS };
enum GXAlphaOp : uint8_t { GX_AOP_AND, GX_AOP_OR, GX_AOP_XOR, GX_AOP_XNOR };
enum GXBlendMode : uint8_t { GX_BM_NONE, GX_BM_BLEND, GX_BM_LOGIC, GX_BM_SUBTRACT };
enum GXBlendFactor : uint8_t {
    GX_BL_ZERO, GX_BL_ONE, GX_BL_SRCCLR, GX_BL_INVSRCCLR, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA,
    GX_BL_DSTALPHA, GX_BL_INVDSTALPHA,
    GX_BL_DSTCLR = GX_BL_SRCCLR, GX_BL_INVDSTCLR = GX_BL_INVSRCCLR,
};
enum GXLogicOp : uint8_t {
    GX_LO_CLEAR, GX_LO_AND, GX_LO_REVAND, GX_LO_COPY, GX_LO_INVAND, GX_LO_NOOP, GX_LO_XOR, GX_LO_OR,
    GX_LO_NOR, GX_LO_EQUIV, GX_LO_INV, GX_LO_REVOR, GX_LO_INVCOPY, GX_LO_INVOR, GX_LO_NAND, GX_LO_SET,
};
enum GXPixelFmt : uint8_t { GX_PF_RGB8_Z24, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16, GX_PF_Z24, GX_PF_Y8, GX_PF_U8, GX_PF_V8, GX_PF_YUV420 };
// Fog functions: bits 0-2 the curve, bit 3 an orthographic projection.
enum GXFogType : uint8_t {
    GX_FOG_NONE = 0x00,
    GX_FOG_PERSP_LIN = 0x02, GX_FOG_PERSP_EXP = 0x04, GX_FOG_PERSP_EXP2 = 0x05, GX_FOG_PERSP_REVEXP = 0x06,
    GX_FOG_PERSP_REVEXP2 = 0x07,
    GX_FOG_ORTHO_LIN = 0x0A, GX_FOG_ORTHO_EXP = 0x0C, GX_FOG_ORTHO_EXP2 = 0x0D, GX_FOG_ORTHO_REVEXP = 0x0E,
    GX_FOG_ORTHO_REVEXP2 = 0x0F,
    GX_FOG_LIN = GX_FOG_PERSP_LIN, GX_FOG_EXP = GX_FOG_PERSP_EXP, GX_FOG_EXP2 = GX_FOG_PERSP_EXP2,
    GX_FOG_REVEXP = GX_FOG_PERSP_REVEXP, GX_FOG_REVEXP2 = GX_FOG_PERSP_REVEXP2,
};
enum GXZFmt16 : uint8_t { GX_ZC_LINEAR, GX_ZC_NEAR, GX_ZC_MID, GX_ZC_FAR };

enum GXChannelID : uint8_t { GX_COLOR0, GX_COLOR1, GX_ALPHA0, GX_ALPHA1, GX_COLOR0A0, GX_COLOR1A1, GX_COLOR_ZERO, GX_ALPHA_BUMP, GX_ALPHA_BUMPN, GX_COLOR_NULL = 0xFF };
enum GXColorSrc : uint8_t { GX_SRC_REG, GX_SRC_VTX };
enum GXDiffuseFn : uint8_t { GX_DF_NONE, GX_DF_SIGN, GX_DF_CLAMP };
enum GXAttnFn : uint8_t { GX_AF_SPEC, GX_AF_SPOT, GX_AF_NONE };
enum GXLightID : uint32_t { GX_LIGHT0 = 1, GX_LIGHT1 = 2, GX_LIGHT2 = 4, GX_LIGHT3 = 8, GX_LIGHT4 = 16, GX_LIGHT5 = 32, GX_LIGHT6 = 64, GX_LIGHT7 = 128, GX_LIGHT_NULL = 0 };

enum GXTexCoordID : uint8_t { GX_TEXCOORD0, GX_TEXCOORD1, GX_TEXCOORD2, GX_TEXCOORD3, GX_TEXCOORD4, GX_TEXCOORD5, GX_TEXCOORD6, GX_TEXCOORD7, GX_MAX_TEXCOORD, GX_TEXCOORD_NULL = 0xFF };
enum GXTexGenType : uint8_t { GX_TG_MTX3x4, GX_TG_MTX2x4, GX_TG_BUMP0, GX_TG_BUMP1, GX_TG_BUMP2, GX_TG_BUMP3, GX_TG_BUMP4, GX_TG_BUMP5, GX_TG_BUMP6, GX_TG_BUMP7, GX_TG_SRTG };
enum GXTexGenSrc : uint8_t {
    GX_TG_POS, GX_TG_NRM, GX_TG_BINRM, GX_TG_TANGENT, GX_TG_TEX0, GX_TG_TEX1, GX_TG_TEX2, GX_TG_TEX3,
    GX_TG_TEX4, GX_TG_TEX5, GX_TG_TEX6, GX_TG_TEX7, GX_TG_TEXCOORD0, GX_TG_TEXCOORD1, GX_TG_TEXCOORD2,
    GX_TG_TEXCOORD3, GX_TG_TEXCOORD4, GX_TG_TEXCOORD5, GX_TG_TEXCOORD6, GX_TG_COLOR0, GX_TG_COLOR1,
};
// Matrix names are the matrix memory row they start at.
enum GXPosNrmMtx : uint32_t { GX_PNMTX0 = 0, GX_PNMTX1 = 3, GX_PNMTX2 = 6, GX_PNMTX3 = 9, GX_PNMTX4 = 12, GX_PNMTX5 = 15, GX_PNMTX6 = 18, GX_PNMTX7 = 21, GX_PNMTX8 = 24, GX_PNMTX9 = 27 };
enum GXTexMtx : uint32_t { GX_TEXMTX0 = 30, GX_TEXMTX1 = 33, GX_TEXMTX2 = 36, GX_TEXMTX3 = 39, GX_TEXMTX4 = 42, GX_TEXMTX5 = 45, GX_TEXMTX6 = 48, GX_TEXMTX7 = 51, GX_TEXMTX8 = 54, GX_TEXMTX9 = 57, GX_IDENTITY = 60 };
enum GXPTTexMtx : uint32_t { GX_PTTEXMTX0 = 64, GX_PTTEXMTX1 = 67, GX_PTTEXMTX2 = 70, GX_PTTEXMTX3 = 73, GX_PTTEXMTX4 = 76, GX_PTTEXMTX5 = 79, GX_PTTEXMTX6 = 82, GX_PTTEXMTX7 = 85, GX_PTTEXMTX8 = 88, GX_PTTEXMTX9 = 91, GX_PTIDENTITY = 125 };
enum GXTexMtxType : uint8_t { GX_MTX3x4, GX_MTX2x4 };
enum GXProjectionType : uint8_t { GX_PERSPECTIVE, GX_ORTHOGRAPHIC };

enum GXTevStageID : uint8_t { GX_TEVSTAGE0, GX_TEVSTAGE1, GX_TEVSTAGE2, GX_TEVSTAGE3, GX_TEVSTAGE4, GX_TEVSTAGE5, GX_TEVSTAGE6, GX_TEVSTAGE7, GX_TEVSTAGE8, GX_TEVSTAGE9, GX_TEVSTAGE10, GX_TEVSTAGE11, GX_TEVSTAGE12, GX_TEVSTAGE13, GX_TEVSTAGE14, GX_TEVSTAGE15, GX_MAX_TEVSTAGE };
enum GXTevMode : uint8_t { GX_MODULATE, GX_DECAL, GX_BLEND, GX_REPLACE, GX_PASSCLR };
enum GXTevColorArg : uint8_t {
    GX_CC_CPREV, GX_CC_APREV, GX_CC_C0, GX_CC_A0, GX_CC_C1, GX_CC_A1, GX_CC_C2, GX_CC_A2,
    GX_CC_TEXC, GX_CC_TEXA, GX_CC_RASC, GX_CC_RASA, GX_CC_ONE, GX_CC_HALF, GX_CC_KONST, GX_CC_ZERO,
};
enum GXTevAlphaArg : uint8_t { GX_CA_APREV, GX_CA_A0, GX_CA_A1, GX_CA_A2, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO };
// The compare ops give d + (a op b ? c : 0); their width (8-bit red, 16-bit green-red, 24-bit
// blue-green-red, per channel or alpha) rides in the scale field, with bias 3 marking the mode.
enum GXTevOp : uint8_t {
    GX_TEV_ADD, GX_TEV_SUB,
    GX_TEV_COMP_R8_GT = 8, GX_TEV_COMP_R8_EQ, GX_TEV_COMP_GR16_GT, GX_TEV_COMP_GR16_EQ,
    GX_TEV_COMP_BGR24_GT, GX_TEV_COMP_BGR24_EQ, GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_RGB8_EQ,
    GX_TEV_COMP_A8_GT = GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_A8_EQ = GX_TEV_COMP_RGB8_EQ,
};
enum GXTevBias : uint8_t { GX_TB_ZERO, GX_TB_ADDHALF, GX_TB_SUBHALF };
enum GXTevScale : uint8_t { GX_CS_SCALE_1, GX_CS_SCALE_2, GX_CS_SCALE_4, GX_CS_DIVIDE_2 };
enum GXTevRegID : uint8_t { GX_TEVPREV, GX_TEVREG0, GX_TEVREG1, GX_TEVREG2 };
enum GXTevKColorID : uint8_t { GX_KCOLOR0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3 };
enum GXTevKColorSel : uint8_t {
    GX_TEV_KCSEL_1 = 0, GX_TEV_KCSEL_7_8, GX_TEV_KCSEL_3_4, GX_TEV_KCSEL_5_8, GX_TEV_KCSEL_1_2,
    GX_TEV_KCSEL_3_8, GX_TEV_KCSEL_1_4, GX_TEV_KCSEL_1_8,
    GX_TEV_KCSEL_K0 = 12, GX_TEV_KCSEL_K1, GX_TEV_KCSEL_K2, GX_TEV_KCSEL_K3,
    GX_TEV_KCSEL_K0_R, GX_TEV_KCSEL_K1_R, GX_TEV_KCSEL_K2_R, GX_TEV_KCSEL_K3_R,
    GX_TEV_KCSEL_K0_G, GX_TEV_KCSEL_K1_G, GX_TEV_KCSEL_K2_G, GX_TEV_KCSEL_K3_G,
    GX_TEV_KCSEL_K0_B, GX_TEV_KCSEL_K1_B, GX_TEV_KCSEL_K2_B, GX_TEV_KCSEL_K3_B,
    GX_TEV_KCSEL_K0_A, GX_TEV_KCSEL_K1_A, GX_TEV_KCSEL_K2_A, GX_TEV_KCSEL_K3_A,
};
enum GXTevKAlphaSel : uint8_t {
    GX_TEV_KASEL_1 = 0, GX_TEV_KASEL_7_8, GX_TEV_KASEL_3_4, GX_TEV_KASEL_5_8, GX_TEV_KASEL_1_2,
    GX_TEV_KASEL_3_8, GX_TEV_KASEL_1_4, GX_TEV_KASEL_1_8,
    GX_TEV_KASEL_K0_R = 16, GX_TEV_KASEL_K1_R, GX_TEV_KASEL_K2_R, GX_TEV_KASEL_K3_R,
    GX_TEV_KASEL_K0_G, GX_TEV_KASEL_K1_G, GX_TEV_KASEL_K2_G, GX_TEV_KASEL_K3_G,
    GX_TEV_KASEL_K0_B, GX_TEV_KASEL_K1_B, GX_TEV_KASEL_K2_B, GX_TEV_KASEL_K3_B,
    GX_TEV_KASEL_K0_A, GX_TEV_KASEL_K1_A, GX_TEV_KASEL_K2_A, GX_TEV_KASEL_K3_A,
};
enum GXTevSwapSel : uint8_t { GX_TEV_SWAP0, GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3 };
enum GXTevColorChan : uint8_t { GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA };
enum GXTexMapID : uint8_t { GX_TEXMAP0, GX_TEXMAP1, GX_TEXMAP2, GX_TEXMAP3, GX_TEXMAP4, GX_TEXMAP5, GX_TEXMAP6, GX_TEXMAP7, GX_MAX_TEXMAP, GX_TEXMAP_NULL = 0xFF };

enum GXIndTexStageID : uint8_t { GX_INDTEXSTAGE0, GX_INDTEXSTAGE1, GX_INDTEXSTAGE2, GX_INDTEXSTAGE3 };
enum GXIndTexFormat : uint8_t { GX_ITF_8, GX_ITF_5, GX_ITF_4, GX_ITF_3 };
enum GXIndTexBiasSel : uint8_t { GX_ITB_NONE, GX_ITB_S, GX_ITB_T, GX_ITB_ST, GX_ITB_U, GX_ITB_SU, GX_ITB_TU, GX_ITB_STU };
enum GXIndTexAlphaSel : uint8_t { GX_ITBA_OFF, GX_ITBA_S, GX_ITBA_T, GX_ITBA_U };
enum GXIndTexMtxID : uint8_t { GX_ITM_OFF, GX_ITM_0, GX_ITM_1, GX_ITM_2, GX_ITM_S0 = 5, GX_ITM_S1, GX_ITM_S2, GX_ITM_T0 = 9, GX_ITM_T1, GX_ITM_T2 };
enum GXIndTexWrap : uint8_t { GX_ITW_OFF, GX_ITW_256, GX_ITW_128, GX_ITW_64, GX_ITW_32, GX_ITW_16, GX_ITW_0 };
enum GXIndTexScale : uint8_t { GX_ITS_1, GX_ITS_2, GX_ITS_4, GX_ITS_8, GX_ITS_16, GX_ITS_32, GX_ITS_64, GX_ITS_128, GX_ITS_256 };

enum GXTexFmt : uint8_t {
    GX_TF_I4 = 0x0, GX_TF_I8 = 0x1, GX_TF_IA4 = 0x2, GX_TF_IA8 = 0x3, GX_TF_RGB565 = 0x4,
    GX_TF_RGB5A3 = 0x5, GX_TF_RGBA8 = 0x6, GX_TF_CMPR = 0xE,
    // Copy-only formats of GXSetTexCopyDst (the other single-channel ones are not used).
    GX_CTF_R8 = 0x28, GX_CTF_A8 = 0x27,
    // Depth as texels: copies of the depth buffer, sampled as I8, IA8 or RGBA8 (bit 4 marks depth).
    GX_TF_Z8 = 0x11, GX_TF_Z16 = 0x13, GX_TF_Z24X8 = 0x16,
    GX_CTF_Z8M = 0x39, GX_CTF_Z8L = 0x3A, GX_CTF_Z16L = 0x3C,
};
enum GXCITexFmt : uint8_t { GX_TF_C4 = 0x8, GX_TF_C8 = 0x9, GX_TF_C14X2 = 0xA };
enum GXTlutFmt : uint8_t { GX_TL_IA8, GX_TL_RGB565, GX_TL_RGB5A3 };
enum GXTlut : uint32_t { GX_TLUT0, GX_TLUT1, GX_TLUT2, GX_TLUT3, GX_TLUT4, GX_TLUT5, GX_TLUT6, GX_TLUT7 };
enum GXTexWrapMode : uint8_t { GX_CLAMP, GX_REPEAT, GX_MIRROR };
enum GXTexFilter : uint8_t { GX_NEAR, GX_LINEAR, GX_NEAR_MIP_NEAR, GX_LIN_MIP_NEAR, GX_NEAR_MIP_LIN, GX_LIN_MIP_LIN };
enum GXAnisotropy : uint8_t { GX_ANISO_1, GX_ANISO_2, GX_ANISO_4 };

enum GXFBClamp : uint8_t { GX_CLAMP_NONE = 0, GX_CLAMP_TOP = 1, GX_CLAMP_BOTTOM = 2 };
enum GXGamma : uint8_t { GX_GM_1_0, GX_GM_1_7, GX_GM_2_2 };
enum GXMiscToken : uint32_t { GX_MT_NULL, GX_MT_XF_FLUSH, GX_MT_DL_SAVE_CONTEXT, GX_MT_ABORT_WAIT_COPYOUT };

using GXDrawSyncCallback = void (*)(uint16_t token);
using GXDrawDoneCallback = void (*)();
using GXBreakPtCallback = void (*)();

// FIFO, synchronisation and display lists.
GXFifoObj* GXInit(void* base, uint32_t size);                // base and size: multiples of 32
void GXInitFifoBase(GXFifoObj* fifo, void* base, uint32_t size);
void GXSetCPUFifo(GXFifoObj* fifo);                          // also the processor's: there is one ring
void GXSetGPFifo(GXFifoObj* fifo);
GXFifoObj* GXGetCPUFifo();
GXFifoObj* GXGetGPFifo();
void GXGetFifoPtrs(const GXFifoObj* fifo, void** readPtr, void** writePtr);
void GXFlush();                                              // hands the written commands to the processor
void GXSetDrawSync(uint16_t token);                          // the processor sets its token register when it gets here
uint16_t GXReadDrawSync();                                   // the processor's token register; counts as a time-base read, as OSGetTime
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback cb);  // runs as an interrupt per token reached
void GXSetDrawDone();
void GXWaitDrawDone();
void GXDrawDone();                                           // GXSetDrawDone, then wait until the processor gets there
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback cb);
void GXPixModeSync();                                        // orders pixel-engine mode changes with drawing
void GXEnableBreakPt(void* writePtr);                        // the processor stops when its read pointer gets here
void GXDisableBreakPt();
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback cb);
OSThread* GXSetCurrentGXThread();
OSThread* GXGetCurrentGXThread();
void GXSetMisc(GXMiscToken token, uint32_t value);
void GXBeginDisplayList(void* list, uint32_t size);          // list: 32-byte aligned
uint32_t GXEndDisplayList();                                 // bytes written, padded to 32; 0 when it overflowed
void GXCallDisplayList(const void* list, uint32_t size);
// Host extension: the bytes one vertex of `fmt` takes under the descriptor written so far.
uint32_t GXGetVtxSize(GXVtxFmt fmt);

// Vertices.
void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, uint8_t frac);
void GXSetArray(GXAttr attr, const void* base, uint8_t stride);
void GXInvalidateVtxCache();
void GXBegin(GXPrimitive type, GXVtxFmt fmt, uint16_t vertexCount);
void GXEnd();                                                // checks that exactly the announced vertices were written
void GXPosition3f32(float x, float y, float z);
void GXPosition2f32(float x, float y);
void GXPosition3s16(int16_t x, int16_t y, int16_t z);
void GXPosition2s16(int16_t x, int16_t y);
void GXPosition1x16(uint16_t index);
void GXPosition1x8(uint8_t index);
void GXNormal3f32(float x, float y, float z);
void GXNormal1x16(uint16_t index);
void GXNormal1x8(uint8_t index);
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void GXColor1u32(uint32_t rgba);
void GXColor1x16(uint16_t index);
void GXColor1x8(uint8_t index);
void GXTexCoord2f32(float s, float t);
void GXTexCoord2s16(int16_t s, int16_t t);
void GXTexCoord2u16(uint16_t s, uint16_t t);
void GXTexCoord1x16(uint16_t index);
void GXTexCoord1x8(uint8_t index);
void GXMatrixIndex1u8(uint8_t index);
// Raw typed writes to the FIFO, for callers that stream prepared data.
void GXWGFifoU8(uint8_t v);
void GXWGFifoU16(uint16_t v);
void GXWGFifoU32(uint32_t v);
void GXWGFifoF32(float v);

// Transform.
void GXSetProjection(const float mtx[4][4], GXProjectionType type);
void GXSetProjectionv(const float v[7]);
void GXGetProjectionv(float v[7]);
void GXLoadPosMtxImm(const float mtx[3][4], uint32_t id);
void GXLoadNrmMtxImm(const float mtx[3][4], uint32_t id);
void GXLoadTexMtxImm(const float mtx[3][4], uint32_t id, GXTexMtxType type);
void GXSetCurrentMtx(uint32_t id);
void GXSetViewport(float x, float y, float w, float h, float nearZ, float farZ);
void GXSetViewportJitter(float x, float y, float w, float h, float nearZ, float farZ, uint32_t field);
void GXSetViewportv(const float v[6]);
void GXGetViewportv(float v[6]);
void GXSetZScaleOffset(float scale, float offset);
void GXSetScissor(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
void GXSetScissorBoxOffset(int32_t x, int32_t y);
void GXGetScissor(uint32_t* x, uint32_t* y, uint32_t* w, uint32_t* h);
// Model-space point to screen space through the given matrices (row-major 3x4 model-view,
// projection vector and viewport as GXGetProjectionv/GXGetViewportv give them).
void GXProject(float x, float y, float z, const float mtx[3][4], const float pm[7], const float vp[6],
               float* sx, float* sy, float* sz);

// Lighting channels and lights.
void GXSetNumChans(uint8_t n);
void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn);
void GXSetChanAmbColor(GXChannelID chan, GXColor color);
void GXSetChanMatColor(GXChannelID chan, GXColor color);
void GXInitLightPos(GXLightObj* light, float x, float y, float z);
void GXInitLightDir(GXLightObj* light, float nx, float ny, float nz);
void GXInitLightColor(GXLightObj* light, GXColor color);
void GXInitLightAttn(GXLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2);
void GXInitSpecularDir(GXLightObj* light, float nx, float ny, float nz);
void GXInitSpecularDirHA(GXLightObj* light, float nx, float ny, float nz, float hx, float hy, float hz);
void GXLoadLightObjImm(const GXLightObj* light, GXLightID id);

// Texture-coordinate generation.
void GXSetNumTexGens(uint8_t n);
void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx);
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx, GXBool normalize,
                       uint32_t postMtx);

// Texture environment.
void GXSetNumTevStages(uint8_t n);
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, GXChannelID color);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor color);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID reg, GXColor color);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan r, GXTevColorChan g, GXTevColorChan b, GXTevColorChan a);
void GXSetNumIndStages(uint8_t n);
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map);
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT);
void GXSetIndTexMtx(GXIndTexMtxID id, const float mtx[2][3], int8_t scaleExp);
void GXSetTevDirect(GXTevStageID stage);
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID mtx, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrev, GXBool unmodifiedLod,
                      GXIndTexAlphaSel alpha);
void GXSetTevIndWarp(GXTevStageID stage, GXIndTexStageID indStage, GXBool signedOffsets, GXBool replaceMode,
                     GXIndTexMtxID mtx);

// Textures and palettes.
void GXInitTexObj(GXTexObj* obj, const void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap);
void GXInitTexObjCI(GXTexObj* obj, const void* image, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlut);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso);
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map);
void GXInitTlutObj(GXTlutObj* obj, const void* lut, GXTlutFmt format, uint16_t entries);
void GXLoadTlut(const GXTlutObj* obj, uint32_t tlut);
void GXInvalidateTexAll();
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod);

// Pixel engine.
void GXSetBlendMode(GXBlendMode mode, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op);
void GXSetColorUpdate(GXBool enable);
void GXSetAlphaUpdate(GXBool enable);
void GXSetDither(GXBool enable);
void GXSetDstAlpha(GXBool enable, uint8_t alpha);
void GXSetZMode(GXBool enable, GXCompare func, GXBool update);
void GXSetZCompLoc(GXBool beforeTex);
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);
void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt);
// Fog over eye distances startZ (none) to endZ (full) of a projection with planes nearZ and farZ,
// applied after the texture environment. A range or projection of zero depth turns fog off.
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color);
void GXSetCullMode(GXCullMode mode);
void GXGetCullMode(GXCullMode* mode);

// Copies out of the embedded frame buffer.
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetDispCopyDst(uint16_t width, uint16_t height);
float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight);
uint32_t GXSetDispCopyYScale(float scale);                  // returns the lines the copy writes
void GXSetDispCopyGamma(GXGamma gamma);
void GXSetCopyFilter(GXBool aa, const uint8_t samplePattern[12][2], GXBool vfilterOn, const uint8_t vfilter[7]);
void GXSetCopyClamp(GXFBClamp clamp);
void GXSetCopyClear(GXColor color, uint32_t z);
void GXSetFieldMode(GXBool fieldMode, GXBool halfAspect);
void GXCopyDisp(void* dest, GXBool clear);
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap);
void GXCopyTex(void* dest, GXBool clear);

