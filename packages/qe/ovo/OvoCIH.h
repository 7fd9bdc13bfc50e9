#pragma once
// Clip handles: the collected value that stands for a placed clip, button or text field. The
// value layer needs its name, its state, its zombie counter and whether it still has an
// instance; instances, display lists, members and the clip protocol join with the display-list
// and clip files, which build on these fields.

#include <cstdint>

#include "ovo/OvoValue.h"
#include "ovo/QeStringC.h"

class OvoCharacterInst;
class OvoRenderItem;

class OvoCIH : public OvoValueGC {
public:
    OvoCIH();  // no instance; never in the release vector
    void RegisterReferences() override {}
    void DestroyGCPointers() override {}

    ~OvoCIH() override;  // deletes the instance it shows
    // Shows inst from now on (the old instance is deleted); null shows nothing.
    void SetCharacterInst(OvoCharacterInst* inst);
    void ClearCIH() { SetCharacterInst(nullptr); }
    // Taken off its display list: loads into it are cancelled, it is cleared, it becomes
    // undefined unless its state is set, and the list's reference is dropped. Queued actions,
    // focus and button inputs join with the action queue and input files.
    void Remove();
    // The render item carries the depth for drawing (16 bits); the handle keeps the full value,
    // which survives a change of instance and serves handles without an item. Writes go here.
    int32_t GetDepth() const { return mnDepth; }
    void SetDepth(int32_t depth);
    OvoRenderItem* GetRenderItem() const;

    int GetCIHState() const { return mbCIHState; }
    void SetCIHState(int state) { mbCIHState = uint32_t(state) & 3u; }
    int GetZombieCount() const { return mnZombieCounter; }
    void IncZombieCount() { if (mnZombieCounter < 0xFFFF) ++mnZombieCounter; }
    void DecZombieCount() { if (mnZombieCounter > 0) --mnZombieCounter; }

    QeStringC mMyName;
    OvoCharacterInst* mpCharacterInst = nullptr;  // owned
    OvoCIH* mpParent = nullptr;  // the clip holding this one, kept by the display list; null at a level
    OvoCIH* mpPrev = nullptr;    // siblings in the display list, in ascending depth
    OvoCIH* mpNext = nullptr;
    // The controllers (`OvoInputController`) behind the clip's last pointer events.
    uint8_t mRollOverController = 0, mRollOutController = 0, mPressController = 0, mReleaseController = 0;
    int32_t mnDepth = 0;                          // the instance depth: a level clip's level
    uint32_t mbCIHState : 2;                      // 1: lingering, 3: zombie
    uint32_t mbInRemList : 1;
    uint32_t mnZombieCounter : 16;                // script functions made in the clip still alive
    uint32_t mbASChange : 1;                      // a script took over the transform: timeline moves ignored

protected:
    explicit OvoCIH(uint8_t kind);
};

// The handle of no clip: the undefined clip handle `gpUndefinedCIH` is one.
class OvoCIHNone : public OvoCIH {
public:
    OvoCIHNone();
    ~OvoCIHNone() override;
};
