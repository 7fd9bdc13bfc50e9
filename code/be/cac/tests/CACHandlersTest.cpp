// The editor's message handler and schema handler on the real character asset manager: what the
// render requests send, the recipe-loaded link, which recipes are watched, and the answers to
// deletion and models-changing news.
#include <gtest/gtest.h>

#include "code/be/cac/CACMessageHandler.h"
#include "code/be/cac/CACSchemaMsgHandler.h"
#include "code/be/cac/RenderCharacterTypes.h"
#include "packages/vyk/vykcac/tests/CACEditorFixture.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"

namespace {

using namespace cac::test;

struct Heard : CACMessageHandlerCallback {
    void MessageReceivedImpl(assman::cAssetID id) override { ids.push_back(uint64_t(id)); }
    std::vector<uint64_t> ids;
};

class Handlers : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (HasFatalFailure()) return;
        rendered.Set(world->pres.AddHandler<cMsgRenderCharacter, Handlers, Handlers>(this, &Handlers::OnRender, 0));
    }
    void TearDown() override {
        rendered.Release();
        EditorTest::TearDown();
    }
    void OnRender(const cMsgRenderCharacter& m) { renders.push_back({uint64_t(m.fRecipeID), m.fRecipeType, m.fCommand}); }
    struct Render {
        uint64_t id;
        Vyk::eRecipeType type;
        Vyk::eCommand command;
    };
    std::vector<Render> renders;
    Postrel::SmartHandle rendered;
    static void CountFlush() { ++sFlushes; }
    static inline int sFlushes = 0;
};

TEST_F(Handlers, RenderRequestsTranslateTheirCommandAndModeAndUnknownOnesSendNothing) {
    CACMessageHandler h(&world->pres);
    struct Case {
        eCharacterMode mode;
        int32_t command;
        bool sent;
        Vyk::eRecipeType type;
        Vyk::eCommand translated;
    };
    const Case cases[] = {
        {eCharacterMode_Morphable, eRenderCommand_Transform, true, Vyk::morphRecipe, Vyk::updateTrans},
        {eCharacterMode_None, eRenderCommand_Recipe, true, Vyk::stdRecipe, Vyk::updateRecipe},
        {eCharacterMode_None, eRenderCommand_Screenshot, true, Vyk::stdRecipe, Vyk::updateScreenshot},
        {eCharacterMode_None, 3, false, {}, {}},
        {eCharacterMode(2), eRenderCommand_Recipe, false, {}, {}},
    };
    const Matrix44 m{};
    for (const Case& c : cases) {
        renders.clear();
        h.SendRenderCharacter(assman::cAssetID(uint64_t(77)), c.mode, m, eRenderCommand(c.command));
        world->pres.Dispatch();
        ASSERT_EQ(renders.size(), c.sent ? 1u : 0u) << "mode " << c.mode << " command " << c.command;
        if (!c.sent) continue;
        EXPECT_EQ(renders[0].id, 77u);
        EXPECT_EQ(renders[0].type, c.type);
        EXPECT_EQ(renders[0].command, c.translated);
    }
}

TEST_F(Handlers, TheRecipeLoadedLinkHearsThePresentationsNewsOnlyWhileLinked) {
    CACMessageHandler h(&world->pres);
    Heard heard;
    cMsgRecipeLoadedPres before(assman::cAssetID(uint64_t(1)));
    world->pres.Post(before);
    world->pres.Dispatch();  // nothing linked: ignored
    h.LinkRecipeLoadedMsg(&heard);
    h.LinkRecipeLoadedMsg(&heard);  // a second link replaces the first: one delivery
    cMsgRecipeLoadedPres during(assman::cAssetID(uint64_t(2)));
    world->pres.Post(during);
    world->pres.Dispatch();
    h.ReleaseRecipeLoadedMsg();
    cMsgRecipeLoadedPres after(assman::cAssetID(uint64_t(3)));
    world->pres.Post(after);
    world->pres.Dispatch();
    EXPECT_EQ(heard.ids, std::vector<uint64_t>{2});
}

TEST_F(Handlers, TheSchemaHandlerWatchesKnownRecipesOnceAndAnswersTheirNews) {
    Vyk::CACSchemaMsgHandler::sFlushSkaterPres = &Handlers::CountFlush;
    sFlushes = 0;
    CACMessageHandler h(&world->pres);
    {
        Vyk::CACSchemaMsgHandler schema(&world->pres, world->characters.get());
        const Matrix44 m{};
        const assman::cAssetID id = master->mAssetID;
        const size_t listeners = master->mSchemaDeletedListeners.size();

        h.SendRenderCharacter(assman::cAssetID(uint64_t(12345)), eCharacterMode_None, m, eRenderCommand_Recipe);
        world->pres.Dispatch();
        schema.Update();
        EXPECT_EQ(schema.WatchedCount(), 0u) << "a recipe the asset manager lacks is dropped";

        for (int i = 0; i < 3; ++i) h.SendRenderCharacter(id, eCharacterMode_Morphable, m, eRenderCommand_Transform);
        world->pres.Dispatch();
        schema.Update();
        h.SendRenderCharacter(id, eCharacterMode_Morphable, m, eRenderCommand_Transform);
        world->pres.Dispatch();
        schema.Update();
        EXPECT_TRUE(schema.IsWatched(id));
        EXPECT_EQ(master->mSchemaDeletedListeners.size(), listeners + 1) << "registered once";
        EXPECT_EQ(master->mSchemaModelChangingListeners.size(), 1u);

        // A models change: watched, it flushes the front end's skater; unwatched, it is only answered.
        const int32_t pending = master->mNumPendingOperationListenersRemaining;
        master->mNumPendingOperationListenersRemaining = 10;
        const Character::tInstanceLevelList added{{nullptr, 0}};
        schema.SchemaModelsChanging(id, added, {});
        schema.Update();
        EXPECT_EQ(sFlushes, 1);
        EXPECT_EQ(master->mNumPendingOperationListenersRemaining, 9);
        schema.Flush();
        schema.SchemaModelsChanging(id, added, {});
        schema.Update();
        EXPECT_EQ(sFlushes, 1) << "not watched after the flush: no flush of the skater";
        EXPECT_EQ(master->mNumPendingOperationListenersRemaining, 8) << "but answered";
        schema.SchemaModelsChanging(id, {}, {});
        schema.Update();
        EXPECT_EQ(master->mNumPendingOperationListenersRemaining, 8) << "an empty change is not one";

        // Deleted: the listeners go and the deletion is answered.
        h.SendRenderCharacter(id, eCharacterMode_Morphable, m, eRenderCommand_Transform);
        world->pres.Dispatch();
        schema.Update();  // already registered: not again
        EXPECT_EQ(master->mSchemaDeletedListeners.size(), listeners + 1);
        schema.SchemaDeleted(id);
        schema.Update();
        EXPECT_FALSE(schema.IsWatched(id));
        EXPECT_EQ(master->mSchemaDeletedListeners.size(), listeners);
        EXPECT_EQ(master->mSchemaModelChangingListeners.size(), 0u);
        EXPECT_EQ(master->mNumPendingOperationListenersRemaining, 7);
        master->mNumPendingOperationListenersRemaining = pending;
    }
    Vyk::CACSchemaMsgHandler::sFlushSkaterPres = nullptr;
}

}  // namespace
