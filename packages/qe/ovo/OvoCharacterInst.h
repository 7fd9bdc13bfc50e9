#pragma once
// Character instances: what a clip handle shows, one class per kind of character. Sprites and
// movies carry their timeline state and the display list of their children; the animation
// instance is the root of a loaded movie file.

#include <cstddef>
#include <cstdint>

#include "ovo/OvoDisplayList.h"
#include "ovo/OvoLoader.h"

struct OvoCharacter;
struct OvoCharacterAnimation;
class OvoRenderItem;
struct OvoEventActionSet;
class OvoNativeHash;

// The character type an instance shows; 15 for a level (an instance of no character).
enum OvoCharacterInstType : int32_t {
    OvoCharacterInstType_Shape = 1,
    OvoCharacterInstType_Text = 2,
    OvoCharacterInstType_Button = 4,
    OvoCharacterInstType_Sprite = 5,
    OvoCharacterInstType_Morph = 8,
    OvoCharacterInstType_Animation = 9,
    OvoCharacterInstType_StaticText = 10,
    OvoCharacterInstType_Level = 15,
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

    OvoRenderItem* GetRenderItem() const { return mpRenderItem; }
    void SetRenderItem(OvoRenderItem* item);  // counted
    // Matrix, colour transform, clip depth and visibility of other's item.
    void CopyRenderDataFrom(const OvoCharacterInst& other);
    // The same plus the depth, and other's member table moves here (this one's is dropped), so
    // a clip shown by a new instance keeps its place, look and members.
    void MoveRenderDataFrom(OvoCharacterInst& other);

    OvoCharacterInstType meType;
    OvoCharacter* mpCharacter;  // in the movie image; null for an empty clip
    OvoRenderItem* mpRenderItem = nullptr;  // counted; null without a target or for a kind without items
    // The instance's own members (named children, handlers, script variables); clips, movies,
    // buttons and levels get one at creation, text fields when first needed.
    OvoNativeHash* mpNativeHash = nullptr;
    OvoNativeHash* GetOrMakeNativeHash(int capacity = 8);  // null when the pool is out
    void ForceCleanNativeHash();
    // Blend mode 1-14 (0: never set); the flags spare the drawing walk a look at the mode and filters.
    uint32_t GetBlendMode() const { return mnBlendMode; }
    void SetBlendMode(uint32_t mode) { mnBlendMode = mode; }
    uint32_t mnBlendMode = 0;
    bool mbHasBlendMode = false;
    bool mbHasFilters = false;
};

// The instance kind for the character: a level instance for none, null for a type that has no
// instance (fonts, sounds, bitmaps, ...) or when the pool is out.
OvoCharacterInst* OvoCreateCharacterInst(OvoCharacter* character);

// Sprites and movie roots: a timeline and the display list of their children, which goes with
// the instance.
class OvoCharacterSpriteInstBase : public OvoCharacterInst {
public:
    OvoCharacterSpriteInstBase(OvoCharacterInstType type, OvoCharacter* character) : OvoCharacterInst(type, character) {}
    ~OvoCharacterSpriteInstBase() override { mDisplayList.clear(false); }

    int32_t mnFrame = -1;  // -1 until the first frame is entered
    uint32_t mnObjectClipActions = 0;  // union of the clip-event bits of its clip actions (24 bits)
    bool mbJustLoaded = true;
    bool mbIsPlaying = true;
    uint8_t mnIsCustomControl = 0;
    const OvoEventActionSet* mpClipActions = nullptr;  // the placement's, not owned
    OvoDisplayList mDisplayList;
    int32_t mnGotoAnded = 0;  // -frame while a tick queues the frame's actions, then the frame
    uint32_t mnFramesTicked = 0;  // frame steps taken, for tests and the debug overlay
};

enum OvoCharacterButtonRecordState : int32_t {
    OvoButtonState_None = 0,
    OvoButtonState_Up = 1,
    OvoButtonState_Over = 2,
    OvoButtonState_Down = 4,
    OvoButtonState_HitTest = 8,
};

class OvoCharacterButtonInst : public OvoCharacterInst {
public:
    explicit OvoCharacterButtonInst(OvoCharacter* character) : OvoCharacterInst(OvoCharacterInstType_Button, character) {}
    ~OvoCharacterButtonInst() override { mDisplayList.clear(false); }
    OvoCharacterButtonRecordState mnState = OvoButtonState_None;
    OvoDisplayList mDisplayList;
};

class OvoCharacterMorphInst : public OvoCharacterInst {
public:
    explicit OvoCharacterMorphInst(OvoCharacter* character) : OvoCharacterInst(OvoCharacterInstType_Morph, character) {}
    float mfRatio = 0;
};

class OvoRenderItemDynamicText;

// A dynamic text field: the layout results the host hands back. The field's own state lives in
// its render item (OvoTextField.h); the accessors below read and write it there and answer
// neutral values (0, nothing done) when the field has no item.
class OvoCharacterTextInst : public OvoCharacterInst {
public:
    explicit OvoCharacterTextInst(OvoCharacter* character) : OvoCharacterInst(OvoCharacterInstType_Text, character) {}
    OvoRenderItemDynamicText* GetTextItem() const;
    uint32_t GetStateFlags() const;
    void SetStateFlags(uint32_t flags);    // or
    void ClearStateFlags(uint32_t flags);  // and not
    // 24 bits of colour with 255 in the top byte; a set keeps only the low 24 bits.
    uint32_t GetBackgroundColor() const;
    void SetBackgroundColor(uint32_t colour);
    uint32_t GetBorderColor() const;
    void SetBorderColor(uint32_t colour);
    int32_t mnMaxScroll = 0;
    float mfTextWidth = 0, mfTextHeight = 0, mfLength = 0;
};

// The display list of a sprite, movie or button instance; null for the other kinds.
OvoDisplayList* OvoDisplayListOf(OvoCharacterInst* inst);

class OvoCharacterAnimationInst : public OvoCharacterSpriteInstBase {
public:
    OvoCharacterAnimationInst(OvoCharacterAnimation* root, const OvoSharedPtr<OvoFile>& file);
    // The movie's init actions and class exports are marked to run again for its next instance.
    ~OvoCharacterAnimationInst() override;

    // The movie's script version: the digit at byte 11 of the image when byte 10 is ':', else 6.
    int GetSwfVersion() const;
    uint32_t GetMillisecondsPerFrame() const;

    OvoSharedPtr<OvoFile> mFile;  // keeps the image while the instance shows it
    uint32_t mnLeftoverTime = 0;  // milliseconds short of the next frame
};

// The animation instance a clip shows, or null when it shows none.
OvoCharacterAnimationInst* OvoAnimationInstOf(const OvoCharacterInst* inst);
