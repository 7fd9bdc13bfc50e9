#pragma once
// The character asset manager's requests as the asset layer makes them. Until character
// customisation exists, this does the least: a queued load completes at the next Update with the
// hash of its lower-cased schema name (the character's asset id), or fails there while a test
// asks for failures; an unload of a loaded character completes at the next Update, one of an id
// that is not loaded does nothing.
#include <cstdint>

#include "assman/AssetID.h"
#include "assman/AssetRequestCallback.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"

namespace Vyk {
class ByteStream;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace dizov {
class FileLoader;
}
class cGameAssetManager;

namespace Character {
enum Category : int32_t {
    Category_Marquee = 0,
    Category_LivingWorld = 1,
    Category_Vehicle = 2,
    Category_CreateACharacter = 3,
    Category_Undefined = 4,
    Category_Test = 5,
    Category_Count = 6,
};
enum tInstanceCloneType : int32_t {
    CloneType_NoClone = 0,
    CloneType_NoCloneNeedRebind = 1,
    CloneType_MaterialClone = 2,
    CloneType_EverythingButBlendTargetsClone = 3,
    CloneType_Undefined = 4,
};
}  // namespace Character

class CharacterAssetManager {
public:
    using tUserFunction = void (*)(void*);

    // The asset manager, broadcasters and file loader characters will load through; kept.
    void Init(cGameAssetManager* game, Events::Queues::ThreadSafeSinglePortBroadcaster* pres,
              Events::Queues::ThreadSafeSinglePortBroadcaster* presCallbacks, dizov::FileLoader* loader);
    cGameAssetManager* GetGameAssetManager() const { return mGame; }
    Events::Queues::ThreadSafeSinglePortBroadcaster* GetBroadcaster() const { return mPres; }
    dizov::FileLoader* GetFileLoader() const { return mLoader; }

    static void LoadSchemaFromFile(const char* schema, Character::Category category, assman::cAssetRequestCallback* first,
                                   assman::cAssetRequestCallback* callback, dizov::MemCategoryID memory,
                                   tUserFunction user, Character::tInstanceCloneType clone);
    static void LoadSchemaFromByteStream(const char* schema, Vyk::ByteStream* stream, assman::cAssetRequestCallback* callback,
                                         dizov::MemCategoryID memory);
    static void RequestUnload(assman::cAssetID id, assman::cAssetRequestCallback* callback);
    static void Update();  // serves every queued request
    static bool IsPendingRequests();

    // What the last request asked for, and failures on demand, for tests.
    struct tLastRequest {
        char mSchema[64];
        Character::Category mCategory;
        Character::tInstanceCloneType mClone;
        dizov::MemCategoryID mMemory;
        bool mFromStream;
        uint32_t mStreamSize;
    };
    static tLastRequest GetLastRequest();
    static void SetFailLoads(bool fail);
    static void Reset();  // forgets every request and loaded character

private:
    cGameAssetManager* mGame = nullptr;
    Events::Queues::ThreadSafeSinglePortBroadcaster* mPres = nullptr;
    Events::Queues::ThreadSafeSinglePortBroadcaster* mPresCallbacks = nullptr;
    dizov::FileLoader* mLoader = nullptr;
};

template <> const char* dizov::SingletonHolder<CharacterAssetManager>::sName;
