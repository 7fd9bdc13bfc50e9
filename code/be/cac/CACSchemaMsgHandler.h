#pragma once
// Watches the recipes the editor draws. Render requests (presentation thread broadcaster) queue
// the recipe; the asset manager's deletion and models-changing news queue events; Update (the
// front end's, once a frame) handles them: a watched recipe gets this handler as its listeners
// once, a deleted one loses them, and a models change of a watched recipe flushes the front
// end's skater presentation. Every event is answered to the recipe.
//
// Each pending list has its own mutex, taken in the fixed order delete, update, models-changing.
// Update copies and clears the lists under them and answers the recipes after releasing them: the
// asset manager reports while holding its own request lock, which answering could need.
#include <map>
#include <vector>

#include "assman/AssetID.h"
#include "eventsys/Postrel.h"
#include "thread/Mutex.h"
#include "vykcac/CACMessageHandler.h"
#include "vykrecipes/CharacterEntity.h"

class CharacterAssetManager;
class cMsgRenderCharacter;
class cMsgUseCaCAsSkater;
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk {

class CACSchemaMsgHandler : public Character::ISchemaDeletedListener, public Character::ISchemaModelsChangingListener {
public:
    using Broadcaster = ::Events::Queues::ThreadSafeSinglePortBroadcaster;
    struct PendingUpdates {
        Character::CharacterEntity* mRecipe;
        int32_t mRecipeType;
        CAC::Matrix44 mTransformation;
        int32_t mCommand;
    };
    static constexpr uint32_t kPoseBones = 155;

    // Null: the presentation thread broadcaster and the character asset manager singletons.
    explicit CACSchemaMsgHandler(Broadcaster* pres = nullptr, CharacterAssetManager* assets = nullptr);
    ~CACSchemaMsgHandler() override;
    CACSchemaMsgHandler(const CACSchemaMsgHandler&) = delete;
    CACSchemaMsgHandler& operator=(const CACSchemaMsgHandler&) = delete;

    void ReceiveRenderCharacterMsg(const cMsgRenderCharacter& m);
    void ReceiveUseCaCAsSkaterMsg(const cMsgUseCaCAsSkater& m);
    void UpdateRecipe(Character::CharacterEntity* recipe, int32_t type, const CAC::Matrix44& trans, int32_t command);
    void SchemaDeleted(assman::cAssetID schemaID) override;
    void SchemaModelsChanging(assman::cAssetID schemaID, const Character::tInstanceLevelList& added,
                              const Character::tInstanceLevelList& toBeRemoved) override;
    void FinalizeCAC(assman::cAssetID recipeID);
    void Flush() { mPresEntities.clear(); }
    void Update();

    bool IsWatched(assman::cAssetID id) const { return mPresEntities.count(uint64_t(id)) != 0; }
    size_t WatchedCount() const { return mPresEntities.size(); }

    // What flushes the front end's skater presentation (the front end sets it).
    static void (*sFlushSkaterPres)();

private:
    CharacterAssetManager* mAssets;
    std::map<uint64_t, uint8_t> mPresEntities;
    Qe::Thread::Mutex mPendingUpdateMutex, mPendingDeleteMutex, mPendingModelsChangingMutex;
    std::vector<PendingUpdates> mPendingUpdates;
    std::vector<assman::cAssetID> mPendingDeletes;
    assman::cAssetID m_ModelChangingRecipeID = assman::kInvalidAssetID;
    Character::tInstanceLevelList m_addedTInstances, m_toBeRemovedTInstances;
    CAC::Matrix44 (*mPoseBuffer[1])[kPoseBones] = {nullptr};
    Postrel::SmartHandle mRenderCharacterHandle, mUseCaCAsSkaterHandle;
};

}  // namespace Vyk
