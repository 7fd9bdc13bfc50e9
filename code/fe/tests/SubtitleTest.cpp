// The subtitle file and the subtitler: key frames posted one an update on the presentation's
// queue, "NULL" clearing, the name's first letter in upper case, and files that lie.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "TwMalloc/ICoreAllocator.h"
#include "code/fe/SubtitleManager.h"
#include "dizov/MemCategoryMap.h"
#include "code/fe/subtitler/SubTitler.h"
#include "event/Broadcaster.h"
#include "event/EventManager.h"
#include "tools/subtitle/SubtitleTool.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using Qe::Localizer::LocalizerManager;
using Vyk::FE::SubtitleManager;
using Vyk::FE::SubTitler;

struct SubtitleLog {
    std::vector<int32_t> ids;
    void On(const cMsgSetSubtitle& m) { ids.push_back(m.fHalID); }
};

class SubtitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        static Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
        static const bool started = manager.InitEventSystem();
        ASSERT_TRUE(started);
        EventSys::ClearQueues(-1);
        mHandle = mPres.AddHandler<cMsgSetSubtitle, SubtitleLog, SubtitleLog>(&mLog, &SubtitleLog::On, 0);
        mManager = dizov::SingletonHolder<SubtitleManager>::Create(dizov::kMemCategory_FE);
        ASSERT_NE(mManager, nullptr);
    }
    void TearDown() override {
        Postrel::Handler::Destroy(mHandle);
        EventSys::ClearQueues(-1);
        dizov::SingletonHolder<SubtitleManager>::Destroy();
    }
    void Load(const std::string& list) {
        std::string error;
        ASSERT_TRUE(corvalo::tools::subtitle::Build(list, mFile, error)) << error;
        ASSERT_TRUE(mManager->InitFromImage(mFile.data(), uint32_t(mFile.size())));
    }
    // The ids posted by one update of `elapsed` milliseconds.
    std::vector<int32_t> Step(SubTitler& s, unsigned long elapsed) {
        mLog.ids.clear();
        s.Update(elapsed);
        mPres.Dispatch();
        return mLog.ids;
    }
    static int32_t H(const char* label) { return int32_t(LocalizerManager::StringHash(label)); }

    Vyk::PresThreadBroadcaster mPres;
    SubtitleLog mLog;
    HHANDLER mHandle{};
    SubtitleManager* mManager = nullptr;
    std::vector<uint8_t> mFile;
};

using Ids = std::vector<int32_t>;

TEST_F(SubtitleTest, KeyFramesArePostedOneAnUpdateAsTimeGoesOn) {
    Load("cutscene Intro\n  0 LINE_A\n  0.5 LINE_B\n  0.5 LINE_C\n  1.0 NULL\n");
    SubTitler s("intro", &mPres);  // looked up as "Intro"
    s.Start();
    ASSERT_TRUE(s.HasSubtitles());
    EXPECT_STREQ(s.GetMovieName(), "Intro");
    EXPECT_EQ(Step(s, 300), Ids{H("LINE_A")}) << "time 0 shows on the first update";
    EXPECT_EQ(Step(s, 300), Ids{}) << "300 ms: B is due at 500";
    EXPECT_EQ(Step(s, 300), Ids{H("LINE_B")});
    EXPECT_EQ(Step(s, 300), Ids{H("LINE_C")}) << "two due at once take two updates";
    EXPECT_EQ(Step(s, 300), Ids{0}) << "NULL clears";
    EXPECT_EQ(s.GetSubtitleHash(), 0u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Step(s, 10000), Ids{}) << "the list's end is never passed";
    s.SendSubtitleClearMsg();
    mLog.ids.clear();
    mPres.Dispatch();
    EXPECT_EQ(mLog.ids, Ids{0});
}

TEST_F(SubtitleTest, AnUnknownCutsceneStaysSilentAndCountsNoTime) {
    Load("cutscene Intro\n  0 LINE_A\n");
    SubTitler s("Outro", &mPres);
    s.Start();
    EXPECT_FALSE(s.HasSubtitles());
    EXPECT_EQ(Step(s, 500), Ids{});
    EXPECT_EQ(s.GetTimeElapsed(), 0);
    const std::string longName(300, 'x');
    SubTitler cut(longName.c_str(), &mPres);
    EXPECT_EQ(std::strlen(cut.GetMovieName()), SubTitler::kMaxMovieName - 1);
}

TEST_F(SubtitleTest, TheWriterAndItsDumpRoundTrip) {
    Load("cutscene Intro\n  0 LINE_A\n  2.5 NULL\ncutscene Other\n  1.2 0x12345678\n");
    std::string dumped, error;
    ASSERT_TRUE(corvalo::tools::subtitle::Dump(mFile, dumped, error)) << error;
    std::vector<uint8_t> again;
    ASSERT_TRUE(corvalo::tools::subtitle::Build(dumped, again, error)) << error;
    EXPECT_EQ(again, mFile);
    const struct {
        const char* list;
        const char* why;
    } refused[] = {{"  0 LINE\n", "a key frame before a cutscene"}, {"cutscene A\n  1.25 X\n", "not tenths"},
                   {"cutscene A\n  2 X\n  1 Y\n", "back in time"}, {"cutscene A\ncutscene a\n", "twice"},
                   {"cutscene A\n  7000 X\n", "past the end marker"}};
    for (const auto& r : refused) EXPECT_FALSE(corvalo::tools::subtitle::Build(r.list, again, error)) << r.why;
}

TEST_F(SubtitleTest, CountsAndPositionsAreCheckedAgainstTheFile) {
    Load("cutscene Intro\n  0 LINE_A\n  1 LINE_B\ncutscene Outro\n  0 LINE_C\n");
    EXPECT_EQ(mManager->GetEntryCount(), 2u);
    // Too many entries for the file: nothing is indexed.
    std::vector<uint8_t> bad = mFile;
    bad[8] = 0x10;
    EXPECT_FALSE(mManager->InitFromImage(bad.data(), uint32_t(bad.size())));
    EXPECT_EQ(mManager->GetEntryCount(), 0u);
    // An entry pointing past the file is left out; the other stays.
    bad = mFile;
    bad[16 + 8 + 4] = 0x7F;
    EXPECT_TRUE(mManager->InitFromImage(bad.data(), uint32_t(bad.size())));
    EXPECT_EQ(mManager->GetEntryCount(), 1u);
    // So is one whose key frames would start between two key frames' alignment.
    bad = mFile;
    bad[16 + 8 + 7] += 2;
    EXPECT_TRUE(mManager->InitFromImage(bad.data(), uint32_t(bad.size())));
    EXPECT_EQ(mManager->GetEntryCount(), 1u);
    // A list without its end marker stops at the file's end.
    bad = mFile;
    bad.resize(bad.size() - 8);
    ASSERT_TRUE(mManager->InitFromImage(bad.data(), uint32_t(bad.size())));
    uint32_t count = 0;
    const bool intro = mManager->GetSubtitleData("Intro", &count) != nullptr;
    const bool outro = mManager->GetSubtitleData("Outro", &count) != nullptr;
    EXPECT_TRUE(intro || outro);
    uint32_t introCount = 0, outroCount = 0;
    mManager->GetSubtitleData("Intro", &introCount);
    mManager->GetSubtitleData("Outro", &outroCount);
    EXPECT_EQ(introCount + outroCount, 3u) << "every key frame before the cut end is read, none past it";
    EXPECT_FALSE(mManager->InitFromImage(mFile.data(), 12)) << "shorter than the header";
}

}  // namespace
