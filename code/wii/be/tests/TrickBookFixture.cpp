#include "code/wii/be/tests/TrickBookFixture.h"

#include "AttribSys/runtime/Key.h"
#include "code/audio/AudioSingletons.h"
#include "code/wii/be/GameBackEnd.h"
#include "packages/vyk/challenge/tests/ChallengeFixture.h"
#include "physout/TricksDataContainer.h"
#include "tools/scoring/TrickTable.h"
#include "vykscore/ScorableID.h"
#include "vykgenerated/eventsys/Messages.h"

namespace betest {

Attrib::Vault* TrickBookTest::sVault = nullptr;

void TrickBookTest::SetUpTestSuite() { LoadVault(""); }

void TrickBookTest::LoadVault(const std::string& extraSources) {
    using corvalo::tools::scoring::TrickRow;
    auto row = [](const char* name, int32_t type, int32_t difficulty, int32_t tutorial) {
        TrickRow r;
        r.mName = name;
        for (int32_t id = 0; id < Vyk::Score::eScorableID_NUM; ++id)
            if (r.mName == Vyk::Score::gScorableInfo[id].mName) r.mScorableID = id;
        r.mBaseScore = 100;
        r.mTrickType = type;
        r.mDifficulty = difficulty;
        r.mTutorialType = tutorial;
        return r;
    };
    // Types: 1 Air, 2 Flip, 4 Grab; difficulties 0 Basic, 1 Medium, 2 Hard, 3 None. The two
    // unnamed tricks have no scorable id, so both go by the name "INVALID".
    const std::vector<TrickRow> rows = {row("kickflip", 2, 0, 2), row("ollie", 1, 0, 2), row("heelflip", 2, 1, 2),
                                        row("latekickflip", 2, 2, 1), row("mutegrab", 4, 3, 4),
                                        row("unnamed_a", 4, 3, -1), row("unnamed_b", 4, 3, -1)};
    challenge_test::FixtureDefs defs;
    defs.extraSources = corvalo::tools::scoring::TrickSources(rows) + extraSources;
    sVault = challenge_test::LoadFixtureVault(defs, "trickbook");
}

void TrickBookTest::TearDownTestSuite() {
    challenge_test::ReleaseVault(sVault);
    sVault = nullptr;
}

void TrickBookTest::SetUp() {
    BackEndTest::SetUp();
    ASSERT_NE(sVault, nullptr);
    mDatabase = std::make_unique<Vyk::Score::TrickDatabase>();
    mDatabase->ConstructFromAttribSys();
    M<Vyk::BE::TricksBackEnd>().Init();
    M<Vyk::BE::GameBackEnd>().mGameState = Vyk::BE::eGameState_None;
    dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Instance()->ClearKept();
    mChallenges = std::make_unique<Vyk::Challenge::VykChallengeSystem>();
    M<Vyk::BE::TricksBackEnd>().InitHandlers(mChallenges.get());
    M<Vyk::BE::WipeoutBackEnd>().InitHandlers(mChallenges.get());
    M<Vyk::BE::StatsBackEnd>().SetChallengeSystem(mChallenges.get());
}

void TrickBookTest::TearDown() {
    M<Vyk::BE::StatsBackEnd>().SetChallengeSystem(nullptr);
    BackEndTest::TearDown();  // the modules (and their handlers) go first
    mChallenges.reset();
    mDatabase.reset();
}

int32_t TrickBookTest::TrickIndex(const char* name) const {
    return mDatabase->FindTrickIndexFromKey(Attrib::StringToKey(name));
}

void TrickBookTest::Deliver(const Vyk::Physics::TricksDataContainer& container) {
    cMsgUpdateTricksBE message(&container);
    mChallenges->EventBroadcaster.Post(message);
    mChallenges->PostUpdate();
}

}  // namespace betest
