#pragma once
// Clip handles: the collected value that stands for a placed clip, button or text field. It owns
// the instance it shows, links into its parent's display list, and carries the timeline protocol:
// the frame step of dirty clips, frame jumps, clip events and the button states. Member tables
// and the class protocol join with the member files.

#include <cstdint>

#include "ovo/OvoValue.h"
#include "ovo/QeStringC.h"

class OvoCharacterInst;
class OvoRenderItem;
class OvoDisplayListState;
class OvoNativeHash;
struct OvoMatrix;
struct OvoRect {
    float left, top, right, bottom;
};
struct OvoCharacter;
struct OvoMovie;

// Clip-event flags, shared by the onClipEvent blocks, the instance's union and the queue calls.
enum : uint32_t {
    kOvoClipEvent_Load = 0x1,
    kOvoClipEvent_EnterFrame = 0x2,
    kOvoClipEvent_Unload = 0x4,
    kOvoClipEvent_Initialize = 0x200,
    kOvoClipEvent_KeyPress = 0x20000,
    kOvoClipEvent_Construct = 0x40000,
    kOvoClipEvent_MemberMask = 0xBFDFF,  // events that can be found as members
    kOvoClipEvent_InputMask = 0xBFCF8,   // pointer, key, button and wheel events
};
inline constexpr uint32_t gNullInput = 0;
// Clips nest at most this deep (the drawing walk's clip stack); deeper placements are refused.
inline constexpr int kOvoMaxClipNesting = 128;

class OvoCIH : public OvoValueGC {
public:
    OvoCIH();  // no instance; never in the release vector
    // A handle showing a new instance of character (none: an empty level instance) under parent;
    // clips and buttons start dirty and mark their ancestors, text and shapes start clean.
    OvoCIH(OvoCharacter* character, OvoCIH* parent);
    void RegisterReferences() override;  // the parent, the member table and the children
    void DestroyGCPointers() override {}
    void Release() override;  // a zombie's last reference belongs to the zombie vector and stays
    bool GetHasClass() const override { return mbHasClass; }
    void SetHasClass(int hasClass) override { mbHasClass = hasClass ? 1 : 0; }

    // The instance's member table (null without instance or table).
    OvoNativeHash* GetNativeHashVirtual() override;
    bool ContainsNativeHashVirtual() const override;
    // Built-in properties and handler members (OvoClipMembers.cpp): a lookup answers null for a
    // name that is not built in, a set answers 0 to let the caller store an ordinary member.
    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    int objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) override;
    enum ProceduralProperty {
        kProp_X, kProp_Y, kProp_XScale, kProp_YScale, kProp_Width, kProp_Height, kProp_Rotation, kProp_Alpha,
        kProp_TR, kProp_TG, kProp_TB, kProp_Visible, kProp_Z, kProp_YRot, kProp_XRot, kProp_Number,
    };
    float GetProceduralProperty(int property) const;
    void SetProceduralProperty(int property, float value, bool fromScript);
    // Bounds in the parent's space ({0,0,0,0} when empty) and on the stage (empty left as is).
    void GetBoundingRect(OvoRect* rect) const;
    void GetGlobalBoundingRect(OvoRect* rect) const;
    void ExtendBoundingRect(const OvoMatrix& parent, OvoRect* rect) const;
    static uint32_t GetBlendModeValue(const QeStringC& name);  // 1-14, 1 for an unknown name

    // Stands for the laid-out text of an empty field; never handed to the host.
    static void* const sEmptyAssetString;
    // A text field's host text brought up to date with its text (parent: the clip holding it,
    // whose movie names the field's font). Nothing for other kinds.
    void EnsureStringAllocated(OvoCIH* parent);
    // Host texts of this handle and, for sprites and movies, of every descendant are given
    // back; a field that had one is marked to be laid out anew.
    void DeallocAssetStringRecursive();

    ~OvoCIH() override;  // deletes the instance it shows
    // Shows inst from now on (the old instance is deleted); null shows nothing. With
    // moveRenderData the new instance takes the old one's place, look and member table.
    void SetCharacterInst(OvoCharacterInst* inst, bool moveRenderData = false);
    // Off the stage: not ticked any more, forgotten by the input state, its new-instance entries
    // and (for a movie) timers go, a live sprite's unload blocks and onUnload member run, its
    // members are cleared, and the instance is deleted (with replaceInst an empty instance keeps
    // its place). A movie whose script functions still live becomes a zombie instead (state 1)
    // while the zombie vector has room; without room it is reported and cleared (state 2).
    void ClearCIH(bool replaceInst = false);
    // Taken off its display list: loads into it are cancelled, it stops being focused or
    // pressed, its queued actions go, it is cleared, it becomes undefined unless its state is
    // set, and the list's reference is dropped.
    void Remove(bool replaceInst = false);
    // A script-made child: character placed at depth under this clip, with the clip actions of
    // templateOwner's instance and initObject's members. Null when nothing was placed.
    OvoCIH* InsertChild(OvoCIH* templateOwner, OvoCharacter* character, int32_t depth, const QeStringC* name,
                        OvoValue* initObject);
    // replacement takes old's name, look and place in this clip's list; old is released later.
    void ReplaceZombieChild(OvoCIH* old, OvoCIH* replacement);
    // The clip masking this one (null: none). A clip has one mask and masks one clip; setting a
    // mask undoes both sides' earlier links. The mask keeps the matrix of this clip's parents.
    OvoCIH* GetMask() const;
    void SetMask(OvoCIH* mask);
    void ClearMaskLinks();  // as a mask and as a masked clip
    // Runs the class constructor registered for the character's export (sprites and movies
    // the timeline placed); the member table inherits from the clip class in any case.
    void AssociateInstToClass();
    // Records the event members found along the prototype chain; whether one is an input event.
    bool FindAndSetEvents();

    void SetDirtyState(bool dirty, bool propagate);
    bool GetDirty() const { return mbDirty; }
    // One frame step; the dirty flag afterwards. A clean handle is not stepped.
    bool tick();
    // Moves the playhead to the 0-based frame: the next frame applies its controls, any other is
    // replayed into a pseudo list and merged. The new frame's actions are queued.
    void jumpToFrame(int32_t frame);
    void SetIsPlaying(bool playing);
    // gotoAndPlay / gotoAndStop: argument 0 on the interpreter stack, 1-based or a label.
    OvoValue* _gotoAndX(OvoValue* thisValue, int nArgs, bool play);
    // Queues (or, for unload, initialize and construct, runs) the onClipEvent blocks of one
    // event; true when something was queued or run. Event members come with member tables.
    bool queueClipEvents(uint32_t flag, uint32_t input, bool withMember);
    bool HasClipEvent(uint32_t flags) const;
    bool HasEventMember(uint32_t flags) const;  // a handler member of one of the events is set
    bool HasEvent(uint32_t flags) const { return HasClipEvent(flags) || HasEventMember(flags); }
    // A button shows the records of state (nothing when it already does).
    void gotoState(int32_t state);

    OvoDisplayListState* GetDisplayListState() const;
    OvoCIH* GetFirstChild() const;
    const OvoMovie* GetMovie() const;  // the timeline of a sprite or movie instance, else null
    bool IsAnimationInst() const;
    bool IsLevelInst() const;
    int GetParentCount() const;
    int32_t GetDepthOfParentAt(int i) const;  // 0: the root, GetParentCount(): this handle; -1 past it
    bool CheckIfHigher(const OvoCIH* other) const;
    bool IsParent(const OvoCIH* p) const;
    bool IsVisible() const;  // false when it or an ancestor has _visible 0
    // m, then from's matrix and each ancestor's: from's local space to the stage.
    static void MultParentMatrix(const OvoCIH* from, OvoMatrix& m);
    // The nearest handle from this one up whose instance is a movie or a level; for the
    // undefined clip, the root of level 0.
    OvoCIH* GetRootAnimation();
    // The render item carries the depth for drawing (16 bits); the handle keeps the full value,
    // which survives a change of instance and serves handles without an item. Writes go here.
    int32_t GetDepth() const { return mnDepth; }
    void SetDepth(int32_t depth);
    OvoRenderItem* GetRenderItem() const;

    int GetCIHState() const { return mbCIHState; }
    void SetCIHState(int state) { mbCIHState = uint32_t(state) & 3u; }
    int GetZombieCount() const { return mnZombieCounter; }
    void IncZombieCount() { if (mnZombieCounter < 0xFFFF) ++mnZombieCounter; }
    void DecZombieCount();  // a zombie whose count reaches 0 is let go

    QeStringC mMyName;
    QeStringC mszDropTarget;  // the slash path of the clip the dragged clip was last dropped on
    float mfRot = 0;          // the rotation script set, in degrees, valid while mbHasRot
    bool mbHasRot = false;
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
    uint32_t mbHasClass : 1;
    uint32_t mbInCtor : 1;                        // only while the registered class constructor runs
    uint32_t mbDirty : 1;                         // it or a descendant must be ticked
    int16_t mnCreatedOnFrame = -1;                // 14 bits: the parent's frame at placement

protected:
    explicit OvoCIH(uint8_t kind);

private:
    bool BecomeZombie();
};

// The handle of no clip: the undefined clip handle `gpUndefinedCIH` is one.
class OvoCIHNone : public OvoCIH {
public:
    OvoCIHNone();
    ~OvoCIHNone() override;
};
