#pragma once
// The scene characters' eight slots. A slot either borrows the player's own skater model (when
// the character is the player's current skater: retyped to the cutscene-character type 258 for
// the scene, its old type given back after) or owns a model made from the character's recipe.
// When all eight slots hold a model a further character is refused and its scene plays without
// it; a slot in use is never taken over.
//
// The models themselves belong to the presentation and are reached through
// ISceneCharacterModels. A character plays its animation (SceneCharacterAnim) at every time
// change; a character whose animation cannot be set up is not made.

#include <cstdint>
#include <string>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "assman/AssetID.h"
#include "code/scene/sys/SceneCharacterAnim.h"
#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneTypes.h"

namespace Vyk::Scene {

class SceneLoader;

enum eSceneRenderMode : int32_t {
    SCENE_RENDER_MODE_GAME_NIS = 0,
    SCENE_RENDER_MODE_TRICKBOOK = 1,
};

inline constexpr int32_t kEntityTypeNISCharacter = 258;

class ISceneCharacterModels {
public:
    virtual ~ISceneCharacterModels() = default;
    virtual const char* GetPlayerSchemaName() const = 0;  // "" when there is no player recipe
    // The player's model for a slot: its entity type before, or -1 when there is no player model.
    virtual int32_t BorrowPlayerModel(uint32_t slot, int32_t newType) = 0;
    virtual void ReturnPlayerModel(uint32_t slot, int32_t savedType) = 0;
    // A model of its own from the recipe of `asset`; false when the recipe is absent or has no parts.
    // `skeleton`, the character's animation skeleton, gives the model its bone tables and inverse
    // bind pose (none without it).
    virtual bool CreateModel(uint32_t slot, assman::cAssetID asset, int32_t type, const Zadivo::HierarchyData* skeleton) = 0;
    virtual void ReleaseModel(uint32_t slot) = 0;
    // The slot model's inverse bind-pose matrices (one per bone of its skeleton), null when it has
    // none; its local-to-world matrix.
    virtual const AnimCmdSys::Matrix* GetInvBindPose(uint32_t slot, uint32_t& count) const = 0;
    virtual SceneMatrix44 GetLocalToWorldMatrix(uint32_t slot) const = 0;
    virtual void SetLocalToWorldMatrix(uint32_t slot, const SceneMatrix44& transform) = 0;
    // Where the characters' playback data is registered (null: nowhere).
    virtual Zadivo::PlaybackDataManager* GetPlaybackDataManager() const = 0;
};

class SceneCharacterManager;

class SceneCharacter : public UCOM::Object, public IEntity, public ISceneCharacterAnimHost {
public:
    // Playback data is registered under the animation's name and this base plus the slot.
    static constexpr int32_t kPlaybackIndexBase = 0x5C00;

    SceneCharacter(SceneCharacterManager& manager, uint32_t slot, const char* schemaName, const char* animDBName,
                   const char* animName);
    ~SceneCharacter() override;

    void Init() override {}
    void Purge() override {}
    int32_t GetEntityType() const override { return 0; }
    void SetTime(float seconds) override;
    void AddTime(float seconds) override;
    const SceneMatrix44& GetSceneTransform() const override { return mTransform; }
    void SetSceneTransform(const SceneMatrix44& transform) override { mTransform = transform; }
    SceneMatrix44 GetObjectTransform() const override;
    void SetObjectTransform(const SceneMatrix44& transform) override;
    void SwapAnimation(const char* animDBName, const char* animName) override;

    // The animation's host.
    UCOM::Object* GetAnimOwner() override { return this; }
    const void* GetAnimImage(const char* animDBName, uint32_t& size) const override;
    const AnimCmdSys::Matrix* GetInvBindPose(uint32_t& count) const override;
    Zadivo::PlaybackDataManager* GetPlaybackDataManager() const override;
    int32_t GetPlaybackIndex() const override { return kPlaybackIndexBase + int32_t(mManagerIndex); }

    uint32_t GetManagerIndex() const { return mManagerIndex; }
    float GetTime() const { return mTime; }
    const std::string& GetAnimDBName() const { return mAnimDBName; }
    const std::string& GetAnimPlayName() const { return mAnimPlayName; }
    SceneCharacterAnim* GetCharacterAnim() const { return mCharacterAnim; }
    bool IsAnimValid() const { return mCharacterAnim && mCharacterAnim->IsAnimValid(); }

private:
    SceneCharacterManager& mManager;
    uint32_t mManagerIndex;
    std::string mSchemaName, mAnimDBName, mAnimPlayName;
    SceneCharacterAnim* mCharacterAnim = nullptr;
    SceneMatrix44 mTransform, mObjectTransform;  // the latter while the slot has no model
    float mTime = 0.0f;
};

class SceneCharacterManager : public ICharacterInstancer {
public:
    static constexpr uint32_t kMaxCharacters = 8;

    SceneCharacterManager(const SceneLoader& loader, ISceneCharacterModels* models);
    ~SceneCharacterManager() override;
    SceneCharacterManager(const SceneCharacterManager&) = delete;
    SceneCharacterManager& operator=(const SceneCharacterManager&) = delete;

    void Init();
    void Purge();
    IEntity* InstanceCharacter(uint32_t sceneHash, const char* schemaName, const char* animDBName, const char* animName) override;
    int32_t FindFreeManagerIndex() const;  // -1 when all eight hold a model
    bool InstanceCharacterRenderable(uint32_t slot, const char* schemaName, assman::cAssetID asset,
                                     const Zadivo::HierarchyData* skeleton = nullptr);
    void RemoveCharacterRenderable(uint32_t slot);
    void SetSceneRenderMode(eSceneRenderMode mode) { mSceneRenderMode = mode; }
    eSceneRenderMode GetSceneRenderMode() const { return mSceneRenderMode; }
    SceneCharacter* GetCharacter(uint32_t slot) const { return slot < kMaxCharacters ? mSceneCharacters[slot] : nullptr; }
    bool HasModel(uint32_t slot) const { return slot < kMaxCharacters && mHasModel[slot]; }
    bool OwnsModel(uint32_t slot) const { return slot < kMaxCharacters && mRenderModelOwnerships[slot]; }
    void Forget(const SceneCharacter& character);  // its destructor: its model back, its slot empty
    // The slot character's skinning matrices (null without a character or a valid animation) and
    // its model's local-to-world matrix: what the presentation draws the scene's skater with.
    // `skinning`, when given, tells whether the matrices already carry the model's inverse bind
    // pose (else they are the bones' global matrices).
    const AnimCmdSys::Matrix* GetSkaterBoneBuffer(uint32_t slot, uint32_t* count = nullptr, bool* skinning = nullptr) const;
    SceneMatrix44 GetLocalToWorldMatrix(uint32_t slot) const;
    const SceneLoader& GetLoader() const { return mLoader; }
    ISceneCharacterModels* GetModels() const { return mModels; }
    // Every slot's model goes back to the old models first.
    void SetModels(ISceneCharacterModels* models);

private:
    const SceneLoader& mLoader;
    ISceneCharacterModels* mModels;
    eSceneRenderMode mSceneRenderMode = SCENE_RENDER_MODE_GAME_NIS;
    SceneCharacter* mSceneCharacters[kMaxCharacters] = {};
    bool mHasModel[kMaxCharacters] = {};
    bool mRenderModelOwnerships[kMaxCharacters] = {};
    int32_t mRenderModelSavedEntityTypes[kMaxCharacters] = {};
};

}  // namespace Vyk::Scene
