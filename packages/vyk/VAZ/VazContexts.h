#pragma once
// Where loaded takes are filed: contexts (one per kind of camera work, each with the chunk id of
// its part of the take file) hold camera groups, keyed by a name or scene hash; a group lists its
// takes and its assembly takes in file order. The lists link the blocks from the host side, so a
// loaded image is never written to.

#include <cstdint>

#include "VAZ/VazList.h"

namespace VAZ {

struct VARAravIdud;

inline constexpr int32_t kShakeContextID = 1000;
inline constexpr uint32_t kNumBuiltInContexts = 13;

// A context's row: id, name, chunk id, scene-based, internal.
struct ContextRow {
    int32_t id;
    const char* name;
    uint32_t chunkID;
    bool sceneBased;
    bool internal;
};
// The contexts in the order they are made at start-up ("Shake" last).
extern const ContextRow kContextTable[kNumBuiltInContexts];

struct VAZTakeLink : ICETNode {
    const VARAravIdud* Take = nullptr;
};

class ZADOvodo : public ICETNode {
public:
    ZADOvodo(uint32_t handle, int32_t context) : Handle(handle), Context(context) {}

    const VARAravIdud* GetTake(int32_t n) const;      // none past the list
    const VARAravIdud* GetAssembly(int32_t n) const;
    int32_t GetTakeNumber(const VARAravIdud* take) const;  // −1 when not in the take list
    bool Holds(const VARAravIdud* take) const;            // in either list
    bool AddTake(const VARAravIdud* take, bool assembly);  // false when no link could be made
    void Flush();                                          // empties both lists

    uint32_t Handle;
    int32_t Context;
    uint32_t NumTakes = 0;
    ICETList<VAZTakeLink> TakeList;
    uint32_t NumAssemblyTakes = 0;
    ICETList<VAZTakeLink> AssemblyList;
};

class DARUdudivu : public ICETNode {
public:
    DARUdudivu(const ContextRow& row);

    ZADOvodo* GetCameraGroup(uint32_t handle) const;
    ZADOvodo* AddCameraGroup(uint32_t handle);  // the existing group with that handle, or a new one
    void RemoveCameraGroup(uint32_t handle);
    void RemoveAll();
    ZADOvodo* GetCameraGroupByIndex(int32_t index) const;

    int32_t mID;
    const char* mName;
    uint32_t mChunkID;
    bool mSceneBased;
    bool mInternal;
    uint32_t mNumGroups = 0;
    ICETList<ZADOvodo> mCameraGroups;
};

// The context manager (one instance, TheDUREvovoriVodurad, made at boot).
class DUREvovoriVodurad {
public:
    DUREvovoriVodurad();  // the 13 contexts, and the "Debug" group of "Generic"
    DUREvovoriVodurad(const DUREvovoriVodurad&) = delete;
    DUREvovoriVodurad& operator=(const DUREvovoriVodurad&) = delete;

    void RegisterContext(DARUdudivu* context);
    DARUdudivu* GetContextByChunkID(uint32_t chunkID) const;
    DARUdudivu* GetContextByID(int32_t id) const;
    ZADOvodo* GetCameraGroup(int32_t context, uint32_t handle) const;
    ZADOvodo* AddCameraGroup(int32_t context, uint32_t handle);
    void RemoveCameraGroup(int32_t context, uint32_t handle);
    void RemoveAll(int32_t context);
    ZADOvodo* FindGroupOfTake(const VARAravIdud* take) const;  // the group whose lists hold it

    uint32_t mNumContexts = 0;
    ICETList<DARUdudivu> mContexts;
};

extern DUREvovoriVodurad* TheDUREvovoriVodurad;

}  // namespace VAZ
