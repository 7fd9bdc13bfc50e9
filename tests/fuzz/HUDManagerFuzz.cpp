// The HUD manager under random sequences of group, active-list and screen-load events: groups made
// of up to six components (some of whose screens load at once, the others when a report comes),
// deleted, activated, taken off the list, shown and updated, with load and unload reports in any
// order. After every step each component's count is the number of instances holding it, the active
// list holds only live groups once each, and a component's bound record belongs to a live instance;
// at the end every record is gone.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "code/fe/hud2/HUDManager2.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace Vyk::HUD;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "hud_manager: %s\n", what);
    std::abort();
}

std::set<const IHUDData*> sLive;

class Record : public IHUDData {
public:
    Record() : IHUDData("Record") { sLive.insert(this); }
    ~Record() override { sLive.erase(this); }
    void Reset() override {}
};

class Factory : public IHUDDataFactory {
public:
    IHUDData* CreateHUDData(const char* name) override {
        // One name has no record, as for a factory that does not know it.
        if (name[0] == 'F') return nullptr;
        return new (dizov::kMemCategory_FE, "hud_data", 0) Record;
    }
};

constexpr const char* kNames[] = {"A", "B", "C", "D", "E", "F"};
constexpr int kComponents = 6;

class Fake : public IHUDComponent {
public:
    Fake(const char* name, HUDManager2& manager, bool atOnce) : mName(name), mManager(manager), mAtOnce(atOnce) {}
    void Show(bool show) override { mVisible = show; }
    void Refresh() override {}
    void Load() override {
        if (mAtOnce) mManager.OnComponentLoaded(mName);
    }
    void Unload() override {
        if (mAtOnce) mManager.OnComponentUnloaded(mName);
    }
    bool IsPreloaded() const override { return false; }
    void Update(unsigned long) override {
        if (mBound && !sLive.count(mBound)) Fail("an update with a freed record bound");
    }
    void Render(unsigned long, const zt::math::fpu::Matrix44Template<float>&) override {}
    const char* GetName() const override { return mName; }
    IHUDData* GetData() override { return mBound; }
    bool IsVisible() const override { return mVisible; }
    void BindData(IHUDData* data) override {
        if (data && !sLive.count(data)) Fail("a freed record bound");
        mBound = data;
    }
    bool ShouldDoFEUpdate() const override { return false; }

    const char* mName;
    HUDManager2& mManager;
    bool mAtOnce;
    bool mVisible = false;
    IHUDData* mBound = nullptr;
};

// Groups "g0" to "g7" (a long name for 7, to reach the kept 31 characters).
std::string GroupName(uint8_t b) {
    const int n = b & 7;
    return n == 7 ? std::string("g7_a_group_name_longer_than_thirty_one_characters") : "g" + std::to_string(n);
}

void Check(HUDManager2& huds, Fake* const* components) {
    int holders[kComponents] = {};
    for (int g = 0; g < 8; ++g) {
        HUDGroup* group = huds.GetGroup(GroupName(uint8_t(g)).c_str());
        if (!group) continue;
        for (int c = 0; c < kComponents; ++c) holders[c] += group->GetHUD(kNames[c]) != nullptr;
    }
    for (int c = 0; c < kComponents; ++c) {
        if (huds.GetComponentInfo(kNames[c])->mRefCount != holders[c]) Fail("a reference count that is not its holders'");
        IHUDData* bound = components[c]->mBound;
        if (bound && !sLive.count(bound)) Fail("a freed record stays bound");
    }
    for (uint32_t i = 0; i < huds.GetActiveGroupCount(); ++i) {
        HUDGroup* active = huds.GetActiveGroup(i);
        bool live = false;
        for (int g = 0; g < 8; ++g) live |= huds.GetGroup(GroupName(uint8_t(g)).c_str()) == active;
        if (!live) Fail("a deleted group on the active list");
        for (uint32_t j = 0; j < i; ++j)
            if (huds.GetActiveGroup(j) == active) Fail("a group listed twice");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    Factory factory;
    {
        HUDManager2 huds;
        huds.Init(&factory);
        Fake* components[kComponents];
        const uint8_t atOnce = size ? data[0] : 0;
        for (int c = 0; c < kComponents; ++c) {
            components[c] = NewHUDComponent<Fake>(kNames[c], huds, ((atOnce >> c) & 1) != 0);
            huds.RegisterNewComponent(components[c]);
        }
        for (size_t i = 1; i + 1 < size; i += 2) {
            const uint8_t op = data[i], arg = data[i + 1];
            const std::string group = GroupName(arg);
            const char* component = kNames[(arg >> 3) % kComponents];
            switch (op % 10) {
            case 0: {  // a group of the components whose bits are set in the op's high bits
                const char* names[kComponents];
                uint32_t n = 0;
                for (int c = 0; c < kComponents; ++c)
                    if ((op >> 2) & (1 << (c % 6))) names[n++] = kNames[c];
                huds.CreateGroup(group.c_str(), names, n);
                break;
            }
            case 1: huds.DeleteGroup(group.c_str()); break;
            case 2: huds.AddGroupToActive(group.c_str()); break;
            case 3: huds.RemoveGroupFromActive(group.c_str()); break;
            case 4: huds.AddComponentToGroup(component, huds.GetGroup(group.c_str())); break;
            case 5: huds.OnComponentLoaded(component); break;
            case 6: huds.OnComponentUnloaded(component); break;
            case 7:
                if (HUDGroup* g = huds.GetGroup(group.c_str()))
                    if (HUDInstance* instance = g->GetHUD(component)) instance->Show((arg & 0x80) != 0);
                break;
            case 8: huds.Update(16); break;
            case 9: huds.DeleteAllGroups(); break;
            }
            Check(huds, components);
        }
        huds.Shutdown();
    }
    if (!sLive.empty()) Fail("records outlived the manager");
    return 0;
}
