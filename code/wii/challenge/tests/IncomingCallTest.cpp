// The phone's incoming calls in the real simulation step's challenge system: codes and their
// ids, releases counting down once a second while the player is free, ringing and the automatic
// answers, the lists rebuilt from the profile, comments and the requests that follow them, and
// ids outside the table refused everywhere.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChallengeTestSupport.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/IncomingCallManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/MemCategoryMap.h"
#include "platform/os/OSTime.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using Vyk::FE::eIncomingCalls;
using Vyk::FE::gIncomingCallCodes;
using Vyk::FE::gIncomingCallTemplates;
using Vyk::FE::IncomingCallManager;
namespace FE = Vyk::FE;
namespace BE = Vyk::BE;

struct Screens {
    std::vector<std::string> mOpened;
    void Open(const cMsgOpenInGameScreen& m) { mOpened.emplace_back(m.fScreenName ? m.fScreenName : ""); }
};

class IncomingCallTest : public challenge_test::ChallengeSimTest {
public:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        progression = dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
        fe = dizov::SingletonHolder<FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        info = BE::GameBackEnd::sGameInfo;
        BE::GameBackEnd::sGameInfo.gameMode = BE::GM_Career;
        BE::GameBackEnd::sGameInfo.gameLevel = 10;
        for (int32_t id = 0; id < FE::eIncomingCalls_Count; ++id) Profile().SetIncomingCallStatus(id, 0);
        Profile().mProgressionData.mFirstTimeAtParis = 0;
        Calls().Init();
        handle.Set(Challenges().EventBroadcaster.AddHandler<cMsgOpenInGameScreen, Screens, Screens>(&screens, &Screens::Open, 0));
    }
    void TearDown() override {
        handle.Release();
        BE::GameBackEnd::sGameInfo = info;
        dizov::SingletonHolder<FE::FrontEndManager>::Destroy();
        dizov::SingletonHolder<cProgressionManager>::Destroy();
        ChallengeSimTest::TearDown();
    }
    IncomingCallManager& Calls() { return *fe->GetIncomingCallManager(); }
    BE::ProfileBackEnd& Profile() { return *BE::BackEndManager::Get<BE::ProfileBackEnd>(); }
    int32_t Status(int32_t id) { return Profile().GetIncomingCallStatus(id); }
    void Ticks(int32_t n) {
        for (int32_t i = 0; i < n; ++i) Calls().Update(1.0f);
    }
    std::vector<std::string> Opened() {
        screens.mOpened.clear();
        Challenges().EventBroadcaster.Dispatch();
        return screens.mOpened;
    }
    std::vector<int32_t> Visible() {
        return std::vector<int32_t>(Calls().mVisibleList.begin(), Calls().mVisibleList.begin() + Calls().mVisibleListCount);
    }

    cProgressionManager* progression = nullptr;
    FE::FrontEndManager* fe = nullptr;
    BE::GameInfo info{};
    Screens screens;
    Postrel::SmartHandle handle;
};

TEST(IncomingCallTable, EveryCodeNamesItsOwnRowAndOthersNameNone) {
    for (int32_t id = 0; id < FE::eIncomingCalls_Count; ++id) {
        EXPECT_EQ(IncomingCallManager::GetCallIdFromCode(gIncomingCallCodes[size_t(id)]), id) << gIncomingCallCodes[size_t(id)];
        EXPECT_EQ(gIncomingCallTemplates[size_t(id)].mCallID, id);
        EXPECT_EQ(gIncomingCallTemplates[size_t(id)].mStatus, 0);
        const int32_t timer = gIncomingCallTemplates[size_t(id)].mTimer;
        EXPECT_TRUE(timer == 0 || timer == 3 || timer == 5 || timer == 7 || timer == 10) << id;
    }
    for (const char* code : {"", "12", "kelvo_1_1 ", "KELVO_1_1", "kelvo_1_", "yoln"})
        EXPECT_EQ(IncomingCallManager::GetCallIdFromCode(code), FE::eIncomingCalls_Unknown) << code;
    EXPECT_EQ(IncomingCallManager::GetCallIdFromCode(nullptr), FE::eIncomingCalls_Unknown);
    // The ids the manager acts on have the kinds their rules need.
    for (int32_t id : {1, 7, 26, 50, 93}) EXPECT_EQ(gIncomingCallTemplates[size_t(id)].mCallType, FE::eIncomingCallType_Yoln) << id;
    for (int32_t id : {8, 11, 86, 92}) EXPECT_EQ(gIncomingCallTemplates[size_t(id)].mCallType, FE::eIncomingCallType_Pro) << id;
}

TEST_F(IncomingCallTest, IdsOutsideTheTableAreRefusedEverywhere) {
    for (int32_t id : {-1, 95, 96, 1000}) {
        const eIncomingCalls bad = eIncomingCalls(id);
        Calls().MarkCallNotRung(bad);
        Calls().AddCommentToPendingList(bad);
        Calls().MarkCallRingin(bad, true);
        Calls().CallAutoAnswer(bad, true);
        Calls().SetDateOnCellCall(bad);
        EXPECT_EQ(Calls().MarkIncomingCallComplete(id), nullptr);
        Calls().PlayCall(id);
        Calls().StartCommenting(id, true);
        EXPECT_FALSE(Calls().AllowedToComment(id));
    }
    Calls().MarkCallNotRung("no_such_call");
    EXPECT_TRUE(Calls().mPendingList.empty());
    EXPECT_TRUE(Calls().mSecondaryCommentPendingList.empty());
    EXPECT_EQ(Calls().mVisibleListCount, 0);
    EXPECT_EQ(Calls().mLastReceivedCall, FE::eIncomingCalls_Unknown);
    EXPECT_EQ(Calls().mLastPlayedCall, FE::eIncomingCalls_Unknown);
    EXPECT_EQ(Calls().mCommentCallToPlay, FE::eIncomingCalls_Unknown);
    EXPECT_STREQ(Calls().GetCommentTextToPlay(), "");
    EXPECT_TRUE(Opened().empty());
}

TEST_F(IncomingCallTest, AReleasedCallRingsAfterItsSecondsOfFreedom) {
    const int32_t id = 3;  // a 10 s call would also do; this one's timer is read from its row
    const int32_t timer = gIncomingCallTemplates[size_t(id)].mTimer;
    ASSERT_GT(timer, 1);
    Calls().MarkCallNotRung(gIncomingCallCodes[size_t(id)]);
    EXPECT_EQ(Status(id), -timer);
    Ticks(timer - 1);
    EXPECT_EQ(Status(id), -1);
    EXPECT_FALSE(Calls().HasCallToListen());
    Ticks(1);
    EXPECT_EQ(Status(id), BE::eIncomingCallStatus_ReceivedBold);
    EXPECT_EQ(Calls().mLastReceivedCall, id);
    EXPECT_TRUE(Calls().HasCallToListen());
    EXPECT_EQ(Visible(), std::vector<int32_t>{id});
    EXPECT_TRUE(Calls().mPendingList.empty());
    EXPECT_TRUE(Opened().empty()) << "it rings without opening the phone";
}

TEST_F(IncomingCallTest, TheCountdownWaitsWhileThePlayerIsBusy) {
    struct Case {
        const char* what;
        void (*set)(FE::FrontEndManager&, bool);
    };
    const Case cases[] = {
        {"an in-game screen", [](FE::FrontEndManager& f, bool on) { f.mScreenActive = on; }},
        {"a popup", [](FE::FrontEndManager& f, bool on) { f.mPopupActive = on; }},
        {"outside the career", [](FE::FrontEndManager&, bool on) { BE::GameBackEnd::sGameInfo.gameMode = on ? BE::GM_QuickPlay : BE::GM_Career; }},
    };
    for (const Case& c : cases) {
        for (int32_t id = 0; id < FE::eIncomingCalls_Count; ++id) Profile().SetIncomingCallStatus(id, 0);
        Calls().mPendingList.clear();
        Calls().MarkCallNotRung(eIncomingCalls(0));
        const int32_t start = Status(0);
        c.set(*fe, true);
        Ticks(20);
        EXPECT_EQ(Status(0), start) << c.what;
        c.set(*fe, false);
        Ticks(1);
        EXPECT_EQ(Status(0), start + 1) << c.what;
    }
}

TEST_F(IncomingCallTest, SixtyFramesMakeOneTick) {
    Calls().MarkCallNotRung(eIncomingCalls(0));
    const int32_t start = Status(0);
    int32_t frames = 0;
    while (Status(0) == start && frames < 200) {
        Calls().Update(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
}

TEST_F(IncomingCallTest, TwoCallsDueInOneTickAreBothDelivered) {
    Calls().MarkCallNotRung(eIncomingCalls(0));  // 3 s
    Calls().MarkCallNotRung(eIncomingCalls(2));  // 7 s
    Profile().SetIncomingCallStatus(2, -3);
    Calls().MarkCallNotRung(eIncomingCalls(0));
    EXPECT_EQ(Calls().mPendingList.size(), 2u) << "a second release of a pending call adds nothing";
    Ticks(3);
    EXPECT_EQ(Status(0), BE::eIncomingCallStatus_ReceivedBold);
    EXPECT_EQ(Status(2), BE::eIncomingCallStatus_ReceivedBold);
    EXPECT_EQ(Visible(), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(Calls().mPendingList.empty());
}

TEST_F(IncomingCallTest, TheLastSponsorCallsAndTheSecondParisCallAnswerThemselves) {
    BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    ASSERT_NE(game, nullptr);
    game->mReceivedParisSecondCall = false;
    Calls().MarkCallNotRung(FE::eIncomingCalls_LastProCallsFirst);
    Calls().MarkCallNotRung(FE::eIncomingCalls_ParisSecondCall);
    Ticks(10);
    EXPECT_EQ(Status(FE::eIncomingCalls_LastProCallsFirst), BE::eIncomingCallStatus_ReceivedBold);
    EXPECT_EQ(Status(FE::eIncomingCalls_ParisSecondCall), BE::eIncomingCallStatus_ReceivedBold);
    EXPECT_TRUE(game->mReceivedParisSecondCall);
    EXPECT_EQ(Opened(), std::vector<std::string>{"fe/backpack/G11_Cellmo"}) << "forced for the sponsor call only, away from Paris";
    EXPECT_EQ(Calls().mLastReceivedCall, FE::eIncomingCalls_Unknown) << "answered, not rung";
    game->mReceivedParisSecondCall = false;
}

TEST_F(IncomingCallTest, TheFirstVisitToParisRingsTheInvitationWithThePhoneOpen) {
    Profile().mProgressionData.mFirstTimeAtParis = 1;
    Profile().mProgressionData.mAllowAutoSignupAtParis = 0;
    fe->mScreenActive = true;  // even while busy
    Calls().Update(1.0f / 60.0f);
    fe->mScreenActive = false;
    EXPECT_EQ(Profile().mProgressionData.mFirstTimeAtParis, 0);
    EXPECT_EQ(Profile().mProgressionData.mAllowAutoSignupAtParis, 1);
    EXPECT_EQ(Status(FE::eIncomingCalls_ParisInvitation), BE::eIncomingCallStatus_ReceivedBold);
    EXPECT_EQ(Opened(), std::vector<std::string>{"fe/backpack/G11_Cellmo"});
}

TEST_F(IncomingCallTest, InitDeliversWhatWasCountingDownUnlessBackFromTheGearScreen) {
    BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    ASSERT_NE(game, nullptr);
    Calls().MarkCallNotRung(eIncomingCalls(0));
    game->mIsFromGearScreen = true;
    Calls().Init();
    EXPECT_FALSE(game->mIsFromGearScreen);
    EXPECT_LT(Status(0), 0) << "still counting";
    ASSERT_EQ(Calls().mPendingList.size(), 1u);
    Calls().Init();
    EXPECT_EQ(Status(0), BE::eIncomingCallStatus_Received) << "delivered as heard";
    EXPECT_TRUE(Calls().mPendingList.empty());
    EXPECT_EQ(Visible(), std::vector<int32_t>{0});
    EXPECT_FALSE(Calls().HasCallToListen());
    int8_t day = 0, month = 0;
    int16_t year = 0;
    Profile().GetIncomingCallReceivedDate(0, day, month, year);
    OSCalendarTime now{};
    OSTicksToCalendarTime(OSGetTime(), &now);
    EXPECT_EQ(year, now.year);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
}

TEST_F(IncomingCallTest, AfterARestartCommentsGoBackToTheCommentList) {
    Profile().SetIncomingCallStatus(1, -3);  // a comment counting down
    Profile().SetIncomingCallStatus(4, -2);  // a pro call counting down
    Profile().SetIncomingCallStatus(6, 2);
    Profile().SetIncomingCallStatus(8, 1);
    Calls().GeneratePendingList();
    ASSERT_EQ(Calls().mPendingList.size(), 1u);
    EXPECT_EQ(Calls().mPendingList[0]->mCallID, 4);
    ASSERT_EQ(Calls().mSecondaryCommentPendingList.size(), 1u);
    EXPECT_EQ(Calls().mSecondaryCommentPendingList[0]->mCallID, 1);
    Calls().mPendingCallToListen = 0;
    Calls().GenerateVisibleList();
    EXPECT_EQ(Visible(), (std::vector<int32_t>{6, 8}));
    EXPECT_TRUE(Calls().HasCallToListen()) << "a status 2 in the list";
}

TEST_F(IncomingCallTest, AHeardCallBringsItsCommentAfterASecondCountdown) {
    Calls().MarkCallRingin(eIncomingCalls(0), false);
    EXPECT_TRUE(Calls().HasCallToListen());
    const FE::sIncomingCallTemplates* call = Calls().MarkIncomingCallComplete(0);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(Status(0), BE::eIncomingCallStatus_Received);
    EXPECT_FALSE(Calls().HasCallToListen());
    const eIncomingCalls comment = call->mYolnComment;
    ASSERT_EQ(comment, FE::eIncomingCalls_FirstComment);
    EXPECT_EQ(Calls().mCommentCallToPlay, comment);
    EXPECT_STREQ(Calls().GetCommentTextToPlay(), gIncomingCallTemplates[size_t(comment)].mLongText);
    EXPECT_EQ(Calls().mCommentCallToPlay, FE::eIncomingCalls_Unknown) << "taken once";

    Calls().PlayCall(0);
    EXPECT_EQ(Calls().mLastPlayedCall, 0);
    Calls().StartCommenting(0, false);
    ASSERT_EQ(Calls().mSecondaryCommentPendingList.size(), 1u);
    const int32_t timer = gIncomingCallTemplates[size_t(comment)].mTimer;
    Ticks(timer - 1);
    EXPECT_EQ(Calls().mCommentCallToPlay, FE::eIncomingCalls_Unknown) << "not yet";
    Ticks(1);
    EXPECT_EQ(Calls().mCommentCallToPlay, comment) << "played";
    EXPECT_TRUE(Calls().mSecondaryCommentPendingList.empty());
}

TEST_F(IncomingCallTest, CommentsFollowTheirRules) {
    // The follow-up of the last pro call played is refused unless that call is the last listed.
    Calls().MarkCallRingin(eIncomingCalls(2), false);
    Calls().PlayCall(2);
    EXPECT_TRUE(Calls().AllowedToComment(3));
    Calls().MarkCallRingin(eIncomingCalls(4), false);
    EXPECT_FALSE(Calls().AllowedToComment(3));
    EXPECT_TRUE(Calls().AllowedToComment(5));
    // The sponsor comments only while the sponsor is still to pick.
    EXPECT_EQ(Calls().AllowedToComment(FE::eIncomingCalls_BoardSponsor), progression->GetBoardSponsor() == 7);
    EXPECT_EQ(Calls().AllowedToComment(FE::eIncomingCalls_ShoeSponsor), progression->GetShoesSponsor() == 5);
}

TEST_F(IncomingCallTest, CommentRequestsWaitSixteenFrames) {
    // Comment 9 names a sign-up challenge; comment 1 asks for the tutorial screen.
    ASSERT_STRNE(gIncomingCallTemplates[9].mPostCommentSignupChallenge, "NONE");
    Calls().StartCommenting(9, true);
    Calls().StartCommenting(FE::eIncomingCalls_FirstComment, true);
    EXPECT_EQ(Calls().mPostCommentWith101Request, FE::eIncomingCalls_FirstComment);
    EXPECT_EQ(Calls().mPostCommentWithSignupRequest, FE::eIncomingCalls_Unknown) << "comment 1 names none: cleared";
    Calls().StartCommenting(9, true);
    EXPECT_EQ(Calls().mPostCommentWithSignupRequest, 9);
    for (int32_t frame = 0; frame < IncomingCallManager::kCommentRequestFrames; ++frame) Calls().Update(1.0f / 60.0f);
    EXPECT_EQ(Calls().mPostCommentWithSignupRequest, 9);
    EXPECT_EQ(Calls().mPostCommentWith101Request, FE::eIncomingCalls_FirstComment);
    Calls().Update(1.0f / 60.0f);
    EXPECT_EQ(Calls().mPostCommentWithSignupRequest, FE::eIncomingCalls_Unknown);
    EXPECT_EQ(Calls().mPostCommentWith101Request, FE::eIncomingCalls_Unknown);
}

}  // namespace
