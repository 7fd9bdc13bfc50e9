// Texture objects, palettes and texture memory.

#include <algorithm>
#include <cmath>

#include "platform/gx/Texels.h"

#include "platform/gx/GXCommandWriter.h"

using namespace platform::gx;
using namespace platform::gx::calls;

void GXInitTexObj(GXTexObj* obj, const void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap) {
    *obj = GXTexObj{};
    obj->image = Address(image);
    obj->width = width;
    obj->height = height;
    obj->format = format;
    obj->wrapS = wrapS;
    obj->wrapT = wrapT;
    obj->mipmap = mipmap;
    obj->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    obj->magFilter = GX_LINEAR;
    obj->edgeLod = GX_FALSE;
    obj->biasClamp = GX_FALSE;
    obj->maxAniso = GX_ANISO_1;
    obj->minLod = 0.0f;
    obj->maxLod = mipmap ? 10.0f : 0.0f;
}

void GXInitTexObjCI(GXTexObj* obj, const void* image, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlut) {
    GXInitTexObj(obj, image, width, height, GXTexFmt(format), wrapS, wrapT, mipmap);
    obj->isCI = 1;
    obj->tlut = tlut;
}

void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso) {
    obj->minFilter = minFilter;
    obj->magFilter = magFilter;
    obj->minLod = minLod;
    obj->maxLod = maxLod;
    obj->lodBias = lodBias;
    obj->biasClamp = biasClamp;
    obj->edgeLod = edgeLod;
    obj->maxAniso = maxAniso;
}

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map) {
    if (map >= GX_MAX_TEXMAP) return;
    auto lod = [](float v) { return uint32_t(std::clamp(v, 0.0f, 10.0f) * 16.0f); };
    uint32_t bias = uint32_t(int32_t(std::lround(std::clamp(obj->lodBias, -4.0f, 3.99f) * 32.0f))) & 0xFF;
    Bp(uint8_t(bp::kTexMode0 + map), bp::kTexWrapS.Put(obj->wrapS) | bp::kTexWrapT.Put(obj->wrapT) |
                                         bp::kTexMag.Put(obj->magFilter) | bp::kTexMin.Put(obj->minFilter) |
                                         bp::kTexEdgeLod.Put(obj->edgeLod) | bp::kTexLodBias.Put(bias) |
                                         bp::kTexAniso.Put(obj->maxAniso) | bp::kTexBiasClamp.Put(obj->biasClamp));
    Bp(uint8_t(bp::kTexMode1 + map), bp::kTexMinLod.Put(lod(obj->minLod)) | bp::kTexMaxLod.Put(lod(obj->maxLod)));
    Bp(uint8_t(bp::kTexImage0 + map), bp::kTexWMinus1.Put(obj->width - 1u) | bp::kTexHMinus1.Put(obj->height - 1u) |
                                          bp::kTexFmt.Put(obj->format));
    Bp(uint8_t(bp::kTexImage3 + map), obj->image >> 5);
    uint32_t slot = obj->tlut & 7;
    Bp(uint8_t(bp::kTexTlut + map), bp::kTexTlutSlot.Put(slot) | bp::kTexTlutFmt.Put(S().tlutFormat[slot]) |
                                        bp::kTexMipOn.Put(obj->mipmap) | bp::kTexCI.Put(obj->isCI));
}

void GXInitTlutObj(GXTlutObj* obj, const void* lut, GXTlutFmt format, uint16_t entries) {
    obj->data = Address(lut);
    obj->format = format;
    obj->entries = entries;
}

void GXLoadTlut(const GXTlutObj* obj, uint32_t tlut) {
    uint32_t slot = tlut & 7;
    S().tlutFormat[slot] = obj->format;
    Bp(bp::kTlutSrc, obj->data >> 5);
    Bp(bp::kTlutLoad, bp::kTlutSlot.Put(slot) | bp::kTlutCount.Put(obj->entries) | bp::kTlutFmt.Put(obj->format));
}

void GXInvalidateTexAll() { Bp(bp::kInvalidateTex, 0); }

uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod) {
    uint32_t total = 0, w = width, h = height;
    uint32_t levels = mipmap ? std::max<uint32_t>(1, maxLod) : 1;
    for (uint32_t i = 0; i < levels && w > 0 && h > 0; ++i) {
        total += TextureSize(format, w, h);
        w = std::max<uint32_t>(1, w / 2);
        h = std::max<uint32_t>(1, h / 2);
        if (w == 1 && h == 1 && i + 1 < levels) {
            total += TextureSize(format, 1, 1);
            break;
        }
    }
    return total;
}
