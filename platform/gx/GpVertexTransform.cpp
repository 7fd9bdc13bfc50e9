#include "platform/gx/GpVertexTransform.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/gx/GX.h"
#include "platform/gx/GpRegisters.h"

namespace platform::gx::raster {

namespace {

// Matrix rows that stand for the identity whatever the memory holds there: the texture matrix
// GX_IDENTITY (also taken as a position matrix) and the post-transform identity, which programs
// use without loading them.
constexpr uint32_t kIdentityRow = 60;
constexpr uint32_t kPostIdentityRow = 61;

float F(const GpState& s, uint32_t addr) { return std::bit_cast<float>(s.Xf(uint16_t(addr))); }

// Rows of a 3x4 matrix at `row` (4 words per row) applied to (x, y, z, w).
void MulRows(const GpState& s, uint32_t base, uint32_t rows, const float in[4], float* out) {
    if (base + rows * 4 <= s.xfMemory.size()) {
        const uint32_t* m = s.xfMemory.data() + base;
        for (uint32_t r = 0; r < rows; ++r, m += 4)
            out[r] = std::bit_cast<float>(m[0]) * in[0] + std::bit_cast<float>(m[1]) * in[1] +
                     std::bit_cast<float>(m[2]) * in[2] + std::bit_cast<float>(m[3]) * in[3];
        return;
    }
    for (uint32_t r = 0; r < rows; ++r) {
        uint32_t a = base + r * 4;
        out[r] = F(s, a) * in[0] + F(s, a + 1) * in[1] + F(s, a + 2) * in[2] + F(s, a + 3) * in[3];
    }
}

// A light as one vertex sees it: the unit vector towards it, its distance and the normal's cosine
// with that vector. The same for every channel and component that adds the light up.
struct LightView {
    float l[3];
    float dist;
    float nl;
};

LightView ViewLight(const TransformSetup::Light& light, const float eyePos[3], const float n[3]) {
    LightView v;
    float* l = v.l;
    l[0] = light.pos[0] - eyePos[0], l[1] = light.pos[1] - eyePos[1], l[2] = light.pos[2] - eyePos[2];
    float dist2 = l[0] * l[0] + l[1] * l[1] + l[2] * l[2];
    v.dist = std::sqrt(dist2);
    if (v.dist > 0) l[0] /= v.dist, l[1] /= v.dist, l[2] /= v.dist;
    v.nl = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
    return v;
}

// One part of one of the two colour channels: components `first` to `last` (red, green and blue,
// or alpha). A light's diffuse and attenuation factors are the same for every component of a part.
void LightChannel(const TransformSetup& t, const TransformSetup::Channel& ch, int first, int last, const float material[4],
                  const float ambient[4], const LightView views[8], const float n[3], float out[4]) {
    if (!ch.enabled) {
        for (int k = first; k <= last; ++k) out[k] = material[k];
        return;
    }
    float sum[4];
    for (int k = first; k <= last; ++k) sum[k] = ambient[k];
    for (int i = 0; i < 8; ++i) {
        if (!(ch.lights & (1u << i))) continue;
        const TransformSetup::Light& light = t.lights[i];
        const LightView& v = views[i];
        const float* l = v.l;
        const float* ld = light.dir;
        float nl = v.nl;
        float diffuse = ch.diffuseFn == GX_DF_NONE ? 1.0f : ch.diffuseFn == GX_DF_SIGN ? nl : std::max(0.0f, nl);
        float attn = 1.0f;
        if (ch.attnOn) {
            float cosine, d;
            if (ch.spot) {
                cosine = std::max(0.0f, l[0] * ld[0] + l[1] * ld[1] + l[2] * ld[2]);
                d = v.dist;
            } else {
                // Specular: the direction holds the half-angle vector; facing away gives nothing.
                float nh = n[0] * ld[0] + n[1] * ld[1] + n[2] * ld[2];
                cosine = nl > 0 ? std::max(0.0f, nh) : 0.0f;
                d = cosine;
            }
            float num = std::max(0.0f, light.a0 + light.a1 * cosine + light.a2 * cosine * cosine);
            float den = light.k0 + light.k1 * d + light.k2 * d * d;
            attn = den > 0 ? num / den : 0.0f;
        }
        for (int k = first; k <= last; ++k) sum[k] += light.color[k] * diffuse * attn;
    }
    for (int k = first; k <= last; ++k) out[k] = material[k] * std::clamp(sum[k], 0.0f, 255.0f) / 255.0f;
}

// Builds the texture-coordinate outputs of one vertex.
void TexGen(const TransformSetup& t, const GpState& s, const GpVertex& in, const float eye[3], Vertex& out) {
    for (int i = 0; i < 8; ++i) out.tex[i][0] = out.tex[i][1] = 0, out.tex[i][2] = 1;
    for (int i = 0; i < t.numTexGens; ++i) {
        const TransformSetup::Gen& g = t.gens[i];
        float v[4] = {0, 0, 1, 1};
        switch (g.src) {
        case 0: v[0] = in.pos[0], v[1] = in.pos[1], v[2] = in.pos[2]; break;
        case 1: v[0] = in.nrm[0], v[1] = in.nrm[1], v[2] = in.nrm[2]; break;
        case 2: break;
        case 3: v[0] = in.nrm[3], v[1] = in.nrm[4], v[2] = in.nrm[5]; break;
        case 4: v[0] = in.nrm[6], v[1] = in.nrm[7], v[2] = in.nrm[8]; break;
        default:
            if (g.src >= 5 && g.src <= 12) v[0] = in.tex[g.src - 5][0], v[1] = in.tex[g.src - 5][1];
            break;
        }
        if (!g.inputForm) v[2] = 1, v[3] = 1;
        if (g.type == 2 || g.type == 3) {
            // Coordinates from a colour channel's red and green.
            const float* c = out.color[g.type - 2];
            out.tex[i][0] = c[0] / 255.0f, out.tex[i][1] = c[1] / 255.0f, out.tex[i][2] = 1;
            continue;
        }
        if (g.type == 1) {
            // Emboss: the source coordinate shifted along the light direction in the surface plane.
            const float* lp = t.lights[g.bumpLight].pos;
            float l[3] = {lp[0] - eye[0], lp[1] - eye[1], lp[2] - eye[2]};
            float len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
            if (len > 0) l[0] /= len, l[1] /= len, l[2] /= len;
            float b = l[0] * in.nrm[3] + l[1] * in.nrm[4] + l[2] * in.nrm[5];
            float tt = l[0] * in.nrm[6] + l[1] * in.nrm[7] + l[2] * in.nrm[8];
            uint32_t from = g.bumpFrom;
            out.tex[i][0] = out.tex[from][0] + tt, out.tex[i][1] = out.tex[from][1] + b, out.tex[i][2] = out.tex[from][2];
            continue;
        }
        uint32_t idx = in.present & (1u << (GX_VA_TEX0MTXIDX + i)) ? in.texMtx[i] : g.mtx;
        float r[3];
        if (idx == kIdentityRow) {
            r[0] = v[0], r[1] = v[1], r[2] = v[2];
            if (!g.proj) r[2] = 1;
        } else {
            MulRows(s, idx * 4, g.proj ? 3 : 2, v, r);
            if (!g.proj) r[2] = 1;
        }
        if (g.normalize) {
            float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            if (len > 0) r[0] /= len, r[1] /= len, r[2] /= len;
        }
        if (g.post != kPostIdentityRow) {
            float in4[4] = {r[0], r[1], r[2], 1};
            MulRows(s, xf::kPostMatrices + g.post * 4, 3, in4, r);
        }
        out.tex[i][0] = r[0], out.tex[i][1] = r[1], out.tex[i][2] = r[2];
    }
}

}  // namespace

TransformSetup MakeTransformSetup(const GpState& s, int numColors, int numTexGens) {
    TransformSetup t;
    t.posMtx = kMatIdxPos.Get(s.Xf(xf::kMatIndexA));
    for (int i = 0; i < 6; ++i) t.proj[i] = F(s, xf::kProjection + i);
    t.ortho = s.Xf(xf::kProjection + 6) == GX_ORTHOGRAPHIC;
    t.numColors = numColors;
    t.numTexGens = std::clamp(numTexGens, 0, 8);
    for (int c = 0; c < 2; ++c) {
        uint32_t mat = s.Xf(uint16_t(xf::kMaterial0 + c)), amb = s.Xf(uint16_t(xf::kAmbient0 + c));
        for (int k = 0; k < 4; ++k) {
            t.material[c][k] = float((mat >> (24 - 8 * k)) & 255);
            t.ambient[c][k] = float((amb >> (24 - 8 * k)) & 255);
        }
        for (int part = 0; part < 2; ++part) {
            uint32_t ctrl = s.Xf(uint16_t(xf::kChanCtrl0 + 2 * part + c));
            TransformSetup::Channel& ch = t.chan[c][part];
            ch.enabled = xf::kChanEnable.Get(ctrl);
            ch.matFromVertex = xf::kChanMatSrc.Get(ctrl);
            ch.ambFromVertex = xf::kChanAmbSrc.Get(ctrl);
            ch.lights = xf::kChanLightsLo.Get(ctrl) | xf::kChanLightsHi.Get(ctrl) << 4;
            ch.diffuseFn = xf::kChanDiffuse.Get(ctrl);
            ch.attnOn = xf::kChanAttnOn.Get(ctrl);
            ch.spot = xf::kChanAttnSpot.Get(ctrl);
            if (c < numColors && ch.enabled) t.usedLights |= ch.lights;
        }
    }
    for (int i = 0; i < 8; ++i) {
        uint32_t base = xf::kLights + 16 * i;
        TransformSetup::Light& light = t.lights[i];
        uint32_t color = s.Xf(uint16_t(base + 3));
        for (int k = 0; k < 4; ++k) light.color[k] = float((color >> (24 - 8 * k)) & 255);
        light.a0 = F(s, base + 4), light.a1 = F(s, base + 5), light.a2 = F(s, base + 6);
        light.k0 = F(s, base + 7), light.k1 = F(s, base + 8), light.k2 = F(s, base + 9);
        for (int k = 0; k < 3; ++k) light.pos[k] = F(s, base + 10 + k), light.dir[k] = F(s, base + 13 + k);
    }
    for (int i = 0; i < t.numTexGens; ++i) {
        uint32_t g = s.Xf(uint16_t(xf::kTexGen0 + i)), post = s.Xf(uint16_t(xf::kPostTexGen0 + i));
        TransformSetup::Gen& gen = t.gens[i];
        gen.type = xf::kTgType.Get(g), gen.src = xf::kTgSrc.Get(g);
        gen.bumpFrom = xf::kTgBumpSrc.Get(g), gen.bumpLight = xf::kTgBumpLight.Get(g);
        gen.inputForm = xf::kTgInputForm.Get(g), gen.proj = xf::kTgProj.Get(g);
        gen.mtx = MatIdxTex(i).Get(s.Xf(i < 4 ? xf::kMatIndexA : xf::kMatIndexB));
        gen.normalize = xf::kPtNormalize.Get(post);
        gen.post = xf::kPtMtx.Get(post);
    }
    return t;
}

void TransformVertex(const TransformSetup& t, const GpState& s, const GpVertex& in, Vertex& out) {
    uint32_t idx = in.present & (1u << GX_VA_PNMTXIDX) ? in.posMtx : t.posMtx;
    float p4[4] = {in.pos[0], in.pos[1], in.pos[2], 1};
    float eye[3];
    // Index 60 is the identity the processor keeps, as a position matrix too.
    if (idx == kIdentityRow) eye[0] = p4[0], eye[1] = p4[1], eye[2] = p4[2];
    else MulRows(s, idx * 4, 3, p4, eye);
    // Normal matrix: 3 words a row.
    float n[3] = {0, 0, 0};
    const uint32_t* nm = s.xfMemory.data() + xf::kNrmMatrices + (idx % 32) * 3;
    for (int r = 0; r < 3; ++r)
        n[r] = std::bit_cast<float>(nm[r * 3]) * in.nrm[0] + std::bit_cast<float>(nm[r * 3 + 1]) * in.nrm[1] +
               std::bit_cast<float>(nm[r * 3 + 2]) * in.nrm[2];
    float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nl > 0) n[0] /= nl, n[1] /= nl, n[2] /= nl;

    const float* p = t.proj;
    if (t.ortho) {
        out.clip[0] = p[0] * eye[0] + p[1];
        out.clip[1] = p[2] * eye[1] + p[3];
        out.clip[2] = p[4] * eye[2] + p[5];
        out.clip[3] = 1;
    } else {
        out.clip[0] = p[0] * eye[0] + p[1] * eye[2];
        out.clip[1] = p[2] * eye[1] + p[3] * eye[2];
        out.clip[2] = p[4] * eye[2] + p[5];
        out.clip[3] = -eye[2];
    }

    LightView views[8];
    for (int i = 0; i < 8; ++i)
        if (t.usedLights & (1u << i)) views[i] = ViewLight(t.lights[i], eye, n);
    for (int c = 0; c < 2; ++c) {
        if (c >= t.numColors) {
            for (int k = 0; k < 4; ++k) out.color[c][k] = 0;
            continue;
        }
        float m[4], a[4];
        for (int k = 0; k < 4; ++k) {
            const TransformSetup::Channel& ch = t.chan[c][k == 3 ? 1 : 0];
            m[k] = ch.matFromVertex ? float(in.color[c][k]) : t.material[c][k];
            a[k] = ch.ambFromVertex ? float(in.color[c][k]) : t.ambient[c][k];
        }
        LightChannel(t, t.chan[c][0], 0, 2, m, a, views, n, out.color[c]);
        LightChannel(t, t.chan[c][1], 3, 3, m, a, views, n, out.color[c]);
    }
    TexGen(t, s, in, eye, out);
}

Vertex TransformVertex(const GpState& s, const GpVertex& in, int numColors, int numTexGens) {
    Vertex out;
    TransformVertex(MakeTransformSetup(s, numColors, numTexGens), s, in, out);
    return out;
}

}  // namespace platform::gx::raster
