#pragma once
// Render items: the drawable part of a placed instance, kept apart from the script-facing clip
// handle so that the render side may hold it after the handle is gone. An item carries its
// character (with a character reference), placement matrix, colour transform, the 3D record of
// this runtime, depth, clip depth, visibility and mask state, and a reference count. The
// render-tree manager holds the item at the root of a target's tree.

#include <cstddef>
#include <cstdint>

#include "ovo/OvoCXForm.h"
#include "ovo/QeStringC.h"

struct OvoCharacter;
class OvoCIH;
class OvoRenderableCustomControl;

// x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct OvoMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const OvoMatrix&) const = default;
};
extern const OvoMatrix gIdentityMatrix;
// inner applied first, then outer.
OvoMatrix OvoMatrixConcat(const OvoMatrix& outer, const OvoMatrix& inner);

// The update tick items are stamped with at creation.
extern int32_t gnCurrUpdateTick;

struct OvoRI3DHelper {
    float mfZ = 0, mfXRot = 0, mfYRot = 0;  // rotations in degrees
};

class OvoRenderItem {
public:
    OvoRenderItem(OvoCharacter* character, int32_t tick);
    // A copy for another instance: same character, own copies of matrix, colour and 3D record.
    // With copyPlacement also the depth, clip depth, visibility, mask state and deletion mark.
    OvoRenderItem(const OvoRenderItem& from, int32_t tick, bool copyPlacement);
    virtual ~OvoRenderItem();
    OvoRenderItem& operator=(const OvoRenderItem&) = delete;
    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;

    // Null when the pool is out.
    virtual OvoRenderItem* Clone(int32_t tick, bool copyPlacement) const = 0;
    // Matrix, colour transform, clip depth and visibility of from.
    virtual void CopyRenderDataFrom(const OvoRenderItem& from);

    // The drawing walk (OvoRenderTraversal.cpp). A push that answers true pushed the clip stack
    // and is matched by PopRenderData; false pushed nothing (a kind without a transform of its
    // own, or a full stack). Render adds the item's elements under the stack's top.
    virtual bool PushRenderData() { return false; }
    virtual bool PushRenderDataAbsolute() { return false; }
    virtual void PopRenderData() {}
    virtual void Render(int32_t maskOper, uint32_t maskDepth, OvoCIH* handle) { (void)maskOper, (void)maskDepth, (void)handle; }
    virtual void LoadResourcesFromCharacter() {}

    static void AddReference(OvoRenderItem* item) { if (item) ++item->mnReferenceCount; }
    static void ReleaseReference(OvoRenderItem* item);  // destroyed at 0

    const OvoMatrix& GetPositionMatrixConst() const { return mpPositionMatrix ? *mpPositionMatrix : gIdentityMatrix; }
    const OvoCXForm& GetColorMatrixConst() const { return mpColorMatrix ? *mpColorMatrix : gIdentityCXForm; }
    // Made on first use as the identity; null only when the pool is out.
    OvoMatrix* GetPositionMatrixWritable();
    OvoCXForm* GetColorMatrixWritable();
    bool HasPositionMatrix() const { return mpPositionMatrix != nullptr; }
    bool HasColorMatrix() const { return mpColorMatrix != nullptr; }

    float GetZPosition() const { return mp3DRotation ? mp3DRotation->mfZ : 0.0f; }
    float GetXRotation() const { return mp3DRotation ? mp3DRotation->mfXRot : 0.0f; }
    float GetYRotation() const { return mp3DRotation ? mp3DRotation->mfYRot : 0.0f; }
    void SetZPosition(float v) { if (Make3D()) mp3DRotation->mfZ = v; }
    void SetXRotation(float v) { if (Make3D()) mp3DRotation->mfXRot = v; }
    void SetYRotation(float v) { if (Make3D()) mp3DRotation->mfYRot = v; }

    void SetCharacter(OvoCharacter* character);
    OvoCharacter* GetCharacter() const { return mpCharacter; }
    uint32_t GetCharacterType() const { return meCharacterType; }

    void SetIsVisible(bool v);
    bool GetIsVisible() const { return mbIsVisible; }
    void SetIsMask(bool v, const OvoMatrix* matrix);
    bool GetIsMask() const { return mbIsMask; }
    void SetMaskMatrix(const OvoMatrix* matrix);
    const OvoMatrix* GetMaskMatrix() const { return mpMaskPositionMatrix; }
    void SetHasMask(bool v, OvoRenderItem* mask);
    bool GetHasMask() const { return mbHasMask && mpMask; }
    OvoRenderItem* GetMask() const { return mpMask; }
    bool GetIsHiddenByTree() const { return mbPendingHiddenByTree || mbIsHiddenByTree; }
    void SetIsHiddenByTree(bool v);
    void Manager_SetDeletionMark(bool v);
    bool GetDeletionMark() const { return mbIsDeletionMark; }

    static int32_t sItemsAllocated;

    OvoCharacter* mpCharacter = nullptr;
    OvoMatrix* mpPositionMatrix = nullptr;
    OvoCXForm* mpColorMatrix = nullptr;
    OvoMatrix* mpMaskPositionMatrix = nullptr;
    OvoRI3DHelper* mp3DRotation = nullptr;
    int16_t mnDepth = -1;
    int16_t mnClipDepth = -1;  // -1: not a clip layer
    bool mbIsVisible = true;
    bool mbIsMask = false;
    bool mbHasMask = false;
    bool mbIsDeletionMark = false;
    bool mbCreatedDynamic = false;
    bool mbPendingHiddenByTree = false;
    bool mbIsHiddenByTree = false;
    bool mbRootNonVisibleItem = false;
    uint32_t meCharacterType = 0;
    OvoRenderItem* mpMask = nullptr;  // held with a reference
    int32_t mnReferenceCount = 0;
    int32_t mnCreatedOnTick = 0;

protected:
    bool Make3D();
};

// The kinds. Each sets its character type code; drawing comes with the render traversal.
template <uint32_t Kind, class Base = OvoRenderItem>
class OvoRenderItemOf : public Base {
public:
    OvoRenderItemOf(OvoCharacter* character, int32_t tick) : Base(character, tick) { this->meCharacterType = Kind; }
    OvoRenderItemOf(const OvoRenderItemOf& from, int32_t tick, bool copyPlacement) : Base(from, tick, copyPlacement) {
        this->meCharacterType = Kind;
    }
    OvoRenderItem* Clone(int32_t tick, bool copyPlacement) const override {
        return new OvoRenderItemOf(*this, tick, copyPlacement);
    }
};

// Kinds that draw something of their own: Clone makes the derived class.
template <class Self, uint32_t Kind, class Base = OvoRenderItem>
class OvoRenderItemKind : public Base {
public:
    OvoRenderItemKind(OvoCharacter* character, int32_t tick) : Base(character, tick) { this->meCharacterType = Kind; }
    OvoRenderItemKind(const OvoRenderItemKind& from, int32_t tick, bool copyPlacement) : Base(from, tick, copyPlacement) {
        this->meCharacterType = Kind;
    }
    OvoRenderItem* Clone(int32_t tick, bool copyPlacement) const override {
        return new Self(static_cast<const Self&>(*this), tick, copyPlacement);
    }
};

// Sprites, movies, buttons: their matrix and colour go on the clip stack for their children.
class OvoRenderItemSpriteBase : public OvoRenderItem {
public:
    OvoRenderItemSpriteBase(OvoCharacter* character, int32_t tick) : OvoRenderItem(character, tick) {}
    // The blend mode is kept; a copy of a script-made clip shows the shared empty clip.
    OvoRenderItemSpriteBase(const OvoRenderItemSpriteBase& from, int32_t tick, bool copyPlacement);
    bool PushRenderData() override;
    bool PushRenderDataAbsolute() override;
    void PopRenderData() override;
    uint32_t mnBlendMode = 0;
};

class OvoRenderItemMorphBase : public OvoRenderItem {
public:
    OvoRenderItemMorphBase(OvoCharacter* character, int32_t tick) : OvoRenderItem(character, tick) {}
    OvoRenderItemMorphBase(const OvoRenderItemMorphBase& from, int32_t tick, bool copyPlacement)
        : OvoRenderItem(from, tick, copyPlacement), fRatio(from.fRatio) {}
    float fRatio = 0;
};

// A clip the host draws itself: by its "_type" (with its target path and URL-encoded members)
// or by a host z-id, standing on the shape that is its first child.
class OvoRenderItemCustomControl final
    : public OvoRenderItemKind<OvoRenderItemCustomControl, 16, OvoRenderItemSpriteBase> {
public:
    using OvoRenderItemKind::OvoRenderItemKind;
    // The item a sprite item becomes once its clip turns out to be a custom control: same
    // character, look and placement, empty strings.
    explicit OvoRenderItemCustomControl(const OvoRenderItemSpriteBase& sprite, int32_t tick);
    OvoRenderItemCustomControl(const OvoRenderItemCustomControl& from, int32_t tick, bool copyPlacement);
    ~OvoRenderItemCustomControl() override;
    static OvoRenderItemCustomControl* CopyFromSprite(const OvoRenderItemSpriteBase& sprite, int32_t tick);
    // A new renderable for a new z-id; the same z-id keeps the one held. False when the pool is out.
    bool SetZId(uint32_t zid);

    bool PushRenderData() override { return false; }
    bool PushRenderDataAbsolute() override { return false; }
    void PopRenderData() override {}
    void Render(int32_t maskOper, uint32_t maskDepth, OvoCIH* handle) override;

    QeStringC m_szType, m_szTarget, m_szProperties;
    OvoRenderableCustomControl* mpCustomControlRender = nullptr;  // held with a reference
};

using OvoRenderItemLevel = OvoRenderItemOf<15>;
using OvoRenderItemSprite = OvoRenderItemOf<5, OvoRenderItemSpriteBase>;
using OvoRenderItemAnimation = OvoRenderItemOf<9, OvoRenderItemSpriteBase>;
using OvoRenderItemButton = OvoRenderItemOf<4, OvoRenderItemSpriteBase>;
class TextFormat;
class OvoRenderableString;
struct OvoCharacterText;

// A dynamic text field's item: its text, bound variable, colours, box and flags, and the host's
// laid-out text object. Bit 0 of meFlags: the host object matches the text; the whole word goes
// to the host with each layout request.
class OvoRenderItemDynamicText : public OvoRenderItem {
public:
    OvoRenderItemDynamicText(OvoCharacter* character, int32_t tick);
    // Shares from's text and variable, copies its look and format; no host object, flags 4.
    OvoRenderItemDynamicText(const OvoRenderItemDynamicText& from, int32_t tick, bool copyPlacement);
    ~OvoRenderItemDynamicText() override;  // the format and the host object go
    OvoRenderItem* Clone(int32_t tick, bool copyPlacement) const override {
        return new OvoRenderItemDynamicText(*this, tick, copyPlacement);
    }
    void SetTextFormat(TextFormat* format);  // owned from now on; the old one is deleted
    // The host's text object (null: none); a new one gets a fresh renderable. False when the
    // pool had no room for the renderable (the item then holds none).
    bool SetZID(void* text);
    void* GetZID() const;
    void Render(int32_t maskOper, uint32_t maskDepth, OvoCIH* handle) override;

    QeStringC mTextValue;
    QeStringC mVarValue;
    OvoRenderableString* mpRenderString = nullptr;
    uint32_t mnColour = 0;
    int32_t mnScroll = 1;
    uint32_t mnBackColor : 24;
    uint32_t mbBackground : 1;
    int32_t meAlignment : 4;
    uint32_t mnBorderColor : 24;
    uint32_t mbBorder : 1;
    uint32_t mbMouseWheelEnabled : 1;
    int32_t meBoxAlignment : 4;
    uint32_t mbWordWrap : 1;
    uint32_t mbMultiline : 1;
    float mfLeft = 0, mfTop = 0, mfRight = 0, mfBottom = 0;
    float mfFontSize = 0;
    int32_t mnFontID = -1;
    TextFormat* mpMyTextFormat = nullptr;
    uint32_t meFlags = 4;
    uint32_t mnBlendMode = 0;
};
// Drawn glyph by glyph from its fonts' glyph shapes.
class OvoRenderItemStaticText final : public OvoRenderItemKind<OvoRenderItemStaticText, 10> {
public:
    using OvoRenderItemKind::OvoRenderItemKind;
    void Render(int32_t maskOper, uint32_t maskDepth, OvoCIH* handle) override;
};
// Its two shapes, each faded by the ratio, under its own placement.
class OvoRenderItemMorph final : public OvoRenderItemKind<OvoRenderItemMorph, 8, OvoRenderItemMorphBase> {
public:
    using OvoRenderItemKind::OvoRenderItemKind;
    void Render(int32_t maskOper, uint32_t maskDepth, OvoCIH* handle) override;
};
class OvoRenderItemShape final : public OvoRenderItemKind<OvoRenderItemShape, 1> {
public:
    using OvoRenderItemKind::OvoRenderItemKind;
    void Render(int32_t maskOper, uint32_t maskDepth, OvoCIH* handle) override;
    void LoadResourcesFromCharacter() override;
};

// No character: a level item. Null for a type that has no item, or when the pool is out.
OvoRenderItem* Manager_CreateItem(OvoCharacter* character, int32_t tick);

// The shared built-in empty clip a copy of a script-made clip shows; set by whoever owns the
// character templates, null until then.
extern OvoCharacter* gpOvoEmptyMovieCharacter;

struct _OvoRenderItemRootList {
    OvoRenderItem* mpRoot = nullptr;  // held with a reference
    _OvoRenderItemRootList* mpNextRoot = nullptr;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory, size_t size) noexcept;
};

// Keeps the item at the root of a target's display tree. When another item becomes the root,
// the entry is replaced (the old item released) rather than appended, so old trees do not
// stay alive until shutdown.
class OvoBCRenderTreeManager {
public:
    ~OvoBCRenderTreeManager() { Render_Shutdown(); }
    void Update_SetRootItem(OvoRenderItem* item);
    void Render_Shutdown();
    OvoRenderItem* GetRoot() const { return mpRootListHead ? mpRootListHead->mpRoot : nullptr; }

    _OvoRenderItemRootList* mpRootListHead = nullptr;
};
