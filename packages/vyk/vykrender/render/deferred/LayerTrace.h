#pragma once
// Who watches the layers: an observer (when one is set) told of every layer's Init (with its
// argument) and Render (with its packet count), so the renderer's frame order can be checked.

#include <cstdint>

namespace Vyk::Render::Deferred {

class LayerObserver {
public:
    virtual ~LayerObserver() = default;
    virtual void OnLayerInit(const char* layer, const void* argument) = 0;
    virtual void OnLayerRender(const char* layer, void* const* packets, uint32_t count) = 0;
};

struct LayerTrace {
    static inline LayerObserver* s_pObserver = nullptr;  // main thread; null: nobody watches
    static void Init(const char* layer, const void* argument) {
        if (s_pObserver) s_pObserver->OnLayerInit(layer, argument);
    }
    static void Render(const char* layer, void* const* packets, uint32_t count) {
        if (s_pObserver) s_pObserver->OnLayerRender(layer, packets, count);
    }
};

}  // namespace Vyk::Render::Deferred
