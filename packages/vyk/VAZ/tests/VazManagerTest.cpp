// Contexts, the take-file loader and the manager's playback, with fake plug-ins.
#include <cstring>

#include "packages/vyk/VAZ/tests/VazFixtures.h"

namespace {

using namespace VAZ;
using vaztest::File;
using vaztest::Playback;
using vaztest::Take;

const std::string kSimple = Take("<channel name=\"MAIN\"><interval/><key/><key/></channel>");

class VazManager : public vaztest::Runtime {
protected:
    bool Has(int32_t context, const char* group) const { return TheDUREvovoriVodurad->GetCameraGroup(context, StringHash(group)); }
    int Errors() const {
        int n = 0;
        for (const std::string& r : mReports) n += r.find("VAZ ERROR") != std::string::npos;
        return n;
    }
};

TEST_F(VazManager, ThirteenContextsInOrderWithTheDebugGroup) {
    const DUREvovoriVodurad& m = *TheDUREvovoriVodurad;
    EXPECT_EQ(m.mNumContexts, 13u);
    const char* names[] = {"FMV", "Marketing", "Generic", "NIS_Flythrough", "NIS_Challenge", "NIS_Vyk", "NIS_Spot",
                           "NIS_ProIntro", "NIS_ProChallenge", "NIS_RightOfPassage", "NIS_Tutorial", "NIS_Extras", "Shake"};
    for (int i = 0; i < 13; ++i) {
        const DARUdudivu* c = m.mContexts.GetNode(i);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->mName, names[i]);
        EXPECT_EQ(c->mID, i < 12 ? i : 1000);
        EXPECT_EQ(c->mChunkID, i < 12 ? 0x80000003u + uint32_t(i) : 0x80000002u);
        EXPECT_EQ(c->mInternal, i == 12);
        EXPECT_EQ(c->mSceneBased, i != 2 && i != 12);
    }
    EXPECT_TRUE(Has(2, "Debug"));
    EXPECT_EQ(m.GetContextByID(77), nullptr);
    EXPECT_EQ(TheDUREvovoriVodurad->AddCameraGroup(77, 1), nullptr);  // unknown context: nothing
}

TEST_F(VazManager, TakesAreFiledByContextAndHandleAndTheSameHandleIsOneGroup) {
    Load("<vaz><context name=\"NIS_Vyk\"><group name=\"s\">" + kSimple + "</group><group name=\"s\">" + kSimple + kSimple +
         "</group></context><context chunk=\"0x80000099\"><group name=\"lost\">" + kSimple + "</group></context></vaz>");
    const ZADOvodo* g = TheDUREvovoriVodurad->GetCameraGroup(5, StringHash("s"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->NumTakes, 3u);
    EXPECT_EQ(g->Context, 5);
    EXPECT_EQ(TheDUREvovoriVodurad->GetContextByID(5)->mNumGroups, 1u);
    EXPECT_NE(g->GetTake(2), nullptr);
    EXPECT_EQ(g->GetTake(3), nullptr);
    EXPECT_EQ(g->GetTakeNumber(g->GetTake(1)), 1);
    EXPECT_EQ(Errors(), 0);  // an unknown context chunk is skipped quietly
    // Filing the same image again links nothing twice.
    TheDAVErizeda->LoadRAZIroruzs(images.back().data(), uint32_t(images.back().size()));
    EXPECT_EQ(g->NumTakes, 3u);
}

// Offsets in a file of two contexts: NIS_Flythrough with groups a (one take) and b, NIS_Vyk with c.
struct Layout {
    size_t flyChunk = 8, recordA = 16, takeA = 32;
};

TEST_F(VazManager, RecordsThatDoNotFitAreRefusedAndTheRestLoads) {
    // Take a: three intervals over three keys, so one key index (1) at the start of its tables.
    const std::string three =
        Take("<channel name=\"MAIN\"><interval/><interval start=\"0.3\"/><interval start=\"0.6\"/><key/><key/><key/></channel>");
    const std::string description = "<vaz><context name=\"NIS_Flythrough\"><group name=\"a\">" + three +
                                    "</group><group name=\"b\">" + kSimple + "</group></context><context name=\"NIS_Vyk\"><group name=\"c\">" +
                                    kSimple + "</group></context></vaz>";
    const std::vector<uint8_t> good = vaztest::Write(description);
    const Layout at;
    const auto put16 = [](std::vector<uint8_t>& f, size_t o, uint16_t v) { f[o] = uint8_t(v), f[o + 1] = uint8_t(v >> 8); };
    const auto put32 = [](std::vector<uint8_t>& f, size_t o, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[o + i] = uint8_t(v >> (8 * i));
    };
    const size_t mainCounts = at.takeA + 20;  // nIntervals, nKeys of channel 0
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&, decltype(put16), decltype(put32), size_t, const Layout&);
        bool a, b, c, loaded;
    };
    const Case cases[] = {
        {"one key under an interval", [](auto& f, auto p16, auto, size_t mc, const Layout&) { p16(f, mc + 2, 1); }, false, true, true, true},
        {"a key index past the keys", [](auto& f, auto p16, auto, size_t mc, const Layout&) { p16(f, mc - 20 + 108, 2); }, false, true, true, true},
        {"more takes than the record holds", [](auto& f, auto, auto p32, size_t, const Layout& l) { p32(f, l.recordA + 12, 2); }, false, true, true, true},
        {"a computed size beyond the record", [](auto& f, auto p16, auto, size_t mc, const Layout&) { p16(f, mc + 2, 0xFFFF); }, false, true, true, true},
        {"a record longer than its context", [](auto& f, auto, auto p32, size_t, const Layout& l) { p32(f, l.recordA + 4, 0x10000); }, false, false, true, true},
        {"a context longer than the file", [](auto& f, auto, auto p32, size_t, const Layout& l) { p32(f, l.flyChunk + 4, 0x7FFFFFF0); }, false, false, false, true},
        {"a file shorter than it says", [](auto& f, auto, auto, size_t, const Layout&) { f.resize(f.size() - 4); }, false, false, false, false},
        {"an outer size past the file", [](auto& f, auto, auto p32, size_t, const Layout&) { p32(f, 4, 0xFFFFFFFF); }, false, false, false, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        std::vector<uint8_t> file = good;
        c.damage(file, put16, put32, mainCounts, at);
        images.push_back(file);
        EXPECT_EQ(TheDAVErizeda->LoadRAZIroruzs(images.back().data(), uint32_t(images.back().size())), c.loaded) << c.what;
        EXPECT_EQ(Has(3, "a"), c.a) << c.what;
        EXPECT_EQ(Has(3, "b"), c.b) << c.what;
        EXPECT_EQ(Has(5, "c"), c.c) << c.what;
        EXPECT_EQ(Errors(), 1) << c.what;  // reported once
    }
    // The good file itself, cut at every word, never reads outside what it was given.
    for (size_t n = 0; n < good.size(); n += 4) {
        TearDown();
        SetUp();
        images.emplace_back(good.begin(), good.begin() + long(n));
        TheDAVErizeda->LoadRAZIroruzs(images.back().data(), uint32_t(n));
        EXPECT_FALSE(Has(5, "c")) << n;
    }
}

TEST_F(VazManager, UnloadingRemovesTheFilesGroupsAndStopsPlaybackOfItsTakes) {
    Load(File("FMV", {{"", {kSimple}}}));
    ASSERT_TRUE(TheDAVErizeda->ChooseCameraPlaybackTrack());  // generic: context 0, the empty name, take 0
    TheDAVErizeda->UnloadRAZIroruzs(images.back().data(), uint32_t(images.back().size()));
    EXPECT_FALSE(Has(0, ""));
    EXPECT_EQ(TheDAVErizeda->GetCameraTake(), nullptr);
    EXPECT_EQ(Playback().pTakeData, nullptr);
}

TEST_F(VazManager, AMissingTrackIsReportedWithTheScenesNameAndStopsPlayback) {
    scenes->names = {"london_intro_nis"};
    TheDAVErizeda->Resolve();
    EXPECT_TRUE(Has(3, "london_intro_nis"));
    Load(File("NIS_Flythrough", {{"london_intro_nis", {kSimple}}}));
    AddMover();
    scenes->active = true;
    scenes->scene.hash = StringHash("london_intro_nis");
    scenes->scene.track = 0;
    EXPECT_TRUE(TheDAVErizeda->ChooseCameraPlaybackTrack());
    EXPECT_EQ(mover->mTakePtr, &Playback());
    scenes->scene.track = 4;
    EXPECT_FALSE(TheDAVErizeda->ChooseCameraPlaybackTrack());
    char line[128];
    std::snprintf(line, sizeof line, "VAZ ERROR: Camera track 4 not found for london_intro_nis (%#08x) !\n", StringHash("london_intro_nis"));
    ASSERT_FALSE(mReports.empty());
    EXPECT_EQ(mReports.back(), line);
    EXPECT_FALSE(TheDAVErizeda->mPlaybackDataSet);
    EXPECT_EQ(mover->mTakePtr, nullptr);
    TheDAVErizeda->Update(0.1f);  // nothing to play
    EXPECT_EQ(scenes->scene.finished, 0);

    scenes->active = false;  // the generic selection has no group of its own here
    EXPECT_FALSE(TheDAVErizeda->ChooseCameraPlaybackTrack());
    std::snprintf(line, sizeof line, "VAZ ERROR: Camera track 0 not found for Generic (%#08x) !\n", StringHash(""));
    EXPECT_EQ(mReports.back(), line);
}

TEST_F(VazManager, GenericPlaybackRunsAtRealTimeAndAZeroLengthTakeIsSetButNotPlayed) {
    Load(File("FMV", {{"", {kSimple, Take("<channel name=\"MAIN\"><interval/><key/><key/></channel>", 0.0f)}}}));
    ASSERT_TRUE(TheDAVErizeda->ChooseCameraPlaybackTrack());
    TheDAVErizeda->Update(0.5f);  // no timer, no mover: time scale 1 over 2 s
    EXPECT_FLOAT_EQ(Playback().fParameter, 0.25f);
    TheDAVErizeda->Update(1.5f);
    EXPECT_EQ(Playback().fParameter, 1.0f);
    EXPECT_EQ(TheDAVErizeda->nPlayGenericTakeIndex, -1);  // finished: the selection is reset
    EXPECT_EQ(TheDAVErizeda->nPlayGenericGroupHash, StringHash(""));

    const ZADOvodo* g = TheDUREvovoriVodurad->GetCameraGroup(0, StringHash(""));
    EXPECT_FALSE(TheDAVErizeda->SetPlaybackCamera(g, 1));
    EXPECT_EQ(Playback().pTakeData, g->GetTake(1));
    EXPECT_EQ(TheDAVErizeda->GetCameraTake(), nullptr);
    EXPECT_FALSE(TheDAVErizeda->SetPlaybackCamera(nullptr, 0));
}

TEST_F(VazManager, SceneAssembliesSwitchSubTakesResetEffectsAndFinish) {
    const std::string main = "<channel name=\"MAIN\"><interval CUBIC_EYE=\"No\"/><key EYE_X=\"0\"/><key EYE_X=\"10\"/></channel>";
    Load(File("NIS_Vyk", {{"scene",
                           {Take(main, 2.0f), Take(main, 2.0f),
                            Take("<channel name=\"ASSEMBLY\"><interval TAKE_NUMBER=\"0\" CONTAINS_SUBTAKE=\"Yes\"/>"
                                 "<interval start=\"0.5\" TAKE_NUMBER=\"1\" CONTAINS_SUBTAKE=\"Yes\"/><interval start=\"0.9\"/>"
                                 "<key/><key/><key/><key/></channel>",
                                 4.0f)}}}));
    AddMover();
    scenes->context = 5;
    scenes->active = true;
    scenes->scene.hash = StringHash("scene");
    ASSERT_TRUE(TheDAVErizeda->ChooseCameraPlaybackTrack());
    EXPECT_EQ(scenes->scene.timeSets, 1);  // the scene's clock follows the sub-take
    const ZADOvodo* g = TheDUREvovoriVodurad->GetCameraGroup(5, StringHash("scene"));
    scenes->scene.time = 1.0f;  // half way through sub-take 0
    TheDAVErizeda->Update(1.0f / 60);
    EXPECT_FLOAT_EQ(Playback().fParameter, 0.25f);
    EXPECT_EQ(world->effectResets, 0);
    mover->mHardCutInterval = 7;
    scenes->scene.time = 2.0f;  // its end: the assembly moves on to sub-take 1
    TheDAVErizeda->Update(1.0f / 60);
    EXPECT_EQ(Playback().pSubTakeData, g->GetTake(1));
    EXPECT_EQ(world->effectResets, 1);
    EXPECT_EQ(mover->mHardCutInterval, -1);  // the mover heard of the change
    EXPECT_EQ(scenes->scene.time, 0.0f);      // and the scene's clock starts the new sub-take
    scenes->scene.time = 2.0f;
    TheDAVErizeda->Update(1.0f / 60);  // into the interval without a sub-take
    EXPECT_EQ(scenes->scene.finished, 0);
    TheDAVErizeda->Update(1.0f / 60);
    EXPECT_EQ(scenes->scene.finished, 1);

    mover->mPaused = true;  // a paused mover freezes playback
    const float before = Playback().fParameter;
    scenes->active = false;
    TheDAVErizeda->Update(1.0f);
    EXPECT_EQ(Playback().fParameter, before);
}

TEST_F(VazManager, ChannelHandlersHearTheTakeInRegistrationOrder) {
    struct Recorder final : RIVErivedaBuiltIn {
        explicit Recorder(std::string* log, char name) : mLog(log), mName(name) {}
        void Init() override { *mLog += mName, *mLog += 'i'; }
        void OnTakeSetup() override { *mLog += mName, *mLog += 's'; }
        void UpdateFrameEnd(ZUZAruz*, float) override { *mLog += mName, *mLog += 'e'; }
        std::string* mLog;
        char mName;
    };
    std::string log;
    TheDAVErizeda->mChannelManager->RegisterChannel(New<Recorder>("Recorder", &log, 'A'));
    TheDAVErizeda->mChannelManager->RegisterChannel(New<Recorder>("Recorder", &log, 'B'));
    TheDAVErizeda->mChannelManager->RegisterChannel(nullptr);
    EXPECT_EQ(TheDAVErizeda->mChannelManager->mNumChannels, 6u);
    AddMover();  // registering a mover runs every handler's Init
    EXPECT_EQ(log, "AiBi");
    Load(File("FMV", {{"", {kSimple}}}));
    TheDAVErizeda->ChooseCameraPlaybackTrack();
    EXPECT_EQ(log, "AiBiAsBs");
    TheDAVErizeda->mChannelManager->UpdateFrameEnd(nullptr, 0.1f);  // no take: nobody runs
    EXPECT_EQ(log, "AiBiAsBs");
}

}  // namespace
