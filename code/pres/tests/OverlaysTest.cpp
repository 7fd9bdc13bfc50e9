// The presentation's post effects and overlays over a vault of level tunings: the post-effect
// packet and the photo timeline, the time-driven amounts, the game-flow fades with their
// completion messages on the simulation queue, the theatre screen, the end-game fades with theirs
// on the presentation queue, and the end-game manager's states.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "Localizer/LocalizerManager.h"
#include "code/main/vykattribsys/tests/TuningVaultTest.h"
#include "code/pres/PresentationImpl.h"
#include "code/pres/PresentationSingletons.h"
#include "code/sim/TransitionManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "AttribSys/runtime/Key.h"
#include "event/Broadcaster.h"
#include "vykrender/render/deferred/LayerMemory.h"
#include "tests/support/SoiledStack.h"

namespace {

using Impl = Vyk::Presentation::Implementation;
using dizov::SingletonHolder;
using Vyk::Render::Deferred::LayerMemory;
constexpr float kFrame = 1.0f / 30.0f;

// Level 10 draws every effect the tests look at and fades in a quarter of a second; level 11 has
// its post effects switched off and fades of no length (0 and a negative one); level 12 has none.
const char* const kSources = R"(
collection rendering_postfx 0x93d0169b1010e337
  PostFXEnabled = 1
  BloomEnabled = 1
  BloomAmount = 200
  BloomThreshold = 180
  BloomTechnique = 2
  StylizedEnabled = 1
  StylizedDepthPower = 7
  StylizedDepthShift = 0.25
  DOFEnabled = 1
  DOFDepthPower = 3
  VignetteEnabled = 1
  VignetteColor = floats 0.1 0.2 0.3 0.8
end
collection rendering_misc 0x93d0169b1010e337
  FadeToBlackTime = 0.25
  FadeToColorTime = 0.25
  BatteryBlinkRate = 2
  BatteryPosition = floats 548 40
end
collection rendering_postfx 0xd5c1c2bfbd838c7c
  PostFXEnabled = 0
end
collection rendering_misc 0xd5c1c2bfbd838c7c
  FadeToBlackTime = 0
  FadeToColorTime = -1
end
)";

// What reaches the simulation and the presentation queues.
struct Heard {
    void FadeDone(const cMsgPresentationTransitionComplete& m) {
        ++fades;
        lastType = m.fVisualTransitionType;
        lastDirection = m.fVisualTransitionDirection;
    }
    void EndgameDone(const cMsgEndgameFadeCompleteMsg&) { ++endgameFades; }
    int fades = 0, endgameFades = 0;
    Vyk::eVisualTransitionType lastType = Vyk::VISUAL_TRANSITION_TYPE_NONE;
    Vyk::eVisualTransitionDirection lastDirection = Vyk::VISUAL_TRANSITION_DIRECTION_NONE;
};

class OverlaysTest : public corvalo::test::TuningVaultTest {
public:
    static void SetUpTestSuite() { LoadSuiteVault(CORVALO_ATTRIB_SCHEMA, kSources, "overlays/data/db/"); }

protected:
    void SetUp() override {
        TuningVaultTest::SetUp();  // with the event system
        presQueue = SingletonHolder<Vyk::PresThreadBroadcaster>::Create(dizov::kMemCategory_System);
        simQueue = SingletonHolder<Vyk::SimThreadBroadcaster>::Create(dizov::kMemCategory_System);
        ASSERT_TRUE(presQueue && simQueue);
        handles[0].Set(simQueue->AddHandler<cMsgPresentationTransitionComplete, Heard, Heard>(&heard, &Heard::FadeDone, 0));
        handles[1].Set(presQueue->AddHandler<cMsgEndgameFadeCompleteMsg, Heard, Heard>(&heard, &Heard::EndgameDone, 0));
        if (!LayerMemory::GetBufferSize()) { ASSERT_TRUE(LayerMemory::InitBuffer(0x40000)); }
        LayerMemory::Reset();
        Level(10);
    }
    void TearDown() override {
        Drop();
        for (Postrel::SmartHandle& h : handles) h.Release();
        SingletonHolder<Vyk::SimThreadBroadcaster>::Destroy();
        SingletonHolder<Vyk::PresThreadBroadcaster>::Destroy();
        Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
        TuningVaultTest::TearDown();
    }
    // A presentation of the level's tuning whose layers take packets (as after its focus).
    void Level(int32_t level) {
        Drop();
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = level;
        pres = std::make_unique<Impl>(nullptr, nullptr, 1.0f / 60.0f, presQueue, simQueue, nullptr);
        pres->mFocused = true;
    }
    void Drop() {
        if (!pres) return;
        pres->m_pPhotoTexture = nullptr;  // the tests' stand-in is not the presentation's to free
        pres->mFocused = false;           // its renderer was never started
        pres.reset();
        LayerMemory::Reset();
    }
    // One frame's packets: the layers emptied, the overlays filed.
    void Frame() {
        pres->mDeferredMan.PurgePackets();
        LayerMemory::Reset();
        pres->RenderPostFX(kFrame);
        pres->RenderTransition(kFrame);
        pres->RenderTheaterScreen(kFrame);
        pres->RenderEndgameFade(kFrame);
        pres->UpdatePostFXEvents(kFrame);
        simQueue->Dispatch();
        presQueue->Dispatch();
    }
    const Vyk::Render::Deferred::PostFXPacket* PostFX() const {
        const auto& layer = pres->mDeferredMan.m_PostFXLayer;
        return layer.GetHeldCount() ? layer.m_packets[0] : nullptr;
    }
    uint32_t Transitions() const { return pres->mDeferredMan.m_TransitionLayer.GetHeldCount(); }
    const Vyk::Render::Deferred::TransitionPacket* Transition(uint32_t i) const {
        return pres->mDeferredMan.m_TransitionLayer.m_packets[i];
    }
    void Fade(Vyk::eVisualTransitionDirection direction) {
        cMsgPresentationTransitionStart start(Vyk::VISUAL_TRANSITION_TYPE_BLACK_FADE, direction);
        presQueue->Post(start);
        presQueue->Dispatch();
    }
    void EndgameFade(bool toWhite) {
        cMsgStartEndgameFadeMsg fade(toWhite);
        presQueue->Post(fade);
        presQueue->Dispatch();
    }

    Vyk::PresThreadBroadcaster* presQueue = nullptr;
    Vyk::SimThreadBroadcaster* simQueue = nullptr;
    Postrel::SmartHandle handles[2];
    Heard heard;
    std::unique_ptr<Impl> pres;
    alignas(32) uint8_t fakePhoto[64] = {};
};

TEST_F(OverlaysTest, ThePacketCarriesTheLevelsTuningAndTheVignetteAmount) {
    Frame();
    const auto* p = PostFX();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->m_bRenderBloom);
    EXPECT_EQ(p->m_bloomAmount, 200);
    EXPECT_EQ(p->m_bloomThreshold, 180);
    EXPECT_EQ(p->m_bloomTechnique, 2);
    EXPECT_TRUE(p->m_bRenderStylized);
    EXPECT_FALSE(p->m_bRenderStylizedColorized);
    EXPECT_FLOAT_EQ(p->m_stylizedColorizedDepthPower, 7.0f);
    EXPECT_FLOAT_EQ(p->m_stylizedColorizedDepthShift, 0.25f);
    EXPECT_TRUE(p->m_bRenderDOF);
    EXPECT_FLOAT_EQ(p->m_depthOfFieldDepthPower, 3.0f);
    EXPECT_FALSE(p->m_bRenderFishEye);
    EXPECT_TRUE(p->m_bRenderVignette);
    // The first frame's vignette amount is still the constructor's 0; from then on it is 1.
    EXPECT_FLOAT_EQ(p->m_vVignetteColor.w, 0.0f);
    Frame();
    ASSERT_NE(PostFX(), nullptr);
    EXPECT_FLOAT_EQ(PostFX()->m_vVignetteColor.x, 0.1f);
    EXPECT_FLOAT_EQ(PostFX()->m_vVignetteColor.w, 0.8f);
    EXPECT_FALSE(PostFX()->m_bTakePhoto);
    EXPECT_FALSE(PostFX()->m_bRenderPhoto) << "no photo before the first capture";
}

TEST_F(OverlaysTest, WithThePostEffectsSwitchedOffACaptureWaitsForAFrameWithThem) {
    Level(11);
    pres->m_bTakePhoto = true;
    Frame();
    EXPECT_EQ(PostFX(), nullptr);
    EXPECT_TRUE(pres->m_bTakePhoto);
    EXPECT_FLOAT_EQ(pres->m_fPhotoCurrentTime, 0.71f) << "the timeline does not move";
}

TEST_F(OverlaysTest, ACaptureRestartsThePhotoTimelineAndTheFlash) {
    pres->m_pPhotoTexture = reinterpret_cast<renderengine::Texture*>(fakePhoto);
    cMsgTriggerPhotoFX photo(false);
    presQueue->Post(photo);
    presQueue->Dispatch();
    Frame();
    ASSERT_NE(PostFX(), nullptr);
    EXPECT_TRUE(PostFX()->m_bTakePhoto);
    EXPECT_TRUE(PostFX()->m_bRenderPhoto);
    EXPECT_FLOAT_EQ(PostFX()->m_flashAlpha, 1.0f);
    EXPECT_FALSE(PostFX()->m_whiteBG);
    for (int i = 0; i < 9; ++i) Frame();
    EXPECT_NEAR(pres->m_fPhotoCurrentTime, 10 * kFrame, 1e-5);
    EXPECT_LT(PostFX()->m_flashAlpha, 0.0f) << "the flash is gone after 0.15 s";
    presQueue->Post(photo);
    presQueue->Dispatch();
    Frame();
    EXPECT_TRUE(PostFX()->m_bTakePhoto);
    EXPECT_FLOAT_EQ(PostFX()->m_flashAlpha, 1.0f) << "the flash shows again";
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_FALSE(PostFX()->m_bRenderPhoto) << "gone at 0.71 s";
}

TEST_F(OverlaysTest, ThePhotoTimelineFlashesFadesAndGrabs) {
    struct Case {
        float t;
        bool shown;
        float flash, photo, angle;
        bool grab;
    };
    const Case cases[] = {
        {0.0f, true, 1.0f, 1.0f, -10.0f, false},
        {0.075f, true, 0.5f, 1.0f, -10.0f - 0.075f / 0.71f, false},
        {0.15f, true, 0.0f, 1.0f, -10.0f - 0.15f / 0.71f, true},
        {0.6f, true, -3.0f, 1.0f, -10.0f - 0.6f / 0.71f, true},
        {0.655f, true, 1.0f - 0.655f / 0.15f, 0.5f, -10.0f - 0.655f / 0.71f, true},
        {0.71f, false, 0, 0, 0, false},
        {std::numeric_limits<float>::quiet_NaN(), false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        Impl::PhotoLook look{};
        ASSERT_EQ(Impl::OrdinaryPhoto(c.t, look), c.shown) << c.t;
        if (!c.shown) continue;
        EXPECT_NEAR(look.flashAlpha, c.flash, 1e-5) << c.t;
        EXPECT_NEAR(look.photoAlpha, c.photo, 1e-4) << c.t;
        EXPECT_NEAR(look.angle, c.angle, 1e-5) << c.t;
        EXPECT_EQ(look.grab, c.grab) << c.t;
    }
}

TEST_F(OverlaysTest, TheEndGamePhotosFlashLastsThreeSecondsAndThePhotoStays) {
    pres->m_pPhotoTexture = reinterpret_cast<renderengine::Texture*>(fakePhoto);
    cMsgTriggerPhotoFX photo(true);
    presQueue->Post(photo);
    presQueue->Dispatch();
    for (int i = 0; i < 45; ++i) Frame();
    EXPECT_NEAR(PostFX()->m_flashAlpha, 1.0f - 44 * kFrame / 3.0f, 1e-4);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_FLOAT_EQ(PostFX()->m_flashAlpha, 0.0f);
    EXPECT_FLOAT_EQ(pres->m_fPhotoCurrentTime, 3.0f) << "the time stops at 3 s";
    EXPECT_TRUE(PostFX()->m_bRenderPhoto);
    EXPECT_TRUE(PostFX()->m_whiteBG);
    EXPECT_FLOAT_EQ(PostFX()->m_photoAngle, -10.0f);
}

TEST_F(OverlaysTest, WithoutAPhotoTextureNoPhotoShows) {
    // No renderer here: the photo texture cannot be made, which is reported once.
    pres->mPhotoTextureFailed = true;
    cMsgTriggerPhotoFX photo(false);
    presQueue->Post(photo);
    presQueue->Dispatch();
    Frame();
    EXPECT_TRUE(PostFX()->m_bTakePhoto);
    EXPECT_FALSE(PostFX()->m_bRenderPhoto);
    EXPECT_EQ(PostFX()->m_pPhotoTexture, nullptr);
}

TEST_F(OverlaysTest, TheWipeoutFadesOverASecondAndAReplayFromACutsceneCutsIt) {
    for (const auto& [amount, byte] : {std::pair{0.0f, 0}, {1.0f, 255}, {0.9999f, 254}, {0.5f, 127}, {2.0f, 255},
                                       {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}})
        EXPECT_EQ(Impl::WipeoutByte(amount), byte) << amount;
    cMsgOutOfBoundsEffect out;
    presQueue->Post(out);
    presQueue->Dispatch();
    for (int i = 0; i < 15; ++i) Frame();
    EXPECT_NEAR(pres->m_fWipeoutAmount, 0.5f, 1e-4);
    EXPECT_TRUE(pres->mDeferredMan.m_bEnableScissorOffset);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FLOAT_EQ(pres->m_fWipeoutAmount, 1.0f);
    Frame();
    EXPECT_TRUE(PostFX()->m_bRenderWipeout);
    EXPECT_EQ(PostFX()->m_wipeoutAmount, 255);
    cMsgNISEnterReplay replay("scene", 0, 10, false, Vyk::NISPlaybackOverrides_t{});
    presQueue->Post(replay);
    presQueue->Dispatch();
    EXPECT_FLOAT_EQ(pres->m_fWipeoutAmount, 0.0f) << "cut at once";
    cMsgOutOfBoundsEffectOver back;
    presQueue->Post(back);
    presQueue->Dispatch();
    Frame();
    EXPECT_FALSE(PostFX()->m_bRenderWipeout);
    EXPECT_FALSE(pres->mDeferredMan.m_bEnableScissorOffset);
}

TEST_F(OverlaysTest, TheBatteryBlinksAtTheTunedRateAndTheWaitIconTurnsWithinOneTurn) {
    std::vector<float> seen;
    for (int i = 0; i < 40; ++i) {
        Frame();
        seen.push_back(pres->m_fOutOfBatteriesAmount);
    }
    // Rate 2: up by 1/15 a frame to 1 at frame 15, down to 0 at frame 30.
    EXPECT_NEAR(seen[4], 5.0f / 15.0f, 1e-4);
    EXPECT_FLOAT_EQ(seen[14], 1.0f);
    EXPECT_NEAR(seen[19], 10.0f / 15.0f, 1e-4);
    EXPECT_NEAR(seen[29], 0.0f, 1e-5);
    EXPECT_NEAR(seen[34], 5.0f / 15.0f, 1.0f / 15.0f + 1e-4) << "rising again (the turn may take a frame)";
    float amount = 0.9f, direction = 1.0f;
    Impl::Blink(amount, direction, 0.5f);
    EXPECT_FLOAT_EQ(amount, 1.0f) << "passing 1 stops there";
    EXPECT_FLOAT_EQ(direction, -1.0f);
    for (int i = 0; i < 3000; ++i) Frame();
    EXPECT_GE(pres->m_fWaitIconAngle, 0.0f);
    EXPECT_LT(pres->m_fWaitIconAngle, 1.0f) << "kept within a turn";
    constexpr float kTwoPi = 6.28318530718f;
    for (const auto& [turns, angle] : {std::pair{0.0f, 0.0f}, {0.0624f, 0.0f}, {0.0625f, kTwoPi / 16}, {0.5f, kTwoPi / 2},
                                       {0.999f, kTwoPi * 15 / 16}})
        EXPECT_NEAR(Impl::WaitIconStepAngle(turns), angle, 1e-5) << turns;
    // Without a game asking for it the icon fades out in 0.2 s.
    pres->m_fWaitIconAlpha = 1.0f;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_GT(pres->m_fWaitIconAlpha, 0.0f);
    Frame();
    EXPECT_LE(pres->m_fWaitIconAlpha, 1e-5f);
}

TEST_F(OverlaysTest, AFadeToBlackReportsOnceAndAgainWhenAskedWhileBlack) {
    Fade(Vyk::VISUAL_TRANSITION_DIRECTION_IN);
    for (int i = 0; i < 7; ++i) Frame();
    EXPECT_EQ(heard.fades, 0) << "a quarter of a second is 7.5 frames";
    EXPECT_EQ(Transitions(), 1u);
    EXPECT_NEAR(Transition(0)->m_fDelta, 7 * kFrame / 0.25f, 1e-4);
    Frame();
    EXPECT_EQ(heard.fades, 1);
    EXPECT_EQ(heard.lastType, Vyk::VISUAL_TRANSITION_TYPE_BLACK_FADE);
    EXPECT_EQ(heard.lastDirection, Vyk::VISUAL_TRANSITION_DIRECTION_IN);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(heard.fades, 1);
    ASSERT_EQ(Transitions(), 1u) << "the screen stays black";
    EXPECT_FLOAT_EQ(Transition(0)->m_fDelta, 1.0f);
    EXPECT_FLOAT_EQ(Transition(0)->m_vColor.w, 1.0f);
    Fade(Vyk::VISUAL_TRANSITION_DIRECTION_IN);
    Frame();
    EXPECT_EQ(heard.fades, 2) << "completed again in the same frame";
}

TEST_F(OverlaysTest, TheTransitionManagersFadesRunOnThePresentationsClock) {
    Vyk::TransitionManager transitions;
    transitions.Init(simQueue, presQueue);
    transitions.BeginTransition(Vyk::TRANSITION_TYPE_ENTER_GAME, Vyk::TRANSITION_END_PARAM_NORMAL);
    presQueue->Dispatch();  // the first stage's flush
    for (int i = 0; i < 7; ++i) Frame();
    EXPECT_TRUE(transitions.IsBeginTransitionActive()) << "still fading in";
    Frame();
    EXPECT_FALSE(transitions.IsBeginTransitionActive());
    EXPECT_TRUE(transitions.IsInTransition()) << "held until released";
    // Asked again while the screen is black: over in the same frame.
    transitions.RunTransition(Vyk::VISUAL_TRANSITION_TYPE_BLACK_FADE, Vyk::VISUAL_TRANSITION_DIRECTION_IN);
    presQueue->Dispatch();
    Frame();
    EXPECT_FALSE(transitions.IsBeginTransitionActive());
    transitions.EndTransition(false);
    presQueue->Dispatch();
    for (int i = 0; i < 7; ++i) Frame();
    EXPECT_TRUE(transitions.IsInTransition()) << "still fading out";
    Frame();
    EXPECT_FALSE(transitions.IsInTransition());
    EXPECT_EQ(heard.fades, 3);
}

TEST_F(OverlaysTest, AFadeBackFromPointFourTakesPointFourOfItsDuration) {
    pres->m_eFadeTransitionType = Impl::eFadeToBlack;
    pres->m_fTransition = 0.4f;
    Fade(Vyk::VISUAL_TRANSITION_DIRECTION_OUT);
    for (int i = 0; i < 2; ++i) Frame();
    EXPECT_EQ(heard.fades, 0);
    Frame();  // 0.1 s: three frames
    EXPECT_EQ(heard.fades, 1);
    EXPECT_EQ(heard.lastType, Vyk::VISUAL_TRANSITION_TYPE_WHITE_FADE);
    EXPECT_EQ(heard.lastDirection, Vyk::VISUAL_TRANSITION_DIRECTION_OUT);
    EXPECT_EQ(pres->m_eFadeTransitionType, Impl::eFadeNone);
    EXPECT_EQ(Transitions(), 1u) << "the last frame of the fade still has its packet";
    Frame();
    EXPECT_EQ(Transitions(), 0u);
    EXPECT_EQ(heard.fades, 1);
}

TEST_F(OverlaysTest, FadesOfNoLengthFadeInOneFrame) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float seconds : {0.0f, -1.0f, nan, inf, -inf, 1e-45f}) EXPECT_GE(Impl::FadeScale(seconds), 1e6f) << seconds;
    EXPECT_FLOAT_EQ(Impl::FadeScale(0.5f), 2.0f);
    Level(11);
    Fade(Vyk::VISUAL_TRANSITION_DIRECTION_IN);
    Frame();
    EXPECT_EQ(heard.fades, 1);
    EXPECT_FLOAT_EQ(pres->m_fTransition, 1.0f);
    Fade(Vyk::VISUAL_TRANSITION_DIRECTION_OUT);
    Frame();
    EXPECT_EQ(heard.fades, 2);
    EXPECT_FLOAT_EQ(pres->m_fTransition, 0.0f);
}

TEST_F(OverlaysTest, TheTheatreScreenShrinksOutsideCutscenesAndCarriesHalfItsAmount) {
    pres->m_fTheaterDelta = 2.0f;
    Frame();
    ASSERT_EQ(pres->mDeferredMan.m_TheaterScreenLayer.GetHeldCount(), 1u);
    EXPECT_NEAR(pres->mDeferredMan.m_TheaterScreenLayer.m_packets[0]->m_fDelta, 0.5f * (2.0f - kFrame), 1e-5);
    pres->m_bInPhotoSelect = true;
    Frame();
    EXPECT_EQ(pres->mDeferredMan.m_TheaterScreenLayer.GetHeldCount(), 0u) << "frozen while a photo is chosen";
    EXPECT_NEAR(pres->m_fTheaterDelta, 2.0f - kFrame, 1e-5);
    pres->m_bInPhotoSelect = false;
    for (int i = 0; i < 70; ++i) Frame();
    EXPECT_FLOAT_EQ(pres->m_fTheaterDelta, 0.0f);
    EXPECT_EQ(pres->mDeferredMan.m_TheaterScreenLayer.GetHeldCount(), 0u) << "none at 0";
}

TEST_F(OverlaysTest, WhiteThenBlackEndGameRequestsDarkenTheWhiteScreenToBlack) {
    EndgameFade(true);
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_EQ(heard.endgameFades, 0) << "about three seconds";
    ASSERT_EQ(Transitions(), 1u);
    EXPECT_FLOAT_EQ(Transition(0)->m_vColor.x, 1.0f);
    Frame();
    EXPECT_EQ(heard.endgameFades, 1);
    EXPECT_FLOAT_EQ(Transition(0)->m_fDelta, 1.0f);
    EndgameFade(false);
    EXPECT_EQ(pres->m_eEndGameFadeTransitionType, Impl::eEndGameFadeWhiteToBlack);
    for (int i = 0; i < 45; ++i) Frame();
    EXPECT_NEAR(Transition(0)->m_vColor.x, 1.0f - 45 * 0.333f * kFrame, 1e-4) << "darkening";
    EXPECT_FLOAT_EQ(Transition(0)->m_fDelta, 1.0f);
    for (int i = 0; i < 46; ++i) Frame();
    EXPECT_EQ(heard.endgameFades, 2);
    EXPECT_FLOAT_EQ(Transition(0)->m_vColor.x, 0.0f);
    // A plain request after that fades a picture to black again.
    EndgameFade(false);
    EXPECT_EQ(pres->m_eEndGameFadeTransitionType, Impl::eEndGameFadeColorToBlack);
    pres->m_bDoEndgameFade = false;  // the manager let go of it
    Frame();
    EXPECT_EQ(pres->m_eEndGameFadeTransitionType, Impl::eEndGameNoFade);
    EXPECT_EQ(Transitions(), 0u);
}

TEST_F(OverlaysTest, TheLoadingDotsChangeEveryFifteenFrames) {
    const struct {
        int32_t count;
        const char* dots;
    } cases[] = {{0, "    "}, {14, "    "}, {15, " .  "}, {30, " .. "}, {59, " ..."}, {60, "    "},
                 {std::numeric_limits<int32_t>::max(), "    "}};
    for (const auto& c : cases) EXPECT_STREQ(Impl::LoadingDots(c.count), c.dots) << c.count;
}

// Without language packs the fly-through title and the loading word are empty, whatever the
// stack held before.
TEST_F(OverlaysTest, WithoutLanguagePacksALabelReadsAsEmpty) {
    Qe::Localizer::LocalizerManager::Shutdown();
    for (const char* label : {"MAP_FLYTHROUGH_FF_01", "ID_LOADING"}) {
        char text[128];
        std::memset(text, 'x', sizeof text);
        corvalo::test::SoilStack();
        Impl::LocalisedLabel(label, text, sizeof text);
        EXPECT_STREQ(text, "") << label;
    }
}

// The end-game manager's states, with no game around it: no movie plays, so each movie state
// passes at its next update.
class EndgameTest : public OverlaysTest {
protected:
    void SetUp() override {
        OverlaysTest::SetUp();
        manager = SingletonHolder<Vyk::EndgameManager>::Create(dizov::kMemCategory_System);
        ASSERT_NE(manager, nullptr);
        manager->InitHandlers();
    }
    void TearDown() override {
        SingletonHolder<Vyk::EndgameManager>::Destroy();
        OverlaysTest::TearDown();
    }
    // One presented frame: the presentation queue's flush, the manager, the fades.
    void Step() {
        presQueue->Dispatch();
        manager->Update();
        Frame();
    }
    Vyk::EndgameManager* manager = nullptr;
};

TEST_F(EndgameTest, MenusAreAllowedBeforeTheSequenceAndRefusedWhileItWaits) {
    using M = Vyk::EndgameManager;
    EXPECT_TRUE(manager->IsMenuAllowed());
    for (int32_t s = 0; s <= 10; ++s) {
        M fresh;
        fresh.SetEndgameState(s);
        EXPECT_TRUE(fresh.IsMenuAllowed()) << "state " << s << " before any update";
    }
    struct Case {
        int32_t state;
        bool allowed;
    };
    // Each state after the sequence started in state 1; 3 and 7 (no movie plays here) pass on in
    // their update still refusing, as 6 does; 4, 8 and 10 allow again.
    for (const Case c : {Case{1, false}, {2, false}, {3, false}, {4, true}, {6, false}, {7, false}, {8, true}, {10, true}}) {
        M m;
        m.SetEndgameState(M::ENDGAME_STATE_WAIT_FINAL_SPEECH_END);
        m.Update();
        m.SetEndgameState(c.state);
        m.Update();
        EXPECT_EQ(m.IsMenuAllowed(), c.allowed) << "state " << c.state;
    }
    M m;
    m.SetEndgameState(M::ENDGAME_STATE_CREDITS_START_ROLL);
    m.Update();
    EXPECT_EQ(m.GetEndgameState(), M::ENDGAME_STATE_CREDITS_ROLLING);
    m.SetEndgameState(M::ENDGAME_STATE_NONE);
    m.Update();
    EXPECT_TRUE(m.IsMenuAllowed()) << "state 0 ends the sequence";
    EXPECT_FALSE(m.IsSequenceStarted());
}

TEST_F(EndgameTest, TheFinalCallWaitsFifteenFramesFadesToBlackAndNamesTheChallengeBeforeTheFinal) {
    using M = Vyk::EndgameManager;
    manager->SetEndgameState(M::ENDGAME_STATE_WAIT_FINAL_SPEECH_END);
    for (int i = 0; i < 15; ++i) {
        Step();
        ASSERT_EQ(manager->GetEndgameState(), M::ENDGAME_STATE_WAIT_FINAL_SPEECH_END) << "frame " << i;
    }
    Step();
    EXPECT_EQ(manager->GetEndgameState(), M::ENDGAME_STATE_WAIT_FOR_FADE_TO_BLACK_BEFORE_SKATER_OF_THE_YEAR_FMV);
    EXPECT_EQ(pres->m_eEndGameFadeTransitionType, Impl::eEndGameFadeColorToBlack);
    int frames = 0;
    while (manager->GetEndgameState() == M::ENDGAME_STATE_WAIT_FOR_FADE_TO_BLACK_BEFORE_SKATER_OF_THE_YEAR_FMV && frames < 200) {
        Step();
        ++frames;
    }
    // The fade's three seconds, then its message one frame later.
    EXPECT_GE(frames, 90);
    EXPECT_LE(frames, 93);
    EXPECT_EQ(manager->GetEndgameState(), M::ENDGAME_STATE_WAIT_FOR_SKATER_OF_THE_YEAR_FMV_END);
    Step();
    EXPECT_EQ(manager->GetEndgameState(), M::ENDGAME_STATE_CHALLENGE_BEFORE_FINAL_CHALLENGE);
    EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.gameLevel, 11);
    EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.challengeKey, Attrib::StringHash64("matrix_spotphoto02"));
}

TEST_F(EndgameTest, AFadeCompletionInAStateThatDoesNotWaitIsKeptUntilStateZero) {
    using M = Vyk::EndgameManager;
    manager->SetEndgameState(M::ENDGAME_STATE_CHALLENGE_BEFORE_FINAL_CHALLENGE);
    cMsgEndgameFadeCompleteMsg early;
    presQueue->Post(early);
    Step();
    EXPECT_TRUE(manager->IsFadeComplete());
    Step();
    EXPECT_TRUE(manager->IsFadeComplete()) << "kept";
    manager->SetEndgameState(M::ENDGAME_STATE_NONE);
    Step();
    EXPECT_FALSE(manager->IsFadeComplete());
    // One that comes while the challenge before the final one ends is seen by the wait after it.
    manager->SetEndgameState(M::ENDGAME_STATE_CHALLENGE_BEFORE_FINAL_CHALLENGE_COMPLETE);
    presQueue->Post(early);
    Step();
    EXPECT_EQ(manager->GetEndgameState(), M::ENDGAME_STATE_WAIT_FOR_FADE_TO_BLACK_BEFORE_RECONSTRUCT_FMV);
    Step();
    EXPECT_EQ(manager->GetEndgameState(), M::ENDGAME_STATE_RECONSTRUCT_FMV_PLAYING);
    Step();
    EXPECT_EQ(manager->GetEndgameState(), M::ENDGAME_STATE_FINAL_CHALLENGE);
    EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.gameLevel, 14);
    EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.challengeKey, Attrib::StringHash64("ferro_spotfilm01"));
}

TEST_F(EndgameTest, SpeechStillPlayingHoldsTheFirstStateAndInitHandlersKeepsOneRegistration) {
    using M = Vyk::EndgameManager;
    manager->InitHandlers();  // a second game load: still one handler
    cMsgEndgameFadeCompleteMsg done;
    presQueue->Post(done);
    presQueue->Dispatch();
    EXPECT_TRUE(manager->IsFadeComplete());
    manager->SetEndgameState(M::ENDGAME_STATE_WAIT_FINAL_SPEECH_END);
    EXPECT_EQ(manager->GetWaitedFrames(), 0);
    for (int i = 0; i < 40; ++i) {
        manager->Update();
        if (manager->GetEndgameState() != M::ENDGAME_STATE_WAIT_FINAL_SPEECH_END) break;
    }
    EXPECT_EQ(manager->GetWaitedFrames(), M::kFramesBeforeFade) << "the count stops at 15";
}

}  // namespace

namespace {

TEST(PostFXPresentation, StartsInactiveWithTheDefaultsCopiedIn) {
    Vyk::PostFXPresentation postfx;
    EXPECT_FALSE(postfx.mVAZPostfxActive);
    for (const auto* v : {&postfx.mDefaultVAZPostfxData, &postfx.mVAZPostfxData}) {
        EXPECT_FLOAT_EQ(v->bloomThreshold, 0.4f);
        EXPECT_FLOAT_EQ(v->bloomIntensity, 1.0f);
        EXPECT_FLOAT_EQ(v->fBlurredOverlayIntensity, 0.0f);
    }
    postfx.mDefaultVAZPostfxData.bloomThreshold = 0.9f;
    postfx.SetDefaults();
    EXPECT_FLOAT_EQ(postfx.mDefaultVAZPostfxData.bloomThreshold, 0.4f);
    EXPECT_STREQ(dizov::SingletonHolder<Vyk::PostFXPresentation>::sName, "Vyk::ThePostFXPresentation");
}

}  // namespace
