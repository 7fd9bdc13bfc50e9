#include "vykrecipes/CharacterAssetManager.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "scaffold/ByteStream.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<CharacterAssetManager>::sName = "TheCharacterAssetManager";

namespace {

struct tRequest {
    int32_t mKind;  // 1 load, 25 unload
    assman::cAssetID mID;
    assman::cAssetRequestCallback* mCallback;
};

struct State {
    std::mutex lock;
    std::vector<tRequest> queue;
    std::vector<uint64_t> loaded;
    CharacterAssetManager::tLastRequest last{};
    bool failLoads = false;
};

State& S() {
    static State state;
    return state;
}

void QueueLoad(const char* schema, assman::cAssetRequestCallback* callback, CharacterAssetManager::tLastRequest last) {
    char lower[64] = {};
    for (size_t i = 0; schema && schema[i] && i + 1 < sizeof lower; ++i) lower[i] = char(std::tolower(uint8_t(schema[i])));
    std::memcpy(last.mSchema, lower, sizeof lower);
    std::lock_guard<std::mutex> lk(S().lock);
    S().last = last;
    S().queue.push_back({1, assman::cAssetID(static_cast<const char*>(lower)), callback});
}

}  // namespace

void CharacterAssetManager::LoadSchemaFromFile(const char* schema, Character::Category category,
                                               assman::cAssetRequestCallback*, assman::cAssetRequestCallback* callback,
                                               dizov::MemCategoryID memory, tUserFunction, Character::tInstanceCloneType clone) {
    QueueLoad(schema, callback, {{}, category, clone, memory, false, 0});
}

void CharacterAssetManager::LoadSchemaFromByteStream(const char* schema, Vyk::ByteStream* stream,
                                                     assman::cAssetRequestCallback* callback, dizov::MemCategoryID memory) {
    QueueLoad(schema, callback,
              {{}, Character::Category_CreateACharacter, Character::CloneType_NoCloneNeedRebind, memory, true,
               stream ? stream->GetSize() : 0});
}

void CharacterAssetManager::RequestUnload(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    std::lock_guard<std::mutex> lk(S().lock);
    for (uint64_t loaded : S().loaded)
        if (loaded == uint64_t(id)) {
            S().queue.push_back({25, id, callback});
            return;
        }
}

void CharacterAssetManager::Init(cGameAssetManager* game, Events::Queues::ThreadSafeSinglePortBroadcaster* pres,
                                 Events::Queues::ThreadSafeSinglePortBroadcaster* presCallbacks, dizov::FileLoader* loader) {
    Vyk::CallTrace("CharacterAssetManager::Init");
    mGame = game;
    mPres = pres;
    mPresCallbacks = presCallbacks;
    mLoader = loader;
}

void CharacterAssetManager::Update() {
    Vyk::CallTrace("CharacterAssetManager::Update");
    std::vector<tRequest> due;
    bool fail = false;
    {
        std::lock_guard<std::mutex> lk(S().lock);
        due.swap(S().queue);
        fail = S().failLoads;
        for (const tRequest& r : due) {
            if (r.mKind == 1 && !fail) S().loaded.push_back(r.mID);
            if (r.mKind == 25) std::erase(S().loaded, uint64_t(r.mID));
        }
    }
    for (const tRequest& r : due) {
        if (!r.mCallback) continue;
        if (r.mKind == 1 && fail) r.mCallback->OnFail(r.mID);
        else r.mCallback->OnComplete(r.mID);
    }
}

bool CharacterAssetManager::IsPendingRequests() {
    std::lock_guard<std::mutex> lk(S().lock);
    return !S().queue.empty();
}

CharacterAssetManager::tLastRequest CharacterAssetManager::GetLastRequest() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().last;
}

void CharacterAssetManager::SetFailLoads(bool fail) {
    std::lock_guard<std::mutex> lk(S().lock);
    S().failLoads = fail;
}

void CharacterAssetManager::Reset() {
    std::lock_guard<std::mutex> lk(S().lock);
    S().queue.clear();
    S().loaded.clear();
    S().last = {};
    S().failLoads = false;
}
