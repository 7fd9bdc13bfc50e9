#pragma once
// What the layer tests share: a drawable packet (one screen quad of positions and one coordinate
// set, drawn unindexed) and readers of the GP recorder's log.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/OSCache.h"
#include "renderengine_base/Resources.h"
#include "vykrender/render/deferred/Packets.h"

namespace vykrender_test {

// A quad over (x0, y0)-(x1, y1) at depth z, with coordinates 0..1; fills a packet's common part.
class DrawableQuad {
public:
    DrawableQuad(float x0 = 0, float y0 = 0, float x1 = 100, float y1 = 100, float z = 0) {
        using namespace renderengine;
        VertexDescriptor::Parameters dp;
        dp.elements[0].type = ELEMENTTYPE_POS, dp.elements[0].format = VERTEXFORMAT_FLOAT3;
        dp.elements[0].offset = 0, dp.elements[0].stride = 20;
        dp.elements[1].type = ELEMENTTYPE_TEX0, dp.elements[1].format = VERTEXFORMAT_FLOAT2;
        dp.elements[1].offset = 12, dp.elements[1].stride = 20;
        dBlock = AllocateRenderResource(VertexDescriptor::GetResourceDescriptor(dp));
        descriptor = VertexDescriptor::Initialize(dBlock, dp);
        VertexBuffer::Parameters vp;
        vp.bufferSize = 4 * 20;
        vBlock = AllocateRenderResource(VertexBuffer::GetResourceDescriptor(vp));
        vb = VertexBuffer::Initialize(vBlock, vp);
        EXPECT_NE(descriptor, nullptr);
        EXPECT_NE(vb, nullptr);
        const float quad[4][5] = {{x0, y0, z, 0, 0}, {x1, y0, z, 1, 0}, {x1, y1, z, 1, 1}, {x0, y1, z, 0, 1}};
        auto* out = reinterpret_cast<zt::core::be<float>*>(vb->Data());
        for (int v = 0; v < 4; ++v)
            for (int k = 0; k < 5; ++k) out[v * 5 + k] = quad[v][k];
        DCFlushRange(vb->Data(), 80);
        draw.m_startVertex = 0, draw.m_vertexCount = 4, draw.m_primitiveType = PRIMITIVETYPE_QUADS;
    }
    ~DrawableQuad() {
        renderengine::FreeRenderResource(vBlock);
        renderengine::FreeRenderResource(dBlock);
    }
    DrawableQuad(const DrawableQuad&) = delete;
    DrawableQuad& operator=(const DrawableQuad&) = delete;

    void Fill(Vyk::Render::Deferred::CommonPacketComponent& p) {
        p.m_pVB = vb;
        p.m_pIB = nullptr;
        p.m_pVertexDescriptor = descriptor;
        p.m_bIsIndexed = false;
        p.m_DrawParams.m_pDrawParameters = &draw;
    }

    zt::Resource dBlock, vBlock;
    renderengine::VertexDescriptor* descriptor = nullptr;
    renderengine::VertexBuffer* vb = nullptr;
    renderengine::DrawParameters draw{};
};

// A zeroed packet (LayerMemory hands out raw memory; the tests fill what they need).
template <class P> P Zeroed() {
    P p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    return p;
}

// The floats of the last line starting with `prefix`.
inline std::vector<float> LastFloats(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<float> out;
    for (const std::string& l : log) {
        if (l.rfind(prefix, 0) != 0) continue;
        out.clear();
        std::istringstream in(l.substr(prefix.size()));
        for (float f; in >> f;) out.push_back(f);
    }
    return out;
}

// The last line starting with `prefix`, or "" when there is none.
inline std::string Last(const std::vector<std::string>& log, const std::string& prefix) {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->rfind(prefix, 0) == 0) return *it;
    return "";
}

// The log without the draw-done marker that reading it writes.
inline std::vector<std::string> Written(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& l : log)
        if (l.rfind("BP DRAWDONE", 0) != 0) out.push_back(l);
    return out;
}

inline bool Has(const std::vector<std::string>& log, const std::string& line) {
    for (const std::string& l : log)
        if (l == line) return true;
    return false;
}

// Each component of `got` within 1e-5 of `want`.
inline void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " [" << i << "]";
}

}  // namespace vykrender_test
