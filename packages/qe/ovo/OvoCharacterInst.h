#pragma once
// Character instances: what a clip handle shows. So far the animation instance the linker sets on
// a clip when a movie attaches, with the fields the linker and the frame step use (current frame,
// just-loaded flag, leftover milliseconds, the movie's frame time and script version). Display
// lists, the timeline and the other instance kinds join with the clip files, which build on these.

#include <cstddef>
#include <cstdint>

#include "ovo/OvoLoader.h"

struct OvoCharacter;
struct OvoCharacterAnimation;
class OvoRenderItem;

enum OvoCharacterInstType : int32_t {
    OvoCharacterInstType_None = 0,
    OvoCharacterInstType_Animation = 1,
};

class OvoCharacterInst {
public:
    // Makes the render item (a level item for no character) while a simulation target exists.
    OvoCharacterInst(OvoCharacterInstType type, OvoCharacter* character);
    virtual ~OvoCharacterInst();  // releases the render item
    OvoCharacterInst(const OvoCharacterInst&) = delete;
    OvoCharacterInst& operator=(const OvoCharacterInst&) = delete;
    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;

    OvoCharacterInstType GetType() const { return meType; }
    virtual bool HasPropertyTable() const { return false; }
    // One frame of the instance's timeline; the clip files give it its places and scripts.
    virtual void tick() {}

    OvoRenderItem* GetRenderItem() const { return mpRenderItem; }
    void SetRenderItem(OvoRenderItem* item);  // counted

    OvoCharacterInstType meType;
    OvoCharacter* mpCharacter;  // in the movie image; null for an empty clip
    OvoRenderItem* mpRenderItem = nullptr;  // counted; null without a target or for a kind without items
};

// Makes an empty instance (no character) or null when the pool is out.
OvoCharacterInst* OvoCreateCharacterInst(OvoCharacter* character);

class OvoCharacterAnimationInst : public OvoCharacterInst {
public:
    OvoCharacterAnimationInst(OvoCharacterAnimation* root, const OvoSharedPtr<OvoFile>& file);

    // The movie's script version: the digit at byte 11 of the image when byte 10 is ':', else 6.
    int GetSwfVersion() const;
    uint32_t GetMillisecondsPerFrame() const;
    void ResetInitActions() { mnInitActionsRun = 0; }
    // Moves to the next frame, back to the first after the last.
    void tick() override;

    OvoSharedPtr<OvoFile> mFile;  // keeps the image while the instance shows it
    int32_t mnFrame = -1;
    bool mbJustLoaded = false;
    uint32_t mnLeftoverTime = 0;  // milliseconds short of the next frame
    int32_t mnInitActionsRun = 0;
    uint32_t mnFramesTicked = 0;
};

// The animation instance a clip shows, or null when it shows none.
OvoCharacterAnimationInst* OvoAnimationInstOf(const OvoCharacterInst* inst);
