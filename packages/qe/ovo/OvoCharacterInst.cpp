#include "ovo/OvoCharacterInst.h"

#include "ovo/OvoMovieFile.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoTarget.h"
#include "ovo/ZADUD_PoolManager.h"

void* OvoCharacterInst::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoCharacterInst::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

OvoCharacterInst::OvoCharacterInst(OvoCharacterInstType type, OvoCharacter* character) : meType(type), mpCharacter(character) {
    if (gpCurrentTargetSim) SetRenderItem(Manager_CreateItem(character, gnCurrUpdateTick));
}

OvoCharacterInst::~OvoCharacterInst() { SetRenderItem(nullptr); }

void OvoCharacterInst::SetRenderItem(OvoRenderItem* item) {
    if (item == mpRenderItem) return;
    OvoRenderItem::AddReference(item);
    OvoRenderItem::ReleaseReference(mpRenderItem);
    mpRenderItem = item;
}

OvoCharacterInst* OvoCreateCharacterInst(OvoCharacter* character) {
    return new OvoCharacterInst(OvoCharacterInstType_None, character);
}

OvoCharacterAnimationInst::OvoCharacterAnimationInst(OvoCharacterAnimation* root, const OvoSharedPtr<OvoFile>& file)
    : OvoCharacterInst(OvoCharacterInstType_Animation, root), mFile(file) {}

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

void OvoCharacterAnimationInst::tick() {
    const auto* root = static_cast<const OvoCharacterAnimation*>(mpCharacter);
    const int32_t frames = root ? int32_t(root->movie.nFrames) : 0;
    ++mnFramesTicked;
    mnFrame = frames > 0 && mnFrame + 1 < frames ? mnFrame + 1 : 0;
}

OvoCharacterAnimationInst* OvoAnimationInstOf(const OvoCharacterInst* inst) {
    if (!inst || inst->GetType() != OvoCharacterInstType_Animation) return nullptr;
    return static_cast<OvoCharacterAnimationInst*>(const_cast<OvoCharacterInst*>(inst));
}
