#pragma once
// The game asset manager's handler for arenas: fixes a loaded arena up in place, walks its first
// table of contents and registers every listed object the game finds by id, each under its own
// id and game asset type; the records go into a cArena registered under the arena's id.
//
// Table-of-contents entries are outside input. An entry's object reference may resolve to any
// object, or stay null; a handler follows it only when it resolved to an object of this arena
// whose dictionary type is the type the handler reads and whose size holds what it reads.
// Other entries are skipped and counted.
//
// One id may be listed by two loaded arenas. The registry keeps the first registration, and each
// arena unregisters exactly the records its own cArena holds (by record, never by id), so
// unloading one arena never touches another's registration.
#include <cstdint>

#include "assets/AssetList.h"
#include "assets/FixedHashMap.h"
#include "assman/Asset.h"
#include "didarez/Didarez.h"
#include "thread/AtomicInt.h"
#include "ztcore/Resource.h"

class cVykAssetManager;

// Table-of-contents entry kinds that are not arena types.
inline constexpr uint32_t kRenderTextureType = 0x200E8;
inline constexpr uint32_t kRenderPaletteType = 0x200FB;

class cProcessArenaAsset {
public:
    using tTOCEntry = didarez::tTableOfContents::tTOCEntry;

    // Unprocessing walks the entries again in order and takes back, from `mNext` on, the records
    // the entry's process handler appended.
    struct tUnprocessCursor {
        cArena* mArena;
        size_t mNext;
    };
    struct tCallback {
        void (*mProcess)(cAssetList*, tTOCEntry&, void*) = nullptr;
        void (*mUnprocess)(tUnprocessCursor&, tTOCEntry&, void*) = nullptr;
        void* mUserData = nullptr;
    };

    explicit cProcessArenaAsset(cVykAssetManager* manager);
    ~cProcessArenaAsset();
    cProcessArenaAsset(const cProcessArenaAsset&) = delete;
    cProcessArenaAsset& operator=(const cProcessArenaAsset&) = delete;

    bool RegisterTocCallbacks(uint32_t type, void (*process)(cAssetList*, tTOCEntry&, void*),
                              void (*unprocess)(tUnprocessCursor&, tTOCEntry&, void*), void* userData);
    void UnregisterTocCallbacks(uint32_t type);

    // Null when the arena's fix-up refuses it (nothing is registered then).
    static assman::cAsset* ProcessArena(assman::cAssetID id, const zt::Resource& resource, void* userData);
    // Always an empty resource: the arena's blocks are freed by the deferred arena release.
    static zt::Resource UnprocessArena(assman::cAsset* asset, void* userData);
    static zt::core::arena::Arena* InitializeFromMemoryDump(const zt::Resource& resource);

    // Entries skipped because their object is missing, of another type or too small.
    int32_t GetSkippedEntryCount() const { return mSkippedEntries.GetValue(); }
    int32_t GetRefusedArenaCount() const { return mRefusedArenas.GetValue(); }

    static cVykAssetManager* mAssetManager;

private:
    static void ProcessTexture(cAssetList*, tTOCEntry&, void*);
    static void UnprocessTexture(tUnprocessCursor&, tTOCEntry&, void*);
    static void ProcessMiniMapTexture(cAssetList*, tTOCEntry&, void*);
    static void UnprocessMiniMapTexture(tUnprocessCursor&, tTOCEntry&, void*);
    static void ProcessTextureAs(cAssetList*, tTOCEntry&, void*, assman::cAssetType type, const char* tag);
    static void UnprocessTextureAs(tUnprocessCursor&, tTOCEntry&, assman::cAssetType type);
    static void ProcessPalette(cAssetList*, tTOCEntry&, void*);
    static void UnprocessPalette(tUnprocessCursor&, tTOCEntry&, void*);
    static void ProcessInstanceList(cAssetList*, tTOCEntry&, void*);
    static void UnprocessInstanceList(tUnprocessCursor&, tTOCEntry&, void*);
    static void ProcessTriggerInstanceList(cAssetList*, tTOCEntry&, void*);
    static void UnprocessTriggerInstanceList(tUnprocessCursor&, tTOCEntry&, void*);
    static void ProcessDMOData(cAssetList*, tTOCEntry&, void*);
    static void UnprocessDMOData(tUnprocessCursor&, tTOCEntry&, void*);
    static void ProcessWorldPainter(cAssetList*, tTOCEntry&, void*);
    // The plain kinds (material, location data, splines, navigation and AI data): the object
    // itself under the entry's id, with the asset type looked up by the entry's type.
    static void ProcessObject(cAssetList*, tTOCEntry&, void*);
    static void UnprocessObject(tUnprocessCursor&, tTOCEntry&, void*);

    void Skip(const tTOCEntry& entry, const char* why, bool processing);

    assets::FixedHashMap<uint32_t, tCallback, 32, 16, false> mTocCallbackMap;
    Qe::Thread::AtomicInt32 mSkippedEntries{0};
    Qe::Thread::AtomicInt32 mRefusedArenas{0};
};
