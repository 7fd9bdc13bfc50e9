// Lighting channels, their colours, and the lights.

#include <cmath>

#include "platform/gx/GXCommandWriter.h"

using namespace platform::gx;
using namespace platform::gx::calls;

namespace {

int ChanIndex(GXChannelID chan) {
    switch (chan) {
    case GX_COLOR0: case GX_COLOR0A0: case GX_ALPHA0: return 0;
    default: return 1;
    }
}

}  // namespace

void GXSetNumChans(uint8_t n) {
    BpSet(bp::kGenMode, bp::kGenNumChans.Mask(), bp::kGenNumChans.Put(n));
    XfReg(xf::kNumColors, n);
}

void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn) {
    uint32_t v = xf::kChanMatSrc.Put(matSrc) | xf::kChanEnable.Put(enable) | xf::kChanLightsLo.Put(lightMask) |
                 xf::kChanAmbSrc.Put(ambSrc) | xf::kChanDiffuse.Put(attnFn == GX_AF_SPEC ? GX_DF_NONE : diffFn) |
                 xf::kChanAttnOn.Put(attnFn != GX_AF_NONE) | xf::kChanAttnSpot.Put(attnFn != GX_AF_SPEC) |
                 xf::kChanLightsHi.Put(lightMask >> 4);
    int index = ChanIndex(chan);
    bool color = chan == GX_COLOR0 || chan == GX_COLOR1 || chan == GX_COLOR0A0 || chan == GX_COLOR1A1;
    bool alpha = chan == GX_ALPHA0 || chan == GX_ALPHA1 || chan == GX_COLOR0A0 || chan == GX_COLOR1A1;
    if (color) XfReg(uint16_t(xf::kChanCtrl0 + index), v);
    if (alpha) XfReg(uint16_t(xf::kChanCtrl0 + 2 + index), v);
}

static void SetChanColor(uint16_t base, GXChannelID chan, GXColor color) {
    uint16_t addr = uint16_t(base + ChanIndex(chan));
    uint32_t old = XfShadow(addr), c = PackColor(color);
    if (chan == GX_COLOR0 || chan == GX_COLOR1) c = (c & ~0xFFu) | (old & 0xFF);
    else if (chan == GX_ALPHA0 || chan == GX_ALPHA1) c = (old & ~0xFFu) | color.a;
    XfReg(addr, c);
}

void GXSetChanAmbColor(GXChannelID chan, GXColor color) { SetChanColor(xf::kAmbient0, chan, color); }
void GXSetChanMatColor(GXChannelID chan, GXColor color) { SetChanColor(xf::kMaterial0, chan, color); }

void GXInitLightPos(GXLightObj* l, float x, float y, float z) { l->pos[0] = x, l->pos[1] = y, l->pos[2] = z; }
void GXInitLightDir(GXLightObj* l, float x, float y, float z) { l->dir[0] = -x, l->dir[1] = -y, l->dir[2] = -z; }
void GXInitLightColor(GXLightObj* l, GXColor color) { l->color = color; }

void GXInitLightAttn(GXLightObj* l, float a0, float a1, float a2, float k0, float k1, float k2) {
    l->a[0] = a0, l->a[1] = a1, l->a[2] = a2, l->k[0] = k0, l->k[1] = k1, l->k[2] = k2;
}

void GXInitSpecularDir(GXLightObj* l, float nx, float ny, float nz) {
    // The half-angle between the light and a viewer looking down -z.
    float hx = -nx, hy = -ny, hz = -nz + 1.0f;
    float len = std::sqrt(hx * hx + hy * hy + hz * hz);
    if (len > 0) hx /= len, hy /= len, hz /= len;
    GXInitSpecularDirHA(l, nx, ny, nz, hx, hy, hz);
}

void GXInitSpecularDirHA(GXLightObj* l, float nx, float ny, float nz, float hx, float hy, float hz) {
    // A light at a great distance along the direction, with the half-angle as its direction.
    constexpr float kFar = 1048576.0f;
    l->pos[0] = -nx * kFar, l->pos[1] = -ny * kFar, l->pos[2] = -nz * kFar;
    l->dir[0] = hx, l->dir[1] = hy, l->dir[2] = hz;
}

void GXLoadLightObjImm(const GXLightObj* l, GXLightID id) {
    if (id == GX_LIGHT_NULL) return;
    int index = std::countr_zero(uint32_t(id));
    uint32_t w[16] = {0, 0, 0, PackColor(l->color)};
    const float f[12] = {l->a[0], l->a[1], l->a[2], l->k[0], l->k[1], l->k[2],
                         l->pos[0], l->pos[1], l->pos[2], l->dir[0], l->dir[1], l->dir[2]};
    for (int i = 0; i < 12; ++i) w[4 + i] = std::bit_cast<uint32_t>(f[i]);
    Xf(uint16_t(xf::kLights + 16 * index), w, 16);
}
