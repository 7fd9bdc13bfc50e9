#pragma once
// Turns character recipes into loaded character entities and releases them again. One queue of
// requests advances a small step at a time from Update; descriptions are read through the file
// loader and parsed on "CharacterAssetManager_thread"; geometry and texture arenas are loaded by
// an arena loader whose news (RegArena, MissingArena) reach the front request's entity inside
// Update. A ready recipe is registered under its asset id (kAssetType_Schema) and announced with
// cMsgRecipeLoadedPres on the front-end broadcaster. Every completion is an OnComplete: a failure
// gives assman::kNullAssetID.
//
// Threads: Update, the arena callbacks and every completion run on the one thread that pumps the
// manager at a time (the front end's main thread, or the load thread inside the skater asset
// manager's waits). The request operations may be called from any thread.
#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

#include "assets/SimPresAssetLoader.h"
#include "assman/AssetID.h"
#include "assman/AssetRequestCallback.h"
#include "assman/AssetType.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "thread/Mutex.h"
#include "thread/Semaphore.h"
#include "thread/Thread.h"
#include "vykrecipes/CharacterCategory.h"
#include "ztcore/PooledString.h"

namespace Vyk {
class ByteStream;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace dizov {
class FileLoader;
class ASyncLoadOp;
}
namespace Character {
class CharacterEntity;
}
namespace zt::core::arena {
struct Arena;
}
class cVykAssetManager;
class CharacterAssetManager;

// The arena loader of recipes: loads and releases their geometry and texture arenas and routes
// the news to the manager.
class cArenaForSchemaLoader : public cPresAssetLoader {
public:
    static constexpr uint32_t kCapacity = 256;
    cArenaForSchemaLoader(cVykAssetManager& assets, Events::Queues::ThreadSafeSinglePortBroadcaster& pres, CharacterAssetManager& manager);
    void AssetMissing(assman::cAssetID id) override;  // -> MissingArena
    void AssetAdded(assman::cAssetID id) override;    // -> RegArena with the registered arena

private:
    CharacterAssetManager& mCharacterAssetManager;
};

class CharacterAssetManager {
public:
    struct tUserData {
        Util::PooledString mSlot;
        assman::cAssetID mModel = assman::kInvalidAssetID;
        assman::cAssetID mMaterialVariant = assman::kInvalidAssetID;
        std::vector<std::pair<Util::PooledString, Util::PooledString>> mKeyVals;  // by key, each key once
    };
    using tUserDataCallback = void (*)(tUserData&);
    using tReplaceCompleteCB = void (*)();

    enum RequestState : int32_t {
        RequestState_Undefined,
        RequestState_LoadSchemaFromFile,
        RequestState_XMLLoading,
        RequestState_XMLGraveyardLoading,
        RequestState_XMLLoaded,
        RequestState_XMLParsing,
        RequestState_XMLParsed,
        RequestState_SchemaLoaded,
        RequestState_AssetLoadRequested,
        RequestState_AssetLoading,
        RequestState_AssetLoaded,
        RequestState_FinalizeStructure,
        RequestState_AssetsReady,
        RequestState_ReplaceRequested,
        RequestState_ReplaceTextureNotifyOfChanges,
        RequestState_ReplaceWaitingAfterNotification,
        RequestState_Replaced,
        RequestState_UnloadRequested,
        RequestState_UnloadWaitingAfterNotification,
        RequestState_Unload,
        RequestState_UnloadWaitingOnArenaUnload,
        RequestState_UnloadWaitingOnGarbageCollection,
        RequestState_UnloadComplete,
        RequestState_Done,
    };

    struct Request {
        Request();
        RequestState state = RequestState_Undefined;
        uint32_t ID;
        Character::CharacterEntity* schema = nullptr;
        assman::cAssetID schemaAssetID = assman::kNullAssetID;
        Util::PooledString schemaName;
        Character::Category category = Character::Category_Undefined;
        dizov::MemCategoryID memCategory = dizov::kMemCategory_CharUnknown;
        assman::cAssetRequestCallback* schemaLoadedCallback = nullptr;
        assman::cAssetRequestCallback* assetsLoadedCallback = nullptr;
        tUserDataCallback userDataCallback = nullptr;
        char* XMLData = nullptr;  // owned until parsed; NUL-terminated
        uint32_t XMLDataSize = 0;
        dizov::ASyncLoadOp* XMLAsyncLoadOp = nullptr;
        Character::tInstanceCloneType cloneType = Character::CloneType_NoClone;
        Character::CharacterEntity* replaceWith = nullptr;
        tReplaceCompleteCB replaceCompleteCB = nullptr;
        assman::cAssetRequestCallback* unloadedCallback = nullptr;
        uint32_t garbageCollectStamp = 0;

        static std::atomic<uint32_t> currentRequestID;
    };

    enum BackgroundThreadRequestType : int32_t { BackgroundThreadRequestType_ParseXML = 0 };
    struct tBackgroundThreadRequest {
        BackgroundThreadRequestType type = BackgroundThreadRequestType_ParseXML;
        uint32_t correspondingCharacterAssetManagerRequestID = 0;
        const char* Data = nullptr;
        uint32_t DataSize = 0;
        tUserDataCallback userDataCallback = nullptr;
        Character::tInstanceCloneType cloneType = Character::CloneType_NoClone;
        Character::CharacterEntity* schema = nullptr;
    };

    static constexpr assman::cAssetType kAssetType_Schema{"Schema"};
    static constexpr uint32_t kMaxPath = 255;  // characters of a recipe or arena path

    CharacterAssetManager();   // starts "CharacterAssetManager_thread"
    ~CharacterAssetManager();  // stops the thread and waits for it
    CharacterAssetManager(const CharacterAssetManager&) = delete;
    CharacterAssetManager& operator=(const CharacterAssetManager&) = delete;

    void Init(cVykAssetManager* assets, Events::Queues::ThreadSafeSinglePortBroadcaster* fe,
              Events::Queues::ThreadSafeSinglePortBroadcaster* pres, dizov::FileLoader* loader, assman::cAssetID missingTexture);

    void LoadSchemaFromFile(const char* name, Character::Category category, assman::cAssetRequestCallback* schemaLoaded,
                            assman::cAssetRequestCallback* assetsLoaded, dizov::MemCategoryID memory, tUserDataCallback user,
                            Character::tInstanceCloneType clone);
    // Builds the entity now, on the calling thread; its id, or the null id when nothing was built
    // (an entity registered under the id already, or packed data that does not hold a recipe).
    assman::cAssetID LoadSchemaFromByteStream(const char* name, Vyk::ByteStream& stream, assman::cAssetRequestCallback* callback,
                                              dizov::MemCategoryID memory);
    void LoadSchemaAssets(Character::CharacterEntity* entity, assman::cAssetRequestCallback* callback, dizov::MemCategoryID memory);
    Character::CharacterEntity* GetRecipe(assman::cAssetID id) const;
    bool EntityExists(assman::cAssetID id) const { return GetRecipe(id) != nullptr; }
    const char* GetSchemaName(assman::cAssetID id) const;
    void RequestUnload(assman::cAssetID id, assman::cAssetRequestCallback* callback);
    void RequestUnload(Character::CharacterEntity* entity, assman::cAssetRequestCallback* callback);
    void RequestReplace(Character::CharacterEntity* entity, Character::CharacterEntity* source, tReplaceCompleteCB done);
    // Drops every reference of queued requests to the callback, so that it can go away while its
    // requests are served; they then complete without telling anyone.
    void DetachCallback(assman::cAssetRequestCallback* callback);
    bool IsPendingRequests();
    void Update();  // on one thread at a time: a second at once is fatal
    bool IsPumpingThread() const;  // the calling thread is the one that last ran Update

    // Arena glue of the entities.
    void LoadArena(const char* path, assman::cAssetID id, dizov::MemCategoryID memory);
    void LoadArena(assman::cAssetID id, dizov::MemCategoryID memory);
    void UnloadArena(assman::cAssetID id);
    void RegArena(assman::cAssetID arenaId, void* arena);  // arena: the registered cArena
    void MissingArena(assman::cAssetID arenaId);
    void AddtInstance(assman::cAssetID instance, const char* categoryName);
    void UpdateFrontRequestState(RequestState state);
    void UpdateRequestState(uint32_t id, RequestState state);
    void UpdateRequestSchema(uint32_t id, Character::CharacterEntity* entity);
    static void FixPathForBigFile(const char* path, char* output);

    // The arena whose instances are being handed out, inside RegArena; null elsewhere.
    zt::core::arena::Arena* GetRegisteringArena() const { return mRegisteringArena; }
    assman::cAssetID GetMissingTextureID() const { return mMissingTextureID; }
    cVykAssetManager* GetVykAssetManager() const { return mVykAssetManager; }
    Events::Queues::ThreadSafeSinglePortBroadcaster* GetBroadcaster() const { return mFeThreadBroadcaster; }
    dizov::FileLoader* GetFileLoader() const { return mFileLoader; }
    cArenaForSchemaLoader* GetArenaLoader() const { return mArenaLoader; }
    // Whether recipes read the front end's folders; the application's answer by default.
    using tIsInFEFunction = bool (*)();
    void SetIsInFEFunction(tIsInFEFunction f) { mIsInFE = f; }
    bool IsInFE() const;

private:
    Request* NewEntityRequest(Character::CharacterEntity* entity, RequestState state);  // null without entity or memory
    void AddRequest(Request* request);
    void AddBackgroundRequest(const tBackgroundThreadRequest& request);
    void UpdateRequest(Request& request);
    bool StartXMLLoad(Request& request, const char* path);
    bool TakeXMLData(Request& request);  // false when the load failed
    void FailRequest(Request& request);  // both callbacks with the null id, then done
    void Finish(Request& request, assman::cAssetRequestCallback* callback, assman::cAssetID id);
    Request* FindRequest(uint32_t id);
    static bool IsUnloadingState(RequestState state) { return state >= RequestState_UnloadRequested; }
    static int32_t BackgroundThread(void* context);
    void ParseXML(const tBackgroundThreadRequest& request);

    cVykAssetManager* mVykAssetManager = nullptr;
    Events::Queues::ThreadSafeSinglePortBroadcaster* mFeThreadBroadcaster = nullptr;
    Events::Queues::ThreadSafeSinglePortBroadcaster* mPresThreadBroadcaster = nullptr;
    dizov::FileLoader* mFileLoader = nullptr;
    assman::cAssetID mMissingTextureID = assman::kInvalidAssetID;
    std::list<Request*> mRequests;  // mRequestsMutex, with every request in it
    Qe::Thread::Mutex mRequestsMutex;
    std::vector<tBackgroundThreadRequest> mBackgroundThreadRequestVector;  // mBackgroundThreadRequestMutex
    Qe::Thread::Mutex mBackgroundThreadRequestMutex;
    Qe::Thread::Semaphore mBackgroundThreadSemaphore{0};  // one post per background request, one to stop
    Qe::Thread::Thread mBackgroundThread;
    cArenaForSchemaLoader* mArenaLoader = nullptr;
    std::atomic<uint32_t> mTerminateThread{0};  // 1 asks the thread to stop
    std::atomic<Qe::Thread::ThreadId> mPumpingThread{};  // the thread of the last Update
    std::atomic<Qe::Thread::ThreadId> mUpdatingThread{};  // the thread inside Update, if any
    tIsInFEFunction mIsInFE = nullptr;
    zt::core::arena::Arena* mRegisteringArena = nullptr;  // the pumping thread
};

template <> const char* dizov::SingletonHolder<CharacterAssetManager>::sName;
