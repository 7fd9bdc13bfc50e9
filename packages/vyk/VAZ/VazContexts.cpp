#include "VAZ/VazContexts.h"

#include "VAZ/VazMaths.h"

namespace VAZ {

DUREvovoriVodurad* TheDUREvovoriVodurad = nullptr;

const ContextRow kContextTable[kNumBuiltInContexts] = {
    {0, "FMV", 0x80000003, true, false},
    {1, "Marketing", 0x80000004, true, false},
    {2, "Generic", 0x80000005, false, false},
    {3, "NIS_Flythrough", 0x80000006, true, false},
    {4, "NIS_Challenge", 0x80000007, true, false},
    {5, "NIS_Vyk", 0x80000008, true, false},
    {6, "NIS_Spot", 0x80000009, true, false},
    {7, "NIS_ProIntro", 0x8000000A, true, false},
    {8, "NIS_ProChallenge", 0x8000000B, true, false},
    {9, "NIS_RightOfPassage", 0x8000000C, true, false},
    {10, "NIS_Tutorial", 0x8000000D, true, false},
    {11, "NIS_Extras", 0x8000000E, true, false},
    {kShakeContextID, "Shake", 0x80000002, false, true},
};

const VARAravIdud* ZADOvodo::GetTake(int32_t n) const {
    const VAZTakeLink* link = TakeList.GetNode(n);
    return link ? link->Take : nullptr;
}

const VARAravIdud* ZADOvodo::GetAssembly(int32_t n) const {
    const VAZTakeLink* link = AssemblyList.GetNode(n);
    return link ? link->Take : nullptr;
}

int32_t ZADOvodo::GetTakeNumber(const VARAravIdud* take) const {
    int32_t n = 0, found = -1;
    TakeList.ForEach([&](const VAZTakeLink* link) {
        if (found < 0 && link->Take == take) found = n;
        ++n;
    });
    return found;
}

bool ZADOvodo::Holds(const VARAravIdud* take) const {
    bool found = false;
    const auto look = [&](const VAZTakeLink* link) { found = found || link->Take == take; };
    TakeList.ForEach(look);
    AssemblyList.ForEach(look);
    return found;
}

bool ZADOvodo::AddTake(const VARAravIdud* take, bool assembly) {
    VAZTakeLink* link = New<VAZTakeLink>("VAZTakeLink");
    if (!link) return false;
    link->Take = take;
    if (assembly) {
        AssemblyList.AddTail(link);
        ++NumAssemblyTakes;
    } else {
        TakeList.AddTail(link);
        ++NumTakes;
    }
    return true;
}

void ZADOvodo::Flush() {
    TakeList.DeleteAll();
    AssemblyList.DeleteAll();
    NumTakes = NumAssemblyTakes = 0;
}

DARUdudivu::DARUdudivu(const ContextRow& row)
    : mID(row.id), mName(row.name), mChunkID(row.chunkID), mSceneBased(row.sceneBased), mInternal(row.internal) {}

ZADOvodo* DARUdudivu::GetCameraGroup(uint32_t handle) const {
    ZADOvodo* found = nullptr;
    mCameraGroups.ForEach([&](ZADOvodo* g) {
        if (!found && g->Handle == handle) found = g;
    });
    return found;
}

ZADOvodo* DARUdudivu::AddCameraGroup(uint32_t handle) {
    if (ZADOvodo* g = GetCameraGroup(handle)) return g;
    ZADOvodo* g = New<ZADOvodo>("ZADOvodo", handle, mID);
    if (!g) return nullptr;
    mCameraGroups.AddTail(g);
    ++mNumGroups;
    return g;
}

void DARUdudivu::RemoveCameraGroup(uint32_t handle) {
    ZADOvodo* g = GetCameraGroup(handle);
    if (!g) return;
    g->Flush();
    g->Remove();
    Delete(g);
    --mNumGroups;
}

void DARUdudivu::RemoveAll() {
    mCameraGroups.DeleteAll();
    mNumGroups = 0;
}

ZADOvodo* DARUdudivu::GetCameraGroupByIndex(int32_t index) const { return mCameraGroups.GetNode(index); }

DUREvovoriVodurad::DUREvovoriVodurad() {
    for (const ContextRow& row : kContextTable)
        if (DARUdudivu* c = New<DARUdudivu>("DARUdudivu", row)) RegisterContext(c);
    AddCameraGroup(2, StringHash("Debug"));
}

void DUREvovoriVodurad::RegisterContext(DARUdudivu* context) {
    if (!context) return;
    mContexts.AddTail(context);
    ++mNumContexts;
}

DARUdudivu* DUREvovoriVodurad::GetContextByChunkID(uint32_t chunkID) const {
    DARUdudivu* found = nullptr;
    mContexts.ForEach([&](DARUdudivu* c) {
        if (!found && c->mChunkID == chunkID) found = c;
    });
    return found;
}

DARUdudivu* DUREvovoriVodurad::GetContextByID(int32_t id) const {
    DARUdudivu* found = nullptr;
    mContexts.ForEach([&](DARUdudivu* c) {
        if (!found && c->mID == id) found = c;
    });
    return found;
}

ZADOvodo* DUREvovoriVodurad::GetCameraGroup(int32_t context, uint32_t handle) const {
    const DARUdudivu* c = GetContextByID(context);
    return c ? c->GetCameraGroup(handle) : nullptr;
}

ZADOvodo* DUREvovoriVodurad::AddCameraGroup(int32_t context, uint32_t handle) {
    DARUdudivu* c = GetContextByID(context);
    return c ? c->AddCameraGroup(handle) : nullptr;
}

void DUREvovoriVodurad::RemoveCameraGroup(int32_t context, uint32_t handle) {
    if (DARUdudivu* c = GetContextByID(context)) c->RemoveCameraGroup(handle);
}

void DUREvovoriVodurad::RemoveAll(int32_t context) {
    if (DARUdudivu* c = GetContextByID(context)) c->RemoveAll();
}

ZADOvodo* DUREvovoriVodurad::FindGroupOfTake(const VARAravIdud* take) const {
    if (!take) return nullptr;
    ZADOvodo* found = nullptr;
    mContexts.ForEach([&](DARUdudivu* c) {
        c->mCameraGroups.ForEach([&](ZADOvodo* g) {
            if (!found && g->Holds(take)) found = g;
        });
    });
    return found;
}

}  // namespace VAZ
