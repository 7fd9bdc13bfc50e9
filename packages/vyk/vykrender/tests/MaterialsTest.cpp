// The material set-ups: every program slot's vertex and pixel function against its expected GX
// log, written by hand from the material tables; the slots and shared states InitRenderUtil
// builds; and the picture of a few materials drawn through the rasteriser.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/gx/GXCommandWriter.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "renderengine_base/Device.h"
#include "vykrender/MaterialPrograms.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace {

using namespace vykrender_test;
using namespace Vyk::RenderUtil;
using renderengine::Device;

// ---- The expected logs ----
// A set-up's log is reduced to the last line of each register it wrote (the registers start from
// zero, so a line's untouched fields read 0), as the recorder prints it.

using Net = std::map<std::string, std::string>;

std::string KeyOf(const std::string& line) {
    const size_t space = line.find(' ', 3);
    return line.substr(0, space);
}

Net Reduce(const std::vector<std::string>& lines) {
    Net net;
    for (const std::string& l : lines)
        if (l.rfind("BP DRAWDONE", 0) != 0) net[KeyOf(l)] = l;  // the log's own marker
    return net;
}

template <class... A>
std::string F(const char* fmt, A... args) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Register codes as the processor takes them.
enum : uint8_t { cP = 0, cPa = 1, cQ0 = 2, cQ1 = 4, cQ1a = 5, cQ2 = 6, cT = 8, cTa = 9, cR = 10, cRa = 11, c1 = 12, cK = 14, c0 = 15 };
enum : uint8_t { aP = 0, aQ0 = 1, aQ1 = 2, aQ2 = 3, aT = 4, aR = 5, aK = 6, a0 = 7 };
enum : uint8_t { toP = 0, toQ1 = 2, toQ2 = 3 };
enum : uint8_t { x1 = 0, x2 = 1, x4 = 2, half = 3 };
constexpr uint8_t kChan0 = 0, kChan1 = 1, kNoChan = 7;

struct Comb {
    uint8_t a, b, c, d;
    uint8_t scale = x1, clamp = 0, dest = toP, bias = 0, op = 0;
};
Comb Cl(Comb c) { return c.clamp = 1, c; }
Comb Sc(uint8_t s, Comb c) { return c.scale = s, c; }
Comb To(uint8_t d, Comb c) { return c.dest = d, c; }

struct StageX {
    int coord, map;  // -1: none
    uint8_t chan;
    Comb color, alpha;
    int kc = -1, ka = -1;
    bool direct = false;
};

struct ChanX {
    uint8_t index;  // colour 0, colour 1, alpha 0, alpha 1
    bool enable;
    uint8_t src;    // 0 register, 1 vertex: ambient and material alike
    uint32_t lights;
    uint8_t diffuse, attn;  // GX_DF_*, GX_AF_*
};

enum Src : uint8_t { kPos, kNrm, kClr0, kTex0, kTex1 };
struct GenX {
    uint8_t gen;
    Src src;
    bool threeByFour;
    uint32_t mtx = GX_IDENTITY, post = GX_PTIDENTITY;
};

struct VertexX {
    int chans = -1, gens = -1;
    std::vector<ChanX> channels;
    std::vector<GenX> texgens;
    int ambient0 = -1;  // a colour written to channel 0's ambient register
};

struct IndX {
    uint8_t stage, coord, map;
};
struct IndCmdX {
    uint8_t tev, ind, bias, mtx, wrap;
};

struct PixelX {
    VertexX vertex;
    int inds = 0, tevs = 0;
    std::vector<StageX> stages;
    std::vector<IndX> indirect;
    std::vector<IndCmdX> indCmds;
    std::vector<std::pair<int, GXColor>> konst;
};

uint32_t ChanWord(const ChanX& c) {
    const uint32_t attnOn = c.attn != GX_AF_NONE, spot = c.attn != GX_AF_SPEC;
    const uint32_t diffuse = c.attn == GX_AF_SPEC ? 0 : c.diffuse;
    return c.src | uint32_t(c.enable) << 1 | (c.lights & 15) << 2 | uint32_t(c.src) << 6 | diffuse << 7 | attnOn << 9 |
           spot << 10 | (c.lights >> 4) << 11;
}

uint32_t TexGenWord(const GenX& g) {
    const uint32_t row = g.src == kPos ? 0 : g.src == kNrm ? 1 : g.src == kClr0 ? 2 : g.src == kTex0 ? 5 : 6;
    const uint32_t threeInputs = g.src == kPos || g.src == kNrm, kind = g.src == kClr0 ? 2 : 0;
    return uint32_t(g.threeByFour) << 1 | threeInputs << 2 | kind << 4 | row << 7;
}

void AddGenMode(Net& n, uint32_t texgens, uint32_t chans, uint32_t tevsMinus1, uint32_t inds) {
    const std::string l = F("BP GENMODE texgens=%u chans=%u tevs-1=%u cull=0 inds=%u", texgens, chans, tevsMinus1, inds);
    n[KeyOf(l)] = l;
}

void Put(Net& n, const std::string& l) { n[KeyOf(l)] = l; }

void AddVertex(Net& n, const VertexX& v) {
    const uint32_t chans = v.chans < 0 ? 0 : uint32_t(v.chans), gens = v.gens < 0 ? 0 : uint32_t(v.gens);
    if (v.chans >= 0 || v.gens >= 0) AddGenMode(n, gens, chans, 0, 0);
    if (v.chans >= 0) Put(n, F("XF NUMCOLORS 0x%08X", chans));
    static const char* const kChanNames[] = {"CHAN_COLOR0", "CHAN_COLOR1", "CHAN_ALPHA0", "CHAN_ALPHA1"};
    for (const ChanX& c : v.channels) Put(n, F("XF %s 0x%08X", kChanNames[c.index], ChanWord(c)));
    if (v.ambient0 >= 0) Put(n, F("XF AMBIENT0 0x%08X", uint32_t(v.ambient0)));
    if (v.gens >= 0) Put(n, F("XF NUMTEXGENS 0x%08X", gens));
    uint32_t mtx[8] = {};
    bool lo = false, hi = false;
    for (const GenX& g : v.texgens) {
        Put(n, F("XF TEXGEN%u 0x%08X", g.gen, TexGenWord(g)));
        Put(n, F("XF POSTTEXGEN%u 0x%08X", g.gen, g.post == GX_PTIDENTITY ? 61u : g.post - GX_PTTEXMTX0));
        mtx[g.gen] = g.mtx;
        (g.gen < 4 ? lo : hi) = true;
    }
    if (lo) {
        Put(n, F("CP MATINDEX_A pos=0 t0=%u t1=%u t2=%u t3=%u", mtx[0], mtx[1], mtx[2], mtx[3]));
        Put(n, F("XF MATINDEX_A 0x%08X", mtx[0] << 6 | mtx[1] << 12 | mtx[2] << 18 | mtx[3] << 24));
    }
    if (hi) {
        Put(n, F("CP MATINDEX_B t4=%u t5=%u t6=%u t7=%u", mtx[4], mtx[5], mtx[6], mtx[7]));
        Put(n, F("XF MATINDEX_B 0x%08X", mtx[4] | mtx[5] << 6 | mtx[6] << 12 | mtx[7] << 18));
    }
}

Net ExpectVertex(const VertexX& v) {
    Net n;
    AddVertex(n, v);
    return n;
}

Net ExpectPixel(const PixelX& p) {
    Net n;
    AddVertex(n, p.vertex);
    const uint32_t chans = p.vertex.chans < 0 ? 0 : uint32_t(p.vertex.chans);
    const uint32_t gens = p.vertex.gens < 0 ? 0 : uint32_t(p.vertex.gens);
    AddGenMode(n, gens, chans, uint32_t(p.tevs - 1), uint32_t(p.inds));
    for (const auto& [index, c] : p.konst) {
        Put(n, F("BP KONST%d a=%u b=%u", 2 * index, c.r, c.a));
        Put(n, F("BP KONST%d a=%u b=%u", 2 * index + 1, c.b, c.g));
    }
    uint32_t indMap[4] = {}, indCoord[4] = {}, indScale = false;
    bool indRef = false;
    for (const IndX& i : p.indirect) {
        indMap[i.stage] = i.map, indCoord[i.stage] = i.coord, indRef = true;
        indScale |= 1u << (i.stage / 2);
    }
    if (indRef)
        Put(n, F("BP INDREF map0=%u coord0=%u map1=%u coord1=%u map2=%u coord2=%u map3=%u coord3=%u", indMap[0],
                 indCoord[0], indMap[1], indCoord[1], indMap[2], indCoord[2], indMap[3], indCoord[3]));
    for (uint32_t r = 0; r < 2; ++r)
        if (indScale & (1u << r)) Put(n, F("BP INDSCALE%u s0=0 t0=0 s1=0 t1=0", r));
    for (const IndCmdX& c : p.indCmds)
        Put(n, F("BP INDCMD%u stage=%u fmt=0 bias=%u alpha=0 mtx=%u wrap_s=%u wrap_t=%u utclod=0 addprev=0", c.tev, c.ind,
                 c.bias, c.mtx, c.wrap, c.wrap));
    const size_t count = p.stages.size();
    for (size_t s = 0; s < count; ++s) {
        const StageX& st = p.stages[s];
        if (st.direct)
            Put(n, F("BP INDCMD%zu stage=0 fmt=0 bias=0 alpha=0 mtx=0 wrap_s=0 wrap_t=0 utclod=0 addprev=0", s));
        const Comb& c = st.color;
        Put(n, F("BP TEV_COLOR%zu d=%u c=%u b=%u a=%u bias=%u op=%u clamp=%u scale=%u dest=%u", s, c.d, c.c, c.b, c.a,
                 c.bias, c.op, c.clamp, c.scale, c.dest));
        const Comb& a = st.alpha;
        Put(n, F("BP TEV_ALPHA%zu rswap=0 tswap=0 d=%u c=%u b=%u a=%u bias=%u op=%u clamp=%u scale=%u dest=%u", s, a.d,
                 a.c, a.b, a.a, a.bias, a.op, a.clamp, a.scale, a.dest));
    }
    auto half = [&](size_t s, int field) -> uint32_t {
        if (s >= count) return field == 3 ? 0 : 0;
        const StageX& st = p.stages[s];
        switch (field) {
        case 0: return st.map < 0 ? 0 : uint32_t(st.map);
        case 1: return st.coord < 0 ? 0 : uint32_t(st.coord);
        case 2: return st.map >= 0;
        default: return st.chan;
        }
    };
    for (size_t s = 0; s < count; s += 2)
        Put(n, F("BP TEVORDER%zu map0=%u coord0=%u tex0=%u chan0=%u map1=%u coord1=%u tex1=%u chan1=%u", s / 2,
                 half(s, 0), half(s, 1), half(s, 2), half(s, 3), half(s + 1, 0), half(s + 1, 1), half(s + 1, 2),
                 half(s + 1, 3)));
    auto sel = [&](size_t s, bool alpha) -> uint32_t {
        if (s >= count) return 0;
        const int v = alpha ? p.stages[s].ka : p.stages[s].kc;
        return v < 0 ? 0 : uint32_t(v);
    };
    auto sets = [&](size_t s) { return s < count && (p.stages[s].kc >= 0 || p.stages[s].ka >= 0); };
    for (size_t s = 0; s < count; s += 2)
        if (sets(s) || sets(s + 1))
            Put(n, F("BP KSEL%zu swap_a=0 swap_b=0 kc0=%u ka0=%u kc1=%u ka1=%u", s / 2, sel(s, false), sel(s, true),
                     sel(s + 1, false), sel(s + 1, true)));
    return n;
}

// ---- Vertex functions, from the texture-coordinate and channel table ----

const ChanX kUnlitReg[] = {{0, false, 0, 0, GX_DF_NONE, GX_AF_NONE}, {2, false, 0, 0, GX_DF_NONE, GX_AF_NONE}};
VertexX OneUnlit() { return {1, 1, {kUnlitReg[0], kUnlitReg[1]}, {{0, kTex0, false}}}; }
VertexX NoChanGens(std::vector<GenX> g) { return {0, int(g.size()), {}, std::move(g)}; }
const GenX g0{0, kTex0, false}, g1{1, kTex1, false};
std::vector<GenX> SpecularGens(bool shadows) {
    std::vector<GenX> g = {g0, g1, {2, kTex0, false}};
    uint8_t n = 3;
    if (shadows) g.push_back({n++, kPos, false, GX_TEXMTX8}), g.push_back({n++, kPos, true, GX_TEXMTX9});
    g.push_back({n++, kNrm, false, GX_TEXMTX0});
    g.push_back({n++, kPos, true, GX_TEXMTX1, GX_PTTEXMTX0});
    return g;
}
std::vector<GenX> Plus(std::vector<GenX> g, GenX extra) { return g.push_back(extra), g; }
const ChanX kWaterChans[] = {{0, false, 0, 0, GX_DF_CLAMP, GX_AF_SPOT}, {2, false, 0, 0, GX_DF_CLAMP, GX_AF_SPOT}};
std::vector<GenX> WaterGens() {
    return {{0, kPos, true, GX_TEXMTX0}, {1, kTex0, false, GX_TEXMTX1}, {2, kTex0, false, GX_TEXMTX2}};
}

VertexX ExpectedVertex(uint32_t slot) {
    switch (slot) {
    case 0: case 1: return OneUnlit();
    case 2: return {1, 1, {{0, true, 0, 1, GX_DF_CLAMP, GX_AF_NONE}, {2, true, 0, 1, GX_DF_CLAMP, GX_AF_NONE}}, {g0}};
    case 3: return {1, 2, {{0, false, 0, 1, GX_DF_CLAMP, GX_AF_NONE}, {2, false, 0, 1, GX_DF_CLAMP, GX_AF_NONE}}, {g0, g1}};
    case 4: return {1, 1, {{0, true, 0, 1, GX_DF_CLAMP, GX_AF_NONE}, {2, true, 0, 2, GX_DF_CLAMP, GX_AF_NONE}}, {g0}};
    case 5: return {};
    case 6: case 7: case 22: return NoChanGens({g0});
    case 8: return {1, 1, {{0, false, 1, 0, GX_DF_NONE, GX_AF_NONE}, {2, false, 1, 0, GX_DF_NONE, GX_AF_NONE}}, {g0}};
    case 9: case 20: return NoChanGens({g0, g1, {2, kPos, false, GX_TEXMTX8}, {3, kPos, true, GX_TEXMTX9}});
    case 10: case 19: return NoChanGens({g0, g1});
    case 11: case 21: return NoChanGens(SpecularGens(true));
    case 12: return NoChanGens(SpecularGens(false));
    case 15: return NoChanGens(Plus(SpecularGens(true), {7, kTex0, false, GX_TEXMTX2}));
    case 16: return NoChanGens(Plus(SpecularGens(false), {5, kTex0, false, GX_TEXMTX2}));
    case 13:
        return NoChanGens({g0, g1, {2, kNrm, false, GX_TEXMTX0}, {3, kPos, true, GX_TEXMTX8}, {4, kPos, true, GX_TEXMTX9},
                           {5, kTex0, false}, {6, kPos, false, GX_TEXMTX1, GX_PTTEXMTX0}});
    case 14:
        return NoChanGens({g0, g1, {2, kNrm, false, GX_TEXMTX0}, {3, kTex0, false}, {4, kPos, false, GX_TEXMTX1, GX_PTTEXMTX0}});
    case 23: return {1, 3, {kWaterChans[0], kWaterChans[1]}, WaterGens()};
    case 24: return {1, 4, {kWaterChans[0], kWaterChans[1]}, Plus(WaterGens(), {3, kTex1, false})};
    case 17: {
        VertexX v;
        v.gens = 6;
        v.texgens = {g0, {1, kPos, true, GX_TEXMTX0, GX_PTTEXMTX0}, {2, kPos, false, GX_TEXMTX8},
                     {3, kPos, true, GX_TEXMTX9}, {4, kTex0, false}, {5, kClr0, false}};
        return v;
    }
    case 18: {
        VertexX v;
        v.gens = 1;
        v.texgens = {{0, kPos, true, GX_IDENTITY, GX_PTTEXMTX0}};
        return v;
    }
    default: return {};
    }
}

// ---- Pixel functions, from the stage tables ----

constexpr int kNone = -1;
StageX St(int coord, int map, uint8_t chan, Comb c, Comb a) { return {coord, map, chan, c, a}; }
StageX K(int kc, int ka, StageX s) { return s.kc = kc, s.ka = ka, s; }
StageX D(StageX s) { return s.direct = true, s; }

const Comb kZeroC{c0, c0, c0, c0}, kZeroA{a0, a0, a0, a0};

// The shared world stages.
StageX S1(int g) {
    return K(GX_TEV_KCSEL_K2, GX_TEV_KASEL_K2_A, St(g, 6, kNoChan, Cl({cT, c0, c0, cK}), Cl({a0, aK, aT, aK})));
}
StageX S2(int h) { return St(h, 5, kNoChan, Cl({c1, c0, cT, cP}), Cl({aK, a0, aT, a0})); }
StageX L(bool shadows, uint8_t dest = toP, uint8_t scale = x1) {
    const Comb c = shadows ? Comb{cK, cT, cP, c0} : Comb{cK, cT, c1, c0};
    return K(GX_TEV_KCSEL_K3, GX_TEV_KASEL_K3_A, St(kNone, 7, kNoChan, To(dest, Sc(scale, Cl(c))), To(dest, Cl({a0, a0, a0, aK}))));
}
const IndX kLightMapInd{0, 1, 1};
StageX DifTimesLight() { return St(0, 0, kNoChan, Sc(x2, Cl({c0, cP, cT, c0})), Cl({a0, a0, a0, aT})); }
StageX DifIntoQ2(bool clamp) {
    Comb c = To(toQ2, Sc(x2, {c0, cQ2, cT, c0}));
    c.clamp = clamp;
    return St(0, 0, kNoChan, c, To(toQ2, Cl({a0, a0, a0, aT})));
}
StageX SpecAdd(int coord) { return St(coord, 3, kNoChan, Cl({c0, cPa, cT, cQ2}), Cl({a0, a0, a0, aQ2})); }
StageX PassP(int coord) { return St(coord, 2, kNoChan, Cl({c0, c0, c0, cP}), Cl({a0, a0, a0, aT})); }
StageX Detail(int coord) {
    Comb c = Cl({cT, c0, c0, cP});
    c.bias = GX_TB_SUBHALF, c.scale = half;
    return St(coord, 4, kNoChan, c, Cl(kZeroA));
}
StageX WaterStage(int s) {
    switch (s) {
    case 0: return K(GX_TEV_KCSEL_K1_A, GX_TEV_KASEL_1_8, St(0, 0, kNoChan, Cl({cQ2, cQ1, cT, c0}), Cl({a0, aT, aT, aK})));
    case 1: {
        Comb c = Cl({c0, cT, cP, cP});
        c.bias = GX_TB_SUBHALF;
        return K(GX_TEV_KCSEL_K1_B, GX_TEV_KASEL_K1_B, St(2, 1, kNoChan, c, Cl({a0, aT, aP, a0})));
    }
    default: return K(GX_TEV_KCSEL_K1_G, GX_TEV_KASEL_1, St(kNone, kNone, kNoChan, Cl({c0, cPa, cP, cQ0}), Cl({a0, a0, a0, aQ0})));
    }
}
const std::vector<std::pair<int, GXColor>> kWaterKonst = {{0, {255, 255, 255, 255}}, {1, {0, 85, 85, 85}}};

PixelX ExpectedPixel(uint32_t slot) {
    PixelX p;
    switch (slot) {
    case 0: p.tevs = 1, p.stages = {St(0, 0, kNoChan, {c0, cT, cQ0, c0}, {a0, aT, aQ0, a0})}; break;
    case 1:
        p.tevs = 2;
        p.stages = {St(0, 0, kNoChan, Cl({c0, cT, cQ0, c0}), Cl(kZeroA)), St(0, 1, kNoChan, Cl({c0, c0, c0, cP}), Cl({a0, aT, aQ0, a0}))};
        break;
    case 2: p.tevs = 1, p.stages = {St(0, 0, kChan0, {c0, cT, cR, c0}, {a0, a0, a0, aR})}; break;
    case 3:
        p.tevs = 2;
        p.stages = {K(GX_TEV_KCSEL_1_8, kNone, St(1, 1, kNoChan, Sc(x2, Cl({cT, c0, c0, cK})), kZeroA)),
                    St(0, 0, kNoChan, Cl({c0, cT, cP, c0}), {a0, a0, a0, aT})};
        break;
    case 4:
        p.vertex = {2, 1,
                    {{0, true, 0, 1, GX_DF_CLAMP, GX_AF_NONE}, {2, true, 0, 2, GX_DF_CLAMP, GX_AF_SPEC},
                     {1, true, 0, 4, GX_DF_SIGN, GX_AF_NONE}, {3, true, 0, 8, GX_DF_CLAMP, GX_AF_NONE}},
                    {g0}};
        p.tevs = 8;
        p.stages = {St(kNone, kNone, kChan1, Cl({cK, cQ0, cR, c0}), Sc(x2, Cl({a0, aR, aR, a0}))),
                    St(0, 0, kNoChan, Cl({c0, cP, cT, c0}), To(toQ1, Cl({a0, a0, a0, aP}))),
                    St(0, 0, kChan0, Sc(x2, Cl({c0, cT, cR, cP})), To(toQ1, Cl({a0, aQ1, aP, a0}))),
                    St(kNone, kNone, kChan0, To(toQ1, Cl({c0, cK, cRa, c0})), To(toQ1, Cl({a0, aQ1, aP, a0}))),
                    St(0, 1, kChan0, Cl({c0, cQ1, cT, cP}), Cl(kZeroA)),
                    St(kNone, kNone, kNoChan, To(toQ2, Cl({c0, cP, cK, c0})), To(toQ2, kZeroA)),
                    St(0, 1, kNoChan, Sc(x4, Cl({c0, cT, cQ1a, c0})), Cl(kZeroA)),
                    St(kNone, kNone, kNoChan, Cl({c0, cK, cP, cQ2}), Cl({a0, a0, a0, aK}))};
        break;
    case 5:
        p.vertex = NoChanGens({g0});
        p.tevs = 1;
        p.stages = {K(GX_TEV_KCSEL_K0, GX_TEV_KASEL_K0_A, St(kNone, kNone, kNoChan, Cl({c1, c0, cK, c0}), Cl({a0, a0, a0, aK})))};
        break;
    case 6: p.tevs = 1, p.stages = {D(St(0, 0, kNoChan, Cl({c0, c0, c0, cT}), {a0, a0, a0, aT}))}; break;
    case 7: p.tevs = 1, p.stages = {St(0, 0, kNoChan, Cl({c0, cK, cT, c0}), {a0, aK, aT, a0})}; break;
    case 8: p.tevs = 1, p.stages = {St(0, 0, kChan0, {c0, cT, cR, c0}, {a0, aT, aR, a0})}; break;
    case 22: p.tevs = 1, p.stages = {D(St(kNone, 0, kNoChan, Cl({c0, c0, c0, cK}), {a0, a0, a0, aK}))}; break;
    case 9:
        p.inds = 1, p.tevs = 4, p.indirect = {kLightMapInd};
        p.stages = {S1(2), S2(3), L(true), DifTimesLight()};
        break;
    case 10: p.inds = 1, p.tevs = 2, p.indirect = {kLightMapInd}, p.stages = {L(false), DifTimesLight()}; break;
    case 20: p.inds = 1, p.tevs = 3, p.indirect = {kLightMapInd}, p.stages = {S1(2), S2(3), L(true, toP, x2)}; break;
    case 11:
        p.inds = 2, p.tevs = 6, p.indirect = {kLightMapInd, {1, 5, 4}};
        p.stages = {D(S1(3)), D(S2(4)), L(true, toQ2), St(6, 2, kNoChan, Cl({c0, c0, c0, cT}), Cl({a0, a0, a0, aT})),
                    D(DifIntoQ2(false)), D(SpecAdd(2))};
        break;
    case 12:
        p.inds = 2, p.tevs = 4, p.indirect = {kLightMapInd, {1, 3, 4}};
        p.stages = {L(false, toQ2), St(4, 2, kNoChan, Cl({c0, c0, c0, cT}), Cl({a0, a0, a0, aT})), D(DifIntoQ2(false)),
                    D(SpecAdd(2))};
        break;
    case 15:
        p.inds = 2, p.tevs = 8, p.indirect = {kLightMapInd};
        p.stages = {S1(3), S2(4), L(true, toQ2), PassP(5), PassP(6), DifIntoQ2(false), SpecAdd(2), Detail(7)};
        break;
    case 16:
        p.inds = 2, p.tevs = 6, p.indirect = {kLightMapInd};
        p.stages = {L(false, toQ2), PassP(3), PassP(4), DifIntoQ2(true), SpecAdd(2), Detail(5)};
        break;
    case 13: {
        p.inds = 2, p.tevs = 7, p.indirect = {kLightMapInd};
        StageX s2 = S2(4);
        s2.color = Cl({c1, c0, cT, c0});
        p.stages = {S1(3), s2, L(true, toQ2), St(6, 2, kNoChan, Cl(kZeroC), Cl(kZeroA)),
                    St(2, 2, kNoChan, Cl({c0, c0, c0, cT}), Cl(kZeroA)), DifIntoQ2(true),
                    St(5, 3, kNoChan, Cl({c0, cT, cP, cQ2}), Cl({a0, a0, a0, aQ2}))};
        break;
    }
    case 14:
        p.inds = 2, p.tevs = 5, p.indirect = {kLightMapInd};
        p.stages = {L(false, toQ2), St(4, 2, kNoChan, Cl(kZeroC), Cl({a0, a0, a0, aT})),
                    St(2, 2, kNoChan, Cl({c0, c0, c0, cT}), Cl(kZeroA)), DifIntoQ2(true),
                    St(3, 3, kNoChan, Cl({c0, cT, cP, cQ2}), Cl({a0, a0, a0, aQ2}))};
        break;
    case 21:
        p.inds = 2, p.tevs = 6, p.indirect = {kLightMapInd, {1, 5, 4}};
        p.stages = {S1(3), S2(4), L(true, toQ2), St(6, 2, kNoChan, Cl({c0, c0, c0, cP}), Cl({a0, a0, a0, aT})),
                    DifIntoQ2(true), St(2, 3, kNoChan, Cl({c0, cPa, cT, c0}), Cl({a0, a0, a0, aK}))};
        break;
    case 23:
        p.inds = 1, p.tevs = 3, p.indirect = {{0, 1, 1}}, p.konst = kWaterKonst;
        p.indCmds = {{0, 0, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF}};
        p.stages = {WaterStage(0), WaterStage(1), WaterStage(2)};
        break;
    case 24:
        p.inds = 2, p.tevs = 4, p.indirect = {{0, 1, 1}, {1, 3, 2}}, p.konst = kWaterKonst;
        p.indCmds = {{0, 0, GX_ITB_STU, GX_ITM_1, GX_ITW_OFF}};
        p.stages = {WaterStage(0), WaterStage(1), WaterStage(2),
                    St(kNone, 7, kNoChan, Sc(x2, Cl({c0, cP, cT, c0})), Cl({a0, a0, a0, aP}))};
        break;
    case 17:
        p.vertex.chans = 1;
        p.vertex.channels = {{0, true, 0, 1, GX_DF_CLAMP, GX_AF_NONE}, {2, true, 0, 2, GX_DF_CLAMP, GX_AF_SPEC}};
        p.vertex.ambient0 = 0x050505FF;
        p.inds = 1, p.tevs = 8, p.indirect = {{0, 5, 4}};
        p.indCmds = {{4, 0, GX_ITB_NONE, GX_ITM_0, GX_ITW_0}};
        p.stages = {D(St(1, 1, kNoChan, To(toQ2, Cl({c0, c0, c0, cT})), To(toQ2, Cl({a0, a0, a0, aK})))),
                    D(K(GX_TEV_KCSEL_K2, GX_TEV_KASEL_K2_A, St(2, 6, kNoChan, Cl({cT, c0, c0, cK}), Cl({a0, aK, aT, aK})))),
                    D(St(3, 5, kNoChan, Cl({c1, c0, cT, cP}), Cl({a0, a0, a0, aK}))),
                    D(St(kNone, kNone, kNoChan, Cl({c0, cQ2, cP, c0}), Cl(kZeroA))),
                    K(GX_TEV_KCSEL_K3, kNone, St(kNone, 7, kNoChan, Cl({cK, cP, cT, c0}), Cl(kZeroA))),
                    D(K(GX_TEV_KCSEL_K1, GX_TEV_KASEL_K1_A, St(0, 0, kNoChan, Sc(x2, Cl({c0, cP, cT, cK})), Cl({a0, aT, aK, a0})))),
                    D(K(GX_TEV_KCSEL_K0, kNone, St(kNone, kNone, kChan0, To(toQ2, Cl({c0, cRa, cK, c0})), To(toQ2, Cl({a0, a0, a0, aP}))))),
                    D(St(4, 3, kNoChan, Cl({c0, cT, cQ2, cP}), Cl({a0, a0, a0, aP})))};
        break;
    case 18:
        p.vertex.chans = 0;
        p.tevs = 1, p.stages = {D(St(0, 1, kNoChan, Cl({c0, c0, c0, cT}), Cl({a0, a0, a0, aK})))};
        break;
    case 19: {
        p.tevs = 2;
        Comb cut = Cl({aT, aK, aP, a0});
        cut.bias = 3, cut.scale = 3;  // alpha greater-than compare
        p.stages = {St(0, 0, kNoChan, Cl({c0, cK, cT, c0}), Cl({a0, aK, aT, a0})), St(1, 1, kNoChan, {c0, c0, c0, cP}, cut)};
        break;
    }
    default: break;
    }
    return p;
}

class MaterialsTest : public GraphicsTest {
protected:
    // The baseline cleared the swap tables (they share the constant-selection registers): give
    // the later tests of this process the identity tables GX starts with.
    void TearDown() override {
        for (int t = 0; t < 4; ++t)
            GXSetTevSwapModeTable(GXTevSwapSel(t), GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
        GraphicsTest::TearDown();
    }
    // Every register the set-ups write starts from zero, so a log does not depend on the last test.
    void Baseline() {
        using namespace platform::gx;
        calls::Bp(bp::kGenMode, 0);
        for (uint8_t r = 0; r < 16; ++r) calls::Bp(uint8_t(bp::kIndCmd0 + r), 0);
        calls::Bp(bp::kIndScale0, 0);
        calls::Bp(bp::kIndScale1, 0);
        calls::Bp(bp::kIndRef, 0);
        for (uint8_t r = 0; r < 8; ++r) calls::Bp(uint8_t(bp::kTevOrder0 + r), 0), calls::Bp(uint8_t(bp::kTevKSel0 + r), 0);
        for (uint8_t r = 0; r < 32; ++r) calls::Bp(uint8_t(bp::kTevColorEnv0 + r), 0);
        calls::Cp(cp::kMatIndexA, 0);
        calls::Cp(cp::kMatIndexB, 0);
        calls::XfReg(xf::kMatIndexA, 0);
        calls::XfReg(xf::kMatIndexB, 0);
        Log();
    }
    Net Run(renderengine::ProgramFunction fn) {
        Baseline();
        fn();
        return Reduce(Log());
    }
};

std::string Diff(const Net& got, const Net& want) {
    std::string out;
    for (const auto& [k, l] : want) {
        auto it = got.find(k);
        if (it == got.end()) out += "  missing: " + l + "\n";
        else if (it->second != l) out += "  want:    " + l + "\n  got:     " + it->second + "\n";
    }
    for (const auto& [k, l] : got)
        if (!want.count(k)) out += "  extra:   " + l + "\n";
    return out;
}

TEST_F(MaterialsTest, EverySlotsSetUpsWriteExactlyTheirExpectedRegisters) {
    for (const MaterialProgramPair& pair : kMaterialPrograms) {
        const Net vertex = Run(pair.vertex);
        EXPECT_EQ(vertex, ExpectVertex(ExpectedVertex(pair.slot)))
            << "slot " << pair.slot << " " << pair.vertexName << "\n" << Diff(vertex, ExpectVertex(ExpectedVertex(pair.slot)));
        const Net pixel = Run(pair.pixel);
        EXPECT_EQ(pixel, ExpectPixel(ExpectedPixel(pair.slot)))
            << "slot " << pair.slot << " " << pair.pixelName << "\n" << Diff(pixel, ExpectPixel(ExpectedPixel(pair.slot)));
    }
}

TEST_F(MaterialsTest, InitRenderUtilFillsTheSlotsInTableOrderWithRegisteredPrograms) {
    const uint32_t order[] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11, 12, 15, 16, 13, 14, 20, 21, 22, 23, 24, 17, 18, 19};
    for (uint32_t i = 0; i < kNumProgramSlots; ++i) EXPECT_EQ(kMaterialPrograms[i].slot, order[i]) << i;
    for (uint32_t slot = 0; slot < kNumProgramSlots; ++slot) {
        const MaterialProgramPair* pair = FindMaterialProgram(slot);
        ASSERT_NE(pair, nullptr) << slot;
        ASSERT_NE(s_VertexProgram[slot], nullptr) << slot;
        ASSERT_NE(s_PixelProgram[slot], nullptr) << slot;
        EXPECT_EQ(uint32_t(s_PixelProgram[slot]->m_type), uint32_t(renderengine::ProgramBuffer::TYPE_PIXEL));
        EXPECT_EQ(uint32_t(s_VertexProgram[slot]->m_type), uint32_t(renderengine::ProgramBuffer::TYPE_VERTEX));
        // Data name the functions by the id of their names.
        EXPECT_EQ(s_PixelProgram[slot]->m_buffer.id(), renderengine::ProgramBuffer::ProgramId(pair->pixelName)) << slot;
        EXPECT_EQ(s_PixelProgram[slot]->GetParameters().m_buffer, pair->pixel) << slot;
        // Slot 4's vertex program is the skin state's mesh program.
        const renderengine::ProgramFunction vertex = slot == 4 ? FindMaterialProgram(2)->vertex : pair->vertex;
        EXPECT_EQ(s_VertexProgram[slot]->GetParameters().m_buffer, vertex) << slot;
    }
    EXPECT_EQ(FindMaterialProgram(kNumProgramSlots), nullptr);
    EXPECT_FALSE(CreatePixelProgram(FindMaterialProgram(0)->pixel, kNumProgramSlots));

    // A second InitRenderUtil (after DeInitRenderUtil) keeps the slots it built.
    renderengine::ProgramBuffer* kept = s_PixelProgram[7];
    DeInitRenderUtil();
    InitRenderUtil();
    EXPECT_EQ(s_PixelProgram[7], kept);
    EXPECT_NE(s_pTexture, nullptr);
}

TEST_F(MaterialsTest, TheSharedStatesCarryTheirDescriptorsAndPrograms) {
    using namespace renderengine;
    struct Case {
        const VertexProgramState* state;
        uint32_t slot;
        std::vector<VertexDescriptor::ParameterElement> elements;
    };
    auto E = [](uint32_t type, uint32_t format, uint32_t offset, uint8_t attr, uint8_t stream, uint8_t frac) {
        VertexDescriptor::ParameterElement e;
        e.type = type, e.format = format, e.offset = offset, e.attributeType = attr, e.stream = stream, e.frac = frac;
        return e;
    };
    const std::vector<VertexDescriptor::ParameterElement> posUv = {
        E(ELEMENTTYPE_POS, VERTEXFORMAT_FLOAT3, 0, ATTRIBUTETYPE_DIRECT, 0, 0),
        E(ELEMENTTYPE_TEX0, VERTEXFORMAT_FLOAT2, 12, ATTRIBUTETYPE_DIRECT, 0, 0)};
    const Case cases[] = {
        {GetFontVertexProgramState(), 0, posUv},
        {GetFEVertexProgramState(), 1, posUv},
        {GetSkinVertexProgramState(), 2,
         {E(ELEMENTTYPE_POS, VERTEXFORMAT_FLOAT3, 0, ATTRIBUTETYPE_INDEX16, 0, 0),
          E(ELEMENTTYPE_NRM, VERTEXFORMAT_FLOAT3, 12, ATTRIBUTETYPE_INDEX16, 0, 0),
          E(ELEMENTTYPE_TEX0, VERTEXFORMAT_SHORT2, 0, ATTRIBUTETYPE_INDEX16, 1, 15)}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.state, nullptr) << c.slot;
        const VertexProgramState::Parameters p = c.state->GetParameters();
        ASSERT_NE(p.m_vertexDescriptor, nullptr);
        const VertexDescriptor::Parameters d = p.m_vertexDescriptor->GetParameters();
        for (size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_EQ(d.elements[i].type, c.elements[i].type) << c.slot << " " << i;
            EXPECT_EQ(d.elements[i].format, c.elements[i].format) << c.slot << " " << i;
            EXPECT_EQ(d.elements[i].offset, c.elements[i].offset) << c.slot << " " << i;
            EXPECT_EQ(d.elements[i].attributeType, c.elements[i].attributeType) << c.slot << " " << i;
            EXPECT_EQ(d.elements[i].stream, c.elements[i].stream) << c.slot << " " << i;
            EXPECT_EQ(d.elements[i].frac, c.elements[i].frac) << c.slot << " " << i;
        }
        EXPECT_EQ(d.elements[c.elements.size()].format, uint32_t(VERTEXFORMAT_UNUSED));
        ASSERT_NE(p.m_vertexProgram, nullptr);
        EXPECT_EQ(p.m_vertexProgram->GetParameters().m_buffer, FindMaterialProgram(c.slot)->vertex);
    }
    // Built once: a second request hands out the same state, and the slot keeps its buffer.
    EXPECT_EQ(GetSkinVertexProgramState(), cases[2].state);
    EXPECT_EQ(s_VertexProgram[4], cases[2].state->GetParameters().m_vertexProgram);
    EXPECT_EQ(s_SkinVertexDescriptor, cases[2].state->GetParameters().m_vertexDescriptor);
    EXPECT_EQ(s_VertexProgram[0], cases[0].state->GetParameters().m_vertexProgram);
}

// ---- The picture ----

// A 64 x 64 RGBA8 texture of `rgba(x, y)`.
template <class Fn>
renderengine::Texture* MakeTexture(zt::Resource* block, Fn rgba) {
    renderengine::Texture* t = nullptr;
    EXPECT_TRUE(CreateTexture(&t, block, 64, 64, renderengine::PIXELFORMAT_RGBA8, false));
    if (!t) return nullptr;
    std::vector<uint32_t> px(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) px[y * 64 + x] = rgba(x, y);
    const uint32_t size = platform::gx::TextureSize(GX_TF_RGBA8, 64, 64);
    EXPECT_TRUE(platform::gx::EncodeTexture(GX_TF_RGBA8, px, 64, 64, {t->GetPixelData(), size}));
    DCFlushRange(t->GetPixelData(), size);
    return t;
}

class MaterialsGoldenTest : public GoldenGraphicsTest {
protected:
    void SetUp() override {
        GoldenGraphicsTest::SetUp();
        using namespace renderengine;
        VertexDescriptor::Parameters dp;
        const uint32_t types[] = {ELEMENTTYPE_POS, ELEMENTTYPE_NRM, ELEMENTTYPE_CLR0, ELEMENTTYPE_TEX0, ELEMENTTYPE_TEX0 + 1};
        const uint32_t formats[] = {VERTEXFORMAT_FLOAT3, VERTEXFORMAT_FLOAT3, VERTEXFORMAT_COLOR_RGBA8, VERTEXFORMAT_FLOAT2,
                                    VERTEXFORMAT_FLOAT2};
        for (int i = 0; i < 5; ++i) dp.elements[i].type = types[i], dp.elements[i].format = formats[i];
        mDescriptor = Make<VertexDescriptor>(dp);
        ASSERT_NE(mDescriptor, nullptr);
    }

    struct Corner {
        float x, y, nx, ny, nz;
        uint32_t rgba;
        float u, v;
    };

    // One quad through the slot's programs, its maps and samplers bound as a layer would bind them.
    void Quad(uint32_t slot, const Corner (&c)[4], const renderengine::Texture* map0, const renderengine::Texture* map1) {
        using namespace renderengine;
        VertexProgramState::Parameters sp;
        sp.m_vertexProgram = s_VertexProgram[slot];
        sp.m_vertexDescriptor = mDescriptor;
        const VertexProgramState* state = Make<VertexProgramState>(sp);
        ASSERT_NE(state, nullptr);
        Device::SetState(state);
        Device::SetResource(s_PixelProgram[slot]);
        const Texture* maps[2] = {map0, map1};
        for (uint32_t i = 0; i < 2; ++i)
            if (maps[i]) Device::SetResource(maps[i], i), Device::SetState(s_pSamplerState, i);
        const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        float view[3][4];
        ToDeviceMatrix(*GfxMan->mV, view);
        GXLoadPosMtxImm(view, GX_PNMTX0);
        GXLoadNrmMtxImm(identity, GX_PNMTX0);
        Device::DirectDraw::Parameters p;
        p.m_primType = GX_QUADS;
        Device::DirectDraw::BatchIterator it;
        ASSERT_TRUE(Device::BeginDirectDraw(p, &it, false));
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (const Corner& k : c) {
            GXPosition3f32(k.x, k.y, 0);
            GXNormal3f32(k.nx, k.ny, k.nz);
            GXColor4u8(uint8_t(k.rgba >> 24), uint8_t(k.rgba >> 16), uint8_t(k.rgba >> 8), uint8_t(k.rgba));
            GXTexCoord2f32(k.u, k.v);
            GXTexCoord2f32(k.u, k.v);
        }
        GXEnd();
        for (const Texture* t : maps)
            if (t) Device::UnSetResource(t);
    }

    // A 128 x 128 quad at (x, y), its corners' normals and colours given left to right, top to bottom.
    void Tile(uint32_t slot, float x, float y, const renderengine::Texture* map0, const renderengine::Texture* map1,
              const uint32_t (&rgba)[4] = {~0u, ~0u, ~0u, ~0u}, float leftNx = 0, float rightNx = 0) {
        const float s = 128;
        auto nz = [](float nx) { return nx == 0 ? 1.0f : 0.0f; };
        const Corner c[4] = {{x, y, leftNx, 0, nz(leftNx), rgba[0], 0, 0},
                             {x + s, y, rightNx, 0, nz(rightNx), rgba[1], 1, 0},
                             {x + s, y + s, rightNx, 0, nz(rightNx), rgba[3], 1, 1},
                             {x, y + s, leftNx, 0, nz(leftNx), rgba[2], 0, 1}};
        Quad(slot, c, map0, map1);
    }

    const renderengine::VertexDescriptor* mDescriptor = nullptr;
};

// Two rows of 128 x 128 quads on black. Top row, left to right: the diffuse material (slot 6)
// with a picture of red, green, blue and white bands over a grey ramp; the same picture times the
// constant (255, 0, 0, 255) (slot 7), showing only its red channel (the red and white bands and the
// ramp in red); the picture times vertex colours red, green, blue and white at the corners (slot
// 8); the constant colour (0, 128, 255) alone (slot 22). Bottom row: a white lit mesh (slot 2)
// whose normals turn from the left to the right, lit by a white light far to the left, bright at
// its left edge fading to the dark ambient at its right; the light-mapped mesh (slot 3), the
// picture times twice (light map + 1/8), the light map a vertical ramp from black at the top to
// half grey at the bottom, so the picture goes from a quarter of its brightness at the top to
// full (clamped) at the bottom; the visual indicator (slot 19), the picture with a constant alpha of
// 128 and a second map whose alpha ramps from 0 at the left to 255 at the right, blended: only the
// right half (map 1's alpha above 128) shows, opaque; the left half is the background.
TEST_F(MaterialsGoldenTest, MaterialsDrawTheirTables) {
    using platform::gx::PackRgba;
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    GfxMan->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GfxMan->BeginFrame(true);
    zt::Resource b0, b1, b2, b3;
    renderengine::Texture* picture = MakeTexture(&b0, [](uint32_t x, uint32_t y) {
        if (y < 48) {
            const uint32_t band = x / 16;
            return band == 0 ? PackRgba(255, 0, 0, 255) : band == 1 ? PackRgba(0, 255, 0, 255)
                 : band == 2 ? PackRgba(0, 0, 255, 255) : PackRgba(255, 255, 255, 255);
        }
        return PackRgba(x * 4, x * 4, x * 4, 255);
    });
    renderengine::Texture* lightMap = MakeTexture(&b1, [](uint32_t, uint32_t y) { return PackRgba(y * 2, y * 2, y * 2, 255); });
    renderengine::Texture* alphaRamp = MakeTexture(&b2, [](uint32_t x, uint32_t) { return PackRgba(255, 255, 255, x * 4 + 2); });
    renderengine::Texture* white = MakeTexture(&b3, [](uint32_t, uint32_t) { return ~0u; });
    ASSERT_TRUE(picture && lightMap && alphaRamp && white);

    GXSetTevKColor(GX_KCOLOR0, GXColor{255, 0, 0, 255});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    Tile(6, 32, 64, picture, nullptr);
    Tile(7, 176, 64, picture, nullptr);
    const uint32_t corners[4] = {PackRgba(255, 0, 0, 255), PackRgba(0, 255, 0, 255), PackRgba(0, 0, 255, 255), ~0u};
    Tile(8, 320, 64, picture, nullptr, corners);
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 128, 255, 255});
    Tile(22, 464, 64, nullptr, nullptr);

    GXLightObj light;
    GXInitLightPos(&light, -100000.0f, 300.0f, 0.0f);
    GXInitLightColor(&light, GXColor{255, 255, 255, 255});
    GXInitLightAttn(&light, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&light, GX_LIGHT0);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{24, 24, 24, 255});
    Tile(2, 32, 256, white, nullptr, {~0u, ~0u, ~0u, ~0u}, -1.0f, 1.0f);
    Tile(3, 176, 256, picture, lightMap);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    // Stage 0 keeps the picture whole (constant white, alpha 1); stage 1 compares with 128.
    GXSetTevKColor(GX_KCOLOR0, GXColor{255, 255, 255, 128});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);  // the light-mapped mesh chose 1/8
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1);
    GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_K0_A);
    Tile(19, 320, 256, picture, alphaRamp);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXDrawDone();
    corvalo::test::ExpectGolden(CORVALO_VYKRENDER_GOLDEN_DIR, "materials", Shown("gfx_material_frames"), 6);
    for (zt::Resource* r : {&b0, &b1, &b2, &b3}) renderengine::FreeRenderResource(*r);
}

}  // namespace
