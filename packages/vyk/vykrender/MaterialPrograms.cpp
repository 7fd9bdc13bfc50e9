#include "vykrender/MaterialPrograms.h"

#include "platform/gx/GX.h"

namespace Vyk::RenderUtil {

namespace {

// ---- Combiner notation ----
// A stage computes d + a (1 - c) + b c (then bias, scale, clamp) into its register. The helpers
// name the few shapes the materials use, so each stage below reads like its formula.

template <class Arg>
struct Combine {
    Arg a, b, c, d;
    GXTevScale scale = GX_CS_SCALE_1;
    GXBool clamp = GX_FALSE;
    GXTevRegID dest = GX_TEVPREV;
    GXTevBias bias = GX_TB_ZERO;
    GXTevOp op = GX_TEV_ADD;
    Combine Clamp() const { Combine r = *this; r.clamp = GX_TRUE; return r; }
    Combine Scale(GXTevScale s) const { Combine r = *this; r.scale = s; return r; }
    Combine To(GXTevRegID reg) const { Combine r = *this; r.dest = reg; return r; }
    Combine Bias(GXTevBias b) const { Combine r = *this; r.bias = b; return r; }
    Combine Op(GXTevOp o) const { Combine r = *this; r.op = o; return r; }
};
using Col = Combine<GXTevColorArg>;
using Alp = Combine<GXTevAlphaArg>;

// Colour inputs.
constexpr GXTevColorArg T = GX_CC_TEXC, Ta = GX_CC_TEXA, R = GX_CC_RASC, Ra = GX_CC_RASA, P = GX_CC_CPREV,
                        Pa = GX_CC_APREV, Q0 = GX_CC_C0, Q1 = GX_CC_C1, Q1a = GX_CC_A1, Q2 = GX_CC_C2,
                        K = GX_CC_KONST, One = GX_CC_ONE, Zero = GX_CC_ZERO;
// Alpha inputs.
constexpr GXTevAlphaArg aT = GX_CA_TEXA, aR = GX_CA_RASA, aP = GX_CA_APREV, aQ0 = GX_CA_A0, aQ1 = GX_CA_A1,
                        aQ2 = GX_CA_A2, aK = GX_CA_KONST, aZero = GX_CA_ZERO;

Col Pass(GXTevColorArg x) { return {Zero, Zero, Zero, x}; }
Col Mul(GXTevColorArg x, GXTevColorArg y) { return {Zero, x, y, Zero}; }
Col MulAdd(GXTevColorArg d, GXTevColorArg x, GXTevColorArg y) { return {Zero, x, y, d}; }  // d + x y
Col Add(GXTevColorArg x, GXTevColorArg y) { return {y, Zero, Zero, x}; }                   // x + y
Col Lerp(GXTevColorArg a, GXTevColorArg b, GXTevColorArg c) { return {a, b, c, Zero}; }     // a (1 - c) + b c
Alp Pass(GXTevAlphaArg x) { return {aZero, aZero, aZero, x}; }
Alp Mul(GXTevAlphaArg x, GXTevAlphaArg y) { return {aZero, x, y, aZero}; }
Alp MulAdd(GXTevAlphaArg d, GXTevAlphaArg x, GXTevAlphaArg y) { return {aZero, x, y, d}; }
Alp Lerp(GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c) { return {a, b, c, aZero}; }

// What a stage reads: texture coordinate, map and colour channel.
struct Ord {
    GXTexCoordID coord = GX_TEXCOORD_NULL;
    GXTexMapID map = GX_TEXMAP_NULL;
    GXChannelID chan = GX_COLOR_NULL;
};
Ord Tex(int coord, int map, GXChannelID chan = GX_COLOR_NULL) {
    return {GXTexCoordID(coord), GXTexMapID(map), chan};
}
Ord Map(int map) { return {GX_TEXCOORD_NULL, GXTexMapID(map), GX_COLOR_NULL}; }
Ord Chan(GXChannelID chan) { return {GX_TEXCOORD_NULL, GX_TEXMAP_NULL, chan}; }
constexpr Ord kNothing{};

constexpr int kUnset = -1;
struct Opt {
    bool direct = false;  // GXSetTevDirect first
    int kc = kUnset, ka = kUnset;
};
Opt Direct() { return {true}; }
Opt Konst(int kc, int ka = kUnset, bool direct = false) { return {direct, kc, ka}; }

void Tev(int stage, const Ord& o, const Col& c, const Alp& a, const Opt& opt = {}) {
    const GXTevStageID s = GXTevStageID(stage);
    if (opt.direct) GXSetTevDirect(s);
    if (opt.kc != kUnset) GXSetTevKColorSel(s, GXTevKColorSel(opt.kc));
    if (opt.ka != kUnset) GXSetTevKAlphaSel(s, GXTevKAlphaSel(opt.ka));
    GXSetTevOrder(s, o.coord, o.map, o.chan);
    GXSetTevColorIn(s, c.a, c.b, c.c, c.d);
    GXSetTevColorOp(s, c.op, c.bias, c.scale, c.clamp, c.dest);
    GXSetTevAlphaIn(s, a.a, a.b, a.c, a.d);
    GXSetTevAlphaOp(s, a.op, a.bias, a.scale, a.clamp, a.dest);
}

void Stages(uint8_t indirect, uint8_t tev) {
    GXSetNumIndStages(indirect);
    GXSetNumTevStages(tev);
}

void IndStage(int ind, int coord, int map) {
    GXSetIndTexOrder(GXIndTexStageID(ind), GXTexCoordID(coord), GXTexMapID(map));
    GXSetIndTexCoordScale(GXIndTexStageID(ind), GX_ITS_1, GX_ITS_1);
}

// ---- Vertex notation ----

void Chans(uint8_t n) { GXSetNumChans(n); }
void Gens(uint8_t n) { GXSetNumTexGens(n); }
// gen n <- texture coordinate t through `mtx` (2x4).
void GenTex(int gen, int tex, uint32_t mtx = GX_IDENTITY) {
    GXSetTexCoordGen2(GXTexCoordID(gen), GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + tex), mtx, GX_FALSE, GX_PTIDENTITY);
}
void Gen(int gen, GXTexGenSrc src, uint32_t mtx, GXTexGenType form, uint32_t post = GX_PTIDENTITY) {
    GXSetTexCoordGen2(GXTexCoordID(gen), form, src, mtx, GX_FALSE, post);
}
void Unlit(GXChannelID chan, GXColorSrc src) { GXSetChanCtrl(chan, GX_FALSE, src, src, 0, GX_DF_NONE, GX_AF_NONE); }
void Lit(GXChannelID chan, uint32_t mask, GXDiffuseFn fn, GXAttnFn attn) {
    GXSetChanCtrl(chan, GX_TRUE, GX_SRC_REG, GX_SRC_REG, mask, fn, attn);
}

// ---- Font and front end ----

void OneUnlitChannelOneGen() {
    Chans(1);
    Unlit(GX_COLOR0A0, GX_SRC_REG);
    Gens(1);
    GenTex(0, 0);
}
void VS_Font_callback() { OneUnlitChannelOneGen(); }
void PS_Font_callback() {
    Stages(0, 1);
    Tev(0, Tex(0, 0), Mul(T, Q0), Mul(aT, aQ0));
}
void VS_FE_callback() { OneUnlitChannelOneGen(); }
void PS_FE_callback() {
    Stages(0, 2);
    Tev(0, Tex(0, 0), Mul(T, Q0).Clamp(), Pass(aZero).Clamp());
    Tev(1, Tex(0, 1), Pass(P).Clamp(), Mul(aT, aQ0).Clamp());
}

// ---- Meshes and the skater ----

void VS_Mesh_callback() {
    Chans(1);
    Lit(GX_COLOR0A0, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    Gens(1);
    GenTex(0, 0);
}
void PS_Mesh_callback() {
    Stages(0, 1);
    Tev(0, Tex(0, 0, GX_COLOR0A0), Mul(T, R), Pass(aR));
}
void VS_Mesh_LM_callback() {
    Chans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    Gens(2);
    GenTex(0, 0);
    GenTex(1, 1);
}
void PS_Mesh_LM_callback() {
    Stages(0, 2);
    Tev(0, Tex(1, 1), Add(K, T).Scale(GX_CS_SCALE_2).Clamp(), Pass(aZero), Konst(GX_TEV_KCSEL_1_8));
    Tev(1, Tex(0, 0), Mul(T, P).Clamp(), Pass(aT));
}
void VS_Skater_callback() {
    Chans(1);
    Lit(GX_COLOR0, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    Lit(GX_ALPHA0, GX_LIGHT1, GX_DF_CLAMP, GX_AF_NONE);
    Gens(1);
    GenTex(0, 0);
}
void PS_Skater_callback() {
    Chans(2);
    Lit(GX_COLOR0, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    Lit(GX_ALPHA0, GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPEC);
    Lit(GX_COLOR1, GX_LIGHT2, GX_DF_SIGN, GX_AF_NONE);
    Lit(GX_ALPHA1, GX_LIGHT3, GX_DF_CLAMP, GX_AF_NONE);
    Gens(1);
    GenTex(0, 0);
    Stages(0, 8);
    Tev(0, Chan(GX_COLOR1A1), Lerp(K, Q0, R).Clamp(), Mul(aR, aR).Scale(GX_CS_SCALE_2).Clamp());
    Tev(1, Tex(0, 0), Mul(P, T).Clamp(), Pass(aP).Clamp().To(GX_TEVREG1));
    Tev(2, Tex(0, 0, GX_COLOR0A0), MulAdd(P, T, R).Scale(GX_CS_SCALE_2).Clamp(), Mul(aQ1, aP).Clamp().To(GX_TEVREG1));
    Tev(3, Chan(GX_COLOR0A0), Mul(K, Ra).Clamp().To(GX_TEVREG1), Mul(aQ1, aP).Clamp().To(GX_TEVREG1));
    Tev(4, Tex(0, 1, GX_COLOR0A0), MulAdd(P, Q1, T).Clamp(), Pass(aZero).Clamp());
    Tev(5, kNothing, Mul(P, K).Clamp().To(GX_TEVREG2), Pass(aZero).To(GX_TEVREG2));
    Tev(6, Tex(0, 1), Mul(T, Q1a).Scale(GX_CS_SCALE_4).Clamp(), Pass(aZero).Clamp());
    Tev(7, kNothing, MulAdd(Q2, K, P).Clamp(), Pass(aK).Clamp());
}
void VS_Shadow_callback() {}
void PS_Shadow_callback() {
    Chans(0);
    Gens(1);
    GenTex(0, 0);
    Stages(0, 1);
    Tev(0, kNothing, Lerp(One, Zero, K).Clamp(), Pass(aK).Clamp(), Konst(GX_TEV_KCSEL_K0, GX_TEV_KASEL_K0_A));
}

// ---- Diffuse and constant colour ----

void NoChannelOneGen() {
    Chans(0);
    Gens(1);
    GenTex(0, 0);
}
void VS_dif_callback() { NoChannelOneGen(); }
void PS_dif_callback() {
    Stages(0, 1);
    Tev(0, Tex(0, 0), Pass(T).Clamp(), Pass(aT), Direct());
}
void VS_dif_clr_callback() { NoChannelOneGen(); }
void PS_dif_clr_callback() {
    Stages(0, 1);
    Tev(0, Tex(0, 0), Mul(K, T).Clamp(), Mul(aK, aT));
}
void VS_dif_vtxclr_callback() {
    Chans(1);
    Unlit(GX_COLOR0A0, GX_SRC_VTX);
    Gens(1);
    GenTex(0, 0);
}
void PS_dif_vtxclr_callback() {
    Stages(0, 1);
    Tev(0, Tex(0, 0, GX_COLOR0A0), Mul(T, R), Mul(aT, aR));
}
void VS_color_callback() { NoChannelOneGen(); }
void PS_color_callback() {
    Stages(0, 1);
    Tev(0, Map(0), Pass(K).Clamp(), Pass(aK), Direct());
}

// ---- Light-mapped world materials ----

// S1: the first shadow map (its coordinates from texture matrix 8) over constant 2.
void S1(int stage, int g, bool direct) {
    Tev(stage, Tex(g, 6), Add(K, T).Clamp(), MulAdd(aK, aK, aT).Clamp(),
        Konst(GX_TEV_KCSEL_K2, GX_TEV_KASEL_K2_A, direct));
}
// S2: the second shadow map (texture matrix 9), inverted onto the first; `addPrevious` false is
// the environment variant's form, which drops the first.
void S2(int stage, int h, bool direct, bool addPrevious = true) {
    const Col c = addPrevious ? Col{One, Zero, T, P} : Lerp(One, Zero, T);
    Tev(stage, Tex(h, 5), c.Clamp(), Lerp(aK, aZero, aT).Clamp(), direct ? Direct() : Opt{});
}
// L: the light map through indirect stage 0 (coordinate 1, map 1) into map 7's stage. With
// shadows it blends constant 3 towards the light map by the shadow term; without, it is the
// light map alone.
void L(int stage, bool shadows, GXTevRegID dest = GX_TEVPREV, GXTevScale scale = GX_CS_SCALE_1) {
    IndStage(0, 1, 1);
    const Col c = shadows ? Lerp(K, T, P) : Lerp(K, T, One);
    Tev(stage, Map(7), c.Scale(scale).Clamp().To(dest), Pass(aK).Clamp().To(dest),
        Konst(GX_TEV_KCSEL_K3, GX_TEV_KASEL_K3_A));
}
void DiffuseTimesLight(int stage) {
    Tev(stage, Tex(0, 0), Mul(P, T).Scale(GX_CS_SCALE_2).Clamp(), Pass(aT).Clamp());
}
// Q2 = 2 Q2 T, the diffuse map over the light held in Q2; the specular materials leave it
// unclamped so the specular stage can still add to it.
void DiffuseIntoQ2(int stage, bool direct, bool clamp) {
    const Col c = Mul(Q2, T).Scale(GX_CS_SCALE_2).To(GX_TEVREG2);
    Tev(stage, Tex(0, 0), clamp ? c.Clamp() : c, Pass(aT).Clamp().To(GX_TEVREG2), direct ? Direct() : Opt{});
}

void Gens_dif_lm_shadows() {
    Chans(0);
    Gens(4);
    GenTex(0, 0);
    GenTex(1, 1);
    Gen(2, GX_TG_POS, GX_TEXMTX8, GX_TG_MTX2x4);
    Gen(3, GX_TG_POS, GX_TEXMTX9, GX_TG_MTX3x4);
}
void VS_dif_lm_callback() { Gens_dif_lm_shadows(); }
void PS_dif_lm_callback() {
    Stages(1, 4);
    S1(0, 2, false);
    S2(1, 3, false);
    L(2, true);
    DiffuseTimesLight(3);
}
void VS_dif_lm_noshadow_callback() {
    Chans(0);
    Gens(2);
    GenTex(0, 0);
    GenTex(1, 1);
}
void PS_dif_lm_noshadow_callback() {
    Stages(1, 2);
    L(0, false);
    DiffuseTimesLight(1);
}
void VS_lm_callback() { Gens_dif_lm_shadows(); }
void PS_lm_callback() {
    Stages(1, 3);
    S1(0, 2, false);
    S2(1, 3, false);
    L(2, true, GX_TEVPREV, GX_CS_SCALE_2);
}

// The specular gens: 0, 1, 2 from the texture coordinates, then (with shadows) the two shadow
// projections, then the normal through texture matrix 0 and the position through matrix 1.
void SpecularGens(bool shadows, uint8_t extra) {
    Chans(0);
    Gens(uint8_t((shadows ? 7 : 5) + extra));
    GenTex(0, 0);
    GenTex(1, 1);
    GenTex(2, 0);
    int g = 3;
    if (shadows) {
        Gen(g++, GX_TG_POS, GX_TEXMTX8, GX_TG_MTX2x4);
        Gen(g++, GX_TG_POS, GX_TEXMTX9, GX_TG_MTX3x4);
    }
    Gen(g++, GX_TG_NRM, GX_TEXMTX0, GX_TG_MTX2x4);
    Gen(g++, GX_TG_POS, GX_TEXMTX1, GX_TG_MTX3x4, GX_PTTEXMTX0);
    if (extra) GenTex(g, 0, GX_TEXMTX2);  // the detail map's coordinates
}
void VS_dif_spc_lm_callback() { SpecularGens(true, 0); }
void PS_dif_spc_lm_callback() {
    Stages(2, 6);
    S1(0, 3, true);
    S2(1, 4, true);
    L(2, true, GX_TEVREG2);
    IndStage(1, 5, 4);
    Tev(3, Tex(6, 2), Pass(T).Clamp(), Pass(aT).Clamp());
    DiffuseIntoQ2(4, true, false);
    Tev(5, Tex(2, 3), MulAdd(Q2, Pa, T).Clamp(), Pass(aQ2).Clamp(), Direct());
}
void VS_dif_spc_lm_noshadow_callback() { SpecularGens(false, 0); }
void PS_dif_spc_lm_noshadow_callback() {
    Stages(2, 4);
    L(0, false, GX_TEVREG2);
    IndStage(1, 3, 4);
    Tev(1, Tex(4, 2), Pass(T).Clamp(), Pass(aT).Clamp());
    DiffuseIntoQ2(2, true, false);
    Tev(3, Tex(2, 3), MulAdd(Q2, Pa, T).Clamp(), Pass(aQ2).Clamp(), Direct());
}
void VS_dif_dtl_spc_lm_callback() { SpecularGens(true, 1); }
void PS_dif_dtl_spc_lm_callback() {
    Stages(2, 8);
    S1(0, 3, false);
    S2(1, 4, false);
    L(2, true, GX_TEVREG2);
    Tev(3, Tex(5, 2), Pass(P).Clamp(), Pass(aT).Clamp());
    Tev(4, Tex(6, 2), Pass(P).Clamp(), Pass(aT).Clamp());
    DiffuseIntoQ2(5, false, false);
    Tev(6, Tex(2, 3), MulAdd(Q2, Pa, T).Clamp(), Pass(aQ2).Clamp());
    Tev(7, Tex(7, 4), Add(P, T).Bias(GX_TB_SUBHALF).Scale(GX_CS_DIVIDE_2).Clamp(), Pass(aZero).Clamp());
}
void VS_dif_dtl_spc_lm_noshadow_callback() { SpecularGens(false, 1); }
void PS_dif_dtl_spc_lm_noshadow_callback() {
    Stages(2, 6);
    L(0, false, GX_TEVREG2);
    Tev(1, Tex(3, 2), Pass(P).Clamp(), Pass(aT).Clamp());
    Tev(2, Tex(4, 2), Pass(P).Clamp(), Pass(aT).Clamp());
    DiffuseIntoQ2(3, false, true);
    Tev(4, Tex(2, 3), MulAdd(Q2, Pa, T).Clamp(), Pass(aQ2).Clamp());
    Tev(5, Tex(5, 4), Add(P, T).Bias(GX_TB_SUBHALF).Scale(GX_CS_DIVIDE_2).Clamp(), Pass(aZero).Clamp());
}
void VS_dif_env_lm_callback() {
    Chans(0);
    Gens(7);
    GenTex(0, 0);
    GenTex(1, 1);
    Gen(2, GX_TG_NRM, GX_TEXMTX0, GX_TG_MTX2x4);
    Gen(3, GX_TG_POS, GX_TEXMTX8, GX_TG_MTX3x4);
    Gen(4, GX_TG_POS, GX_TEXMTX9, GX_TG_MTX3x4);
    GenTex(5, 0);
    Gen(6, GX_TG_POS, GX_TEXMTX1, GX_TG_MTX2x4, GX_PTTEXMTX0);
}
void PS_dif_env_lm_callback() {
    Stages(2, 7);
    S1(0, 3, false);
    S2(1, 4, false, false);
    L(2, true, GX_TEVREG2);
    Tev(3, Tex(6, 2), Pass(Zero).Clamp(), Pass(aZero).Clamp());
    Tev(4, Tex(2, 2), Pass(T).Clamp(), Pass(aZero).Clamp());
    DiffuseIntoQ2(5, false, true);
    Tev(6, Tex(5, 3), MulAdd(Q2, T, P).Clamp(), Pass(aQ2).Clamp());
}
void VS_dif_env_lm_noshadow_callback() {
    Chans(0);
    Gens(5);
    GenTex(0, 0);
    GenTex(1, 1);
    Gen(2, GX_TG_NRM, GX_TEXMTX0, GX_TG_MTX2x4);
    GenTex(3, 0);
    Gen(4, GX_TG_POS, GX_TEXMTX1, GX_TG_MTX2x4, GX_PTTEXMTX0);
}
void PS_dif_env_lm_noshadow_callback() {
    Stages(2, 5);
    L(0, false, GX_TEVREG2);
    Tev(1, Tex(4, 2), Pass(Zero).Clamp(), Pass(aT).Clamp());
    Tev(2, Tex(2, 2), Pass(T).Clamp(), Pass(aZero).Clamp());
    DiffuseIntoQ2(3, false, true);
    Tev(4, Tex(3, 3), MulAdd(Q2, T, P).Clamp(), Pass(aQ2).Clamp());
}
void VS_spc_callback() { SpecularGens(true, 0); }
void PS_spc_callback() {
    Stages(2, 6);
    S1(0, 3, false);
    S2(1, 4, false);
    L(2, true, GX_TEVREG2);
    IndStage(1, 5, 4);
    Tev(3, Tex(6, 2), Pass(P).Clamp(), Pass(aT).Clamp());
    DiffuseIntoQ2(4, false, true);
    Tev(5, Tex(2, 3), Mul(Pa, T).Clamp(), Pass(aK).Clamp());
}

// ---- Water ----

void WaterChannel() {
    Chans(1);
    GXSetChanCtrl(GX_COLOR0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_CLAMP, GX_AF_SPOT);
}
void WaterGens(bool lightMap) {
    Gens(lightMap ? 4 : 3);
    Gen(0, GX_TG_POS, GX_TEXMTX0, GX_TG_MTX3x4);
    GenTex(1, 0, GX_TEXMTX1);
    GenTex(2, 0, GX_TEXMTX2);
    if (lightMap) GenTex(3, 1);
}
void VS_water_callback() {
    WaterChannel();
    WaterGens(false);
}
void VS_water_lm_callback() {
    WaterChannel();
    WaterGens(true);
}
void WaterPixels(bool lightMap) {
    GXSetTevKColor(GX_KCOLOR0, GXColor{255, 255, 255, 255});
    GXSetTevKColor(GX_KCOLOR1, GXColor{0, 85, 85, 85});
    Stages(lightMap ? 2 : 1, lightMap ? 4 : 3);
    IndStage(0, 1, 1);
    GXSetTevIndWarp(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_TRUE, GX_FALSE, lightMap ? GX_ITM_1 : GX_ITM_0);
    if (lightMap) IndStage(1, 3, 2);
    Tev(0, Tex(0, 0), Lerp(Q2, Q1, T).Clamp(), MulAdd(aK, aT, aT).Clamp(),
        Konst(GX_TEV_KCSEL_K1_A, GX_TEV_KASEL_1_8));
    Tev(1, Tex(2, 1), MulAdd(P, T, P).Bias(GX_TB_SUBHALF).Clamp(), Mul(aT, aP).Clamp(),
        Konst(GX_TEV_KCSEL_K1_B, GX_TEV_KASEL_K1_B));
    Tev(2, kNothing, MulAdd(Q0, Pa, P).Clamp(), Pass(aQ0).Clamp(), Konst(GX_TEV_KCSEL_K1_G, GX_TEV_KASEL_1));
    if (lightMap) Tev(3, Map(7), Mul(P, T).Scale(GX_CS_SCALE_2).Clamp(), Pass(aP).Clamp());
}
void PS_water_callback() { WaterPixels(false); }
void PS_water_lm_callback() { WaterPixels(true); }

// ---- Dynamic objects and the visual indicator ----

void VS_dmo_callback() {
    Gens(6);
    GenTex(0, 0);
    Gen(1, GX_TG_POS, GX_TEXMTX0, GX_TG_MTX3x4, GX_PTTEXMTX0);
    Gen(2, GX_TG_POS, GX_TEXMTX8, GX_TG_MTX2x4);
    Gen(3, GX_TG_POS, GX_TEXMTX9, GX_TG_MTX3x4);
    GenTex(4, 0);
    Gen(5, GX_TG_COLOR0, GX_IDENTITY, GX_TG_SRTG);
}
void PS_dmo_callback() {
    Chans(1);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{5, 5, 5, 255});
    Lit(GX_COLOR0, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    Lit(GX_ALPHA0, GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPEC);
    Stages(1, 8);
    Tev(0, Tex(1, 1), Pass(T).Clamp().To(GX_TEVREG2), Pass(aK).Clamp().To(GX_TEVREG2), Direct());
    Tev(1, Tex(2, 6), Add(K, T).Clamp(), MulAdd(aK, aK, aT).Clamp(), Konst(GX_TEV_KCSEL_K2, GX_TEV_KASEL_K2_A, true));
    Tev(2, Tex(3, 5), Col{One, Zero, T, P}.Clamp(), Pass(aK).Clamp(), Direct());
    Tev(3, kNothing, Mul(Q2, P).Clamp(), Pass(aZero).Clamp(), Direct());
    IndStage(0, 5, 4);
    GXSetTevIndirect(GX_TEVSTAGE4, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_0, GX_ITW_0, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    Tev(4, Map(7), Lerp(K, P, T).Clamp(), Pass(aZero).Clamp(), Konst(GX_TEV_KCSEL_K3));
    Tev(5, Tex(0, 0), MulAdd(K, P, T).Scale(GX_CS_SCALE_2).Clamp(), Mul(aT, aK).Clamp(),
        Konst(GX_TEV_KCSEL_K1, GX_TEV_KASEL_K1_A, true));
    Tev(6, Chan(GX_COLOR0A0), Mul(Ra, K).Clamp().To(GX_TEVREG2), Pass(aP).Clamp().To(GX_TEVREG2),
        Konst(GX_TEV_KCSEL_K0, kUnset, true));
    Tev(7, Tex(4, 3), MulAdd(P, T, Q2).Clamp(), Pass(aP).Clamp(), Direct());
}
void VS_dmo_debug_callback() {
    Gens(1);
    Gen(0, GX_TG_POS, GX_IDENTITY, GX_TG_MTX3x4, GX_PTTEXMTX0);
}
void PS_dmo_debug_callback() {
    Chans(0);
    Stages(0, 1);
    Tev(0, Tex(0, 1), Pass(T).Clamp(), Pass(aK).Clamp(), Direct());
}
void VS_vi_callback() {
    Chans(0);
    Gens(2);
    GenTex(0, 0);
    GenTex(1, 1);
}
void PS_vi_callback() {
    Stages(0, 2);
    Tev(0, Tex(0, 0), Mul(K, T).Clamp(), Mul(aK, aT).Clamp());
    // Alpha: map 1's alpha above the constant's keeps the indicator, otherwise 0.
    Tev(1, Tex(1, 1), Pass(P), Alp{aT, aK, aP, aZero}.Op(GX_TEV_COMP_A8_GT).Clamp());
}

}  // namespace

#define CORVALO_PAIR(slot, vs, ps) {slot, #vs, vs, #ps, ps}
const MaterialProgramPair kMaterialPrograms[kNumProgramSlots] = {
    CORVALO_PAIR(0, VS_Font_callback, PS_Font_callback),
    CORVALO_PAIR(1, VS_FE_callback, PS_FE_callback),
    CORVALO_PAIR(2, VS_Mesh_callback, PS_Mesh_callback),
    CORVALO_PAIR(3, VS_Mesh_LM_callback, PS_Mesh_LM_callback),
    CORVALO_PAIR(5, VS_Shadow_callback, PS_Shadow_callback),
    CORVALO_PAIR(4, VS_Skater_callback, PS_Skater_callback),
    CORVALO_PAIR(6, VS_dif_callback, PS_dif_callback),
    CORVALO_PAIR(7, VS_dif_clr_callback, PS_dif_clr_callback),
    CORVALO_PAIR(8, VS_dif_vtxclr_callback, PS_dif_vtxclr_callback),
    CORVALO_PAIR(9, VS_dif_lm_callback, PS_dif_lm_callback),
    CORVALO_PAIR(10, VS_dif_lm_noshadow_callback, PS_dif_lm_noshadow_callback),
    CORVALO_PAIR(11, VS_dif_spc_lm_callback, PS_dif_spc_lm_callback),
    CORVALO_PAIR(12, VS_dif_spc_lm_noshadow_callback, PS_dif_spc_lm_noshadow_callback),
    CORVALO_PAIR(15, VS_dif_dtl_spc_lm_callback, PS_dif_dtl_spc_lm_callback),
    CORVALO_PAIR(16, VS_dif_dtl_spc_lm_noshadow_callback, PS_dif_dtl_spc_lm_noshadow_callback),
    CORVALO_PAIR(13, VS_dif_env_lm_callback, PS_dif_env_lm_callback),
    CORVALO_PAIR(14, VS_dif_env_lm_noshadow_callback, PS_dif_env_lm_noshadow_callback),
    CORVALO_PAIR(20, VS_lm_callback, PS_lm_callback),
    CORVALO_PAIR(21, VS_spc_callback, PS_spc_callback),
    CORVALO_PAIR(22, VS_color_callback, PS_color_callback),
    CORVALO_PAIR(23, VS_water_callback, PS_water_callback),
    CORVALO_PAIR(24, VS_water_lm_callback, PS_water_lm_callback),
    CORVALO_PAIR(17, VS_dmo_callback, PS_dmo_callback),
    CORVALO_PAIR(18, VS_dmo_debug_callback, PS_dmo_debug_callback),
    CORVALO_PAIR(19, VS_vi_callback, PS_vi_callback),
};
#undef CORVALO_PAIR

const MaterialProgramPair* FindMaterialProgram(uint32_t slot) {
    for (const MaterialProgramPair& p : kMaterialPrograms)
        if (p.slot == slot) return &p;
    return nullptr;
}

}  // namespace Vyk::RenderUtil
