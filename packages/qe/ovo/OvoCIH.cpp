#include "ovo/OvoCIH.h"

#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoTarget.h"

OvoCIH::OvoCIH() : OvoCIH(OvoVFT_CharacterInstHandle) {}

OvoCIH::OvoCIH(uint8_t kind) : OvoValueGC(kind, CIH_ONLY), mbCIHState(0), mbInRemList(0), mnZombieCounter(0), mbASChange(0) {}

OvoCIH::~OvoCIH() { SetCharacterInst(nullptr); }

void OvoCIH::SetCharacterInst(OvoCharacterInst* inst) {
    OvoCharacterInst* old = mpCharacterInst;
    mpCharacterInst = inst;
    if (old && old != inst) delete old;
    if (OvoRenderItem* item = GetRenderItem()) item->mnDepth = int16_t(mnDepth);
}

OvoRenderItem* OvoCIH::GetRenderItem() const { return mpCharacterInst ? mpCharacterInst->mpRenderItem : nullptr; }


void OvoCIH::SetDepth(int32_t depth) {
    mnDepth = depth;
    if (OvoRenderItem* item = GetRenderItem()) item->mnDepth = int16_t(depth);
}

OvoCIHNone::OvoCIHNone() : OvoCIH(OvoVFT_CIHNone) {}

// The undefined handle dies in the final collection; nothing may reach it afterwards.
OvoCIHNone::~OvoCIHNone() {
    if (gpUndefinedCIH == this) gpUndefinedCIH = nullptr;
}

void OvoCIH::Remove() {
    if (gpCurrentTargetSim && gpCurrentTargetSim->GetLinker()) gpCurrentTargetSim->GetLinker()->CancelLoad(this);
    ClearCIH();
    if (GetCIHState() == 0) setIsDefined(false);
    Release();
}
