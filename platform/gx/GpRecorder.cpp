#include "platform/gx/GpRecorder.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/gx/GX.h"
#include "platform/gx/GpRegisters.h"

namespace platform::gx {

namespace {

struct NamedField {
    const char* name;
    Field field;
};

struct RegisterInfo {
    uint8_t first;
    uint8_t count;  // registers sharing the layout; their index follows the name
    const char* name;
    std::initializer_list<NamedField> fields;
};

const RegisterInfo kBpRegisters[] = {
    {bp::kGenMode, 1, "GENMODE", {{"texgens", bp::kGenNumTexGens}, {"chans", bp::kGenNumChans},
                                  {"tevs-1", bp::kGenNumTevMinus1}, {"cull", bp::kGenCull}, {"inds", bp::kGenNumInd}}},
    {bp::kSamplePattern0, 4, "SAMPLES", {{"bits", {0, 24}}}},
    {bp::kIndMtx0, 9, "INDMTX", {{"a", bp::kIndMtxA}, {"b", bp::kIndMtxB}, {"scale", bp::kIndMtxScale}}},
    {bp::kIndCmd0, 16, "INDCMD", {{"stage", bp::kIndStage}, {"fmt", bp::kIndFormat}, {"bias", bp::kIndBias},
                                  {"alpha", bp::kIndAlpha}, {"mtx", bp::kIndMtx}, {"wrap_s", bp::kIndWrapS},
                                  {"wrap_t", bp::kIndWrapT}, {"utclod", bp::kIndUtcLod}, {"addprev", bp::kIndAddPrev}}},
    {bp::kScissorTL, 1, "SCISSOR_TL", {{"x", bp::kScissorX}, {"y", bp::kScissorY}}},
    {bp::kScissorBR, 1, "SCISSOR_BR", {{"x", bp::kScissorX}, {"y", bp::kScissorY}}},
    {bp::kIndScale0, 2, "INDSCALE", {{"s0", bp::kIndScaleS0}, {"t0", bp::kIndScaleT0}, {"s1", bp::kIndScaleS1},
                                     {"t1", bp::kIndScaleT1}}},
    {bp::kIndRef, 1, "INDREF", {{"map0", bp::kIndRefMap[0]}, {"coord0", bp::kIndRefCoord[0]},
                                {"map1", bp::kIndRefMap[1]}, {"coord1", bp::kIndRefCoord[1]},
                                {"map2", bp::kIndRefMap[2]}, {"coord2", bp::kIndRefCoord[2]},
                                {"map3", bp::kIndRefMap[3]}, {"coord3", bp::kIndRefCoord[3]}}},
    {bp::kTevOrder0, 8, "TEVORDER", {{"map0", bp::kOrderMap[0]}, {"coord0", bp::kOrderCoord[0]},
                                     {"tex0", bp::kOrderEnable[0]}, {"chan0", bp::kOrderChan[0]},
                                     {"map1", bp::kOrderMap[1]}, {"coord1", bp::kOrderCoord[1]},
                                     {"tex1", bp::kOrderEnable[1]}, {"chan1", bp::kOrderChan[1]}}},
    {bp::kZMode, 1, "ZMODE", {{"enable", bp::kZEnable}, {"func", bp::kZFunc}, {"update", bp::kZUpdate}}},
    {bp::kBlendMode, 1, "BLENDMODE", {{"blend", bp::kBlendEnable}, {"logic", bp::kBlendLogic},
                                      {"dither", bp::kBlendDither}, {"color", bp::kBlendColorUpdate},
                                      {"alpha", bp::kBlendAlphaUpdate}, {"dst", bp::kBlendDst}, {"src", bp::kBlendSrc},
                                      {"sub", bp::kBlendSubtract}, {"op", bp::kBlendLogicOp}}},
    {bp::kConstAlpha, 1, "CONSTALPHA", {{"alpha", bp::kConstAlphaValue}, {"enable", bp::kConstAlphaEnable}}},
    {bp::kPeControl, 1, "PECONTROL", {{"pixfmt", bp::kPePixelFmt}, {"zfmt", bp::kPeZFmt},
                                      {"zbeforetex", bp::kPeZCompBeforeTex}}},
    {bp::kDrawDone, 1, "DRAWDONE", {{"value", {0, 24}}}},
    {bp::kToken, 1, "TOKEN", {{"token", {0, 16}}}},
    {bp::kTokenInt, 1, "TOKEN_INT", {{"token", {0, 16}}}},
    {bp::kCopySrcTL, 1, "COPY_SRC", {{"x", bp::kCopyX}, {"y", bp::kCopyY}}},
    {bp::kCopySrcWH, 1, "COPY_SIZE", {{"w-1", bp::kCopyWMinus1}, {"h-1", bp::kCopyHMinus1}}},
    {bp::kCopyDstAddr, 1, "COPY_DST", {{"addr/32", {0, 24}}}},
    {bp::kCopyDstStride, 1, "COPY_STRIDE", {{"stride/32", {0, 24}}}},
    {bp::kCopyYScale, 1, "COPY_YSCALE", {{"scale", {0, 9}}}},
    {bp::kClearAR, 1, "CLEAR_AR", {{"a", bp::kClearHi}, {"r", bp::kClearLo}}},
    {bp::kClearGB, 1, "CLEAR_GB", {{"g", bp::kClearHi}, {"b", bp::kClearLo}}},
    {bp::kClearZ, 1, "CLEAR_Z", {{"z", {0, 24}}}},
    {bp::kCopyExecute, 1, "COPY", {{"clamp", bp::kCopyClamp}, {"texfmt", bp::kCopyTexFmt}, {"gamma", bp::kCopyGamma},
                                   {"mip", bp::kCopyMip}, {"clear", bp::kCopyClear}, {"field", bp::kCopyField},
                                   {"xfb", bp::kCopyToXfb}, {"yscale", bp::kCopyYScaleOn}}},
    {bp::kCopyFilter0, 2, "COPY_VFILTER", {{"c0", {0, 6}}, {"c1", {6, 6}}, {"c2", {12, 6}}, {"c3", {18, 6}}}},
    {bp::kScissorOffset, 1, "SCISSOR_OFFSET", {{"x/2", bp::kOffsetX}, {"y/2", bp::kOffsetY}}},
    {bp::kTlutSrc, 1, "TLUT_SRC", {{"addr/32", {0, 24}}}},
    {bp::kTlutLoad, 1, "TLUT_LOAD", {{"slot", bp::kTlutSlot}, {"count", bp::kTlutCount}, {"fmt", bp::kTlutFmt}}},
    {bp::kInvalidateTex, 1, "INVALIDATE_TEX", {{"value", {0, 24}}}},
    {bp::kFieldMode, 1, "FIELDMODE", {{"field", bp::kFieldOn}, {"half", bp::kHalfAspect}}},
    {bp::kTexMode0, 8, "TEXMODE0_", {{"wrap_s", bp::kTexWrapS}, {"wrap_t", bp::kTexWrapT}, {"mag", bp::kTexMag},
                                     {"min", bp::kTexMin}, {"edgelod", bp::kTexEdgeLod}, {"bias", bp::kTexLodBias},
                                     {"aniso", bp::kTexAniso}, {"biasclamp", bp::kTexBiasClamp}}},
    {bp::kTexMode1, 8, "TEXMODE1_", {{"minlod", bp::kTexMinLod}, {"maxlod", bp::kTexMaxLod}}},
    {bp::kTexImage0, 8, "TEXIMAGE0_", {{"w-1", bp::kTexWMinus1}, {"h-1", bp::kTexHMinus1}, {"fmt", bp::kTexFmt}}},
    {bp::kTexImage3, 8, "TEXIMAGE3_", {{"addr/32", {0, 24}}}},
    {bp::kTexTlut, 8, "TEXTLUT", {{"slot", bp::kTexTlutSlot}, {"fmt", bp::kTexTlutFmt}, {"mip", bp::kTexMipOn},
                                  {"ci", bp::kTexCI}}},
    {bp::kTevRegLo0, 8, "TEVREG", {{"a", bp::kTevRegA}, {"b", bp::kTevRegB}}},
    {bp::kTevKonstLo0, 8, "KONST", {{"a", bp::kTevRegA}, {"b", bp::kTevRegB}}},
    {bp::kFogA, 1, "FOG_A", {{"bits", Field{0, 24}}}},
    {bp::kFogBm1, 1, "FOG_BM1", {{"bits", Field{0, 24}}}},
    {bp::kFogC, 1, "FOG_C", {{"bits", Field{0, 24}}}},
    {bp::kFogMode, 1, "FOG_MODE", {{"fn", bp::kFogFunction}, {"ortho", bp::kFogOrtho}}},
    {bp::kFogColor, 1, "FOG_COLOR", {{"rgb", Field{0, 24}}}},
    {bp::kAlphaCompare, 1, "ALPHACOMPARE", {{"ref0", bp::kAcRef0}, {"ref1", bp::kAcRef1}, {"comp0", bp::kAcComp0},
                                            {"comp1", bp::kAcComp1}, {"logic", bp::kAcLogic}}},
    {bp::kTevKSel0, 8, "KSEL", {{"swap_a", bp::kKSelSwapA}, {"swap_b", bp::kKSelSwapB}, {"kc0", bp::kKSelKc0},
                                {"ka0", bp::kKSelKa0}, {"kc1", bp::kKSelKc1}, {"ka1", bp::kKSelKa1}}},
};

const NamedField kColorEnv[] = {{"d", bp::kEnvD}, {"c", bp::kEnvC}, {"b", bp::kEnvB}, {"a", bp::kEnvA},
                                {"bias", bp::kEnvBias}, {"op", bp::kEnvOp}, {"clamp", bp::kEnvClamp},
                                {"scale", bp::kEnvScale}, {"dest", bp::kEnvDest}};
const NamedField kAlphaEnv[] = {{"rswap", bp::kAEnvRasSwap}, {"tswap", bp::kAEnvTexSwap}, {"d", bp::kAEnvD},
                                {"c", bp::kAEnvC}, {"b", bp::kAEnvB}, {"a", bp::kAEnvA}, {"bias", bp::kEnvBias},
                                {"op", bp::kEnvOp}, {"clamp", bp::kEnvClamp}, {"scale", bp::kEnvScale},
                                {"dest", bp::kEnvDest}};

const RegisterInfo kCpRegisters[] = {
    {cp::kMatIndexA, 1, "MATINDEX_A", {{"pos", kMatIdxPos}, {"t0", MatIdxTex(0)}, {"t1", MatIdxTex(1)},
                                       {"t2", MatIdxTex(2)}, {"t3", MatIdxTex(3)}}},
    {cp::kMatIndexB, 1, "MATINDEX_B", {{"t4", MatIdxTex(4)}, {"t5", MatIdxTex(5)}, {"t6", MatIdxTex(6)},
                                       {"t7", MatIdxTex(7)}}},
    {cp::kVcdLo, 1, "VCD_LO", {{"pnmtx", cp::kVcdPnMtx}, {"tmtx", {1, 8}}, {"pos", cp::kVcdPos}, {"nrm", cp::kVcdNrm},
                               {"clr0", cp::kVcdClr0}, {"clr1", cp::kVcdClr1}}},
    {cp::kVcdHi, 1, "VCD_HI", {{"t0", {0, 2}}, {"t1", {2, 2}}, {"t2", {4, 2}}, {"t3", {6, 2}}, {"t4", {8, 2}},
                               {"t5", {10, 2}}, {"t6", {12, 2}}, {"t7", {14, 2}}}},
    {cp::kVatA, 8, "VAT_A", {{"pos_cnt", {0, 1}}, {"pos_fmt", {1, 3}}, {"pos_frac", {4, 5}}, {"nrm_cnt", {9, 1}},
                             {"nrm_fmt", {10, 3}}, {"clr0_cnt", {13, 1}}, {"clr0_fmt", {14, 3}}, {"clr1_cnt", {17, 1}},
                             {"clr1_fmt", {18, 3}}, {"tex0_cnt", {21, 1}}, {"tex0_fmt", {22, 3}},
                             {"tex0_frac", {25, 5}}, {"nrm3", {31, 1}}}},
    {cp::kVatB, 8, "VAT_B", {{"tex1_cnt", {0, 1}}, {"tex1_fmt", {1, 3}}, {"tex1_frac", {4, 5}}, {"tex2_cnt", {9, 1}},
                             {"tex2_fmt", {10, 3}}, {"tex2_frac", {13, 5}}, {"tex3_cnt", {18, 1}}, {"tex3_fmt", {19, 3}},
                             {"tex3_frac", {22, 5}}, {"tex4_cnt", {27, 1}}, {"tex4_fmt", {28, 3}}}},
    {cp::kVatC, 8, "VAT_C", {{"tex4_frac", {0, 5}}, {"tex5_cnt", {5, 1}}, {"tex5_fmt", {6, 3}}, {"tex5_frac", {9, 5}},
                             {"tex6_cnt", {14, 1}}, {"tex6_fmt", {15, 3}}, {"tex6_frac", {18, 5}},
                             {"tex7_cnt", {23, 1}}, {"tex7_fmt", {24, 3}}, {"tex7_frac", {27, 5}}}},
    {cp::kArrayBase, 12, "ARRAY_BASE", {{"addr", {0, 32}}}},
    {cp::kArrayStride, 12, "ARRAY_STRIDE", {{"stride", {0, 8}}}},
};

std::string Format(const char* space, const char* name, int index, const NamedField* fields, size_t n,
                   uint32_t value) {
    char buf[64];
    std::string line = space;
    line += ' ';
    line += name;
    if (index >= 0) line += std::to_string(index);
    for (size_t i = 0; i < n; ++i) {
        const Field& f = fields[i].field;
        uint32_t v = f.width == 32 ? value : f.Get(value);
        std::snprintf(buf, sizeof buf, " %s=%u", fields[i].name, v);
        line += buf;
    }
    return line;
}

std::string FormatFrom(const char* space, std::span<const RegisterInfo> table, uint8_t reg, uint32_t value) {
    for (const RegisterInfo& info : table) {
        if (reg < info.first || reg >= info.first + info.count) continue;
        return Format(space, info.name, info.count > 1 ? reg - info.first : -1, info.fields.begin(),
                      info.fields.size(), value);
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s 0x%02X value=0x%06X", space, reg, value);
    return buf;
}

float AsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

const char* PrimitiveName(uint8_t primitive) {
    switch (primitive) {
    case GX_QUADS: return "QUADS";
    case GX_TRIANGLES: return "TRIANGLES";
    case GX_TRIANGLESTRIP: return "TRIANGLESTRIP";
    case GX_TRIANGLEFAN: return "TRIANGLEFAN";
    case GX_LINES: return "LINES";
    case GX_LINESTRIP: return "LINESTRIP";
    case GX_POINTS: return "POINTS";
    default: return "PRIMITIVE?";
    }
}

void AppendFloats(std::string& line, const float* v, int n) {
    char buf[32];
    line += '(';
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%g" : "%g", double(v[i]));
        line += buf;
    }
    line += ')';
}

}  // namespace

std::string FormatBp(uint8_t reg, uint32_t value) {
    if (reg >= bp::kTevColorEnv0 && reg < bp::kTevColorEnv0 + 32) {
        int stage = (reg - bp::kTevColorEnv0) / 2;
        bool alpha = (reg - bp::kTevColorEnv0) & 1;
        return alpha ? Format("BP", "TEV_ALPHA", stage, kAlphaEnv, std::size(kAlphaEnv), value)
                     : Format("BP", "TEV_COLOR", stage, kColorEnv, std::size(kColorEnv), value);
    }
    return FormatFrom("BP", kBpRegisters, reg, value);
}

std::string FormatCp(uint8_t reg, uint32_t value) { return FormatFrom("CP", kCpRegisters, reg, value); }

void GpRecorder::Add(std::string line) {
    std::lock_guard<std::mutex> lk(mLock);
    mLines.push_back(std::move(line));
}

void GpRecorder::OnCp(uint8_t reg, uint32_t value, const GpState&) { Add(FormatCp(reg, value)); }

void GpRecorder::OnBp(uint8_t reg, uint32_t value, const GpState&) { Add(FormatBp(reg, value)); }

void GpRecorder::OnXf(uint16_t addr, std::span<const uint32_t> values, const GpState&) {
    char buf[48];
    std::string line;
    bool floats = true;
    if (addr < xf::kNrmMatrices) std::snprintf(buf, sizeof buf, "XF MTX row=%u", addr / 4u), line = buf;
    else if (addr < xf::kPostMatrices) std::snprintf(buf, sizeof buf, "XF NRMMTX row=%u", (addr - xf::kNrmMatrices) / 3u), line = buf;
    else if (addr < xf::kLights) std::snprintf(buf, sizeof buf, "XF POSTMTX row=%u", (addr - xf::kPostMatrices) / 4u), line = buf;
    else if (addr < xf::kMemoryEnd) std::snprintf(buf, sizeof buf, "XF LIGHT%u", (addr - xf::kLights) / 16u), line = buf, floats = false;
    else if (addr == xf::kViewport) line = "XF VIEWPORT";
    else if (addr == xf::kProjection) line = "XF PROJECTION";
    else {
        floats = false;
        const char* name = nullptr;
        if (addr == xf::kNumColors) name = "NUMCOLORS";
        else if (addr == xf::kAmbient0 || addr == xf::kAmbient0 + 1) name = addr == xf::kAmbient0 ? "AMBIENT0" : "AMBIENT1";
        else if (addr == xf::kMaterial0 || addr == xf::kMaterial0 + 1) name = addr == xf::kMaterial0 ? "MATERIAL0" : "MATERIAL1";
        else if (addr >= xf::kChanCtrl0 && addr < xf::kChanCtrl0 + 4) {
            static const char* const kChan[] = {"CHAN_COLOR0", "CHAN_COLOR1", "CHAN_ALPHA0", "CHAN_ALPHA1"};
            name = kChan[addr - xf::kChanCtrl0];
        } else if (addr == xf::kMatIndexA) name = "MATINDEX_A";
        else if (addr == xf::kMatIndexB) name = "MATINDEX_B";
        else if (addr == xf::kNumTexGens) name = "NUMTEXGENS";
        if (name) line = std::string("XF ") + name;
        else if (addr >= xf::kTexGen0 && addr < xf::kTexGen0 + 8) line = "XF TEXGEN" + std::to_string(addr - xf::kTexGen0);
        else if (addr >= xf::kPostTexGen0 && addr < xf::kPostTexGen0 + 8) line = "XF POSTTEXGEN" + std::to_string(addr - xf::kPostTexGen0);
        else std::snprintf(buf, sizeof buf, "XF 0x%04X", addr), line = buf;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // The projection's seventh word is its type, a whole number.
        if (floats && !(addr == xf::kProjection && i == 6))
            std::snprintf(buf, sizeof buf, " %g", double(AsFloat(values[i])));
        else
            std::snprintf(buf, sizeof buf, " 0x%08X", values[i]);
        line += buf;
    }
    Add(std::move(line));
}

void GpRecorder::OnCallList(uint32_t size) { Add("CALL size=" + std::to_string(size)); }

void GpRecorder::OnInvalidateVtxCache() { Add("INVALIDATE_VTX"); }

void GpRecorder::OnDraw(uint8_t primitive, uint8_t fmt, uint16_t count, std::span<const uint8_t> vertices,
                        const GpState& state) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "DRAW %s fmt=%u count=%u", PrimitiveName(primitive), fmt, count);
    Add(buf);
    uint32_t size = VertexSize(state, fmt);
    for (uint32_t i = 0; i < count; ++i) {
        GpVertex v = DecodeVertex(state, fmt, vertices.subspan(size_t(i) * size, size));
        std::string line = "  v" + std::to_string(i);
        if (v.present & (1u << GX_VA_PNMTXIDX)) line += " pnmtx=" + std::to_string(v.posMtx);
        for (int t = 0; t < 8; ++t)
            if (v.present & (1u << (GX_VA_TEX0MTXIDX + t))) line += " t" + std::to_string(t) + "mtx=" + std::to_string(v.texMtx[t]);
        if (v.present & (1u << GX_VA_POS)) {
            uint32_t cnt = state.cp[cp::kVatA + fmt] & 1;
            line += " pos=";
            AppendFloats(line, v.pos.data(), cnt ? 3 : 2);
        }
        if (v.present & (1u << GX_VA_NRM)) {
            line += " nrm=";
            AppendFloats(line, v.nrm.data(), 3);
        }
        for (int c = 0; c < 2; ++c) {
            if (!(v.present & (1u << (GX_VA_CLR0 + c)))) continue;
            std::snprintf(buf, sizeof buf, " clr%d=%02X%02X%02X%02X", c, v.color[c][0], v.color[c][1], v.color[c][2],
                          v.color[c][3]);
            line += buf;
        }
        for (int t = 0; t < 8; ++t) {
            if (!(v.present & (1u << (GX_VA_TEX0 + t)))) continue;
            line += " tex" + std::to_string(t) + "=";
            AppendFloats(line, v.tex[t].data(), 2);
        }
        Add(std::move(line));
    }
}

void GpRecorder::OnError(const char* what, uint32_t value) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "ERROR %s 0x%X", what, value);
    Add(buf);
}

std::vector<std::string> GpRecorder::Take() {
    std::lock_guard<std::mutex> lk(mLock);
    std::vector<std::string> lines;
    lines.swap(mLines);
    return lines;
}

void GpRecorder::Clear() { Take(); }

}  // namespace platform::gx
