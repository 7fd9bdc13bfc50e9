// The music engine over recording fakes: map checks and project slots, node choice, routers,
// events and actions, the service passes and the track advance. Maps are written by our writer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "melvane/MelvaneInternal.h"
#include "tools/music/MusicWriter.h"

namespace {

using namespace Melvane;

struct FakeClock : IMelvaneToReal {
    uint32_t ms = 1000;
    uint32_t GetMilliseconds() override { return ms; }
    void* LoadFile(const char*, uint32_t&, int32_t) override { return nullptr; }
    int32_t LoadFileDone(uint32_t, void*&) override { return 1; }
    void FreeFile(void*) override {}
    bool FileExists(const char*) override { return false; }
    int32_t FileSize(const char*) override { return 0; }
};

struct FakeLock : IMelvaneMutex {
    std::recursive_mutex m;
    int32_t Lock(const char*, int32_t timeout) override {
        if (timeout == 0) return m.try_lock() ? 1 : 0;
        m.lock();
        return 1;
    }
    void Unlock() override { m.unlock(); }
};

// Remembers each request; the time it reports queued is set by the test.
struct FakeTrack : IMelvaneTrack {
    struct Request {
        int32_t node;
        uint32_t offset;
        int32_t beat;
        uint32_t length;
    };
    std::vector<Request> requests;
    int32_t queued = 0, ready = 1, stops = 0, pauses = 0, volume = 127;
    int32_t StopPlaying() override { return ++stops, queued = 0, 0; }
    int32_t Pause(bool on) override { return pauses += on ? 1 : 0, 0; }
    int32_t CheckStatus() override { return 0; }
    int32_t GetMelvaneStatus(MELVANESTATUS* out) override {
        MELVANESTATUS s{};
        s.timeremaining = queued;
        if (out) *out = s;
        return 1;
    }
    int32_t ReadyForNewRequest() override { return ready; }
    int32_t TimeRemaining(int32_t i) override { return i == 0 ? queued : -8; }
    int32_t Play(int32_t node, uint32_t offset, int32_t beat, int32_t, uint32_t length) override {
        requests.push_back({node, offset, beat, length});
        queued += int32_t(length);
        return int32_t(requests.size());
    }
    int32_t SetGain(float) override { return 0; }
    int32_t SetVolume(int32_t v) override { return v < 0 || v > 127 ? -8 : (volume = v, 0); }
    int32_t SetDryLevel(int32_t) override { return 0; }
    int32_t GetPitchMult() const override { return 4096; }
    int32_t SetPitchMult(int32_t) override { return 0; }
    void SetName(const char*) override {}
    void SetFilePath(const char*) override {}
    int32_t StreamCache(void*, int32_t) override { return 0; }
};

FakeClock* gClock = nullptr;
std::vector<FakeTrack*> gTracks;
std::vector<std::vector<int32_t>> gCallbacks;  // {track word, id, value}

struct FakeSnd : IMelvaneToSnd {
    int32_t CreateStreamTrack(IMelvaneTrack*& out, int32_t, float, uint32_t, void*) override {
        auto* t = new FakeTrack();
        gTracks.push_back(t);
        out = t;
        return 0;
    }
};

void* TestAlloc(uint32_t size) { return std::calloc(1, size); }
void TestFree(void* p) { std::free(p); }

std::vector<uint8_t> Map(const std::string& text) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(corvalo::tools::music::BuildMusicMap(text, [](const std::string&, std::vector<uint8_t>*) { return false; }, out, error))
        << error;
    return out;
}

// Two playable nodes of 4000 ms (2 bars of 4/4) behind an entry node; B at control 64 and up.
const char* kSong = R"(project 0
generate 7
track
sample 10 4000
sample 20 4000
node entry track 0 part 0
  branch 0 127 1
node play 0 track 0 part 0 beats 4 bars 2 notes 2
  branch 0 63 1
  branch 64 127 2
node play 1 track 0 part 0 beats 4 bars 2 notes 2
  branch 0 127 2
var level 0
event 0x84f5c1
  branch 0
  wait 6000
  callback 0 1
event 0x146409c
  branch -1 immediate
event 0x000010
  calc $0 sub 15
  calc $0 div 7
event 0x000011
  if $0 == 5
  setval $0 100
  else
  setval $0 200
  end
)";

class MelvaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMemoryHooks(&TestAlloc, &TestFree);
        SetImplementationMakers([](MelvaneVoiceFactory*) -> IMelvaneToSnd* { return new FakeSnd(); },
                                [](void*) -> IMelvaneMutex* { return new FakeLock(); },
                                [](void*) -> IMelvaneToReal* { return gClock = new FakeClock(); });
        ASSERT_EQ(MELVANE_linktothreadsys(nullptr), 0);
        ASSERT_EQ(MELVANE_linktoaudiosys(nullptr), 0);
        ASSERT_EQ(MELVANE_linktofilesys(nullptr), 0);
        gTracks.clear();
        gCallbacks.clear();
        MELVANE_callbacks(nullptr, nullptr, [](uint32_t word, int32_t id, int32_t value) {
            gCallbacks.push_back({int32_t(word), id, value});
        });
        MELVANEI_resetrandom();
    }
    void TearDown() override {
        MELVANE_pause(0xFFFFFFFF, 0);
        MELVANE_destroy(0xFFFFFFFF);
        MELVANE_unlinkfromaudiosys();
        MELVANE_unlinkfromfilesys();
        MELVANE_unlinkfromthreadsys();
        for (int32_t i = 0; i < kMaxProjects; ++i) EXPECT_EQ(Project(i), nullptr);
    }
    // Loads the map with track 0 and its implementation.
    int32_t Load(const std::vector<uint8_t>& bytes) {
        const std::vector<uint8_t>& map = mMaps.emplace_back(bytes);  // the engine keeps the image
        const int32_t project = MELVANE_addmapfile(map.data(), uint32_t(map.size()));
        if (project < 0) return project;
        EXPECT_EQ(MELVANE_createstreamtrack(0x11000001, "data\\audio\\music\\x\\track.mus", 500), 0);
        EXPECT_NE(MELVANE_createstreamimp(0x11000001, 3, 3.5f), nullptr);
        return project;
    }
    std::list<std::vector<uint8_t>> mMaps;
    void Pass(uint32_t ms) {
        gClock->ms += ms;
        MELVANEI_servicetask();
    }
};

TEST_F(MelvaneTest, MapsAreRefusedWithoutTakingASlot) {
    const std::vector<uint8_t> good = Map(kSong);
    struct Case {
        const char* name;
        std::vector<uint8_t> map;
    };
    std::vector<Case> cases;
    cases.push_back({"revision 5.2", good});
    cases.back().map[5] = 2;
    cases.push_back({"magic", good});
    cases.back().map[3] = 'y';
    cases.push_back({"a file length past the image", good});
    cases.back().map[56] = 0x7F;
    cases.push_back({"a branch to a node the map lacks", Map("track\nsample 0 100\nnode play 0 part 0\n  branch 0 127 5\n")});
    cases.push_back({"a sample the table lacks", Map("track\nnode play 3 part 0\n")});
    cases.push_back({"an unknown action type", Map("track\nsample 0 1\nnode play 0\nevent 1\n  raw 99 0\n")});
    cases.push_back({"a router past the table", Map("track\nsample 0 1\nnode play 0 router 2\nrouter 0>0\n")});
    for (const Case& c : cases) {
        EXPECT_EQ(MELVANE_addmapfile(c.map.data(), uint32_t(c.map.size())), MELVANE_REFUSED) << c.name;
        EXPECT_EQ(Project(0), nullptr) << c.name;
    }
    // Every cut of a good map is refused.
    for (uint32_t size = 0; size < good.size(); size += 3)
        EXPECT_EQ(MELVANE_addmapfile(good.data(), size), MELVANE_REFUSED) << "cut at " << size;
    EXPECT_EQ(Project(0), nullptr);
}

TEST_F(MelvaneTest, CopiesOfAMapGetInstanceBitsAndAFifthIsRefused) {
    const std::vector<uint8_t> map = Map(kSong);
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(MELVANE_addmapfile(map.data(), uint32_t(map.size())), 0);
    EXPECT_EQ(Project(0)->idflags, 0x11000000u);
    EXPECT_EQ(Project(1)->idflags, 0x21000000u);
    EXPECT_EQ(MELVANE_addmapfile(map.data(), uint32_t(map.size())), MELVANE_REFUSED) << "a fifth";
    MELVANE_destroy(0xFFFFFFFF);
    ASSERT_EQ(MELVANE_addmapfile(map.data(), uint32_t(map.size())), 0);
    std::vector<uint8_t> other = map;
    other[11] = 8;  // another build of project 0
    EXPECT_EQ(MELVANE_addmapfile(other.data(), uint32_t(other.size())), MELVANE_REFUSED);
}

TEST_F(MelvaneTest, ControlOutsideItsRangeChangesNothing) {
    ASSERT_EQ(Load(Map(kSong)), 0);
    EXPECT_EQ(MELVANE_control(0x11000001, 128), MELVANE_BADARG);
    EXPECT_EQ(MELVANE_control(0x11000001, -1), MELVANE_BADARG);
    EXPECT_EQ(Project(0)->track[0]->control, 0);
    EXPECT_EQ(MELVANE_control(0x11000001, 127), 0);
    EXPECT_EQ(Project(0)->track[0]->control, 127);
    EXPECT_EQ(MELVANE_control(0x11000002, 5), MELVANE_BADARG) << "no track 1";
    EXPECT_EQ(MELVANE_createstreamtrack(0x11000001, "again", 10), MELVANE_FULL);
}

TEST_F(MelvaneTest, BranchChoiceByControlAndTheClosestBranch) {
    struct Case {
        int8_t lo1, hi1, lo2, hi2;
        int32_t control, expected;
    };
    const Case cases[] = {{0, 31, 96, 127, 64, 2}, {0, 32, 96, 127, 64, 1}, {0, 31, 96, 127, 20, 1}, {0, 31, 96, 127, 100, 2}};
    for (const Case& c : cases) {
        const MELVANEBRANCH b[2] = {{c.lo1, c.hi1, 1}, {c.lo2, c.hi2, 2}};
        EXPECT_EQ(MELVANEI_pickclosestbranch(2, c.control, b), c.expected) << c.control;
    }
    EXPECT_EQ(MELVANEI_pickclosestbranch(0, 5, nullptr), -1);
}

TEST_F(MelvaneTest, RoutersChainInTableOrderAndCyclesEnd) {
    const std::vector<uint8_t> map = Map(R"(track
sample 0 1000
node play 0 part 0 router 1
  branch 0 127 5
node entry
node entry
node entry
node entry
node play 0 part 0
node entry
node play 0 part 0
node entry
node play 0 part 0
router 5>7 7>9
node entry part 0
  branch 0 127 11
node entry part 0
  branch 0 127 10
)");
    ASSERT_EQ(Load(map), 0);
    ASSERT_EQ(MELVANE_lock("test", 0x7FFFFFFF), 1);
    ASSERT_TRUE(SelectProject(0));
    EXPECT_EQ(MELVANEI_routenode(0, 5), 9);
    EXPECT_EQ(MELVANEI_routenode(5, 5), 5) << "a node without router";
    EXPECT_EQ(MELVANEI_enternode(-1, 10, 0, true), -1) << "two entry nodes pointing at each other";
    MELVANE_unlock();
}

TEST_F(MelvaneTest, CalcArithmeticAndDivisionByZero) {
    struct Case {
        int32_t a, op, b, expected;
    };
    const Case cases[] = {{-15, 4, 7, -2}, {-15, 5, 7, -1}, {7, 4, 0, 7}, {7, 5, 0, 7}, {INT32_MIN, 4, -1, INT32_MIN}, {3, 3, -4, -12}, {3, 9, 4, 3}};
    for (const Case& c : cases) EXPECT_EQ(MELVANEI_calc(c.a, c.op, c.b), c.expected) << c.a << " op " << c.op << " " << c.b;
}

TEST_F(MelvaneTest, EventsRunCalcAndConditionsOnNamedVariables) {
    ASSERT_EQ(Load(Map(kSong)), 0);
    const MELVANENAMEDVAR* var = reinterpret_cast<const MELVANENAMEDVAR*>(Project(0)->pmap + Project(0)->header->namedvars);
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000010), 0);
    Pass(50);
    EXPECT_EQ(int32_t(var->value), -2) << "(0 - 15) / 7";
    // if (var == 5) ... else ...: the else block runs.
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000011), 0);
    Pass(50);
    EXPECT_EQ(int32_t(var->value), 200);
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000099), MELVANE_BADARG) << "an unknown event";
}

TEST_F(MelvaneTest, TheSongPlaysBranchesAtTheLatencyAndCallsBackAfterItsWait) {
    ASSERT_EQ(Load(Map(kSong)), 0);
    ASSERT_EQ(gTracks.size(), 1u);
    FakeTrack* track = gTracks[0];
    EXPECT_EQ(MELVANE_event(0x11000001, 0x184f5c1), 0);
    Pass(50);
    ASSERT_EQ(track->requests.size(), 1u);
    EXPECT_EQ(track->requests[0].node, 1);
    EXPECT_EQ(track->requests[0].offset, 10u);
    EXPECT_EQ(track->requests[0].length, 4000u);
    // More than the latency queued: nothing new.
    track->queued = 501;
    Pass(50);
    EXPECT_EQ(track->requests.size(), 1u);
    track->queued = 499;
    Pass(50);
    ASSERT_EQ(track->requests.size(), 2u);
    EXPECT_EQ(track->requests[1].node, 1) << "control 0 stays on A";
    EXPECT_TRUE(gCallbacks.empty());
    for (int32_t i = 0; i < 120 && gCallbacks.empty(); ++i) track->queued = 4000, Pass(50);
    ASSERT_EQ(gCallbacks.size(), 1u);
    EXPECT_EQ(gCallbacks[0], (std::vector<int32_t>{0x11000001, 0, 1}));
    EXPECT_EQ(MELVANE_control(0x11000001, 100), 0);
    track->queued = 100;
    Pass(50);
    ASSERT_EQ(track->requests.size(), 3u);
    EXPECT_EQ(track->requests[2].node, 2) << "B at control 64 and up";
    // The stop event stops the track at once.
    EXPECT_EQ(MELVANE_event(0x11000001, 0x146409c), 0);
    Pass(50);
    EXPECT_EQ(track->stops, 1);
    EXPECT_EQ(Project(0)->track[0]->node, -1);
}

TEST_F(MelvaneTest, ASeventeenthEventIsRefusedAndPausingAllStopsThePasses) {
    ASSERT_EQ(Load(Map(kSong)), 0);
    for (int32_t i = 0; i < 16; ++i) ASSERT_EQ(MELVANE_event(0x11000001, 0x184f5c1), 0) << i;
    EXPECT_EQ(MELVANE_event(0x11000001, 0x184f5c1), MELVANE_FULL);
    MELVANE_destroy(0xFFFFFFFF);
    ASSERT_EQ(Load(Map(kSong)), 0);
    EXPECT_EQ(MELVANE_pause(0xFFFFFFFF, 1), 0);
    const uint32_t before = GetServiceCounters().taskcalls;
    MELVANE_event(0x11000001, 0x184f5c1);
    Pass(50);
    EXPECT_EQ(GetServiceCounters().taskcalls, before);
    EXPECT_TRUE(gTracks.back()->requests.empty());
    EXPECT_EQ(MELVANE_pause(0xFFFFFFFF, 0), 0);
    Pass(50);
    EXPECT_EQ(GetServiceCounters().taskcalls, before + 1);
    EXPECT_EQ(gTracks.back()->requests.size(), 1u);
}

TEST_F(MelvaneTest, AnEventThatExpiresIsReleased) {
    ASSERT_EQ(Load(Map("track\nsample 0 1000\nnode play 0 part 0\nevent 5 expiry 500\n  wait 10000\n")), 0);
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000005), 0);
    Pass(50);
    EXPECT_EQ(Project(0)->eventindex, 1);
    Pass(452);
    EXPECT_EQ(Project(0)->eventindex, 0);
}


TEST_F(MelvaneTest, ARepeatNodeTakesItsBranchForEachCountAndANodeWithoutBranchesEndsTheSong) {
    static int32_t ends = 0;
    ends = 0;
    MELVANE_callbacks([](uint32_t, int32_t section, int32_t, int32_t node) { ends += section == -1 && node < 0; }, nullptr, nullptr);
    // Entry -> repeat (3) -> A; A goes back to the repeat node; the counter picks the branch.
    ASSERT_EQ(Load(Map(R"(track
sample 1 1000
sample 2 1000
node entry part 0
  branch 0 127 1
node repeat 3 part 0
  branch 1 3 2
  branch 0 0 3
node play 0 part 0
  branch 0 127 1
node play 1 part 0
)")), 0);
    FakeTrack* track = gTracks[0];
    ASSERT_EQ(MELVANE_jump(0x11000001, 0), 0);
    for (int32_t i = 0; i < 12; ++i) track->queued = 0, Pass(50);
    std::vector<int32_t> nodes;
    for (const auto& r : track->requests) nodes.push_back(r.node);
    EXPECT_EQ(nodes, (std::vector<int32_t>{2, 2, 2, 3}))
        << "the counter's 3, 2 and 1 take A's branch, its 0 the other; then B, which has no branches: the song ends";
    EXPECT_EQ(Project(0)->track[0]->repeatnode, -1);
    EXPECT_EQ(Project(0)->track[0]->node, -1);
    EXPECT_EQ(ends, 1) << "the song-end call-back once";
}

TEST_F(MelvaneTest, AWhileLoopRunsAgainAtTheNextMillisecondUntilItsConditionFails) {
    ASSERT_EQ(Load(Map("track\nsample 0 1\nnode play 0 part 0\nvar n 3\nvar runs 0\nevent 7\n  while $0 > 0\n  calc $0 sub 1\n"
                       "  calc $1 add 1\n  end\n")),
              0);
    const auto* vars = reinterpret_cast<const MELVANENAMEDVAR*>(Project(0)->pmap + Project(0)->header->namedvars);
    ASSERT_EQ(MELVANE_event(0x11000001, 0x1000007), 0);
    for (int32_t i = 0; i < 10; ++i) Pass(1);
    EXPECT_EQ(int32_t(vars[0].value), 0);
    EXPECT_EQ(int32_t(vars[1].value), 3) << "the body ran three times";
    EXPECT_EQ(Project(0)->eventindex, 0) << "finished and released";
}

TEST_F(MelvaneTest, DestroyKeepsASlotWithAnUnaddressedTrack) {
    ASSERT_EQ(Load(Map(kSong)), 0);
    ASSERT_EQ(MELVANE_createstreamtrack(0x11000002, "ram.mus", 100), 0);
    EXPECT_EQ(MELVANE_numtracks(0x01000000), 2);
    EXPECT_EQ(MELVANE_destroy(0x11000001), 1);
    EXPECT_NE(Project(0), nullptr) << "track 1 keeps the map loaded";
    EXPECT_EQ(MELVANE_destroy(0x11000002), 1);
    EXPECT_EQ(Project(0), nullptr);
}

TEST_F(MelvaneTest, SynchronisationAndBeatGridArithmetic) {
    ASSERT_EQ(Load(Map("track\nsample 0 4000\nnode entry part 0 synch 1\n  branch 0 127 1\nnode play 0 part 0 beats 4 bars 1\n")), 0);
    ASSERT_EQ(MELVANE_lock("test", 0x7FFFFFFF), 1);
    ASSERT_TRUE(SelectProject(0));
    SetServiceClock(10000);
    // 1000 ms beats, 2500 ms into a 4000 ms node: the switch comes 500 ms later, on beat 4.
    BeatInfo master{4, 2, 3, 1000, 4000, 4000, 500, 1500, 1500};
    uint32_t at = 0;
    EXPECT_EQ(MELVANEI_choosesynchtime(1, MELVANEI_getnode(0), master, at), 4);
    EXPECT_EQ(at, 10500u);
    // A grid of every beat from offset 0, 2500 ms into a 4000 ms bar: 500 ms to the next point.
    EXPECT_EQ(MELVANEI_calcwaitbeat(1, 2, 0, master), 500);
    EXPECT_EQ(MELVANEI_calcwaitbeat(0, 2, 1, master), 1000 + 4000 - 2500) << "a step of 0 waits for the next bar";
    EXPECT_EQ(MELVANEI_calcwaitbeat(1, 0, 0, master), 0) << "no note value";
    MELVANE_unlock();
}

TEST_F(MelvaneTest, AStopDropsAStartWhoseBranchStillWaits) {
    ASSERT_EQ(Load(Map(kSong)), 0);
    FakeTrack* track = gTracks[0];
    track->ready = 0;  // the stream is not ready: the start's branch waits
    EXPECT_EQ(MELVANE_event(0x11000001, 0x184f5c1), 0);
    Pass(50);
    EXPECT_EQ(MELVANE_event(0x11000001, 0x146409c), 0);
    Pass(50);
    track->ready = 1;
    for (int32_t i = 0; i < 4; ++i) Pass(50);
    EXPECT_TRUE(track->requests.empty()) << "the song never starts";
    EXPECT_EQ(Project(0)->eventindex, 0);
}

TEST_F(MelvaneTest, TheRandomSequenceIsTheSameOnEveryRun) {
    MELVANEI_resetrandom();
    const uint32_t a = MELVANEI_random(), b = MELVANEI_random();
    MELVANEI_resetrandom();
    EXPECT_EQ(MELVANEI_random(), a);
    EXPECT_EQ(MELVANEI_random(), b);
    EXPECT_NE(a, b);
}

TEST_F(MelvaneTest, WithoutALockEveryOperationFails) {
    MELVANE_unlinkfromthreadsys();
    const std::vector<uint8_t> map = Map(kSong);
    EXPECT_EQ(MELVANE_addmapfile(map.data(), uint32_t(map.size())), MELVANE_NOLOCK);
    EXPECT_EQ(MELVANE_event(0x11000001, 0x184f5c1), MELVANE_NOLOCK);
    EXPECT_EQ(MELVANE_lock("x", 0), MELVANE_NOLOCK);
    ASSERT_EQ(MELVANE_linktothreadsys(nullptr), 0);
}

}  // namespace
