#pragma once
// The figures of the create-a-skater editor: the edited skater (a created one, whose garment
// changes are cut from the master as small swap recipes and replaced into the loaded character
// by the character asset manager, or a named pro) and the skater's board (a whole new board
// recipe per deck, truck or wheel change, the old one moved off screen until it has unloaded).
// The character manager owns both and is the entity the editor animator plays on. Everything is
// drawn through the message handler's render-character messages.
//
// Threads: the main thread, except PartSwapCompleted, which the character asset manager calls
// on the thread that pumps it when a replacement is made.
#include <cstdint>
#include <map>
#include <vector>

#include "assman/AssetID.h"
#include "entitytypes/Entity.h"
#include "thread/Mutex.h"
#include "vykcac/CACMessageHandler.h"
#include "vykcac/CACRecipeLoaders.h"
#include "vykcac/ICACAnimator.h"

class CharacterAssetManager;

namespace Vyk::CAC {

class CACPartDB;
class CACRecord;

enum eFECharacterStatus : int32_t {
    eFECharacterStatus_InitialLoad = 0,
    eFECharacterStatus_Idle = 1,
    eFECharacterStatus_LoadingSwapRecipe = 2,
    eFECharacterStatus_Swapping = 3,
    eFECharacterStatus_Unloading = 4,
    eFECharacterStatus_Unloaded = 5,
};
enum eCACSkateboardStatus : int32_t {
    eCACSkateboardStatus_InitialLoad = 0,
    eCACSkateboardStatus_Idle = 1,
    eCACSkateboardStatus_Swapping = 2,
    eCACSkateboardStatus_Loading = 3,
    eCACSkateboardStatus_Unloading = 4,
    eCACSkateboardStatus_Unloaded = 5,
};
enum eCACCharMgrStatus : int32_t {
    CACCHARACTERMANAGER_NONE = 0,
    CACCHARACTERMANAGER_READY = 1,
    CACCHARACTERMANAGER_LOADING = 2,
    CACCHARACTERMANAGER_UNLOADING = 3,
};

using Vector3 = zt::math::fpu::Vector3Template<float>;

class FECharacter {
public:
    FECharacter(ICACEntityLoader* loader, ICACMessageHandler* handler) : mCACLoader(loader), mMsgHandler(handler) {}
    virtual ~FECharacter();  // deletes the recipe loader
    FECharacter(const FECharacter&) = delete;
    FECharacter& operator=(const FECharacter&) = delete;

    virtual bool IsLoaded();
    virtual void Load();
    virtual void Unload();
    virtual Character::CharacterEntity* GetRecipe();
    virtual assman::cAssetID GetAssetID();
    virtual void Update(float elapsed) = 0;
    virtual void SwapParts(const tPartMap&) {}

    // The first call after a (re)load only marks the figure drawn; later ones send the transform.
    // Whether the loader holds an entity.
    bool UpdateCharacterTransform(const Matrix44& mat);
    void Rotate(float rotation);  // about Y at the stored position; the rotation is not stored
    void MoveAndRotate(const Vector3& pos, float rotation);

    eFECharacterStatus GetStatus() const { return mStatus; }
    Character::CharacterRecipeLoader* GetRecipeLoader() const { return mRecipeLoader; }

protected:
    bool LoaderIn(Character::CharacterRecipeLoader::State state) const { return mRecipeLoader && mRecipeLoader->GetState() == state; }
    void UpdateUnloading();

    ICACEntityLoader* mCACLoader;
    Character::CharacterRecipeLoader* mRecipeLoader = nullptr;
    eFECharacterStatus mStatus = eFECharacterStatus_Unloaded;
    float mPosition[3] = {0.0f, 0.0f, 0.0f};
    float mRotation = 0.0f;
    ICACMessageHandler* mMsgHandler;
    uint8_t mCharacterHasBeenDrawn = 0;
};

// A named character shown as it is.
class ProCharacter : public FECharacter {
public:
    ProCharacter(const char* name, ICACMessageHandler* handler, ICACEntityLoader* loader, bool isProSkater);
    void Update(float elapsed) override;
};

// A created skater, whose part changes are swapped in place.
class CACCharacter : public FECharacter {
public:
    static constexpr uint32_t kMaxRecipeNumber = 99999;

    CACCharacter(const char* name, const tPartMap& parts, ICACMessageHandler* handler, Character::CharacterEntity* cacmaster,
                 CharacterAssetManager* assetman, ICACEntityLoader* loader);
    ~CACCharacter() override;  // and any swap loader
    void Update(float elapsed) override;
    void SwapParts(const tPartMap& parts) override;  // a later part for a slot replaces an earlier one

    static void PartSwapCompleted();  // the asset manager's completion of a replacement
    const tPartMap& GetPartsQueue() const { return mPartsQueue; }
    Character::CharacterRecipeLoader* GetSwapLoader() const { return mSwapPart; }

    static uint32_t sSwapPartNum;

private:
    void StartSwap();
    void SwapPart(Character::CharacterEntity* replacement);
    bool FinishSwap();  // true once the swap loader is gone

    // A swap holds this from its replacement request until its loader is gone (a flag: the
    // operation spans updates, which a lock held across them would not survive).
    bool mFullRecipeOperationInProgress = false;
    Character::CharacterEntity* mReplacementPartSchema = nullptr;
    Character::CharacterRecipeLoader* mSwapPart = nullptr;
    tPartMap mPartsQueue;
    Character::CharacterEntity* mCACMaster;
    CharacterAssetManager* mAssetMan;

    static uint8_t sPendingOperationDone;
    static Qe::Thread::Mutex sPendingOperationDoneMutex;
};

class CACSkateboard {
public:
    static const Vector3 kOffscreenPos;

    CACSkateboard(ICACMessageHandler* handler, Character::CharacterEntity* cacmaster, ICACEntityLoader* loader, const CACPartDB* partdb);
    virtual ~CACSkateboard();  // every loader it holds
    CACSkateboard(const CACSkateboard&) = delete;
    CACSkateboard& operator=(const CACSkateboard&) = delete;

    void SetPart(const _CACPartID& partid, PARTSLOT slot);
    void SwapParts(const tPartMap& parts);
    bool IsValid() const;
    bool IsLoaded() const;
    void Load();
    void Unload() { mStatus = eCACSkateboardStatus_Unloading; }
    void Update(float elapsed);
    static Matrix44 GetTransformationMatrix(const Vector3& pos, float xrot, float yrot);
    Matrix44 GetTransformationMatrix() const { return GetTransformationMatrix(mPosition, mXRotation, mYRotation); }
    void Display();
    void UpdateTransform(const Matrix44& mat);
    void Rotate(float yrot);
    void MoveAndRotate(const Vector3& pos, float xrot, float yrot);

    eCACSkateboardStatus GetStatus() const { return mStatus; }
    Character::CharacterRecipeLoader* GetBoardOnShow() const { return mSkateboard; }
    const tPartMap& GetParts() const { return mParts; }
    size_t GetLoadingCount() const { return mLoading.size(); }
    size_t GetUnloadingCount() const { return mUnloading.size(); }

private:
    Character::CharacterRecipeLoader* NewBoard();  // started, or null
    void ProcessUnloading();
    void SendTransform(const Matrix44& mat, eRenderCommand command);

    eCACSkateboardStatus mStatus = eCACSkateboardStatus_Unloaded;
    Character::CharacterRecipeLoader* mSkateboard = nullptr;
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    float mXRotation = 0.0f, mYRotation = 0.0f;
    tPartMap mParts;
    std::vector<Character::CharacterRecipeLoader*> mLoading, mUnloading;
    uint32_t mBoardRecipeCount = 0;
    ICACMessageHandler* mMsgHandler;
    Character::CharacterEntity* mCACMaster;
    ICACEntityLoader* mCACEntityLoader;
    const CACPartDB* mCACPartDB;
};

class CaCCharacterManager : public Vyk::Entity {
public:
    static constexpr uint32_t kMaxLoadingId = 99999;

    explicit CaCCharacterManager(ICACAnimator* anim);
    ~CaCCharacterManager() override;
    CaCCharacterManager(const CaCCharacterManager&) = delete;
    CaCCharacterManager& operator=(const CaCCharacterManager&) = delete;

    // A created skater from its parts and its board from the record's installed board parts.
    void Startup(const tPartMap& playerParts, CACRecord* record, ICACMessageHandler* msghandler, Character::CharacterEntity* cacmaster,
                 CharacterAssetManager* assetman, ICACEntityLoader* loader, const CACPartDB* partdb);
    // A named character, without a board.
    void Startup(const char* name, ICACMessageHandler* msghandler, ICACEntityLoader* loader, bool isProSkater);
    void Shutdown();
    void Update(uint32_t dT);
    void RotateCharacter(float delta);
    void SetCharacterPosition(const Vector3& pos, float degrees);
    void SetSkateboardPosition(const Vector3& pos, float xdeg, float ydeg);
    void PlayAnimation(eCaCAnimation anim);
    bool IsLoaded();

    void Reload() override {}
    Vector3 GetPosition() const override { return Vector3(0.0f, 0.0f, 0.0f); }
    Matrix GetTransform() const override { return zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>(); }
    void SetTransform(const Matrix&) override {}
    int32_t GetPlayerID() const override { return 0; }
    void SetPosition(const Vector3&) {}

    eCACCharMgrStatus GetStatus() const { return mStatus; }
    FECharacter* GetCharacter() const { return mCharacter; }
    CACSkateboard* GetSkateboard() const { return mSkateboard; }
    uint32_t GetLoadingId() const { return mLoadingId; }
    void SetLoadingId(uint32_t id) { mLoadingId = id; }

private:
    uint32_t NextLoadingId();

    float mCharacterRot = 0.0f;
    CACRecord* mCACRecord = nullptr;
    ICACAnimator* mCACAnim;
    FECharacter* mCharacter = nullptr;
    eCACCharMgrStatus mStatus = CACCHARACTERMANAGER_NONE;
    uint32_t mLoadingId = 1;
    CACSkateboard* mSkateboard = nullptr;
};

}  // namespace Vyk::CAC
