// The dynamic mixer on outside bytes: byte 0 gives the instance counts of states 0 to 3 (two bits
// each), the rest is the mix map, copied into a block of its own so reads past it are caught. A
// map that is built is stepped with inputs taken from the map's own bytes; nothing may crash,
// hang or read outside the map, and a refused map leaves nothing allocated.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kestrin/IDynamicMixer.h"
#include "ztcore/ResourceAllocator.h"

namespace {

class CountingAllocator : public zt::IResourceAllocator {
public:
    zt::Resource DoAllocate(const zt::ResourceDescriptor& d, const char* name) override {
        zt::Resource r = zt::GetDefaultAllocator()->DoAllocate(d, name);
        live += r.m_baseResources[0] != nullptr;
        return r;
    }
    void DoFree(const zt::Resource& r) override {
        live -= r.m_baseResources[0] != nullptr;
        zt::GetDefaultAllocator()->DoFree(r);
    }
    int live = 0;
};

class Owner : public Kestrin::IDynamicMixer {
public:
    explicit Owner(uint8_t counts) : mCounts(counts) {}
    bool ConnectDMixIO(Kestrin::DMixIO* block) override {
        blocks.push_back(block);
        return true;
    }
    int32_t GetStateCount(int32_t state) override { return state < 4 ? (mCounts >> (2 * state)) & 3 : 1; }
    void DMixPrintf(const char*, ...) override {}
    std::vector<Kestrin::DMixIO*> blocks;

private:
    uint8_t mCounts;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static CountingAllocator allocator;
    const int before = allocator.live;
    {
        Owner owner(data[0]);
        Kestrin::MAP_CREATE_PARAMS params;
        params.NumMixStates = 8;
        params.MixerAllocator = &allocator;
        if (!owner.CreateMixer(params)) std::abort();
        const int created = allocator.live;
        const size_t bytes = size - 1;
        std::vector<int32_t> map((bytes + 3) / 4);
        if (bytes) std::memcpy(map.data(), data + 1, bytes);
        const bool built = owner.InitMap(map.empty() ? nullptr : map.data(), uint32_t(bytes));
        if (!built && allocator.live != created) std::abort();
        if (built) {
            for (int step = 0; step < 12; ++step) {
                for (size_t b = 0; b < owner.blocks.size(); ++b)
                    for (int slot = 0; slot < 16; ++slot)
                        owner.blocks[b]->SetDMixInput(slot, int32_t(data[(b * 16 + size_t(slot) + size_t(step)) % size]) * 257 *
                                                                (slot == 15 ? 1 : 128));
                owner.miCamState = step % 3;
                owner.ProcessMixMap(1.0f / 60.0f);
                for (Kestrin::DMixIO* block : owner.blocks)
                    for (int slot = 0; slot < 30; ++slot) (void)block->GetDMixOutput(slot, Kestrin::DMX_PRESET_PITCH);
            }
            owner.DestroyMap();
            // The rebuild from the same buffer is the one the game does; it must build again.
            if (!owner.InitMap(map.data(), uint32_t(bytes))) std::abort();
            owner.DestroyMap();
        }
    }
    if (allocator.live != before) std::abort();
    return 0;
}
