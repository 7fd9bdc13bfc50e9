#include "ovo/OvoCharacterInst.h"

#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoTimeline.h"
#include "ovo/ZADUD_PoolManager.h"

void* OvoCharacterInst::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoCharacterInst::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

OvoCharacterInst::OvoCharacterInst(OvoCharacterInstType type, OvoCharacter* character) : meType(type), mpCharacter(character) {
    if (gpCurrentTargetSim) SetRenderItem(Manager_CreateItem(character, gnCurrUpdateTick));
    if (type == OvoCharacterInstType_Sprite || type == OvoCharacterInstType_Animation || type == OvoCharacterInstType_Button ||
        type == OvoCharacterInstType_Level)
        GetOrMakeNativeHash();
}

OvoCharacterInst::~OvoCharacterInst() {
    ForceCleanNativeHash();
    SetRenderItem(nullptr);
}

OvoNativeHash* OvoCharacterInst::GetOrMakeNativeHash(int capacity) {
    if (!mpNativeHash) mpNativeHash = new OvoNativeHash(capacity);
    return mpNativeHash;
}

void OvoCharacterInst::ForceCleanNativeHash() {
    if (!mpNativeHash) return;
    OvoNativeHash* h = mpNativeHash;
    mpNativeHash = nullptr;
    delete h;  // drops every reference it held
}


void OvoCharacterInst::SetRenderItem(OvoRenderItem* item) {
    if (item == mpRenderItem) return;
    OvoRenderItem::AddReference(item);
    OvoRenderItem::ReleaseReference(mpRenderItem);
    mpRenderItem = item;
}

void OvoCharacterInst::CopyRenderDataFrom(const OvoCharacterInst& other) {
    if (mpRenderItem && other.mpRenderItem && mpRenderItem != other.mpRenderItem) mpRenderItem->CopyRenderDataFrom(*other.mpRenderItem);
}

void OvoCharacterInst::MoveRenderDataFrom(OvoCharacterInst& other) {
    CopyRenderDataFrom(other);
    if (mpRenderItem && other.mpRenderItem) mpRenderItem->mnDepth = other.mpRenderItem->mnDepth;
    if (!other.mpNativeHash) return;
    ForceCleanNativeHash();
    mpNativeHash = other.mpNativeHash;
    other.mpNativeHash = nullptr;
}

OvoCharacterInst* OvoCreateCharacterInst(OvoCharacter* character) {
    if (!character) return new OvoCharacterInst(OvoCharacterInstType_Level, nullptr);
    switch (uint32_t(character->eType)) {
        case OvoCharacterType_Shape: return new OvoCharacterInst(OvoCharacterInstType_Shape, character);
        case OvoCharacterType_Text: return new OvoCharacterTextInst(character);
        case OvoCharacterType_Button: return new OvoCharacterButtonInst(character);
        case OvoCharacterType_Sprite: return new OvoCharacterSpriteInstBase(OvoCharacterInstType_Sprite, character);
        case OvoCharacterType_Morph: return new OvoCharacterMorphInst(character);
        case OvoCharacterType_StaticText: return new OvoCharacterInst(OvoCharacterInstType_StaticText, character);
        default: return nullptr;
    }
}

OvoDisplayList* OvoDisplayListOf(OvoCharacterInst* inst) {
    if (!inst) return nullptr;
    switch (inst->GetType()) {
        case OvoCharacterInstType_Sprite:
        case OvoCharacterInstType_Animation: return &static_cast<OvoCharacterSpriteInstBase*>(inst)->mDisplayList;
        case OvoCharacterInstType_Button: return &static_cast<OvoCharacterButtonInst*>(inst)->mDisplayList;
        default: return nullptr;
    }
}

// The movie's characters are owned by its file while the instance shows them: texture and
// geometry requests of its shapes name that file's host data.
OvoCharacterAnimationInst::OvoCharacterAnimationInst(OvoCharacterAnimation* root, const OvoSharedPtr<OvoFile>& file)
    : OvoCharacterSpriteInstBase(OvoCharacterInstType_Animation, root), mFile(file) {
    if (root && file) OvoIncCharacterList(root, file.get());
}

OvoCharacterAnimationInst::~OvoCharacterAnimationInst() {
    // The children go first: their instances may still read the image the file holds.
    mDisplayList.clear(false);
    if (mpCharacter && mFile) OvoClearCharacterList(static_cast<OvoCharacterAnimation*>(mpCharacter));
    OvoTimeline::ResetInitIndicators(static_cast<OvoCharacterAnimation*>(mpCharacter));
}

int OvoCharacterAnimationInst::GetSwfVersion() const {
    const auto* image = mFile ? static_cast<const uint8_t*>(mFile->mOvoData) : nullptr;
    if (!image || mFile->mnDataSize < 12 || image[10] != ':') return 6;
    const uint8_t digit = image[11];
    return digit >= '0' && digit <= '9' ? digit - '0' : 6;
}

uint32_t OvoCharacterAnimationInst::GetMillisecondsPerFrame() const {
    const auto* root = static_cast<const OvoCharacterAnimation*>(mpCharacter);
    return root ? uint32_t(root->nMillisecondsPerFrame) : 0;
}

OvoCharacterAnimationInst* OvoAnimationInstOf(const OvoCharacterInst* inst) {
    if (!inst || inst->GetType() != OvoCharacterInstType_Animation) return nullptr;
    return static_cast<OvoCharacterAnimationInst*>(const_cast<OvoCharacterInst*>(inst));
}
