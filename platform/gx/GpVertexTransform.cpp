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
    for (uint32_t r = 0; r < rows; ++r) {
        uint32_t a = base + r * 4;
        out[r] = F(s, a) * in[0] + F(s, a + 1) * in[1] + F(s, a + 2) * in[2] + F(s, a + 3) * in[3];
    }
}

// One channel (colour or alpha part) of one of the two colour channels.
float LightChannel(const GpState& s, uint32_t ctrl, int comp, float material, float ambient, const float eyePos[3],
                   const float n[3]) {
    if (!xf::kChanEnable.Get(ctrl)) return material;
    uint32_t lights = xf::kChanLightsLo.Get(ctrl) | xf::kChanLightsHi.Get(ctrl) << 4;
    uint32_t diffuseFn = xf::kChanDiffuse.Get(ctrl);
    bool attnOn = xf::kChanAttnOn.Get(ctrl), spot = xf::kChanAttnSpot.Get(ctrl);
    float sum = ambient;
    for (int i = 0; i < 8; ++i) {
        if (!(lights & (1u << i))) continue;
        uint32_t base = xf::kLights + 16 * i;
        float color = float((s.Xf(uint16_t(base + 3)) >> (24 - 8 * comp)) & 255);
        float a0 = F(s, base + 4), a1 = F(s, base + 5), a2 = F(s, base + 6);
        float k0 = F(s, base + 7), k1 = F(s, base + 8), k2 = F(s, base + 9);
        float lp[3] = {F(s, base + 10), F(s, base + 11), F(s, base + 12)};
        float ld[3] = {F(s, base + 13), F(s, base + 14), F(s, base + 15)};
        float l[3] = {lp[0] - eyePos[0], lp[1] - eyePos[1], lp[2] - eyePos[2]};
        float dist2 = l[0] * l[0] + l[1] * l[1] + l[2] * l[2];
        float dist = std::sqrt(dist2);
        if (dist > 0) l[0] /= dist, l[1] /= dist, l[2] /= dist;
        float nl = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
        float diffuse = diffuseFn == GX_DF_NONE ? 1.0f : diffuseFn == GX_DF_SIGN ? nl : std::max(0.0f, nl);
        float attn = 1.0f;
        if (attnOn) {
            float cosine, d;
            if (spot) {
                cosine = std::max(0.0f, l[0] * ld[0] + l[1] * ld[1] + l[2] * ld[2]);
                d = dist;
            } else {
                // Specular: the direction holds the half-angle vector; facing away gives nothing.
                float nh = n[0] * ld[0] + n[1] * ld[1] + n[2] * ld[2];
                cosine = nl > 0 ? std::max(0.0f, nh) : 0.0f;
                d = cosine;
            }
            float num = std::max(0.0f, a0 + a1 * cosine + a2 * cosine * cosine);
            float den = k0 + k1 * d + k2 * d * d;
            attn = den > 0 ? num / den : 0.0f;
        }
        sum += color * diffuse * attn;
    }
    return material * std::clamp(sum, 0.0f, 255.0f) / 255.0f;
}

// Builds the texture-coordinate outputs of one vertex.
void TexGen(const GpState& s, const GpVertex& in, const float eye[3], const float eyeN[3], const float col[2][4],
            Vertex& out, int numTexGens) {
    (void)col;
    for (int i = 0; i < 8; ++i) out.tex[i][0] = out.tex[i][1] = 0, out.tex[i][2] = 1;
    for (int i = 0; i < numTexGens; ++i) {
        uint32_t g = s.Xf(uint16_t(xf::kTexGen0 + i));
        uint32_t type = xf::kTgType.Get(g), src = xf::kTgSrc.Get(g);
        float v[4] = {0, 0, 1, 1};
        switch (src) {
        case 0: v[0] = in.pos[0], v[1] = in.pos[1], v[2] = in.pos[2]; break;
        case 1: v[0] = in.nrm[0], v[1] = in.nrm[1], v[2] = in.nrm[2]; break;
        case 2: break;
        case 3: v[0] = in.nrm[3], v[1] = in.nrm[4], v[2] = in.nrm[5]; break;
        case 4: v[0] = in.nrm[6], v[1] = in.nrm[7], v[2] = in.nrm[8]; break;
        default:
            if (src >= 5 && src <= 12) v[0] = in.tex[src - 5][0], v[1] = in.tex[src - 5][1];
            break;
        }
        if (!xf::kTgInputForm.Get(g)) v[2] = 1, v[3] = 1;
        if (type == 2 || type == 3) {
            // Coordinates from a colour channel's red and green.
            const float* c = out.color[type - 2];
            out.tex[i][0] = c[0] / 255.0f, out.tex[i][1] = c[1] / 255.0f, out.tex[i][2] = 1;
            continue;
        }
        if (type == 1) {
            // Emboss: the source coordinate shifted along the light direction in the surface plane.
            uint32_t from = xf::kTgBumpSrc.Get(g), light = xf::kTgBumpLight.Get(g);
            uint32_t base = xf::kLights + 16 * light;
            float l[3] = {F(s, base + 10) - eye[0], F(s, base + 11) - eye[1], F(s, base + 12) - eye[2]};
            float len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
            if (len > 0) l[0] /= len, l[1] /= len, l[2] /= len;
            (void)eyeN;
            float b = l[0] * in.nrm[3] + l[1] * in.nrm[4] + l[2] * in.nrm[5];
            float t = l[0] * in.nrm[6] + l[1] * in.nrm[7] + l[2] * in.nrm[8];
            out.tex[i][0] = out.tex[from][0] + t, out.tex[i][1] = out.tex[from][1] + b, out.tex[i][2] = out.tex[from][2];
            continue;
        }
        uint32_t idx = in.present & (1u << (GX_VA_TEX0MTXIDX + i))
                           ? in.texMtx[i]
                           : MatIdxTex(i).Get(s.Xf(i < 4 ? xf::kMatIndexA : xf::kMatIndexB));
        float r[3];
        if (idx == kIdentityRow) {
            r[0] = v[0], r[1] = v[1], r[2] = v[2];
            if (!xf::kTgProj.Get(g)) r[2] = 1;
        } else {
            MulRows(s, idx * 4, xf::kTgProj.Get(g) ? 3 : 2, v, r);
            if (!xf::kTgProj.Get(g)) r[2] = 1;
        }
        uint32_t post = s.Xf(uint16_t(xf::kPostTexGen0 + i));
        if (xf::kPtNormalize.Get(post)) {
            float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            if (len > 0) r[0] /= len, r[1] /= len, r[2] /= len;
        }
        uint32_t pt = xf::kPtMtx.Get(post);
        if (pt != kPostIdentityRow) {
            float in4[4] = {r[0], r[1], r[2], 1};
            MulRows(s, xf::kPostMatrices + pt * 4, 3, in4, r);
        }
        out.tex[i][0] = r[0], out.tex[i][1] = r[1], out.tex[i][2] = r[2];
    }
}

}  // namespace

Vertex TransformVertex(const GpState& s, const GpVertex& in, int numColors, int numTexGens) {
    Vertex out{};
    uint32_t idx = in.present & (1u << GX_VA_PNMTXIDX) ? in.posMtx : kMatIdxPos.Get(s.Xf(xf::kMatIndexA));
    float p4[4] = {in.pos[0], in.pos[1], in.pos[2], 1};
    float eye[3];
    // Index 60 is the identity the processor keeps, as a position matrix too.
    if (idx == kIdentityRow) eye[0] = p4[0], eye[1] = p4[1], eye[2] = p4[2];
    else MulRows(s, idx * 4, 3, p4, eye);
    // Normal matrix: 3 words a row.
    float n[3] = {0, 0, 0};
    uint32_t nb = xf::kNrmMatrices + (idx % 32) * 3;
    for (int r = 0; r < 3; ++r)
        n[r] = F(s, nb + r * 3) * in.nrm[0] + F(s, nb + r * 3 + 1) * in.nrm[1] + F(s, nb + r * 3 + 2) * in.nrm[2];
    float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nl > 0) n[0] /= nl, n[1] /= nl, n[2] /= nl;

    float p[7];
    for (int i = 0; i < 7; ++i) p[i] = F(s, xf::kProjection + i);
    bool ortho = s.Xf(xf::kProjection + 6) == GX_ORTHOGRAPHIC;
    if (ortho) {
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

    for (int c = 0; c < 2; ++c) {
        if (c >= numColors) {
            for (int k = 0; k < 4; ++k) out.color[c][k] = 0;
            continue;
        }
        uint32_t mat = s.Xf(uint16_t(xf::kMaterial0 + c)), amb = s.Xf(uint16_t(xf::kAmbient0 + c));
        uint32_t ctrl[2] = {s.Xf(uint16_t(xf::kChanCtrl0 + c)), s.Xf(uint16_t(xf::kChanCtrl0 + 2 + c))};
        for (int k = 0; k < 4; ++k) {
            uint32_t cc = ctrl[k == 3 ? 1 : 0];
            float m = xf::kChanMatSrc.Get(cc) ? float(in.color[c][k]) : float((mat >> (24 - 8 * k)) & 255);
            float a = xf::kChanAmbSrc.Get(cc) ? float(in.color[c][k]) : float((amb >> (24 - 8 * k)) & 255);
            out.color[c][k] = LightChannel(s, cc, k, m, a, eye, n);
        }
    }
    TexGen(s, in, eye, n, out.color, out, numTexGens);
    return out;
}

}  // namespace platform::gx::raster
