#include "platform/gx/GpDrawSetup.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "platform/gx/GX.h"
#include "platform/gx/GpRegisters.h"

namespace platform::gx::raster {

namespace {

constexpr int kKonstFractions[8] = {255, 223, 191, 159, 128, 96, 64, 32};

Combiner DecodeCombiner(uint32_t env) {
    Combiner c{};
    uint32_t bias = bp::kEnvBias.Get(env);
    c.compare = bias == 3;
    c.subtract = bp::kEnvOp.Get(env);
    c.bias = bias == GX_TB_ADDHALF ? 128 : bias == GX_TB_SUBHALF ? -128 : 0;
    c.scale = bp::kEnvScale.Get(env);
    c.clamp = bp::kEnvClamp.Get(env);
    c.dest = bp::kEnvDest.Get(env);
    return c;
}

void ColorArgOffset(uint32_t sel, int* off, int* step) {
    static constexpr int kOff[16] = {0, 3, 4, 7, 8, 11, 12, 15, kOffTex, kOffTex + 3, kOffRas, kOffRas + 3,
                                     kOffOne, kOffHalf, kOffKonst, kOffZero};
    static constexpr int kStep[16] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1};
    *off = kOff[sel & 15], *step = kStep[sel & 15];
}

int AlphaArgOffset(uint32_t sel) {
    static constexpr int kOff[8] = {3, 7, 11, 15, kOffTex + 3, kOffRas + 3, kOffKonst + 3, kOffZero};
    return kOff[sel & 7];
}

int32_t Signed11(uint32_t v) { return int32_t(v << 21) >> 21; }

}  // namespace

void MarkLiveResults(StageSetup* stages, int count, bool color) {
    // Results that reach the end: the run's result is PREV; going back from the last stage, a
    // result a stage writes (its colour, its alpha) is dead when it is written again before
    // anything reads it. A stage with neither live is never run; a live result reads its
    // arguments, and the alpha's wide compares the colour arguments a and b as well. What only
    // dead results read (a texel among them) is not read at all.
    bool live[4][4] = {{color, color, color, true}};
    for (int i = count - 1; i >= 0; --i) {
        StageSetup& st = stages[i];
        std::fill(std::begin(st.readsGroup), std::end(st.readsGroup), false);
        std::fill(std::begin(st.readsTexel), std::end(st.readsTexel), false);
        const int cd = int(st.color.dest), ad = int(st.alpha.dest);
        st.colorLive = live[cd][0] || live[cd][1] || live[cd][2];
        st.alphaLive = live[ad][3];
        st.live = st.colorLive || st.alphaLive;
        if (!st.live) continue;
        for (int k = 0; k < 3; ++k) live[cd][k] = false;
        live[ad][3] = false;
        auto read = [&](int offset) {
            const int group = offset >> 2, comp = offset & 3;
            st.readsGroup[group] = true;
            if (group == kOffTex >> 2) st.readsTexel[comp] = true;
            if (group < 4) live[group][comp] = true;
        };
        const bool wideAlphaCompare = st.alphaLive && st.alpha.compare && st.alpha.scale != 3;
        for (int a = 0; a < 4; ++a) {
            if (st.colorLive || (a < 2 && wideAlphaCompare))
                for (int k = 0; k < 3; ++k) read(st.colorOff[a] + k * st.colorStep[a]);
            if (st.alphaLive) read(st.alphaOff[a]);
        }
    }
}

namespace {

// The values a register component or an argument can hold over a draw's pixels, both ends in.
struct Range {
    int32_t lo, hi;
};

Range Byte(Range r) { return r.lo >= 0 && r.hi <= 255 ? r : Range{0, 255}; }  // the combiner's & 255

int32_t Scaled(int32_t v, uint32_t scale) {
    switch (scale) {
    case GX_CS_SCALE_2: return v * 2;
    case GX_CS_SCALE_4: return v * 4;
    case GX_CS_DIVIDE_2: return v / 2;  // towards zero, as the combiner halves
    default: return v;
    }
}

// A combiner's result from its arguments' ranges. Every step is monotonic in d and in the lerp,
// and the lerp, (a (256 - c') + b c') >> 8, lies between a and b.
Range Combined(const Combiner& op, Range a, Range b, Range c, Range d) {
    a = Byte(a), b = Byte(b), c = Byte(c);
    Range v;
    if (op.compare) {
        v = {d.lo, d.hi + c.hi};  // d, or d + c
    } else {
        const Range lerp = c.hi == 0 ? a : c.lo == 255 ? b : Range{std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
        v = op.subtract ? Range{d.lo - lerp.hi, d.hi - lerp.lo} : Range{d.lo + lerp.lo, d.hi + lerp.hi};
        v = {Scaled(v.lo + op.bias, op.scale), Scaled(v.hi + op.bias, op.scale)};
    }
    return {ClampResult(v.lo, op.clamp), ClampResult(v.hi, op.clamp)};
}

}  // namespace

AlphaRange StagesAlphaRange(const DrawSetup& d) {
    Range group[10][4];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) group[r][k] = {d.regs[r][k], d.regs[r][k]};
    for (int k = 0; k < 4; ++k) {
        group[kOffOne >> 2][k] = {255, 255};
        group[kOffHalf >> 2][k] = {128, 128};
        group[kOffZero >> 2][k] = {0, 0};
    }
    const int texGens = std::min(d.numTexGens, 8);
    for (int i = 0; i < d.numStages; ++i) {
        const StageSetup& st = d.stages[i];
        // No map reads white; a map without coordinates or a texture reads black.
        const GpRasteriser::Texture* tex = st.map >= 0 ? d.maps[st.map].tex : nullptr;
        const bool looked = tex && tex->valid && st.coord < texGens;
        for (int k = 0; k < 4; ++k) {
            const int channel = st.texSwap[k] & 3;
            group[kOffTex >> 2][k] = st.map < 0 ? Range{255, 255}
                                     : looked   ? Range{tex->low[channel], tex->high[channel]}
                                                : Range{0, 0};
            // Colour channels, bump alphas: bytes; no channel: zero.
            group[kOffRas >> 2][k] = st.chan <= 1 || st.chan == 5 || st.chan == 6 ? Range{0, 255} : Range{0, 0};
        }
        const int32_t konst[4] = {st.kc0, st.kc1, st.kc2, st.kaValue};
        for (int k = 0; k < 4; ++k) group[kOffKonst >> 2][k] = {konst[k], konst[k]};
        auto arg = [&](int offset) { return group[offset >> 2][offset & 3]; };
        auto carg = [&](int a, int k) { return arg(st.colorOff[a] + k * st.colorStep[a]); };
        // Both results from the arguments as the stage finds them, then written.
        Range color[3];
        for (int k = 0; k < 3; ++k) color[k] = Combined(st.color, carg(0, k), carg(1, k), carg(2, k), carg(3, k));
        const Range alpha = Combined(st.alpha, arg(st.alphaOff[0]), arg(st.alphaOff[1]), arg(st.alphaOff[2]),
                                     arg(st.alphaOff[3]));
        for (int k = 0; k < 3; ++k) group[st.color.dest & 3][k] = color[k];
        group[st.alpha.dest & 3][3] = alpha;
    }
    const Range a = group[0][3];
    return {std::clamp(a.lo, 0, 255), std::clamp(a.hi, 0, 255)};
}

void SettleByAlphaRange(DrawSetup& d) {
    const AlphaRange a = StagesAlphaRange(d);
    auto passes = [](bool p) { return p; };
    d.alphaAlways = d.alphaAlways || std::all_of(d.alphaPasses + a.lo, d.alphaPasses + a.hi + 1, passes);
    // The source's factor must not read the pixel either; a subtraction always does.
    const bool sourceAlone = d.srcFactor == GX_BL_ZERO || d.srcFactor == GX_BL_ONE || d.srcFactor == GX_BL_SRCALPHA ||
                             d.srcFactor == GX_BL_INVSRCALPHA;
    const bool noDestination = d.dstFactor == GX_BL_ZERO || (d.dstFactor == GX_BL_INVSRCALPHA && a.lo == 255) ||
                               (d.dstFactor == GX_BL_SRCALPHA && a.hi == 0);
    const bool writesAll = d.colorUpdate && (d.alphaUpdate || !d.hasAlpha);
    if (d.blend && !d.subtract && !d.logic && sourceAlone && noDestination && writesAll) d.replacesPixel = true;
}

void MakeSetup(const GpState& s, DrawSetup& d) {
    d = DrawSetup{};
    uint32_t gen = s.bp[bp::kGenMode];
    d.numStages = int(bp::kGenNumTevMinus1.Get(gen)) + 1;
    d.numTexGens = int(s.Xf(xf::kNumTexGens) & 15);
    d.numColors = int(s.Xf(xf::kNumColors) & 3);
    for (int r = 0; r < 4; ++r) {
        uint32_t lo = s.bp[bp::kTevRegLo0 + 2 * r], hi = s.bp[bp::kTevRegLo0 + 2 * r + 1];
        d.regs[r][0] = Signed11(bp::kTevRegA.Get(lo));
        d.regs[r][3] = Signed11(bp::kTevRegB.Get(lo));
        d.regs[r][2] = Signed11(bp::kTevRegA.Get(hi));
        d.regs[r][1] = Signed11(bp::kTevRegB.Get(hi));
        uint32_t klo = s.bp[bp::kTevKonstLo0 + 2 * r], khi = s.bp[bp::kTevKonstLo0 + 2 * r + 1];
        d.konst[r][0] = int32_t(bp::kTevRegA.Get(klo) & 255);
        d.konst[r][3] = int32_t(bp::kTevRegB.Get(klo) & 255);
        d.konst[r][2] = int32_t(bp::kTevRegA.Get(khi) & 255);
        d.konst[r][1] = int32_t(bp::kTevRegB.Get(khi) & 255);
    }
    for (int i = 0; i < d.numStages; ++i) {
        StageSetup& st = d.stages[i];
        st.colorEnv = s.bp[bp::kTevColorEnv0 + 2 * i];
        st.alphaEnv = s.bp[bp::kTevColorEnv0 + 2 * i + 1];
        uint32_t order = s.bp[bp::kTevOrder0 + i / 2];
        int side = i & 1;
        st.map = bp::kOrderEnable[side].Get(order) ? int(bp::kOrderMap[side].Get(order)) : -1;
        st.coord = int(bp::kOrderCoord[side].Get(order));
        st.chan = int(bp::kOrderChan[side].Get(order));
        uint32_t ksel = s.bp[bp::kTevKSel0 + i / 2];
        st.kc = int(side ? bp::kKSelKc1.Get(ksel) : bp::kKSelKc0.Get(ksel));
        st.ka = int(side ? bp::kKSelKa1.Get(ksel) : bp::kKSelKa0.Get(ksel));
        auto swapTable = [&](uint32_t t, int out[4]) {
            uint32_t a = s.bp[bp::kTevKSel0 + 2 * t], b = s.bp[bp::kTevKSel0 + 2 * t + 1];
            out[0] = int(bp::kKSelSwapA.Get(a));
            out[1] = int(bp::kKSelSwapB.Get(a));
            out[2] = int(bp::kKSelSwapA.Get(b));
            out[3] = int(bp::kKSelSwapB.Get(b));
        };
        swapTable(bp::kAEnvRasSwap.Get(st.alphaEnv), st.rasSwap);
        swapTable(bp::kAEnvTexSwap.Get(st.alphaEnv), st.texSwap);
        const Field colorArgs[4] = {bp::kEnvA, bp::kEnvB, bp::kEnvC, bp::kEnvD};
        const Field alphaArgs[4] = {bp::kAEnvA, bp::kAEnvB, bp::kAEnvC, bp::kAEnvD};
        for (int k = 0; k < 4; ++k) {
            ColorArgOffset(colorArgs[k].Get(st.colorEnv), &st.colorOff[k], &st.colorStep[k]);
            st.alphaOff[k] = AlphaArgOffset(alphaArgs[k].Get(st.alphaEnv));
        }
        // The stage's constant: a fraction, a constant colour or one of its components.
        if (st.kc < 8) st.kc0 = st.kc1 = st.kc2 = kKonstFractions[st.kc];
        else if (st.kc >= 12 && st.kc <= 15) st.kc0 = d.konst[st.kc - 12][0], st.kc1 = d.konst[st.kc - 12][1], st.kc2 = d.konst[st.kc - 12][2];
        else if (st.kc >= 16) st.kc0 = st.kc1 = st.kc2 = d.konst[(st.kc - 16) % 4][(st.kc - 16) / 4];
        else st.kc0 = st.kc1 = st.kc2 = 0;
        if (st.ka < 8) st.kaValue = kKonstFractions[st.ka];
        else if (st.ka >= 16) st.kaValue = d.konst[(st.ka - 16) % 4][(st.ka - 16) / 4];
        else st.kaValue = 0;
        st.color = DecodeCombiner(st.colorEnv);
        st.alpha = DecodeCombiner(st.alphaEnv);
    }
    // The registers that need their loaded values: those read before a stage writes them.
    bool written[4][4] = {};
    for (int i = 0; i < d.numStages; ++i) {
        StageSetup& st = d.stages[i];
        auto read = [&](int offset) {
            int group = offset >> 2, comp = offset & 3;
            if (group < 4 && !written[group][comp]) d.regsRead[group][comp] = true;
        };
        for (int a = 0; a < 4; ++a) {
            for (int k = 0; k < 3; ++k) read(st.colorOff[a] + k * st.colorStep[a]);
            read(st.alphaOff[a]);
        }
        for (int k = 0; k < 3; ++k) written[st.color.dest][k] = true;
        written[st.alpha.dest][3] = true;
    }
    for (int k = 0; k < 4; ++k)
        if (!written[0][k]) d.regsRead[0][k] = true;
    MarkLiveResults(d.stages, d.numStages);
    d.pixelWeight = 0;
    for (int i = 0; i < d.numStages; ++i) d.pixelWeight += d.stages[i].live && d.stages[i].map >= 0;
    d.pixelWeight = std::max(d.pixelWeight, 1);
    d.alphaOnly = nullptr;
    d.numInd = int(bp::kGenNumInd.Get(gen));
    if (d.numInd > 4) d.numInd = 4;
    uint32_t ref = s.bp[bp::kIndRef];
    for (int i = 0; i < 4; ++i) {
        d.indMap[i] = int(bp::kIndRefMap[i].Get(ref));
        d.indCoord[i] = int(bp::kIndRefCoord[i].Get(ref));
        uint32_t sc = s.bp[bp::kIndScale0 + i / 2];
        d.indScaleS[i] = int(i & 1 ? bp::kIndScaleS1.Get(sc) : bp::kIndScaleS0.Get(sc));
        d.indScaleT[i] = int(i & 1 ? bp::kIndScaleT1.Get(sc) : bp::kIndScaleT0.Get(sc));
    }
    for (int m = 0; m < 3; ++m) {
        uint32_t e = 0;
        for (int col = 0; col < 3; ++col) {
            uint32_t r = s.bp[bp::kIndMtx0 + 3 * m + col];
            e |= bp::kIndMtxScale.Get(r) << (2 * col);
            d.indMtx[m][0][col] = float(Signed11(bp::kIndMtxA.Get(r))) / 1024.0f;
            d.indMtx[m][1][col] = float(Signed11(bp::kIndMtxB.Get(r))) / 1024.0f;
        }
        d.indExp[m] = int(e) - 17;
        float scale = std::ldexp(1.0f, d.indExp[m]);
        for (auto& row : d.indMtx[m])
            for (float& v : row) v *= scale;
    }
    for (int i = 0; i < 16; ++i) d.indCmd[i] = i < d.numStages ? s.bp[bp::kIndCmd0 + i] : 0;
    uint32_t ac = s.bp[bp::kAlphaCompare];
    d.acRef0 = bp::kAcRef0.Get(ac), d.acRef1 = bp::kAcRef1.Get(ac);
    d.acComp0 = bp::kAcComp0.Get(ac), d.acComp1 = bp::kAcComp1.Get(ac), d.acLogic = bp::kAcLogic.Get(ac);
    for (int32_t a = 0; a < 256; ++a) {
        bool a0 = Compare(d.acComp0, a, int32_t(d.acRef0)), a1 = Compare(d.acComp1, a, int32_t(d.acRef1));
        d.alphaPasses[a] = d.acLogic == GX_AOP_AND  ? (a0 && a1)
                           : d.acLogic == GX_AOP_OR  ? (a0 || a1)
                           : d.acLogic == GX_AOP_XOR ? (a0 != a1)
                                                     : (a0 == a1);
    }
    d.alphaAlways = std::all_of(d.alphaPasses, d.alphaPasses + 256, [](bool p) { return p; });
    uint32_t z = s.bp[bp::kZMode];
    d.zEnable = bp::kZEnable.Get(z), d.zUpdate = bp::kZUpdate.Get(z), d.zFunc = bp::kZFunc.Get(z);
    // A test that always passes and writes nothing does what no test does; the front end draws many
    // of its layers so, and shading, the hidden-colour walk and the depth-only runs then skip it.
    if (d.zFunc == GX_ALWAYS && !d.zUpdate) d.zEnable = false;
    uint32_t pe = s.bp[bp::kPeControl];
    d.zEarly = bp::kPeZCompBeforeTex.Get(pe);
    d.pixelFmt = bp::kPePixelFmt.Get(pe);
    d.hasAlpha = d.pixelFmt == GX_PF_RGBA6_Z24;
    d.zMask = d.pixelFmt == GX_PF_RGB565_Z16 ? 0xFFFF00u : 0xFFFFFFFFu;
    uint32_t bm = s.bp[bp::kBlendMode];
    d.blend = bp::kBlendEnable.Get(bm), d.logic = bp::kBlendLogic.Get(bm), d.subtract = bp::kBlendSubtract.Get(bm);
    d.colorUpdate = bp::kBlendColorUpdate.Get(bm), d.alphaUpdate = bp::kBlendAlphaUpdate.Get(bm);
    d.srcFactor = bp::kBlendSrc.Get(bm), d.dstFactor = bp::kBlendDst.Get(bm), d.logicOp = bp::kBlendLogicOp.Get(bm);
    auto perComponent = [](uint32_t f) { return f == GX_BL_SRCCLR || f == GX_BL_INVSRCCLR; };
    d.blendPerComponent = perComponent(d.srcFactor) || perComponent(d.dstFactor);
    d.replacesPixel = !d.blend && !d.logic && d.colorUpdate && (d.alphaUpdate || !d.hasAlpha);
    uint32_t fogMode = s.bp[bp::kFogMode], fogColor = s.bp[bp::kFogColor];
    auto float24 = [](uint32_t bits) { return std::bit_cast<float>((bits & 0xFFFFFF) << 8); };
    d.fog.function = bp::kFogFunction.Get(fogMode);
    d.fog.on = d.fog.function == 2 || d.fog.function >= 4;
    d.fog.ortho = bp::kFogOrtho.Get(fogMode);
    d.fog.a = float24(s.bp[bp::kFogA]), d.fog.bm1 = float24(s.bp[bp::kFogBm1]), d.fog.c = float24(s.bp[bp::kFogC]);
    for (int c = 0; c < 3; ++c) d.fog.color[c] = int32_t((fogColor >> (16 - 8 * c)) & 255);
    uint32_t ca = s.bp[bp::kConstAlpha];
    d.constAlpha = bp::kConstAlphaEnable.Get(ca), d.constAlphaValue = bp::kConstAlphaValue.Get(ca);
    uint32_t tl = s.bp[bp::kScissorTL], br = s.bp[bp::kScissorBR];
    d.scissor[0] = int(bp::kScissorX.Get(tl)), d.scissor[1] = int(bp::kScissorY.Get(tl));
    d.scissor[2] = int(bp::kScissorX.Get(br)), d.scissor[3] = int(bp::kScissorY.Get(br));
    uint32_t off = s.bp[bp::kScissorOffset];
    d.offsetX = Signed11(bp::kOffsetX.Get(off) << 1 & 0x7FF) , d.offsetY = Signed11(bp::kOffsetY.Get(off) << 1 & 0x7FF);
}

}  // namespace platform::gx::raster
