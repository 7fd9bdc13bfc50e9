#pragma once
// A mixer owner for tests: builds a map from mix-map source with the tool's writer, answers
// instance counts from a table, records every DMixIO it is handed, and counts the mixer's
// allocations so a test can see that everything built is freed.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Kestrin/IDynamicMixer.h"
#include "tools/audio/MxbWriter.h"
#include "ztcore/ResourceAllocator.h"

namespace kestrin_test {

class CountingAllocator : public zt::IResourceAllocator {
public:
    zt::Resource DoAllocate(const zt::ResourceDescriptor& d, const char* name) override {
        if (failAt >= 0 && allocations == failAt) {
            ++allocations;
            return {};
        }
        ++allocations;
        zt::Resource r = zt::GetDefaultAllocator()->DoAllocate(d, name);
        if (r.m_baseResources[0]) ++live;
        return r;
    }
    void DoFree(const zt::Resource& r) override {
        if (r.m_baseResources[0]) --live;
        zt::GetDefaultAllocator()->DoFree(r);
    }
    int live = 0;
    int allocations = 0;
    int failAt = -1;  // the allocation that is refused, -1 for none
};

// Outlives the mixer it serves: bases are torn down after the class that derives from them.
struct AllocatorHolder {
    CountingAllocator allocator;
};

class MixRig : private AllocatorHolder, public Kestrin::IDynamicMixer {
public:
    explicit MixRig(std::map<int32_t, int32_t> counts = {{0, 1}, {1, 1}}) : mCounts(std::move(counts)) {
        Kestrin::MAP_CREATE_PARAMS p;
        p.NumMixStates = 8;
        p.MixerAllocator = &allocator;
        CreateMixer(p);
    }
    ~MixRig() override {
        DestroyMap();
        // The mixer and the snapshot mixer themselves are the only allocations left.
        EXPECT_EQ(allocator.live, mpSnapshot ? 2 : 1);
    }

    bool ConnectDMixIO(Kestrin::DMixIO* block) override {
        connected.push_back(block);
        return true;
    }
    int32_t GetStateCount(int32_t state) override {
        auto it = mCounts.find(state);
        return it == mCounts.end() ? 0 : it->second;
    }
    void DMixPrintf(const char*, ...) override {}

    // Builds the source into the kept buffer and the mixer from it.
    bool Load(const std::string& source) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!corvalo::tools::audio::BuildMxb(source, bytes, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        return LoadBytes(bytes);
    }
    bool LoadBytes(const std::vector<uint8_t>& bytes) {
        fileBytes = bytes;
        buffer.assign((bytes.size() + 3) / 4, 0);
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        connected.clear();
        return InitMap(buffer.data(), uint32_t(bytes.size()));
    }

    Kestrin::HovMixMap* Map() { return mMixMaster ? mMixMaster->m_pMainMixMap : nullptr; }
    // The block with a kind, state, sound id and instance.
    Kestrin::DMixIO* Block(uint32_t kind, uint32_t state, uint32_t sound, uint32_t instance = 0) {
        const uint32_t id = (kind << 29) | (state << 16) | (instance << 11) | (sound << 4);
        return Map() ? Map()->FindDMixIO(id) : nullptr;
    }
    Kestrin::DMixIO* Obj(uint32_t state, uint32_t sound, uint32_t instance = 0) { return Block(2, state, sound, instance); }
    Kestrin::DMixIO* Ctl(uint32_t state, uint32_t sound, uint32_t instance = 0) { return Block(3, state, sound, instance); }
    void Step(int updates = 1, float seconds = 1.0f / 60.0f) {
        for (int i = 0; i < updates; ++i) ProcessMixMap(seconds);
    }
    int32_t Master(uint32_t state, uint32_t pos, uint32_t instance = 0) {
        return Map()->GetMasterMixChProc((1u << 29) | (state << 16) | (instance << 11) | pos)->pUnique->Output;
    }
    int32_t Sub(uint32_t state, uint32_t pos, uint32_t instance = 0) {
        return Map()->GetSubMixChProc((1u << 29) | (1u << 28) | (state << 16) | (instance << 11) | pos)->pUnique->Output;
    }
    Kestrin::MixCtlProc* Mix(uint32_t state, uint32_t pos, uint32_t instance = 0) {
        return Map()->GetMixCtlProc((state << 16) | (instance << 11) | pos);
    }
    Kestrin::stEvtMixCtlUniqueData& Event(uint32_t state, uint32_t pos, uint32_t instance = 0) {
        return *Map()->GetEvtMixCtlProc((5u << 29) | (state << 16) | (instance << 11) | pos)->pUnique;
    }
    Kestrin::st3DMixCtlUniqueData& Ctl3D(uint32_t state, uint32_t pos, uint32_t instance = 0) {
        return *Map()->Get3DMixCtlProc((4u << 29) | (state << 16) | (instance << 11) | pos)->pUnique;
    }

    using AllocatorHolder::allocator;
    std::vector<uint8_t> fileBytes;
    std::vector<int32_t> buffer;
    std::vector<Kestrin::DMixIO*> connected;

private:
    std::map<int32_t, int32_t> mCounts;
};

}  // namespace kestrin_test
