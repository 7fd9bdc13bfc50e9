#pragma once
// The presentation's side of the scene characters' models: for each of the scene character
// manager's eight slots, either the presented skater's own entity (borrowed, retyped for the
// scene and given its type back after) or an entity of its own made from the character's recipe,
// and the slot model's local-to-world matrix, which the character's animation sets. The scene
// characters' playback data is registered in the presentation's playback-data manager.
//
// A model of its own is built over the character's animation skeleton, so it has the inverse
// bind pose the character's animation multiplies its pose by; a borrowed model lends the presented
// skater's. The entity types are kept here, not in the entities.

#include <cstdint>

#include "code/pres/Presentation.h"
#include "code/scene/sys/CharacterAnimSaver.h"
#include "code/scene/sys/SceneCharacterManager.h"
#include "code/scene/sys/ScenePlayer.h"

namespace Vyk {

class SkaterPresEntity;

// Also the character animation saver's host (the skater's skeleton, the data manager and the
// clock) and the replay-driven scenes' clock host.
class PresSceneCharacterModels : public Scene::ISceneCharacterModels,
                                 public Scene::ICharacterAnimSaverHost,
                                 public Scene::ISceneClockHost {
public:
    static constexpr int32_t kEntityTypeSkater = 34;

    explicit PresSceneCharacterModels(Presentation::Implementation& presentation) : mPresentation(presentation) {}
    ~PresSceneCharacterModels() override;
    PresSceneCharacterModels(const PresSceneCharacterModels&) = delete;
    PresSceneCharacterModels& operator=(const PresSceneCharacterModels&) = delete;

    const char* GetPlayerSchemaName() const override;
    int32_t BorrowPlayerModel(uint32_t slot, int32_t newType) override;
    void ReturnPlayerModel(uint32_t slot, int32_t savedType) override;
    bool CreateModel(uint32_t slot, assman::cAssetID asset, int32_t type, const Zadivo::HierarchyData* skeleton) override;
    void ReleaseModel(uint32_t slot) override;
    const AnimCmdSys::Matrix* GetInvBindPose(uint32_t slot, uint32_t& count) const override;
    Scene::SceneMatrix44 GetLocalToWorldMatrix(uint32_t slot) const override;
    void SetLocalToWorldMatrix(uint32_t slot, const Scene::SceneMatrix44& transform) override;
    Zadivo::PlaybackDataManager* GetPlaybackDataManager() const override;
    const Zadivo::HierarchyData* GetSkaterHierarchy() const override;
    DataSystem::DataMan* GetDataMan() const override;
    DataSystem::ITimeController* SwapClock(DataSystem::ITimeController* clock) override;
    DataSystem::ITimeController* GetClock() const override;
    DataSystem::ITimeController* CreateRealTimeClock() const override;

    // The slot's model (the presented skater's entity when borrowed), null for an empty slot.
    SkaterPresEntity* GetModel(uint32_t slot) const;
    int32_t GetEntityType(uint32_t slot) const;
    int32_t GetPlayerEntityType() const { return mPlayerEntityType; }

private:
    struct Slot {
        SkaterPresEntity* owned = nullptr;
        bool borrowed = false;
        int32_t type = 0;
        Scene::SceneMatrix44 localToWorld;
    };
    Presentation::Implementation& mPresentation;
    Slot mSlots[Scene::SceneCharacterManager::kMaxCharacters];
    int32_t mPlayerEntityType = kEntityTypeSkater;
};

// Hands the presentation's models to the scene character manager (when the scene manager
// exists) and takes them back; the presentation's Init and Purge call these.
PresSceneCharacterModels* AttachSceneCharacterModels(Presentation::Implementation& presentation);
void DetachSceneCharacterModels(PresSceneCharacterModels* models);

}  // namespace Vyk
