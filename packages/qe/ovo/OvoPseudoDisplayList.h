#pragma once
// The pseudo display list of a frame seek: per depth, what the target frame needs there (the
// place or removal control that last touched it, with its accumulated moves). The jump replays
// the frames passed into it, merges it into the real list (OvoDisplayList::mergeState) and
// destroys it. Everything comes from the non-collected pool; the data points into the movie's
// controls, which outlive the list.

#include <cstddef>
#include <cstdint>

class OvoCIH;
struct OvoCharacter;
struct OvoControl;
struct OvoControlPlaceObject2;
struct OvoMatrixBE;
struct OvoEventActionSet;

struct OvoPseudoData_t {
    OvoPseudoData_t(const OvoControlPlaceObject2& q, int32_t frame, OvoCharacter* character);
    void Update(const OvoControlPlaceObject2& q);  // a later move at the same depth
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory, size_t size) noexcept;

    OvoCharacter* pCharacter;              // none for a pure move
    const OvoMatrixBE* matrix = nullptr;   // in the control
    const OvoControlPlaceObject2* ncxform = nullptr;  // the control holding the packed words
    const OvoEventActionSet* pActions = nullptr;
    float fRatio = 0;
    int32_t eFlags = 0;
    uint32_t nFrameAndClip = 0;  // frame created in the upper 16 bits, clip depth in the lower
    int32_t FrameCreated() const { return int32_t(nFrameAndClip >> 16); }
    int16_t ClipDepth() const { return int16_t(nFrameAndClip & 0xFFFF); }
};

struct OvoPseudoCIH_t {
    // Null when the pool is out.
    static OvoPseudoCIH_t* Create(const OvoControl* control, int32_t frame, int32_t depth, OvoCharacter* character);
    static void Destroy(OvoPseudoCIH_t* entry);
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory, size_t size) noexcept;
    bool IsRemoval() const;

    const OvoControl* pControl = nullptr;  // a PlaceObject2 or RemoveObject2
    OvoPseudoData_t* pControlInfo = nullptr;  // owned; PlaceObject2 only
    int32_t nDepth = 0;
    OvoPseudoCIH_t* pNext = nullptr;
    OvoPseudoCIH_t* pPrev = nullptr;
};

class OvoPseudoDisplayList {
public:
    explicit OvoPseudoDisplayList(OvoCIH* parent);  // the sentinel; check IsValid
    ~OvoPseudoDisplayList();
    OvoPseudoDisplayList(const OvoPseudoDisplayList&) = delete;
    OvoPseudoDisplayList& operator=(const OvoPseudoDisplayList&) = delete;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory, size_t size) noexcept;

    bool IsValid() const { return pHead != nullptr; }
    // The entry at depth (null when none) and the last entry of lower depth (the sentinel when none).
    void FindInst(int32_t depth, OvoPseudoCIH_t** predecessor, OvoPseudoCIH_t** found) const;
    void Insert(OvoPseudoCIH_t* entry);  // replaces an entry at the same depth; null is ignored
    void Insert(OvoPseudoCIH_t* after, OvoPseudoCIH_t* entry);
    void Remove(OvoPseudoCIH_t* entry);
    void ClearList();
    OvoPseudoCIH_t* First() const { return pHead ? pHead->pNext : nullptr; }

    OvoPseudoCIH_t* pHead = nullptr;  // sentinel
    OvoCIH* pParentCIH;
};
