#include "vykrecipes/CharacterAssetManager.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "dizov/FileLoader.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "platform/os/OSReport.h"
#include "scaffold/AppMan.h"
#include "scaffold/ByteStream.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykrecipes/CharacterDescriptionReader.h"
#include "vykrecipes/CharacterEntity.h"
#include "ztcore/Xml.h"

template <> const char* dizov::SingletonHolder<CharacterAssetManager>::sName = "Vyk::TheCharacterAssetManager";

std::atomic<uint32_t> CharacterAssetManager::Request::currentRequestID{0};

namespace {

using Character::CharacterEntity;

constexpr int32_t kDescriptionPriority = -2000;
constexpr uint32_t kDescriptionAlign = 16;

Qe::Allocator::ICoreAllocator* RecipeFiles() { return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Recipe); }

template <typename T, typename... Args> T* NewIn(dizov::MemCategoryID category, const char* tag, Args&&... args) {
    void* block = ::operator new(sizeof(T), category, tag, 0);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

bool ApplicationIsInFE() { return !AppMan::sTheAppMan || AppMan::sTheAppMan->IsInFE(); }

}  // namespace

CharacterAssetManager::Request::Request() : ID(currentRequestID.fetch_add(1)) {}

// ---- arena loader ----

cArenaForSchemaLoader::cArenaForSchemaLoader(cVykAssetManager& assets, Events::Queues::ThreadSafeSinglePortBroadcaster& pres,
                                             CharacterAssetManager& manager)
    : cPresAssetLoader(kCapacity, assets, pres), mCharacterAssetManager(manager) {}

void cArenaForSchemaLoader::AssetMissing(assman::cAssetID id) { mCharacterAssetManager.MissingArena(id); }

void cArenaForSchemaLoader::AssetAdded(assman::cAssetID id) {
    mCharacterAssetManager.RegArena(id, mAssetManager.GetRegistryObject<cArena>(id));
}

// ---- construction ----

CharacterAssetManager::CharacterAssetManager() {
    Qe::Thread::ThreadParameters parameters;
    parameters.mpName = "CharacterAssetManager_thread";
    parameters.mnPriority = 0;
    parameters.mnStackSize = Qe::Thread::kDefaultStackSize;
    // The flag is cleared before the thread exists, so that a destructor running before the
    // thread's first step is never undone by it.
    mTerminateThread.store(0);
    if (!mBackgroundThread.Begin(&CharacterAssetManager::BackgroundThread, this, &parameters))
        OSReport("CharacterAssetManager: the recipe thread did not start; descriptions will not be parsed\n");
}

CharacterAssetManager::~CharacterAssetManager() {
    dizov::Delete(mArenaLoader);
    mArenaLoader = nullptr;
    mTerminateThread.store(1);
    mBackgroundThreadSemaphore.Post();
    if (mBackgroundThread.GetId()) mBackgroundThread.WaitForEnd();
    for (Request* request : mRequests) {
        if (request->XMLAsyncLoadOp) request->XMLAsyncLoadOp->Release(nullptr, nullptr);
        dizov::Free(request->XMLData);
        dizov::Delete(request);
    }
    mRequests.clear();
}

void CharacterAssetManager::Init(cVykAssetManager* assets, Events::Queues::ThreadSafeSinglePortBroadcaster* fe,
                                 Events::Queues::ThreadSafeSinglePortBroadcaster* pres, dizov::FileLoader* loader,
                                 assman::cAssetID missingTexture) {
    Vyk::CallTrace("CharacterAssetManager::Init");
    mVykAssetManager = assets;
    mFeThreadBroadcaster = fe;
    mPresThreadBroadcaster = pres;
    mFileLoader = loader;
    mMissingTextureID = missingTexture;
    if (assets && pres && !mArenaLoader)
        mArenaLoader = NewIn<cArenaForSchemaLoader>(dizov::kMemCategory_Recipe, "cArenaForSchemaLoader", *assets, *pres, *this);
}

bool CharacterAssetManager::IsInFE() const { return mIsInFE ? mIsInFE() : ApplicationIsInFE(); }

// ---- requests ----

void CharacterAssetManager::AddRequest(Request* request) {
    mRequestsMutex.Lock();
    mRequests.push_back(request);
    mRequestsMutex.Unlock();
}

void CharacterAssetManager::LoadSchemaFromFile(const char* name, Character::Category category, assman::cAssetRequestCallback* schemaLoaded,
                                               assman::cAssetRequestCallback* assetsLoaded, dizov::MemCategoryID memory,
                                               tUserDataCallback user, Character::tInstanceCloneType clone) {
    Request* request = NewIn<Request>(dizov::kMemCategory_Recipe, "CharacterAssetManager::Request");
    if (!request) {
        OSReport("CharacterAssetManager: no memory to request %s\n", name ? name : "");
        return;
    }
    char lower[kMaxPath + 1] = {};
    for (size_t i = 0; name && name[i] && i < kMaxPath; ++i) lower[i] = char(std::tolower(uint8_t(name[i])));
    request->state = RequestState_LoadSchemaFromFile;
    request->schemaName = Util::PooledString(name);
    request->schemaAssetID = assman::cAssetID(static_cast<const char*>(lower));
    request->category = category;
    request->schemaLoadedCallback = schemaLoaded;
    request->assetsLoadedCallback = assetsLoaded;
    request->memCategory = memory;
    request->userDataCallback = user;
    request->cloneType = clone;
    AddRequest(request);
}

assman::cAssetID CharacterAssetManager::LoadSchemaFromByteStream(const char* name, Vyk::ByteStream& stream,
                                                                 assman::cAssetRequestCallback* callback, dizov::MemCategoryID memory) {
    const assman::cAssetID id(static_cast<const char*>(name ? name : ""));
    Request* request = NewIn<Request>(dizov::kMemCategory_Recipe, "CharacterAssetManager::Request");
    if (!request) {
        OSReport("CharacterAssetManager: no memory to unpack %s\n", name ? name : "");
        return assman::kNullAssetID;
    }
    request->schemaName = Util::PooledString(name);
    request->schemaAssetID = id;
    request->assetsLoadedCallback = callback;
    request->memCategory = memory;
    request->state = callback ? RequestState_AssetLoadRequested : RequestState_Done;
    // A second entity under a registered id would be loaded and never found (the registry keeps
    // the first), and its unload would remove the first one's entry: nothing is built.
    if (GetRecipe(id)) {
        OSReport("CharacterAssetManager: %s is registered already; the packed recipe is not built\n", name ? name : "");
        request->schemaAssetID = assman::kNullAssetID;
        AddRequest(request);  // completes with the null id
        return assman::kNullAssetID;
    }
    CharacterEntity* entity = NewIn<CharacterEntity>(dizov::kMemCategory_Recipe, "CharacterEntity", *this, mMissingTextureID,
                                                     Character::CloneType_Undefined);
    bool unpacked = false;
    if (entity) {
        entity->Lock();
        unpacked = entity->Unpack(stream, name, id);
        entity->mMemCategory = memory;  // the request's category, whatever the data say
        entity->Unlock();
    }
    if (!unpacked) {
        OSReport("CharacterAssetManager: the packed recipe %s is damaged; nothing is built\n", name ? name : "");
        dizov::Delete(entity);
        request->schemaAssetID = assman::kNullAssetID;
        AddRequest(request);
        return assman::kNullAssetID;
    }
    if (mVykAssetManager) entity->mRegistryRecord = mVykAssetManager->AddRegistryAsset(id, kAssetType_Schema, entity);
    request->schema = entity;
    request->category = entity->mCategory;
    OSReport("CharacterAssetManager: %s unpacked\n", name ? name : "");
    AddRequest(request);
    return id;
}

// A request on an entity that exists: its names, id and category are the entity's.
CharacterAssetManager::Request* CharacterAssetManager::NewEntityRequest(Character::CharacterEntity* entity, RequestState state) {
    Request* request = entity ? NewIn<Request>(dizov::kMemCategory_Recipe, "CharacterAssetManager::Request") : nullptr;
    if (!request) return nullptr;
    request->state = state;
    request->schema = entity;
    request->schemaName = entity->mSchemaName;
    request->schemaAssetID = entity->mAssetID;
    request->category = entity->mCategory;
    return request;
}

void CharacterAssetManager::LoadSchemaAssets(CharacterEntity* entity, assman::cAssetRequestCallback* callback, dizov::MemCategoryID memory) {
    Request* request = NewEntityRequest(entity, RequestState_AssetLoadRequested);
    if (!request) return;
    request->assetsLoadedCallback = callback;
    request->memCategory = memory;
    AddRequest(request);
}

CharacterEntity* CharacterAssetManager::GetRecipe(assman::cAssetID id) const {
    return mVykAssetManager ? mVykAssetManager->GetRegistryObject<CharacterEntity>(id) : nullptr;
}

const char* CharacterAssetManager::GetSchemaName(assman::cAssetID id) const {
    const CharacterEntity* entity = GetRecipe(id);
    return entity ? entity->mSchemaName.c_str() : nullptr;
}

void CharacterAssetManager::RequestUnload(assman::cAssetID id, assman::cAssetRequestCallback* callback) { RequestUnload(GetRecipe(id), callback); }

void CharacterAssetManager::RequestUnload(CharacterEntity* entity, assman::cAssetRequestCallback* callback) {
    if (!entity) return;
    Request* request = NewEntityRequest(entity, RequestState_UnloadRequested);
    if (!request) {
        OSReport("CharacterAssetManager: no memory to unload %s\n", entity->mSchemaName.c_str());
        return;
    }
    request->unloadedCallback = callback;
    AddRequest(request);
}

void CharacterAssetManager::RequestReplace(CharacterEntity* entity, CharacterEntity* source, tReplaceCompleteCB done) {
    Request* request = NewIn<Request>(dizov::kMemCategory_Recipe, "CharacterAssetManager::Request");
    if (!request) return;
    request->state = RequestState_ReplaceRequested;
    request->schema = entity;
    request->replaceWith = source;
    request->replaceCompleteCB = done;
    AddRequest(request);
}

void CharacterAssetManager::DetachCallback(assman::cAssetRequestCallback* callback) {
    if (!callback) return;
    mRequestsMutex.Lock();
    for (Request* r : mRequests) {
        if (r->schemaLoadedCallback == callback) r->schemaLoadedCallback = nullptr;
        if (r->assetsLoadedCallback == callback) r->assetsLoadedCallback = nullptr;
        if (r->unloadedCallback == callback) r->unloadedCallback = nullptr;
    }
    mRequestsMutex.Unlock();
}

bool CharacterAssetManager::IsPendingRequests() {
    if (mArenaLoader && mArenaLoader->IsPendingRequests()) return true;
    mRequestsMutex.Lock();
    const bool pending = !mRequests.empty();
    mRequestsMutex.Unlock();
    return pending;
}

bool CharacterAssetManager::IsPumpingThread() const { return mPumpingThread.load() == Qe::Thread::GetThreadId(); }

// ---- the update ----

void CharacterAssetManager::Update() {
    Vyk::CallTrace("CharacterAssetManager::Update");
    // One thread pumps at a time: completions are delivered on it and loaders waiting on it are
    // detached by it. A second one at once would deliver them where nobody waits.
    const Qe::Thread::ThreadId self = Qe::Thread::GetThreadId();
    Qe::Thread::ThreadId idle = Qe::Thread::kThreadIdInvalid;
    const bool outermost = mUpdatingThread.compare_exchange_strong(idle, self);
    if (!outermost && idle != self) OSPanic(__FILE__, __LINE__, "CharacterAssetManager: pumped by two threads at once");
    mPumpingThread.store(self);
    mRequestsMutex.Lock();
    if (!mRequests.empty()) {
        Request* front = mRequests.front();
        const bool unloading = IsUnloadingState(front->state);
        UpdateRequest(*front);
        // The next recipe's description is read and parsed while the front one loads its
        // assets; never two requests of one recipe, so the second finds the first's entity.
        if (!unloading && mRequests.size() >= 2) {
            Request* second = *std::next(mRequests.begin());
            const RequestState s = second->state;
            if (uint64_t(second->schemaAssetID) != uint64_t(front->schemaAssetID) &&
                (s == RequestState_LoadSchemaFromFile || s == RequestState_XMLLoading || s == RequestState_XMLGraveyardLoading ||
                 s == RequestState_XMLLoaded))
                UpdateRequest(*second);
        }
    }
    if (mArenaLoader) mArenaLoader->Update();
    mRequestsMutex.Unlock();
    if (outermost) mUpdatingThread.store(Qe::Thread::kThreadIdInvalid);
}

void CharacterAssetManager::Finish(Request&, assman::cAssetRequestCallback* callback, assman::cAssetID id) {
    if (callback) callback->OnComplete(id);
}

void CharacterAssetManager::FailRequest(Request& r) {
    Finish(r, r.schemaLoadedCallback, assman::kNullAssetID);
    Finish(r, r.assetsLoadedCallback, assman::kNullAssetID);
    r.state = RequestState_Done;
}

bool CharacterAssetManager::StartXMLLoad(Request& r, const char* path) {
    char fixed[kMaxPath + 1];
    FixPathForBigFile(path, fixed);
    r.XMLAsyncLoadOp = mFileLoader ? mFileLoader->ASyncLoad(fixed, 1, kDescriptionAlign, nullptr, RecipeFiles(), kDescriptionPriority) : nullptr;
    return r.XMLAsyncLoadOp != nullptr;
}

bool CharacterAssetManager::TakeXMLData(Request& r) {
    void* data = nullptr;
    uint32_t size = 0;
    const bool done = r.XMLAsyncLoadOp->GetStatus() == dizov::kASyncLoadStatus_Complete;
    r.XMLAsyncLoadOp->Release(done ? &data : nullptr, done ? &size : nullptr);
    r.XMLAsyncLoadOp = nullptr;
    if (!done) return false;
    // The parser reads up to a NUL, which a file need not hold.
    r.XMLData = static_cast<char*>(::operator new(size + 1, dizov::kMemCategory_Recipe, "RecipeDescription", 0));
    if (r.XMLData) {
        std::memcpy(r.XMLData, data, size);
        r.XMLData[size] = '\0';
        r.XMLDataSize = size;
    }
    if (data) RecipeFiles()->Free(data);
    return r.XMLData != nullptr;
}

void CharacterAssetManager::UpdateRequest(Request& r) {
    switch (r.state) {
    case RequestState_LoadSchemaFromFile: {
        if (CharacterEntity* found = GetRecipe(r.schemaAssetID)) {
            r.schema = found;
            ++found->mRefCount;
            r.state = RequestState_SchemaLoaded;
            break;
        }
        char path[kMaxPath + 2];
        const int n = std::snprintf(path, sizeof path, IsInFE() ? "data\\content_fe/recipe/%s/%s.xml" : "data\\content/recipe/%s/%s.xml",
                                    Character::GetCategoryString(r.category), r.schemaName.c_str());
        if (!Character::IsSafePathName(r.schemaName.c_str()) || n < 0 || n > int(kMaxPath) || !StartXMLLoad(r, path)) {
            OSReport("CharacterAssetManager: recipe \"%s\" names no readable description\n", r.schemaName.c_str());
            FailRequest(r);
            break;
        }
        r.state = RequestState_XMLLoading;
        break;
    }
    case RequestState_XMLLoading:
    case RequestState_XMLGraveyardLoading: {
        const dizov::eASyncLoadStatus status = r.XMLAsyncLoadOp->GetStatus();
        if (status == dizov::kASyncLoadStatus_Complete) {
            if (TakeXMLData(r)) r.state = RequestState_XMLLoaded;
            else FailRequest(r);
        } else if (status == dizov::kASyncLoadStatus_Failed) {
            r.XMLAsyncLoadOp->Release(nullptr, nullptr);
            r.XMLAsyncLoadOp = nullptr;
            char path[kMaxPath + 2];
            const int n = std::snprintf(path, sizeof path, "data\\content/recipe/graveyard/%s.xml", r.schemaName.c_str());
            if (r.state == RequestState_XMLLoading && n > 0 && n <= int(kMaxPath) && StartXMLLoad(r, path)) {
                r.state = RequestState_XMLGraveyardLoading;
            } else {
                OSReport("CharacterAssetManager: no description of recipe \"%s\"\n", r.schemaName.c_str());
                FailRequest(r);
            }
        }
        break;
    }
    case RequestState_XMLLoaded: {
        tBackgroundThreadRequest b;
        b.type = BackgroundThreadRequestType_ParseXML;
        b.correspondingCharacterAssetManagerRequestID = r.ID;
        b.Data = r.XMLData;
        b.DataSize = r.XMLDataSize;
        b.userDataCallback = r.userDataCallback;
        b.cloneType = r.cloneType;
        r.state = RequestState_XMLParsing;
        AddBackgroundRequest(b);
        break;
    }
    case RequestState_XMLParsed: {
        dizov::Free(r.XMLData);
        r.XMLData = nullptr;
        if (!r.schema) {  // the description held no whole recipe
            OSReport("CharacterAssetManager: the description of \"%s\" holds no recipe\n", r.schemaName.c_str());
            FailRequest(r);
            break;
        }
        r.schema->Lock();
        r.schema->mCategory = r.category;
        r.schema->mMemCategory = r.memCategory;
        r.schema->mAssetID = r.schemaAssetID;
        r.schema->Unlock();
        if (mVykAssetManager) r.schema->mRegistryRecord = mVykAssetManager->AddRegistryAsset(r.schemaAssetID, kAssetType_Schema, r.schema);
        r.state = RequestState_SchemaLoaded;
        break;
    }
    case RequestState_SchemaLoaded:
        Finish(r, r.schemaLoadedCallback, r.schema->mAssetID);
        r.state = r.assetsLoadedCallback ? RequestState_AssetLoadRequested : RequestState_Done;
        break;
    case RequestState_AssetLoadRequested: {
        if (!r.schema) {  // a packed recipe that was not built
            FailRequest(r);
            break;
        }
        r.schema->Lock();
        bool nothingOutstanding = true;
        if (r.schema->mState == CharacterEntity::schemaLoaded) nothingOutstanding = r.schema->Load();
        r.schema->Unlock();
        r.state = nothingOutstanding ? RequestState_AssetLoaded : RequestState_AssetLoading;
        break;
    }
    case RequestState_AssetLoaded:
        r.state = RequestState_FinalizeStructure;
        break;
    case RequestState_FinalizeStructure:
        r.schema->RebindToMaterials();
        r.schema->BuildTInstanceArray();
        r.schema->mState = CharacterEntity::assetsLoaded;
        r.state = RequestState_AssetsReady;
        break;
    case RequestState_AssetsReady: {
        OSReport("CharacterAssetManager: %s ready: LOD 0 %u parts\n", r.schemaName.c_str(), r.schema->GetNumParts(0));
        Finish(r, r.assetsLoadedCallback, r.schema->mAssetID);
        if (mFeThreadBroadcaster) {
            cMsgRecipeLoadedPres message(r.schemaAssetID);
            mFeThreadBroadcaster->Post(message);  // under the broadcaster's mutex
        }
        r.state = RequestState_Done;
        break;
    }
    case RequestState_ReplaceRequested: {
        bool stamp = false;
        r.schema->Replace(*r.replaceWith, &stamp);
        r.state = RequestState_ReplaceTextureNotifyOfChanges;
        break;
    }
    case RequestState_ReplaceTextureNotifyOfChanges:
        // Without a listener no answer would ever come: the replacement ends at once.
        r.state = r.schema->NotifyOfModelsChanging() ? RequestState_ReplaceWaitingAfterNotification : RequestState_Replaced;
        break;
    case RequestState_Replaced:
        r.schema->ReplaceCleanUp();
        if (r.replaceCompleteCB) r.replaceCompleteCB();
        r.state = RequestState_Done;
        break;
    case RequestState_UnloadRequested: {
        if (--r.schema->mRefCount > 0) {
            r.state = r.unloadedCallback ? RequestState_UnloadComplete : RequestState_Done;
            break;
        }
        bool waiting = false;
        r.schema->NotifyOfUnload(&waiting);
        r.state = waiting ? RequestState_UnloadWaitingAfterNotification : RequestState_Unload;
        break;
    }
    case RequestState_Unload:
        if (mVykAssetManager && r.schema->mRegistryRecord) mVykAssetManager->RemRegistryAsset(r.schema->mRegistryRecord);
        dizov::Delete(r.schema);
        r.schema = nullptr;
        r.state = r.unloadedCallback ? RequestState_UnloadWaitingOnArenaUnload : RequestState_UnloadComplete;
        break;
    case RequestState_UnloadWaitingOnArenaUnload:
        if (mArenaLoader && mArenaLoader->IsPendingRequests()) break;
        r.garbageCollectStamp = mVykAssetManager ? uint32_t(mVykAssetManager->GetGarbageCollectIndex()) + 3 : 0;
        r.state = RequestState_UnloadWaitingOnGarbageCollection;
        break;
    case RequestState_UnloadWaitingOnGarbageCollection:
        if (!mVykAssetManager || r.garbageCollectStamp < uint32_t(mVykAssetManager->GetGarbageReleaseIndex()))
            r.state = RequestState_UnloadComplete;
        break;
    case RequestState_UnloadComplete:
        Finish(r, r.unloadedCallback, r.schemaAssetID);
        r.state = RequestState_Done;
        break;
    case RequestState_Done:
        if (!mRequests.empty() && mRequests.front() == &r) {
            mRequests.pop_front();
            dizov::Free(r.XMLData);
            dizov::Delete(&r);
        }
        break;
    default:
        break;  // another party moves it on
    }
}

// ---- the recipe thread ----

void CharacterAssetManager::AddBackgroundRequest(const tBackgroundThreadRequest& request) {
    mBackgroundThreadRequestMutex.Lock();
    mBackgroundThreadRequestVector.push_back(request);
    mBackgroundThreadRequestMutex.Unlock();
    mBackgroundThreadSemaphore.Post();
}

int32_t CharacterAssetManager::BackgroundThread(void* context) {
    auto* self = static_cast<CharacterAssetManager*>(context);
    while (self->mTerminateThread.load() == 0) {
        self->mBackgroundThreadSemaphore.Wait();
        if (self->mTerminateThread.load() != 0) break;
        tBackgroundThreadRequest request;
        self->mBackgroundThreadRequestMutex.Lock();
        const bool any = !self->mBackgroundThreadRequestVector.empty();
        if (any) {
            request = self->mBackgroundThreadRequestVector.front();
            self->mBackgroundThreadRequestVector.erase(self->mBackgroundThreadRequestVector.begin());
        }
        self->mBackgroundThreadRequestMutex.Unlock();
        if (any && request.type == BackgroundThreadRequestType_ParseXML) self->ParseXML(request);
    }
    return 0;
}

void CharacterAssetManager::ParseXML(const tBackgroundThreadRequest& request) {
    CharacterDescriptionReader reader(*this);
    reader.mUserDataCallback = request.userDataCallback;
    reader.mCloneType = request.cloneType;
    zt::core::xml::Parser parser(&reader);
    const zt::core::xml::ParseResult result = parser.Parse(request.Data ? request.Data : "");
    CharacterEntity* entity = reader.mSchema;
    if (entity && (!result.ok || !reader.IsComplete())) {
        // A malformed description never closed its root: the entity is still locked.
        if (!reader.IsComplete()) entity->Unlock();
        dizov::Delete(entity);
        entity = nullptr;
    }
    UpdateRequestSchema(request.correspondingCharacterAssetManagerRequestID, entity);
    if (entity) {
        mRequestsMutex.Lock();
        const Request* r = FindRequest(request.correspondingCharacterAssetManagerRequestID);
        OSReport("CharacterAssetManager: %s parsed on %s\n", r ? r->schemaName.c_str() : "?",
                 Qe::Thread::GetThreadId() == mBackgroundThread.GetId() ? mBackgroundThread.GetName() : "another thread");
        mRequestsMutex.Unlock();
    }
    UpdateRequestState(request.correspondingCharacterAssetManagerRequestID, RequestState_XMLParsed);
}

// ---- arena glue ----

void CharacterAssetManager::FixPathForBigFile(const char* path, char* output) {
    size_t i = 0;
    for (; path[i] && i < kMaxPath; ++i) output[i] = path[i] == '\\' ? '/' : path[i];
    output[i] = '\0';
}

void CharacterAssetManager::LoadArena(const char* path, assman::cAssetID id, dizov::MemCategoryID memory) {
    if (!mArenaLoader) return;
    char fixed[kMaxPath + 1];
    FixPathForBigFile(path, fixed);
    mArenaLoader->LoadArenaAsset(fixed, id, dizov::XAllocator::Instance()->GetResourceAllocator(memory), nullptr);
}

void CharacterAssetManager::LoadArena(assman::cAssetID id, dizov::MemCategoryID memory) {
    if (mArenaLoader) mArenaLoader->LoadArenaAsset(id, dizov::XAllocator::Instance()->GetResourceAllocator(memory), nullptr);
}

void CharacterAssetManager::UnloadArena(assman::cAssetID id) {
    if (mArenaLoader) mArenaLoader->UnloadArenaAsset(id, nullptr);
}

void CharacterAssetManager::RegArena(assman::cAssetID arenaId, void* registered) {
    if (auto* arena = static_cast<cArena*>(registered)) {
        mRegisteringArena = arena->mRwArena;
        const struct {
            assman::cAssetType type;
            const char* name;
        } kinds[] = {{kAssetType_LWInstance, "livingworld"}, {kAssetType_MarqueeInstance, "marquee"}, {kAssetType_CACInstance, "createacharacter"}};
        for (const auto& k : kinds)
            for (cAssetList::cTypeIterator it = arena->Begin(k.type); it.Asset(); it.Next(k.type)) AddtInstance(it.Asset()->mAssetID, k.name);
        mRegisteringArena = nullptr;
    }
    mRequestsMutex.Lock();
    if (!mRequests.empty() && mRequests.front()->schema) mRequests.front()->schema->AddArena(arenaId);
    mRequestsMutex.Unlock();
}

void CharacterAssetManager::MissingArena(assman::cAssetID arenaId) {
    mRequestsMutex.Lock();
    if (!mRequests.empty() && mRequests.front()->schema) mRequests.front()->schema->MissingArena(arenaId);
    mRequestsMutex.Unlock();
}

void CharacterAssetManager::AddtInstance(assman::cAssetID instance, const char* categoryName) {
    mRequestsMutex.Lock();
    CharacterEntity* entity = mRequests.empty() ? nullptr : mRequests.front()->schema;
    mRequestsMutex.Unlock();
    if (entity) entity->AddtInstance(instance, categoryName);
}

void CharacterAssetManager::UpdateFrontRequestState(RequestState state) {
    mRequestsMutex.Lock();
    if (!mRequests.empty()) mRequests.front()->state = state;
    mRequestsMutex.Unlock();
}

CharacterAssetManager::Request* CharacterAssetManager::FindRequest(uint32_t id) {
    for (Request* r : mRequests)
        if (r->ID == id) return r;
    return nullptr;
}

void CharacterAssetManager::UpdateRequestState(uint32_t id, RequestState state) {
    mRequestsMutex.Lock();
    if (Request* r = FindRequest(id)) r->state = state;
    mRequestsMutex.Unlock();
}

void CharacterAssetManager::UpdateRequestSchema(uint32_t id, CharacterEntity* entity) {
    mRequestsMutex.Lock();
    if (Request* r = FindRequest(id)) r->schema = entity;
    mRequestsMutex.Unlock();
}
