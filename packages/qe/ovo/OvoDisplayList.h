#pragma once
// Display lists: the chain of a clip's (or the level list's) child handles in ascending depth.
// Depths of 16384 and above belong to clips made by scripts. The chain holds a reference on
// each linked handle; every change of order is reported to the render tree so that its root
// follows the first level.

#include <cstdint>

#include "ovo/OvoCIH.h"

class QeStringC;
class OvoPseudoDisplayList;
struct OvoCharacter;
struct OvoCXForm;
struct OvoMatrix;
struct OvoMatrixBE;
struct OvoEventActionSet;
struct OvoControlPlaceObject2;
struct OvoPseudoCIH_t;
struct OvoUint32CXForm;

class OvoDisplayListState {
public:
    // With a name: the first undefined handle of that name (defined handles are skipped).
    // Otherwise, or when there is none: the handle at depth, and in *predecessor the last
    // handle of lower depth (null when none).
    OvoCIH* findInst(int32_t depth, const QeStringC* name, OvoCIH** predecessor) const;
    OvoCIH* findInst(int32_t depth) const { return findInst(depth, nullptr, nullptr); }

    // Links h after predecessor (at the head for none) and takes a reference on it.
    OvoCIH* insert(OvoCIH* predecessor, OvoCIH* h);
    // Links h in front of any handle already at depth, then gives it that depth.
    OvoCIH* insert(int32_t depth, OvoCIH* h);
    // A new handle showing a new instance of character (none: an empty level instance) under
    // parent, linked at depth in front of any handle there. Null when a pool is out.
    OvoCIH* insert(int32_t depth, OvoCharacter* character, OvoCIH* parent);
    // Unlinks h; the reference the chain held is the caller's to drop.
    void removeItem(OvoCIH* h);
    void swapDepths(OvoCIH* a, OvoCIH* b);
    // Moves h to depth, in front of the handle there.
    void ChangeDepth(int32_t depth, OvoCIH* h);
    // Reports each linked handle to the collector on behalf of owner: a clip reached only
    // through its parent's chain (an unnamed one, or one whose name now means another value)
    // stays alive while it is linked.
    void RegisterReferences(OvoValue* owner);

    OvoCIH* pHead = nullptr;

private:
    void Unlink(OvoCIH* h);
    void LinkAfter(OvoCIH* predecessor, OvoCIH* h);
};

// A clip's children (or the level list). Removal defers the release of a handle that scripts
// still hold to the animation target's removal list.
class OvoDisplayList {
public:
    OvoDisplayListState* getState() { return &mState; }

    // The handle for a placement at depth: a new one, a defined one already there (reused, not
    // new), or an undefined one of that name revived at depth. Null when nothing can be made, or
    // when parent already sits kOvoMaxClipNesting deep (reported once).
    OvoCIH* instantiateCharacter(int32_t depth, OvoCharacter* character, const QeStringC* name, OvoCIH* parent,
                                 bool replace, int32_t clipDepth, bool* isNew);
    // The core placement; h given: that handle is updated instead. Colour, matrix and events
    // apply when given. A new sprite or movie takes initObject's members, then its class.
    OvoCIH* placeObject(OvoCIH* h, int32_t depth, OvoCharacter* character, const QeStringC* name, OvoCIH* parent,
                        bool replace, int32_t clipDepth, float ratio, const OvoCXForm* cxform, const OvoMatrix* matrix,
                        const OvoEventActionSet* events, OvoValue* initObject = nullptr);
    OvoCIH* placeObjectNCXForm(OvoCIH* h, int32_t depth, OvoCharacter* character, const QeStringC* name, OvoCIH* parent,
                               bool replace, int32_t clipDepth, float ratio, const OvoUint32CXForm* cxform,
                               const OvoMatrixBE* matrix, const OvoEventActionSet* events);
    // The timeline's placement: a new character (id checked against the owning root), or a move
    // of the handle at the depth unless a script took over its transform.
    OvoCIH* placeObject(const OvoControlPlaceObject2& q, OvoCIH* parent);
    OvoCIH* placeObject(const OvoPseudoCIH_t& entry, OvoCIH* parent);  // a seek's placement
    // Nothing for none or an undefined handle.
    void removeObject(OvoCIH* h);
    void removeObject(int32_t depth) { removeObject(mState.findInst(depth)); }
    // Removes whatever handle is first at h's depth (h itself only when none precedes it there).
    void removeClonedObject(OvoCIH* h) { if (h) removeObject(h->GetDepth()); }
    void AddToDelayReleaseList(OvoCIH* h);
    // Removes every handle; with clearRoots they also lose their root count and instance.
    void clear(bool clearRoots);
    // Ticks every sprite, movie and button; on the level list only the levels whose bit (depth
    // modulo 64; 32 and above never) is set in levels. Whether any of them stays dirty.
    bool tick(uint32_t levels, bool isLevelList);
    // Merges a seek's pseudo list: handles the target frame keeps stay (updated) or are
    // replaced, missing ones are placed, and with keepUnlisted false the others are removed.
    // Handles at depths of 16384 and above, and all after them, always stay.
    void mergeState(OvoPseudoDisplayList* pseudo, bool keepUnlisted);
    void ReplaceDisplyListItem(OvoCIH* h, const OvoPseudoCIH_t& entry, OvoCIH* parent);
    OvoCIH* AddToDisplayList(const OvoPseudoCIH_t& entry, OvoCIH* parent);

    OvoDisplayListState mState;
};

// A render item linked or moved: its deletion mark is cleared and the render tree told, whose
// root becomes the item of the first level.
void OvoItemMoved(OvoCIH* h);
