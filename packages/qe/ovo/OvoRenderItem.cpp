#include "ovo/OvoRenderItem.h"

#include <new>

#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/ZADUD_PoolManager.h"

const OvoMatrix gIdentityMatrix{};
int32_t OvoRenderItem::sItemsAllocated = 0;
int32_t gnCurrUpdateTick = 0;
OvoCharacter* gpOvoEmptyMovieCharacter = nullptr;

namespace {

void* PoolAllocate(size_t size) { return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr; }
void PoolFree(void* memory, size_t size) {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

template <class T>
T* PoolNew(const T& value) {
    void* memory = PoolAllocate(sizeof(T));
    return memory ? new (memory) T(value) : nullptr;
}

template <class T>
void PoolDelete(T*& p) {
    if (!p) return;
    p->~T();
    PoolFree(p, sizeof(T));
    p = nullptr;
}

// Copies from into *to, making *to when absent; an absent source resets an existing copy to
// the identity and makes nothing.
template <class T>
void CopyOrReset(T*& to, const T* from, const T& identity) {
    if (from) {
        if (to) *to = *from;
        else to = PoolNew(*from);
    } else if (to) {
        *to = identity;
    }
}

}  // namespace

void* OvoRenderItem::operator new(size_t size) noexcept { return PoolAllocate(size); }
void OvoRenderItem::operator delete(void* memory, size_t size) noexcept { PoolFree(memory, size); }
void* _OvoRenderItemRootList::operator new(size_t size) noexcept { return PoolAllocate(size); }
void _OvoRenderItemRootList::operator delete(void* memory, size_t size) noexcept { PoolFree(memory, size); }

OvoRenderItem::OvoRenderItem(OvoCharacter* character, int32_t tick) : mpCharacter(character), mnCreatedOnTick(tick) {
    if (character) OvoAddCharacterReference(character);
    ++sItemsAllocated;
}

OvoRenderItem::OvoRenderItem(const OvoRenderItem& from, int32_t tick, bool copyPlacement)
    : mpCharacter(from.mpCharacter), mbCreatedDynamic(from.mbCreatedDynamic), mnCreatedOnTick(tick) {
    if (mpCharacter) OvoAddCharacterReference(mpCharacter);
    if (from.mpPositionMatrix) mpPositionMatrix = PoolNew(*from.mpPositionMatrix);
    if (from.mpColorMatrix) mpColorMatrix = PoolNew(*from.mpColorMatrix);
    if (from.mp3DRotation) mp3DRotation = PoolNew(*from.mp3DRotation);
    meCharacterType = from.meCharacterType;
    if (copyPlacement) {
        mnDepth = from.mnDepth;
        mnClipDepth = from.mnClipDepth;
        mbIsVisible = from.mbIsVisible;
        mbIsMask = from.mbIsMask;
        mbHasMask = from.mbHasMask;  // the mask item itself is not shared
        SetMaskMatrix(from.mpMaskPositionMatrix);
        mbIsDeletionMark = from.mbIsDeletionMark;
        mbRootNonVisibleItem = from.mbRootNonVisibleItem;
        if (from.mbPendingHiddenByTree) mbIsHiddenByTree = true;
    }
    ++sItemsAllocated;
}

OvoRenderItem::~OvoRenderItem() {
    if (mpCharacter) OvoReleaseCharacterReference(mpCharacter);
    ReleaseReference(mpMask);
    mpMask = nullptr;
    PoolDelete(mpMaskPositionMatrix);
    PoolDelete(mpPositionMatrix);
    PoolDelete(mpColorMatrix);
    PoolDelete(mp3DRotation);
    --sItemsAllocated;
}

void OvoRenderItem::ReleaseReference(OvoRenderItem* item) {
    if (item && --item->mnReferenceCount <= 0) delete item;
}

OvoMatrix* OvoRenderItem::GetPositionMatrixWritable() {
    if (!mpPositionMatrix) mpPositionMatrix = PoolNew(gIdentityMatrix);
    return mpPositionMatrix;
}

OvoCXForm* OvoRenderItem::GetColorMatrixWritable() {
    if (!mpColorMatrix) mpColorMatrix = PoolNew(gIdentityCXForm);
    return mpColorMatrix;
}

bool OvoRenderItem::Make3D() {
    if (!mp3DRotation) mp3DRotation = PoolNew(OvoRI3DHelper{});
    return mp3DRotation != nullptr;
}

OvoMatrix OvoMatrixConcat(const OvoMatrix& outer, const OvoMatrix& inner) {
    OvoMatrix r;
    r.a = outer.a * inner.a + outer.c * inner.b;
    r.b = outer.b * inner.a + outer.d * inner.b;
    r.c = outer.a * inner.c + outer.c * inner.d;
    r.d = outer.b * inner.c + outer.d * inner.d;
    r.tx = outer.a * inner.tx + outer.c * inner.ty + outer.tx;
    r.ty = outer.b * inner.tx + outer.d * inner.ty + outer.ty;
    return r;
}

void OvoRenderItem::CopyRenderDataFrom(const OvoRenderItem& from) {
    CopyOrReset(mpPositionMatrix, from.mpPositionMatrix, gIdentityMatrix);
    CopyOrReset(mpColorMatrix, from.mpColorMatrix, gIdentityCXForm);
    mnClipDepth = from.mnClipDepth;
    mbIsVisible = from.mbIsVisible;
}

void OvoRenderItem::SetCharacter(OvoCharacter* character) {
    if (character == mpCharacter) return;
    if (character) OvoAddCharacterReference(character);
    if (mpCharacter) OvoReleaseCharacterReference(mpCharacter);
    mpCharacter = character;
}

void OvoRenderItem::SetIsVisible(bool v) {
    if (v == mbIsVisible) return;
    if (v) {
        // Showing again lifts the root-hidden mark; the tree walk decides the rest.
        mbRootNonVisibleItem = false;
    } else if (!GetIsHiddenByTree()) {
        mbRootNonVisibleItem = true;
        SetIsHiddenByTree(false);
    }
    mbIsVisible = v;
}

void OvoRenderItem::SetIsHiddenByTree(bool v) {
    mbPendingHiddenByTree = v;
    if (!v) mbIsHiddenByTree = false;
}

void OvoRenderItem::SetIsMask(bool v, const OvoMatrix* matrix) {
    if (v == mbIsMask && matrix == mpMaskPositionMatrix) return;
    if (v) SetMaskMatrix(matrix);
    else PoolDelete(mpMaskPositionMatrix);
    mbIsMask = v;
}

void OvoRenderItem::SetMaskMatrix(const OvoMatrix* matrix) {
    if (matrix == mpMaskPositionMatrix) return;
    if (!matrix) PoolDelete(mpMaskPositionMatrix);
    else if (mpMaskPositionMatrix) *mpMaskPositionMatrix = *matrix;
    else mpMaskPositionMatrix = PoolNew(*matrix);
}

void OvoRenderItem::SetHasMask(bool v, OvoRenderItem* mask) {
    mbHasMask = v;
    if (mask != mpMask) {
        if (mask) {
            AddReference(mask);
            mask->mbRootNonVisibleItem = false;
            if (mbIsVisible && !GetIsHiddenByTree()) mask->SetIsHiddenByTree(false);
            else mask->mbPendingHiddenByTree = true;
        }
        ReleaseReference(mpMask);
        mpMask = mask;
    }
    if (!mpMask) mbHasMask = false;
}

void OvoRenderItem::Manager_SetDeletionMark(bool v) {
    if (v) {
        ReleaseReference(mpMask);
        mpMask = nullptr;
    }
    mbIsDeletionMark = v;
}

OvoRenderItemSpriteBase::OvoRenderItemSpriteBase(const OvoRenderItemSpriteBase& from, int32_t tick, bool copyPlacement)
    : OvoRenderItem(from, tick, copyPlacement), mnBlendMode(from.mnBlendMode) {
    if (from.mbCreatedDynamic && gpOvoEmptyMovieCharacter) SetCharacter(gpOvoEmptyMovieCharacter);
}

OvoRenderItem* Manager_CreateItem(OvoCharacter* character, int32_t tick) {
    if (!character) return new OvoRenderItemLevel(nullptr, tick);
    switch (uint32_t(character->eType)) {
        case OvoCharacterType_Sprite: return new OvoRenderItemSprite(character, tick);
        case OvoCharacterType_Button: return new OvoRenderItemButton(character, tick);
        case OvoCharacterType_Text: return new OvoRenderItemDynamicText(character, tick);
        case OvoCharacterType_StaticText: return new OvoRenderItemStaticText(character, tick);
        case OvoCharacterType_Shape: return new OvoRenderItemShape(character, tick);
        case OvoCharacterType_Morph: return new OvoRenderItemMorph(character, tick);
        case OvoCharacterType_Animation: return new OvoRenderItemAnimation(character, tick);
        default: return nullptr;
    }
}

void OvoBCRenderTreeManager::Update_SetRootItem(OvoRenderItem* item) {
    if (!item) return;
    if (mpRootListHead) {
        if (mpRootListHead->mpRoot == item) return;
        OvoRenderItem::AddReference(item);
        OvoRenderItem::ReleaseReference(mpRootListHead->mpRoot);
        mpRootListHead->mpRoot = item;
        return;
    }
    auto* entry = new _OvoRenderItemRootList;
    if (!entry) return;
    OvoRenderItem::AddReference(item);
    entry->mpRoot = item;
    mpRootListHead = entry;
}

void OvoBCRenderTreeManager::Render_Shutdown() {
    while (mpRootListHead) {
        _OvoRenderItemRootList* next = mpRootListHead->mpNextRoot;
        OvoRenderItem::ReleaseReference(mpRootListHead->mpRoot);
        delete mpRootListHead;
        mpRootListHead = next;
    }
}
