// Vertex streaming through the render device: Draw copies each vertex into the command FIFO word
// by word (one stream) or element by element (three streams); memcpy of the same bytes is the
// reference. The figures are bytes of vertex data per second on the submitting thread, the GP
// thread decoding behind it.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/vi/VI.h"
#include "renderengine_base/Device.h"
#include "tools/arena/ArenaLoader.h"
#include "ztcore/ResourceAllocator.h"

namespace {

using namespace renderengine;

constexpr uint32_t kVertices = 4096;

template <typename T> T* Make(const typename T::Parameters& p) {
    return T::Initialize(AllocateRenderResource(T::GetResourceDescriptor(p)), p);
}

bool StartDevice() {
    static bool started = [] {
        zt::ResourceAllocatorRegistry::SetDefaultAllocator(corvalo::tools::arena::ConsoleStorage());
        platform::gx::SetBackend(nullptr);
        VIInit();
        Device::Parameters p;
        p.Initialize(Device::DISPLAY_NTSC);
        p.m_fifoSize = 1024 * 1024;
        return Device::Initialize() && Device::Start(p);
    }();
    return started;
}

VertexBuffer* Filled(uint32_t bytes) {
    VertexBuffer* vb = Make<VertexBuffer>(VertexBuffer::Parameters{1, bytes});
    for (uint32_t i = 0; i < bytes; ++i) vb->Data()[i] = uint8_t(i * 13);
    return vb;
}

// Position, normal and colour (28 bytes a vertex) in one stream or in three.
void Bind(bool threeStreams) {
    VertexDescriptor::Parameters p;
    p.elements[0].type = ELEMENTTYPE_POS, p.elements[0].format = VERTEXFORMAT_FLOAT3;
    p.elements[1].type = ELEMENTTYPE_NRM, p.elements[1].format = VERTEXFORMAT_FLOAT3;
    p.elements[2].type = ELEMENTTYPE_CLR0, p.elements[2].format = VERTEXFORMAT_COLOR_RGBA8;
    if (threeStreams) p.elements[1].stream = 1, p.elements[2].stream = 2;
    Device::SetState(Make<VertexProgramState>({nullptr, Make<VertexDescriptor>(p)}));
    if (threeStreams) {
        Device::SetResource(Filled(12 * kVertices), 0);
        Device::SetResource(Filled(12 * kVertices), 1);
        Device::SetResource(Filled(4 * kVertices), 2);
    } else {
        Device::SetResource(Filled(28 * kVertices), 0);
    }
}

void BM_Draw(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("the device did not start");
    Bind(state.range(0) == 3);
    DrawParameters d;
    d.m_startVertex = 0, d.m_vertexCount = kVertices, d.m_primitiveType = PRIMITIVETYPE_POINTS;
    for (auto _ : state)
        if (!Device::Draw(d)) return state.SkipWithError("draw refused");
    GXDrawDone();
    state.SetBytesProcessed(int64_t(state.iterations()) * 28 * kVertices);
}
BENCHMARK(BM_Draw)->Arg(1)->Arg(3)->ArgName("streams");

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(28 * kVertices, 7), to(28 * kVertices);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_Memcpy);

}  // namespace
