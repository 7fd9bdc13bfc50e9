#include "code/script/module/ModuleSupport.h"

#include <cstring>

#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Vault.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "challenge/StateGraph.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/pres/PresentationSingletons.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/WipeoutBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "event/QueueMutex.h"
#include "eventsys/EventSys.h"
#include "luabinding/LuaBinding.h"
#include "luaState/LuaStateManager.h"
#include "platform/os/OSReport.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykgenerated/attribsys/ValueTypes.h"
#include "vykovoint/OvoIntegration.h"
#include "ztcore/ConsoleAddress.h"

extern "C" {
#include "lauxlib.h"
}

namespace Lua::Module {

using ChallengeRuntime::cActivity;

Vyk::Simulation* GetSimulation() { return dizov::SingletonHolder<Vyk::Simulation>::Get(); }

Vyk::Challenge::VykChallengeSystem* GetChallenges() {
    Vyk::Simulation* sim = GetSimulation();
    Vyk::Challenge::VykChallengeSystem* challenges = sim ? sim->GetChallenges() : nullptr;
    return challenges && challenges->IsInitialized() ? challenges : nullptr;
}

cProgressionManager* GetProgression() {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges ? &challenges->GetProgressionManager() : nullptr;
}

Vyk::SkaterManager* GetSkaters() {
    Vyk::Simulation* sim = GetSimulation();
    return sim ? sim->GetSkaterManager() : nullptr;
}

Vyk::cTriggerVolumeManager* GetTriggers() {
    Vyk::Simulation* sim = GetSimulation();
    return sim ? sim->GetTriggerVolumeManager() : nullptr;
}

Vyk::NISManager* GetNIS() {
    Vyk::Simulation* sim = GetSimulation();
    return sim ? sim->GetNISManager() : nullptr;
}

Broadcaster* GetSimBroadcaster() {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges ? challenges->GetSimBroadcaster() : nullptr;
}

Broadcaster* GetPresentationBroadcaster() {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges ? challenges->GetPresentationBroadcaster() : nullptr;
}

Broadcaster* GetChallengeBroadcaster() {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges ? &challenges->EventBroadcaster : nullptr;
}

Vyk::BE::GameBackEnd* GetGameBackEnd() { return Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>(); }
Vyk::BE::PlayersBackEnd* GetPlayersBackEnd() { return Vyk::BE::BackEndManager::Get<Vyk::BE::PlayersBackEnd>(); }
Vyk::BE::ProfileBackEnd* GetProfileBackEnd() { return Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>(); }
Vyk::BE::WipeoutBackEnd* GetWipeoutBackEnd() { return Vyk::BE::BackEndManager::Get<Vyk::BE::WipeoutBackEnd>(); }
Vyk::FE::FrontEndManager* GetFrontEnd() { return dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get(); }
Vyk::Audio::AudioSystem* GetAudio() { return dizov::SingletonHolder<Vyk::Audio::AudioSystem>::Get(); }
Vyk::EndgameManager* GetEndgame() { return dizov::SingletonHolder<Vyk::EndgameManager>::Get(); }
Vyk::Audio::VykSpeechSystem* GetSpeech() { return dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Get(); }
Vyk::Audio::MusicSystem* GetMusic() { return dizov::SingletonHolder<Vyk::Audio::MusicSystem>::Get(); }

bool IsLiveActivity(const void* activity) {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    if (!activity || !challenges || !challenges->ActivityManager) return false;
    for (const auto& [key, live] : challenges->ActivityManager->GetActivities())
        if (live == activity) return true;
    return false;
}

cActivity* GetActivityArg(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(Vyk::tProviderUserdata)) return nullptr;
    if (!lua_getmetatable(L, index)) return nullptr;
    luaL_getmetatable(L, Vyk::kMultiDataProviderMetaTable);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (!ours) return nullptr;
    const auto* u = static_cast<const Vyk::tProviderUserdata*>(lua_touserdata(L, index));
    ChallengeRuntime::cStateGraph* graph = ChallengeRuntime::cStateGraph::FromHandle(u->mGraphHandle);
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    if (!graph || !challenges || !challenges->ActivityManager) return nullptr;
    cActivity* activity = challenges->ActivityManager->GetChallenge(graph->GetUniqueID());
    return activity && &activity->GetStateGraph() == graph ? activity : nullptr;
}

cActivity* GetCurrentActivity(lua_State* L) {
    void* current = BindUtil::GetObjectData<void*>(L);
    return IsLiveActivity(current) ? static_cast<cActivity*>(current) : nullptr;
}

Vyk::cTriggerVolumeTemporaryGroup* GetGroupArg(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA) return nullptr;
    auto* group = static_cast<Vyk::cTriggerVolumeTemporaryGroup*>(lua_touserdata(L, index));
    Vyk::cTriggerVolumeManager* triggers = GetTriggers();
    return triggers && triggers->IsTemporaryGroup(group) ? group : nullptr;
}

namespace {

// Calls `f` with each distinct vault that holds a class or collection of the database, until it
// answers true.
template <typename F> bool AnyLoadedVault(F&& f) {
    Attrib::Database* db = Attrib::Database::sThis;
    if (!db) return false;
    constexpr uint32_t kMaxVaults = 32;
    const Attrib::Vault* seen[kMaxVaults] = {};
    uint32_t count = 0;
    auto visit = [&](const Attrib::Vault* v) {
        if (!v) return false;
        for (uint32_t i = 0; i < count; ++i)
            if (seen[i] == v) return false;
        if (count < kMaxVaults) seen[count++] = v;
        return f(*v);
    };
    for (uint64_t ck = db->GetFirstClass(); ck != 0; ck = db->GetNextClass(ck)) {
        const Attrib::Class* c = db->GetClass(ck);
        if (!c) continue;
        if (visit(c->Source())) return true;
        for (uint64_t k = c->GetFirstCollection(); k != 0; k = c->GetNextCollection(k)) {
            const Attrib::Collection* collection = c->GetCollection(k);
            if (collection && visit(collection->Source())) return true;
        }
    }
    return false;
}

}  // namespace

const Attrib::Vault* FindLoadedVault(const void* p, uint32_t bytes) {
    if (!p || !zt::core::IsInConsoleMemory(p, bytes)) return nullptr;
    const uint32_t address = zt::core::ToConsoleAddress(p);
    const Attrib::Vault* found = nullptr;
    AnyLoadedVault([&](const Attrib::Vault& v) {
        if (v.DependencyAt(address, bytes) != p) return false;
        found = &v;
        return true;
    });
    return found;
}

namespace {
// Records in a vault lie at their own alignment; any other address is no record.
template <typename T> bool Aligned(const T* p) { return reinterpret_cast<uintptr_t>(p) % alignof(T) == 0; }

bool NamedLocation(const Attrib::Vault& vault, const Vyk::Challenge::tLocationID& location) {
    const uint32_t name = location.LocationName.address();
    return vault.TextInDependency(name) && static_cast<const char*>(zt::core::FromConsoleAddress(name))[0] != '\0';
}
}  // namespace

const Vyk::Challenge::tLocationID* GetLocationArg(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA) return nullptr;
    const auto* location = static_cast<const Vyk::Challenge::tLocationID*>(lua_touserdata(L, index));
    if (!Aligned(location)) return nullptr;
    const Attrib::Vault* vault = FindLoadedVault(location, sizeof(*location));
    return vault && NamedLocation(*vault, *location) ? location : nullptr;
}

const Vyk::Challenge::tVisualEditorData* GetEditorDataArg(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA) return nullptr;
    const auto* data = static_cast<const Vyk::Challenge::tVisualEditorData*>(lua_touserdata(L, index));
    if (!Aligned(data)) return nullptr;
    const Attrib::Vault* vault = FindLoadedVault(data, sizeof(*data));
    if (!vault) return nullptr;
    return data->isTrigger || NamedLocation(*vault, data->locationData) ? data : nullptr;
}

bool ValidBestScoreIndex(int32_t index, const char* caller) {
    if (index >= 0 && index < Vyk::BE::kNumCareerRecords) return true;
    OSReport("%s: career index %d is not a best score (0-%d); the scores are left alone\n", caller, index,
             Vyk::BE::kNumCareerRecords - 1);
    return false;
}

void PlayFrontEndSound(const char* name) {
    if (Vyk::Audio::AudioSystem* audio = GetAudio()) audio->GetFESingleSoundMap()->play(name);
}
void StartLoopingSound(const char* name) {
    if (Vyk::Audio::AudioSystem* audio = GetAudio()) audio->GetFEPersistentSoundMap()->startPersistentSound(name, 0, 0);
}
void StopLoopingSound(const char* name) {
    if (Vyk::Audio::AudioSystem* audio = GetAudio()) audio->GetFEPersistentSoundMap()->stopPersistentSound(name);
}

bool PostKeepingText(Broadcaster* broadcaster, Postrel::Message& message, const char* const* field) {
    if (!broadcaster) return false;
    const int32_t queue = broadcaster->QueueID;
    if (queue < 0 || queue >= EventSys::kNumQueues) return false;
    ::Events::Queues::QueueLock lock(queue);  // the broadcaster's mutex: nothing queues in between
    EventSys::Internal::Queue* q = EventSys::Internal::Queues[queue];
    if (!q) return false;
    const char* text = *field;
    const uint32_t textSize = text ? uint32_t(std::strlen(text) + 1) : 0;
    const uint64_t needed = uint64_t(sizeof(Postrel::EPostman)) + EventSys::Internal::RoundUp16(message.mSize) +
                            (text ? EventSys::Internal::RoundUp16(textSize) : 0);
    if (needed > UINT32_MAX || !q->Fits(uint32_t(needed))) {
        q->ReportOverflow();
        return false;
    }
    Postrel::EPostman* postman = Postrel::Message::Enqueue(message, broadcaster->BroadcasterPort, queue);
    if (!postman) return false;
    if (text) {
        const void* kept = q->EmbedField(postman, text, textSize);
        const size_t offset = size_t(reinterpret_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(&message));
        std::memcpy(reinterpret_cast<uint8_t*>(postman->GetMessage()) + offset, &kept, sizeof kept);
    }
    return true;
}

void CallUI(int32_t index, std::initializer_list<const char*> arguments) {
    if (Vyk::FE::OvoIntegration* ui = dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Get())
        ui->CallFunction(Vyk::FE::eASCall(index), false, uint32_t(arguments.size()), arguments.begin());
}

int ResultBool(lua_State* L, bool value) {
    Binding::PushBool(L, value);
    return 1;
}
int ResultInt(lua_State* L, int32_t value) {
    Binding::PushInt(L, value);
    return 1;
}
int ResultFloat(lua_State* L, float value) {
    Binding::PushFloat(L, value);
    return 1;
}

int FillChallengeTypes(lua_State* L) {
    static constexpr const char* kNames[] = {
        "LevelIntro", "OwnTheLot", "Tutorial", "LinePhoto", "LineFilm", "AnywherePhoto", "AnywhereFilm",
        "SpotPhoto", "SpotFilm", "LotFilm", "ProChallenge", "ContestStreet", "ContestVert", "RaceTime",
        "RaceTrick", "PointContest", "Demo", "Risk", "DOZOZ", "DOZOZ_Multi", "Photo", "Film", "BestTrick",
        "OwnTheSpot", "Slalom", "Slide", "Lap", "Gate", "Favour", "Jam", "Crash", "Security",
        "Point2PointRace", "DeathRace", "SpotRace", "LastManStanding", "OnlineFreeDozoz", "Follow",
        "TrainStation", "DozozShop", "MegaRamp", "StreetSkating", "Pro", "Teleporter", "Goto",
        "HallOfMeat_MP", "1up", "HallOfMeat_SP", "BestTrick_MP", "BestLine_MP", "RaceTime_MP", "MySpotPhoto",
        "Progression"};
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == 53);
    for (int i = 0; i < 53; ++i) {
        lua_pushnumber(L, lua_Number(i));
        lua_setfield(L, 1, kNames[i]);
    }
    return 0;
}

void FillEnum(lua_State* L, const EnumName* names, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        lua_pushnumber(L, lua_Number(names[i].value));
        lua_setfield(L, 1, names[i].name);
    }
}

}  // namespace Lua::Module
