#include "code/assets/SkaterAssetManager.h"

#include <cstring>

#include "code/assets/GameAssetManager.h"
#include "code/main/VykAppMan.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/util/ExceptionManager.h"
#include "event/Broadcaster.h"
#include "platform/os/OSReport.h"
#include "scaffold/ByteStream.h"
#include "thread/ThreadTypes.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykrecipes/CharacterAssetManager.h"

template <> const char* dizov::SingletonHolder<cSkaterAssetManager>::sName = "Vyk::TheSkaterAssetManager";

namespace {

CharacterAssetManager* Characters() { return dizov::SingletonHolder<CharacterAssetManager>::Get(); }

}  // namespace

// The boot's game asset manager is no singleton: without it the waits would pump no collector,
// and an unload waiting for garbage collection would never end.
cSkaterAssetManager::cSkaterAssetManager()
    : cSkaterAssetManager(dizov::SingletonHolder<cGameAssetManager>::Get() ? dizov::SingletonHolder<cGameAssetManager>::Get()
                                                                          : Vyk::GetGameAssetManager(),
                          *dizov::SingletonHolder<Vyk::SimThreadBroadcaster>::Instance(),
                          *dizov::SingletonHolder<Vyk::PresThreadBroadcaster>::Instance()) {}

cSkaterAssetManager::cSkaterAssetManager(cGameAssetManager* game, Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                                         Events::Queues::ThreadSafeSinglePortBroadcaster& pres)
    : mGameAssetManager(game), mSimThreadBroadcaster(sim), mPresThreadBroadcaster(pres) {}

void cSkaterAssetManager::OnComplete(assman::cAssetID id) {
    // The character asset manager reports every failure as a completion with the null id.
    if (uint64_t(id) == uint64_t(assman::kNullAssetID)) {
        OnFail(id);
        return;
    }
    m_SkaterAssetID.store(id);
    m_bLoading.store(0);
    m_bLoaded.store(1);
    if (m_BroadcastOnCompleteMsg.load()) {
        m_bRecreateSkater.store(1);
        if (Vyk::Challenge::VykChallengeSystem* challenge = Vyk::Simulation::GetChallengeSystem()) {
            cMsgCharacterLoadComplete message;
            challenge->EventBroadcaster.Post(message);  // under the challenge system's mutex
        } else {
            OSReport("Skater asset manager: no challenge system to tell of character 0x%016llx\n",
                     static_cast<unsigned long long>(uint64_t(id)));
        }
    }
    m_BroadcastOnCompleteMsg.store(0);
}

void cSkaterAssetManager::OnFail(assman::cAssetID id) {
    OSReport("Skater asset manager: character 0x%016llx failed to load\n", static_cast<unsigned long long>(uint64_t(id)));
    m_BroadcastOnCompleteMsg.store(0);
    m_bLoading.store(0);
    m_bFailed.store(1);
}

void cSkaterAssetManager::StartLoad(const char* recipeName) {
    m_SkaterRecipeName.fill('\0');
    if (recipeName) std::strncpy(m_SkaterRecipeName.data(), recipeName, m_SkaterRecipeName.size() - 1);
    m_bFailed.store(0);
    m_bLoading.store(1);
}

void cSkaterAssetManager::LoadSchemaFromCharacter(Vyk::BE::eCharacter character, bool announce) {
    m_BroadcastOnCompleteMsg.store(announce ? 1 : 0);
    using namespace Vyk::BE;
    if (character == eCharacter_Custom) {
        LoadCACSchemaFromByteStream(Vyk::CAC::kDefaultCACMasterRecipe, this);
    } else if (character >= eCharacter_Pro_First && character <= eCharacter_Pro_Hero_Skater) {
        LoadSchemaFromFile(PRO_NAMES[character], this);
    } else if (character >= eCharacter_Generic_01 && character <= eCharacter_Generic_06) {
        // Created skaters stored as files.
        LoadCACSchemaFromFile(PRO_NAMES[character], this);
    }
}

void cSkaterAssetManager::LoadSchemaFromFile(const char* schema, assman::cAssetRequestCallback* callback) {
    StartLoad(schema);
    if (CharacterAssetManager* characters = Characters())
        characters->LoadSchemaFromFile(schema, Character::Category_Marquee, nullptr, callback ? callback : this,
                                       dizov::kMemCategory_CharMarquee, nullptr, Character::CloneType_NoClone);
    else (callback ? callback : this)->OnFail(assman::kNullAssetID);
}

void cSkaterAssetManager::LoadCACSchemaFromFile(const char* schema, assman::cAssetRequestCallback* callback) {
    m_bIsCACSkater.store(1);
    StartLoad(schema);
    if (CharacterAssetManager* characters = Characters())
        characters->LoadSchemaFromFile(schema, Character::Category_CreateACharacter, nullptr, callback ? callback : this,
                                       dizov::kMemCategory_CharCAC, nullptr, Character::CloneType_NoCloneNeedRebind);
    else (callback ? callback : this)->OnFail(assman::kNullAssetID);
}

void cSkaterAssetManager::LoadCACSchemaFromByteStream(const char* schema, assman::cAssetRequestCallback* callback) {
    m_bIsCACSkater.store(1);
    StartLoad(schema);
    Vyk::CAC::RecipeData& recipe = Vyk::BE::CACBackEnd::GetPlayerPartsRecord(Vyk::CAC::PLAYER_1)->mRecordData;
    // Loaded blocks are checked; an edited record is bounded here all the same.
    uint32_t length = recipe.recipeDatasize;
    if (length > Vyk::CAC::RecipeData::kRecipeBytes) {
        OSReport("Skater asset manager: the recipe claims %u bytes, the record holds %u\n", length, Vyk::CAC::RecipeData::kRecipeBytes);
        length = Vyk::CAC::RecipeData::kRecipeBytes;
    }
    if (length == 0) OSReport("Skater asset manager: no created skater is saved; its recipe is empty\n");
    Vyk::ByteStream stream;
    stream.Attach(static_cast<const void*>(recipe.recipeData), length);
    if (CharacterAssetManager* characters = Characters())
        characters->LoadSchemaFromByteStream(schema, stream, callback ? callback : this, dizov::kMemCategory_CharCAC);
    else (callback ? callback : this)->OnFail(assman::kNullAssetID);
}

void cSkaterAssetManager::UnloadSkater(assman::cAssetRequestCallback* callback) {
    if (CharacterAssetManager* characters = Characters()) characters->RequestUnload(m_SkaterAssetID.load(), callback ? callback : this);
    m_bRecreateSkater.store(0);
    m_bStopSkaterRendering.store(0);
    m_bIsCACSkater.store(0);
    m_bLoaded.store(0);
    m_SkaterAssetID.store(assman::kNullAssetID);
}

void cSkaterAssetManager::WaitPass() {
    Vyk::ExceptionManager::NGCSpecialChecks();
    if (CharacterAssetManager* characters = Characters()) characters->Update();
    if (mGameAssetManager) {
        mGameAssetManager->Update();
        mGameAssetManager->UpdateArenaRelease();
    }
    mPresThreadBroadcaster.Dispatch();
    mSimThreadBroadcaster.Dispatch();
    Qe::Thread::ThreadSleep(1);
}

void cSkaterAssetManager::UnloadSkaterSync() {
    // Nothing loaded, or no recipe under the id: the request would never be served, so there is
    // nothing to wait for.
    CharacterAssetManager* characters = Characters();
    if (!m_bLoaded.load() || !characters || !characters->EntityExists(m_SkaterAssetID.load())) {
        UnloadSkater(nullptr);
        return;
    }
    assman::cAssetRequestPollCallback poll;
    UnloadSkater(&poll);
    while (!poll.mComplete.load()) WaitPass();
    mPresThreadBroadcaster.Dispatch();
    mSimThreadBroadcaster.Dispatch();
}

bool cSkaterAssetManager::WaitUntilAssetsLoaded() {
    while (!m_bLoaded.load() && m_bLoading.load()) WaitPass();
    return m_bLoaded.load() != 0;
}

void cSkaterAssetManager::ResumeSkaterRendering() {
    m_bStopSkaterRendering.store(0);
    m_bRecreateSkater.store(0);
}

void cSkaterAssetManager::SetAssetIDAndFlagRecreateSkater(assman::cAssetID id) {
    m_SkaterAssetID.store(id);
    m_bRecreateSkater.store(1);
}
