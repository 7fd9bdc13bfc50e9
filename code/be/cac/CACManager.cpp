#include "code/be/cac/CACManager.h"

#include <new>

#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Database.h"
#include "code/be/cac/CACAnimator.h"
#include "code/be/cac/CACMessageHandler.h"
#include "code/be/cac/CACSchemaMsgHandler.h"
#include "code/be/cac/CaCSkater.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/OvoRenderingIntegration.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/recipes/RecipeFactory.h"
#include "code/wii/be/CACBackEnd.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "thread/Thread.h"
#include "vykcac/CACManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykrecipes/CharacterAssetManager.h"

template <> const char* dizov::SingletonHolder<Vyk::FE::VYKCACManager>::sName = "Vyk::FE::VYKCACManager";

namespace Vyk::FE {

namespace {
// The boot's editor (main thread).
bool sBootEditorPending = false, sBootEditor = false;
BE::eCharacter sBootCharacter = BE::eCharacter_Custom;
uint32_t sBootLogMs = 0;
}  // namespace

void VYKCACManager::StartEditorOnBoot(BE::eCharacter character) {
    sBootCharacter = character;
    sBootEditorPending = true;
}

void VYKCACManager::UpdateFrontEnd(FrontEndManager& fe, uint32_t dT) {
    if (sBootEditorPending) {
        sBootEditorPending = false;
        VykOvoRenderingIntegration* integration = fe.GetRenderingIntegration();
        if (integration) {
            BE::GameBackEnd::sGameInfo.character = sBootCharacter;
            OSReport("start editor: character %d\n", int(sBootCharacter));
            integration->Load3DCharacter();
            sBootEditor = true;
        } else {
            OSReport("start editor: the front end has no renderer; no editor\n");
        }
    }
    VYKCACManager* cac = dizov::SingletonHolder<VYKCACManager>::Get();
    if (!cac) return;
    cac->Update(dT);
    CaCSkater* preview = VykOvoRenderingIntegration::mCaCSkater;
    if (!sBootEditor || !preview) return;
    // Without the editor's screen no control updates the preview: the boot's editor does.
    preview->UpdatePresEntity();
    sBootLogMs += dT;
    if (sBootLogMs < 1000 || !cac->IsLoaded()) return;
    sBootLogMs -= 1000;
    const CaCSkater::Affine* bones = preview->GetSkaterBoneBuffer(0);
    const int32_t hips = preview->GetHipsBone();
    if (!bones || hips < 0 || uint32_t(hips) >= preview->GetSkaterBoneCount()) return;
    const CaCSkater::Affine& h = bones[hips];
    OSReport("CaCSkater: hips x (%.4f %.4f %.4f) y (%.4f %.4f %.4f) z (%.4f %.4f %.4f) w (%.4f %.4f %.4f)\n", h.xAxis.x, h.xAxis.y,
             h.xAxis.z, h.yAxis.x, h.yAxis.y, h.yAxis.z, h.zAxis.x, h.zAxis.y, h.zAxis.z, h.wAxis.x, h.wAxis.y, h.wAxis.z);
}

VYKCACManager& VYKCACManager::Get() { return *dizov::SingletonHolder<VYKCACManager>::Instance(); }

VYKCACManager::VYKCACManager() {
    pImpl = new (dizov::kMemCategory_CAC, "CACManager::pImpl", 0) CAC::CACManager;
    pAnimator = new (dizov::kMemCategory_CAC, "CACManager::pAnimator", 0) CAC::CACAnimator;
    mCaCSchemaMsgHandler = new (dizov::kMemCategory_CAC, "CACSchemaMsgHandler", 0) CACSchemaMsgHandler;
}

VYKCACManager::~VYKCACManager() {
    dizov::Delete(pImpl);
    dizov::Delete(pAnimator);
    dizov::Delete(pMsgHandler);
    dizov::Delete(mCaCSchemaMsgHandler);
}

void VYKCACManager::Startup(eCACFlowCommands fromFlow, BE::eCharacter proToLoad) {
    CAC::ICACEntityLoader* loader = Character::RecipeFactory::GetCACLoaderInterface();
    if (!loader) return;
    Startup(fromFlow, proToLoad, dizov::SingletonHolder<CharacterAssetManager>::Get(), *loader,
            BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER1));
}

void VYKCACManager::Startup(eCACFlowCommands fromFlow, BE::eCharacter proToLoad, CharacterAssetManager* assets,
                            CAC::ICACEntityLoader& loader, CAC::CACRecord* record,
                            ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres, CAC::ICACAnimator* animator) {
    if (!pImpl || !pAnimator) return;
    if (pres) {
        // Another presentation than the singleton's: the handlers listen there.
        dizov::Delete(pMsgHandler);
        pMsgHandler = nullptr;
        dizov::Delete(mCaCSchemaMsgHandler);
        mCaCSchemaMsgHandler = new (dizov::kMemCategory_CAC, "CACSchemaMsgHandler", 0) CACSchemaMsgHandler(pres, assets);
    }
    if (!pMsgHandler) pMsgHandler = new (dizov::kMemCategory_CAC, "CACManager::pMsgHandler", 0) CAC::CACMessageHandler(pres);
    mFromFlow = fromFlow;
    CAC::ICACAnimator& anim = animator ? *animator : *pAnimator;
    // A character past the table (the game information is saved data) starts on the record.
    if (proToLoad < BE::eCharacter_Invalid || proToLoad >= BE::eCharacter_Count) {
        OSReport("VYKCACManager: character %d is none; the created skater is shown\n", int(proToLoad));
        proToLoad = BE::eCharacter_Invalid;
    }
    if (proToLoad == BE::eCharacter_Invalid || proToLoad == BE::eCharacter_Custom)
        pImpl->Startup(record, nullptr, pMsgHandler, assets, loader, anim, false);
    else
        pImpl->Startup(nullptr, BE::PRO_NAMES[proToLoad], pMsgHandler, assets, loader, anim, IsProSkater(proToLoad));
}

bool VYKCACManager::IsLoaded() const { return pImpl && pImpl->IsLoaded(); }

bool VYKCACManager::IsUnloaded() const { return !pImpl || pImpl->GetLoadingState() == CAC::CACMANAGERSTATE_UNLOADED; }

void VYKCACManager::Update(uint32_t dT) {
    if (pImpl) pImpl->Update(dT);
    if (mCaCSchemaMsgHandler) mCaCSchemaMsgHandler->Update();
}

void VYKCACManager::Shutdown() {
    if (pImpl) pImpl->Shutdown();
    gMaxSizeOverrideForCAC = false;
}

void VYKCACManager::ShutdownAndWait(CharacterAssetManager* assets) {
    if (IsUnloaded()) {
        gMaxSizeOverrideForCAC = false;
        return;
    }
    Shutdown();
    // Each pass gives the asset manager's thread a moment; the editor's unload needs a few.
    for (uint32_t pass = 0; pass < 100000 && !IsUnloaded(); ++pass) {
        Update(33);
        if (assets) assets->Update();
        Qe::Thread::ThreadSleep(1);
    }
    if (!IsUnloaded()) OSReport("VYKCACManager: the editor did not unload\n");
    gMaxSizeOverrideForCAC = false;
}

void VYKCACManager::SetCharacterIdleAnimation(CAC::eCaCAnimation animation) {
    if (pImpl) pImpl->SetCharacterIdleAnimation(animation, false);
}

void VYKCACManager::PlayCharacterAnimation(CAC::eCaCAnimation animation) {
    if (pImpl) pImpl->PlayCharacterAnimation(animation);
}

void VYKCACManager::SetPositions(const CAC::tCaCPosition* positions, uint32_t count) {
    mPositionCount = 0;
    for (uint32_t i = 0; positions && i < count && mPositionCount < kMaxPositions; ++i) mPositions[mPositionCount++] = positions[i];
}

uint32_t VYKCACManager::LoadPositions() {
    const Attrib::Class* c = Attrib::Database::sThis ? Attrib::Database::sThis->GetClass(Attrib::Gen::cac_position::kClassKey) : nullptr;
    if (!c || c->GetNumCollections() == 0) return 0;
    CAC::tCaCPosition read[kMaxPositions];
    uint32_t n = 0;
    for (uint64_t k = c->GetFirstCollection(); k && n < kMaxPositions; k = c->GetNextCollection(k)) {
        const Attrib::Gen::cac_position record(k, 0);
        const float v[12] = {float(record.Position().x), float(record.Position().y), float(record.Position().z),
                             float(record.Position().w), float(record.Rotation().x), float(record.Rotation().y),
                             float(record.Rotation().z), float(record.Rotation().w), float(record.Scale().x),
                             float(record.Scale().y),    float(record.Scale().z),    float(record.Scale().w)};
        CAC::tCaCPosition& p = read[n++];
        for (int i = 0; i < 3; ++i) p.boardPivot[i] = v[i], p.characterPivot[i] = v[3 + i], p.offset[i] = v[6 + i];
        p.rotationY = v[9], p.rotationX = v[10];
        // A state number out of the table's range (saved as a float) matches no state.
        p.state = v[11] >= 0.0f && v[11] < float(CAC::eCaCState_MAX) ? int32_t(v[11]) : CAC::eCaCState_None;
    }
    SetPositions(read, n);
    return n;
}

const CAC::tCaCPosition* VYKCACManager::FindPosition(int32_t state) const {
    for (uint32_t i = 0; i < mPositionCount; ++i)
        if (mPositions[i].state == state) return &mPositions[i];
    return nullptr;
}

}  // namespace Vyk::FE
