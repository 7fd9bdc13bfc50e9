#pragma once
// What the editor tests share: the demo disc's catalogue and master written onto a test disc by
// our catalogue writer, the recipe world of a real character asset manager and its thread, the
// catalogue loaded from it, a loader factory on that manager, a message handler that records what
// is drawn (its recipe-loaded link hears cMsgRecipeLoadedPres) and display tunables from a table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "eventsys/Postrel.h"
#include "packages/vyk/vykrecipes/tests/RecipeTestSupport.h"
#include "vykcac/CACMessageHandler.h"
#include "vykcac/CACPartDB.h"
#include "vykcac/CACRecipeLoaders.h"
#include "vykcac/CACSelector.h"

namespace cac::test {

using namespace Vyk::CAC;

// The demo catalogue's ids.
inline constexpr _CACPartID kDeckShow{0x5000000000000304, 0x5000000000000207};
inline constexpr _CACPartID kDeckPlay{0x5000000000000304, 0x5000000000000204};
inline constexpr _CACPartID kRedShow{0x5000000000000304, 0x5000000000000208};
inline constexpr _CACPartID kRedPlay{0x5000000000000304, 0x5000000000000209};
inline constexpr _CACPartID kBlueShow{0x5000000000000304, 0x500000000000020a};
inline constexpr _CACPartID kTorsoBase{0x5000000000000302, 0x5000000000000202};
inline constexpr _CACPartID kTorsoRed{0x5000000000000302, 0x5000000000000206};
inline constexpr _CACPartID kTorsoWhite{0x5000000000000302, 0x5000000000000207};
inline constexpr uint32_t kBrand = 7;

// The demo catalogue on the test disc `folder`, then the disc mounted (once per process).
bool MountDemoCatalogue(const char* folder);

// Loaders on the world's manager, as the game's factory makes them on the singleton.
class WorldLoader : public ICACEntityLoader {
public:
    explicit WorldLoader(CharacterAssetManager* manager) : mManager(manager) {}
    Character::CharacterRecipeLoader* CreateMarqueeLoader(int32_t, bool) override { return nullptr; }
    Character::CharacterRecipeLoader* CreateMarqueeLoader(const char*, bool) override { return nullptr; }
    Character::CharacterRecipeLoader* CreateCaCLoader(const char* name, Character::CharacterEntity* master, ICACMessageHandler* handler,
                                                      Character::tInstanceCloneType clone, const tPartMap& parts) override;
    Character::CharacterRecipeLoader* CreateCaCPartsLoader(const char* name, Character::CharacterEntity* master, const tPartMap& parts) override;
    std::vector<std::string> partsLoaders;  // the names asked for, in order
    CharacterAssetManager* mManager;
};

struct Send {
    uint64_t id;
    std::string name;  // the recipe's, as the asset manager knows it then (empty for none)
    eCharacterMode mode;
    Matrix44 m;
    eRenderCommand command;
};

class RecordingHandler : public ICACMessageHandler {
public:
    RecordingHandler(Vyk::PresThreadBroadcaster& fe, CharacterAssetManager& manager) : mFE(fe), mManager(manager) {}
    void SendRenderCharacter(const assman::cAssetID& id, eCharacterMode mode, const Matrix44& m, eRenderCommand command) override;
    void SendEnterCACTimeControl() override {}
    void SendEnterRealTimeControl() override {}
    void LinkSnapshotCompleteMsg(CACMessageHandlerCallback*) override {}
    void ReleaseReceivedSnapshotCompleteMsg() override {}
    void LinkRecipeLoadedMsg(CACMessageHandlerCallback* callback) override;
    void ReleaseRecipeLoadedMsg() override;
    void CharacterLoaded() override {}
    void CharacterUnloaded() override {}
    void OnRecipe(const cMsgRecipeLoadedPres& m) {
        if (mCallback) mCallback->MessageReceivedImpl(m.fAssetID);
    }
    // The sends naming the recipe, or with that command.
    std::vector<Send> Of(const std::string& name) const;
    size_t Count(const std::string& name, eRenderCommand command) const;

    std::vector<Send> sends;
    CACMessageHandlerCallback* mCallback = nullptr;
    uint32_t links = 0, releases = 0;

private:
    Vyk::PresThreadBroadcaster& mFE;
    CharacterAssetManager& mManager;
    Postrel::SmartHandle mHandle;
};

struct Tunables : public ICACSelectorTunables {
    int show = 3, load = 5;
    std::vector<SelectorPosition> positions{{-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    float x = 0.0f, y = 0.0f, scale = 1.0f;
    int GetNumToShow() const override { return show; }
    int GetNumToLoad() const override { return load; }
    void GetPositions(std::vector<SelectorPosition>& out, int count) const override {
        for (int i = 0; i < count && size_t(i) < positions.size(); ++i) out.push_back(positions[size_t(i)]);
    }
    float GetXRotation() const override { return x; }
    float GetYRotation() const override { return y; }
    float GetScale() const override { return scale; }
};

// The world with the demo catalogue loaded and its master.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Pumps the world (and `also`) until `done`, however long the host takes.
    bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& also = [] {});
    size_t Registered() const { return world->registry.Count(); }

    std::unique_ptr<recipes::test::RecipeWorld> world;
    std::unique_ptr<CACPartDB> db;
    std::unique_ptr<WorldLoader> loader;
    std::unique_ptr<RecordingHandler> handler;
    Character::CharacterEntity* master = nullptr;
};

}  // namespace cac::test
