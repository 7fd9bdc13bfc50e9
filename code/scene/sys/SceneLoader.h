#pragma once
// The scene loader: for every scene of the directory an ordered list of small loaders (a
// character loader and an animation loader per character record, in record order). One scene
// load and one unload run at a time, one loader served per update, unloading first; with no scene
// work the update goes to the trickbook animation pool. Completion is told through a callback
// taking the scene hash. Main thread; the asset callbacks come from the asset managers' updates
// on it and file reads are only polled.
//
// Where the console could wait forever it does not: a skater or scene character without a
// recipe to unload counts as unloaded at once (the player's skater always comes back), and a
// created skater whose game-info character is invalid is reloaded by its schema name.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assman/AssetID.h"
#include "assman/AssetRequestCallback.h"
#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneTypes.h"
#include "platform/os/HandOver.h"

namespace dizov {
class ASyncLoadOp;
}

namespace Vyk::Scene {

// What the character loader asks of the game's asset managers (the skater asset manager, the
// character asset manager and the game info); the game's own is SceneGameAssets below, tests
// give fakes.
class ISceneCharacterAssets {
public:
    virtual ~ISceneCharacterAssets() = default;
    virtual assman::cAssetID GetSkaterAssetID() const = 0;
    virtual const char* GetSchemaName(assman::cAssetID id) const = 0;  // "" when no recipe
    virtual void StopSkaterRendering() = 0;
    // Set from a swap's start until the presentation has rebuilt the skater's model.
    virtual bool IsSkaterRenderingStopped() const = 0;
    // The name the player's skater was last loaded by ("" when none): a recipe file, or the
    // created skater's master recipe. A created skater's schema name is its master recipe's.
    virtual const char* GetSkaterRecipeName() const = 0;
    // False when there is no recipe of that id to unload; the callback is then never called.
    virtual bool RequestUnload(assman::cAssetID id, assman::cAssetRequestCallback* callback) = 0;
    virtual void LoadSchemaFromFile(const char* schema, assman::cAssetRequestCallback* callback) = 0;
    // The player's skater back after a scene: the created skater of the save through its saved
    // recipe ("big_cac_wii_5"); any other created skater (a generic one, or one the game info
    // cannot name) from the recipe file it was loaded by, `skaterRecipe`; a named one by
    // `skaterSchema`.
    virtual void ReloadSkater(const char* skaterSchema, const char* skaterRecipe, assman::cAssetRequestCallback* callback) = 0;
    virtual void SetAssetIDAndFlagRecreateSkater(assman::cAssetID id) = 0;
};

class SceneGameAssets : public ISceneCharacterAssets {
public:
    assman::cAssetID GetSkaterAssetID() const override;
    const char* GetSchemaName(assman::cAssetID id) const override;
    void StopSkaterRendering() override;
    bool IsSkaterRenderingStopped() const override;
    const char* GetSkaterRecipeName() const override;
    bool RequestUnload(assman::cAssetID id, assman::cAssetRequestCallback* callback) override;
    void LoadSchemaFromFile(const char* schema, assman::cAssetRequestCallback* callback) override;
    void ReloadSkater(const char* skaterSchema, const char* skaterRecipe, assman::cAssetRequestCallback* callback) override;
    void SetAssetIDAndFlagRecreateSkater(assman::cAssetID id) override;
};

enum eLoaderType : int32_t {
    LOADER_TYPE_NONE = 0,
    LOADER_TYPE_SCENE_CHARACTER = 1,
    LOADER_TYPE_SCENE_CHARACTER_ANIM = 2,
};

class ILoader {
public:
    virtual ~ILoader() = default;
    virtual eLoaderType GetType() const = 0;
    virtual bool IsLoaded() = 0;
    virtual bool IsUnLoaded() = 0;
    virtual void Load() = 0;
    virtual void Unload() = 0;
    virtual void Update() = 0;
};

// The end of a request is a hand-over (platform::os::HandOver): the asset managers end it on
// whichever thread pumps them (the main thread's updates, or the load thread while a module
// loads), so a loader on another thread sees it from its next quiet wait, not as the host ran the
// two; on the thread that ended it, at once. The id and the failure are written before the mark.
class CharacterAssetsLoadCbk : public assman::cAssetRequestCallback {
public:
    void OnComplete(assman::cAssetID id) override {
        mAssetID = id;
        mFailed = false;
        mComplete.Make();
    }
    // A failed request ends too: a scene waiting on it would otherwise never load or unload.
    void OnFail(assman::cAssetID) override {
        mAssetID = assman::kInvalidAssetID;
        mFailed = true;
        mComplete.Make();
    }
    void Reset() {
        mAssetID = assman::kInvalidAssetID;
        mFailed = false;
        mComplete.Reset();
    }
    bool IsComplete() const { return mComplete.IsSeen(); }
    void CompleteHere() { mComplete.MakeSeen(); }  // nothing was asked: nothing to wait for
    assman::cAssetID mAssetID = assman::kInvalidAssetID;
    platform::os::HandOver mComplete;
    bool mFailed = false;
};

class SceneCharacterLoader : public ILoader {
public:
    SceneCharacterLoader(ISceneCharacterAssets& assets, const char* schemaName, Character::Category category);

    eLoaderType GetType() const override { return LOADER_TYPE_SCENE_CHARACTER; }
    bool IsLoaded() override;
    bool IsUnLoaded() override;
    void Load() override;
    void Unload() override;
    void Update() override {}

    const std::string& GetSchemaName() const { return mNISCharacterSchemaName; }
    assman::cAssetID GetCharacterAssetID() const { return mNISCharacterSkaterID; }
    bool IsUsingCurrentSkater() const { return mUsingCurrentSkater; }

private:
    ISceneCharacterAssets& mAssets;
    std::string mNISCharacterSchemaName;
    assman::cAssetID mNISCharacterSkaterID = assman::kInvalidAssetID;
    CharacterAssetsLoadCbk mNISCharacterAssetLoadedCallback;
    CharacterAssetsLoadCbk mNISCharacterAssetUnLoadedCallback;
    bool mNISCharacterLoadingStarted = false;
    CharacterAssetsLoadCbk mSkaterAssetUnLoadedCallback;
    CharacterAssetsLoadCbk mSkaterAssetReloadedCallback;
    bool mSkaterCharacterLoadingStarted = false;
    std::string mSkaterSchemaName;
    std::string mSkaterRecipeName;  // what the player's skater was loaded by, for its reload
    assman::cAssetID mSkaterID = assman::kInvalidAssetID;
    bool mNISCharacterLoaded = false;
    bool mNISCharacterUnLoaded = false;
    bool mUsingCurrentSkater = false;
    bool mCurrentCharacterInvalid = false;
};

// Reads one animation database, "data/" + its name, at priority -2000. A failed read counts as
// loaded, with no image.
class SceneCharacterAnimLoader : public ILoader {
public:
    static constexpr int32_t kPriority = -2000;

    explicit SceneCharacterAnimLoader(const char* animDBName);
    ~SceneCharacterAnimLoader() override;
    SceneCharacterAnimLoader(const SceneCharacterAnimLoader&) = delete;
    SceneCharacterAnimLoader& operator=(const SceneCharacterAnimLoader&) = delete;

    eLoaderType GetType() const override { return LOADER_TYPE_SCENE_CHARACTER_ANIM; }
    bool IsLoaded() override { return mComplete; }
    bool IsUnLoaded() override { return true; }
    void Load() override;
    void Unload() override;
    void Update() override;

    const std::string& GetAnimDBName() const { return mAnimDBName; }
    const void* GetData() const { return mData; }
    uint32_t GetDataSize() const { return mDataSize; }

private:
    std::string mAnimDBName;
    dizov::ASyncLoadOp* mAsyncOp = nullptr;
    void* mData = nullptr;
    uint32_t mDataSize = 0;
    bool mComplete = false;
};

class IAnimPoolLoader {
public:
    virtual ~IAnimPoolLoader() = default;
    virtual void Init() = 0;
    virtual void Purge() = 0;
    virtual void RequestAnim(const char* name) = 0;
    virtual bool GetViewingAnimName(char* dbBuffer, char* animBuffer, uint32_t size) const = 0;
};

// The trickbook's databases: the last asked-for trick is read, up to eight stay loaded (evicted
// by age of loading, never the one shown). A database that fails to read is not read again until
// another trick is asked for.
class AnimPoolLoader : public IAnimPoolLoader {
public:
    static constexpr uint32_t kMaxPoolItems = 8;

    AnimPoolLoader() = default;
    ~AnimPoolLoader() override;
    AnimPoolLoader(const AnimPoolLoader&) = delete;
    AnimPoolLoader& operator=(const AnimPoolLoader&) = delete;

    void Init() override;
    void Purge() override;
    void RequestAnim(const char* name) override;
    // Both names, each cut to size - 1 and terminated; false while nothing is shown.
    bool GetViewingAnimName(char* dbBuffer, char* animBuffer, uint32_t size) const override;
    // The shown database's image and its size in bytes (when `size` is given); null for any other.
    const void* GetData(const char* animDBName, uint32_t* size = nullptr) const;
    void Update();

    static std::string MakeAnimDBName(const char* animName);
    bool IsRunning() const { return mIsRunning; }
    uint32_t GetPoolCount() const { return uint32_t(mLoadedPoolItems.size()); }
    bool IsReading() const { return mCurLoading != nullptr; }
    uint32_t GetReadsStarted() const { return mReadsStarted; }
    bool HoldsDatabase(const std::string& animDBName) const;

private:
    void AddToLoadedPool(SceneCharacterAnimLoader* loader);

    uint32_t mMaxPoolItems = kMaxPoolItems;
    bool mIsRunning = false;
    std::string mCurRequestName;
    std::string mCurViewingName;
    std::string mFailedRequestName;  // the request whose read failed, not read again
    SceneCharacterAnimLoader* mCurLoading = nullptr;
    SceneCharacterAnimLoader* mCurViewing = nullptr;
    std::vector<SceneCharacterAnimLoader*> mLoadedPoolItems;  // oldest first
    uint32_t mReadsStarted = 0;
};

class ISceneLoader {
public:
    virtual ~ISceneLoader() = default;
    virtual bool IsLoaded(uint32_t hash) const = 0;
    virtual bool IsUnLoaded(uint32_t hash) const = 0;
    virtual SceneError Load(uint32_t hash) = 0;
    virtual SceneError LoadAndCallback(uint32_t hash, void (*callback)(uint32_t)) = 0;
    virtual SceneError Unload(uint32_t hash) = 0;
    virtual IAnimPoolLoader& GetAnimPoolLoader() = 0;
};

class SceneLoader : public ISceneLoader, public IAddLoader {
public:
    using Callback = void (*)(uint32_t sceneHash);

    SceneLoader(const SceneBinDirectory& directory, ISceneCharacterAssets& assets);
    ~SceneLoader() override;
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;

    bool IsLoaded(uint32_t hash) const override;
    bool IsUnLoaded(uint32_t hash) const override;
    SceneError Load(uint32_t hash) override;
    SceneError LoadAndCallback(uint32_t hash, Callback callback) override;
    SceneError Unload(uint32_t hash) override;
    AnimPoolLoader& GetAnimPoolLoader() override { return mAnimPoolLoader; }
    void Update();

    void AddSceneCharacterLoader(uint32_t hash, const char* schemaName, Character::Category category) override;
    void AddSceneCharacterAnimLoader(uint32_t hash, const char* animDBName) override;

    // The image of a loaded database (a scene's or the trickbook's shown one) and its size in
    // bytes when `size` is given; null while it is not loaded or its read failed.
    const void* GetAnimLoaderData(const char* animDBName, uint32_t* size = nullptr) const;
    assman::cAssetID GetSchemaAssetID(uint32_t hash, const char* schemaName) const;
    const std::vector<ILoader*>* GetLoadersForScene(uint32_t hash) const;
    uint32_t GetLoaderCount() const;

    void Init();
    void Purge();

private:
    struct CurrentLoad_t {
        bool mInProgress = false;
        uint32_t mSceneHash = 0;
        uint32_t mCurrentIndex = 0;
    };
    std::vector<ILoader*>& LoadersFor(uint32_t hash);
    bool Step(CurrentLoad_t& current, bool unloading);

    const SceneBinDirectory& mDirectory;
    ISceneCharacterAssets& mAssets;
    std::vector<std::pair<uint32_t, std::vector<ILoader*>>> mIDToLoadersMap;  // sorted by hash
    CurrentLoad_t mCurrentSceneLoad;
    CurrentLoad_t mCurrentSceneUnLoad;
    Callback mCurrentCallback = nullptr;
    AnimPoolLoader mAnimPoolLoader;
    bool mSkaterReloadNeeded = false;
};

}  // namespace Vyk::Scene
