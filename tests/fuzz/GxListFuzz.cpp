// Display lists: the input, padded with no-ops to 32 bytes, is called as a list on a ring in
// console memory, after a vertex format the lists can draw with (position and colour, direct),
// through the processor and the software rasteriser, copies included. GXDrawDone must return,
// and no byte of the ring changes but those the CPU wrote: a copy onto the ring is refused.
// The ring sits at the console address kRingAddress, so that an input can aim a copy at it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpRaster.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr uint32_t kRingSize = 64 * 1024;
constexpr uint32_t kRingAddress = 0x00100000;  // console address
constexpr uint32_t kMaxList = 64 * 1024;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "gx list: %s\n", what);
    std::abort();
}

struct Gx {
    uint8_t* ring = nullptr;
    uint8_t* list = nullptr;
    platform::gx::GpRasteriser raster;
};

Gx& TheGx() {
    static Gx* gx = [] {
        auto* g = new Gx;
        uint8_t* base = platform::os::MemoryBase();
        // Everything below the ring's end, so that the ring lands where inputs expect it.
        const uint32_t lo = uint32_t(static_cast<uint8_t*>(OSGetMEM1ArenaLo()) - base);
        if (lo > kRingAddress || !OSAllocFromMEM1ArenaLo(kRingAddress + kRingSize - lo, 32)) Fail("no console memory for the ring");
        g->ring = base + kRingAddress;
        g->list = static_cast<uint8_t*>(OSAllocFromMEM1ArenaLo(kMaxList + 32, 32));
        if (!g->list) Fail("no console memory for the list");
        platform::gx::SetBackend(&g->raster);
        GXInit(g->ring, kRingSize);
        GXDrawDone();
        return g;
    }();
    return *gx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    if (size > kMaxList) return 0;
    Gx& gx = TheGx();
    // A screen-sized orthographic view with depth, colour passed through.
    static const float kIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    static const float kOrtho[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetScissor(0, 0, 640, 480);
    GXSetProjection(kOrtho, GX_ORTHOGRAPHIC);
    GXLoadPosMtxImm(kIdentity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXDrawDone();

    const uint32_t padded = (uint32_t(size) + 31) & ~31u;
    std::memset(gx.list, 0, padded + 32);
    if (size) std::memcpy(gx.list, data, size);
    const std::vector<uint8_t> before(gx.ring, gx.ring + kRingSize);
    void* at = nullptr;
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &at);
    const uint32_t from = uint32_t(static_cast<uint8_t*>(at) - gx.ring);
    GXCallDisplayList(gx.list, padded);
    GXDrawDone();
    GXGetFifoPtrs(GXGetCPUFifo(), nullptr, &at);
    const uint32_t to = uint32_t(static_cast<uint8_t*>(at) - gx.ring);
    // The bytes from `from` to `to` (around the ring) are the CPU's; the rest must be as they were.
    for (uint32_t i = 0; i < kRingSize; ++i) {
        const bool written = from <= to ? (i >= from && i < to) : (i >= from || i < to);
        if (!written && gx.ring[i] != before[i]) Fail("the list changed the command ring");
    }
    return 0;
}
