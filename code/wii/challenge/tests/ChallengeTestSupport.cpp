#include "ChallengeTestSupport.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/tests/DemoSoundMaps.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "code/pres/PresentationSingletons.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dataman/DataMan.h"
#include "physout/PhysOut.h"
#include "scaffold/PauseMan.h"
#include "tools/vault/VaultFile.h"
#include "tools/vault/VaultSchema.h"
#include "tools/worlddata/LevelArena.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztphysics_base/collision/Volume.h"
#include "challenge/ChallengeSystem.h"
#include "luaState/LuaStateManager.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace challenge_test {

namespace vault = corvalo::tools::vault;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Attrib::Vault* LoadDemoChallenges(const std::string& extra) {
    corvalo::test::MountVaultDisc();
    const std::string dir = std::string(CORVALO_SOURCE_DIR) + "/tools/disc/db";
    vault::Schema schema;
    std::vector<vault::SourceCollection> sources;
    vault::VaultFiles files;
    std::string error;
    if (!vault::ParseSchema(ReadFile(CORVALO_ATTRIB_SCHEMA), schema, error) ||
        !vault::ParseSources(ReadFile(dir + "/challenges.txt") + extra, sources, error) ||
        !vault::LoadLuaFiles(sources, dir, error) || !vault::WriteVault(schema, sources, {}, files, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    corvalo::test::PutOnVaultDisc("system/data/db/", files);
    Vyk::AttribSys system;
    return system.LoadAttributeSystemVault("system/data/db/skater.vlt");
}

void ReleaseVault(Attrib::Vault* loaded) {
    if (!loaded) return;
    loaded->Deinitialize(false);
    loaded->Release();
}

void ChallengeSimTest::SetUp() {
    GameAssetTest::SetUp();
    static const bool volumes = (zt::collision::Volume::RegisterArenaReadCallbacks(), true);
    (void)volumes;
    mVault = LoadDemoChallenges(ExtraSources());
    ASSERT_NE(mVault, nullptr);
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
    Vyk::BE::BackEndManager::Initialize();
    dizov::SingletonHolder<Vyk::PauseMan>::Instance()->Clear();
    corvalo::test::LoadDemoSoundMaps(dizov::SingletonHolder<Vyk::Audio::AudioSystem>::Instance());
    dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Instance();
    dizov::SingletonHolder<Vyk::EndgameManager>::Instance();
    Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    dataMan = new DataSystem::DataMan(DataSystem::DataManInitialization());
    dataMan->Ready();
    simulation = dizov::SingletonHolder<Vyk::Simulation>::Instance();
    simulation->Init(dataMan, nullptr, 1.0f / 60.0f, &sim, &pres, manager);
    ASSERT_TRUE(simulation->IsInitialised());
    ASSERT_NE(Challenges().ActivityManager, nullptr);
}

void ChallengeSimTest::MakeStandingHUDGroups() {
    Vyk::FE::FrontEndManager* fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get();
    fe->mIsFEOverlay = true;
    fe->RegisterScreenTemplates();
    fe->mIsFEOverlay = false;
}

void ChallengeSimTest::TearDown() {
    if (simulation) simulation->Purge();
    dizov::SingletonHolder<Vyk::Simulation>::Destroy();
    simulation = nullptr;
    dizov::SingletonHolder<Vyk::EndgameManager>::Destroy();
    dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Destroy();
    dizov::SingletonHolder<Vyk::Audio::AudioSystem>::Destroy();
    Vyk::BE::BackEndManager::Purge();
    delete dataMan;
    ReleaseVault(mVault);
    GameAssetTest::TearDown();
}

void ChallengeSimTest::RideTo(float x, float z) {
    const Vyk::Actor* actor = simulation->GetSkaterManager()->GetLocal();
    ASSERT_NE(actor, nullptr);
    auto* out = const_cast<Vyk::Physics::PhysOut*>(actor->GetPhysOut());
    ASSERT_NE(out, nullptr);
    out->mSkateboardReckoning->mDeckPosition = {x, 0.1f, z};
    out->mSkeleton->mSkeletonHeadPos = {x, 1.9f, z};
    out->mSystemReckoning->mCentreOfMass = {x, 1.1f, z};
}

void ChallengeSimTest::LoadLevel() {
    using corvalo::tools::worlddata::BuildLevelArena;
    corvalo::tools::worlddata::LevelArenaDesc level;
    level.boxes = {{{20.0f, 0.5f, 20.0f}, {0.0f, -0.5f, 0.0f}}};
    level.instances = {{"floor", {0}}};
    level.locations = {{"freeskate_spawn_locator", {0, 0, 0}}, {"demo_contest_start", {10, 0, 10}}};
    corvalo::tools::worlddata::AddDemoSignUpRace(level);
    ASSERT_NE(LoadArena(0x7001, BuildLevelArena(0x7001, level).file), nullptr);
    cMsgAssetSimRegArena registration(0x7001);
    sim.Post(registration);
    Step(2);
}

std::string RunAs(Vyk::Challenge::VykChallengeSystem& challenges, const std::string& code, void* current) {
    Vyk::cMessageLuaStateManager& state = *challenges.ChallengeRuntime->LuaStateManager;
    lua_State* L = state.GetLuaState();
    state.SetClosureData(current);
    std::string out;
    if (luaL_loadbuffer(L, code.data(), code.size(), "case") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        out = std::string("error: ") + lua_tostring(L, -1);
    } else if (lua_isboolean(L, -1)) {
        out = lua_toboolean(L, -1) ? "true" : "false";
    } else if (lua_isnumber(L, -1)) {
        char number[32];
        std::snprintf(number, sizeof(number), "%g", double(lua_tonumber(L, -1)));
        out = number;
    } else if (lua_isstring(L, -1)) {
        out = lua_tostring(L, -1);
    } else {
        out = luaL_typename(L, -1);
    }
    lua_pop(L, 1);
    state.SetClosureData(nullptr);
    return out;
}

ChallengeRuntime::cActivity* ChallengeSimTest::Contest() {
    return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("demo_score_contest"));
}

std::string ChallengeSimTest::ContestState() {
    const ChallengeRuntime::cState* state = Contest()->GetStateGraph().GetCurrentState();
    return state ? state->GetName() : "none";
}

void PresentationAnswers::Attach(Vyk::PresThreadBroadcaster& pres) {
    using P = PresentationAnswers;
    mHandles = {pres.AddHandler<cMsgAssetPresRegArena, P, P>(this, &P::OnReg, 0),
                pres.AddHandler<cMsgAssetPresDRegArena, P, P>(this, &P::OnDReg, 0),
                pres.AddHandler<cMsgAssetPresCallback, P, P>(this, &P::OnCallback, 0)};
}

void PresentationAnswers::Detach() {
    for (HHANDLER h : mHandles) Postrel::Handler::Destroy(h);
    mHandles.clear();
}

void PresentationAnswers::OnCallback(const cMsgAssetPresCallback& m) {
    if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
}

}  // namespace challenge_test
