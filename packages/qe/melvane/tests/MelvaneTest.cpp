// The music engine over recording fakes: map checks and project slots, node choice, routers,
// events and actions, the service passes and the track advance. Maps are written by our writer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <map>
#include <sstream>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "melvane/MelvaneInternal.h"
#include "tools/music/MusicWriter.h"

namespace {

using namespace Melvane;

// The clock and a file table whose one load at a time ends when the test says so.
struct FakeClock : IMelvaneToReal {
    uint32_t ms = 1000;
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> loads;  // names asked for
    bool busy = false;
    int32_t outcome = 1;  // what LoadFileDone answers for the running load: 0 running, 1 done, -1 failed
    uint32_t GetMilliseconds() override { return ms; }
    void* LoadFile(const char* name, uint32_t& fileop, int32_t size) override {
        loads.emplace_back(name);
        const auto it = files.find(name);
        if (busy || it == files.end()) return nullptr;
        const size_t n = size < 1 || size_t(size) > it->second.size() ? it->second.size() : size_t(size);
        void* buffer = std::calloc(1, n);
        std::memcpy(buffer, it->second.data(), n);
        busy = true, fileop = 77;
        return buffer;
    }
    int32_t LoadFileDone(uint32_t fileop, void*&) override {
        if (fileop != 77 || !busy) return 1;
        if (outcome != 0) busy = false;
        return outcome;
    }
    void FreeFile(void* p) override { std::free(p); }
    void WaitLoadFile(uint32_t, void*&) override { busy = false; }
    bool FileExists(const char* name) override { return files.count(name) != 0; }
    int32_t FileSize(const char* name) override { return files.count(name) ? int32_t(files[name].size()) : -1; }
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

uint32_t Clock();

// Remembers each request and each parameter it is sent; the time it reports queued is set by the
// test. A master plays 2000 ms nodes of four 500 ms beats from `startedAt` on the test's clock.
struct FakeTrack : IMelvaneTrack {
    struct Request {
        int32_t node;
        uint32_t offset;
        int32_t beat;
        uint32_t length;
        uint32_t at;  // the clock when it was asked for
    };
    std::vector<Request> requests;
    std::vector<std::string> sent;  // "volume 50", "pitch 8192", ...
    int32_t queued = 0, ready = 1, stops = 0, pauses = 0, volume = 127, dry = 127, fx = 0, pitch = 4096, stretch = 4096;
    int64_t startedAt = -1;
    explicit FakeTrack(int32_t subBanks = 0) {
        if (subBanks <= 0) return;
        mSubBanks = static_cast<MELVANESUBBANKSTATUS*>(std::calloc(size_t(subBanks), sizeof(MELVANESUBBANKSTATUS)));
        mMaxSubBanks = subBanks;
        for (int32_t i = 0; i < subBanks; ++i) mSubBanks[i].subbanknum = -1, mSubBanks[i].bankhandle = -1;
    }
    ~FakeTrack() override {
        for (int32_t i = 0; i < mMaxSubBanks; ++i)
            if (mSubBanks[i].subbanknum >= 0) RemoveSubBank(mSubBanks[i].subbanknum);
        std::free(mSubBanks);
    }
    void Say(const char* what, int32_t v) { sent.push_back(std::string(what) + " " + std::to_string(v)); }
    int32_t StopPlaying() override { return ++stops, queued = 0, 0; }
    int32_t Pause(bool on) override { return pauses += on ? 1 : 0, 0; }
    int32_t CheckStatus() override { return 0; }
    int32_t GetMelvaneStatus(MELVANESTATUS* out) override {
        MELVANESTATUS s{};
        s.timeremaining = queued;
        if (startedAt >= 0) {
            const uint32_t elapsed = uint32_t(int64_t(Clock()) - startedAt);
            s.playingnode = 1, s.nodeduration = 2000, s.barduration = 2000, s.beatduration = 500;
            s.timeleftinnode = 2000 - elapsed % 2000, s.timeleftinbeat = 500 - elapsed % 500, s.timeleftinbar = s.timeleftinnode;
            s.playingbeat = int32_t(elapsed % 2000 / 500 + 1);
        }
        if (out) *out = s;
        return 1;
    }
    int32_t ReadyForNewRequest() override { return ready; }
    int32_t TimeRemaining(int32_t i) override { return i == 0 ? queued : -8; }
    int32_t Play(int32_t node, uint32_t offset, int32_t beat, int32_t, uint32_t length) override {
        if (mMaxSubBanks > 0) {
            const MELVANESUBBANKSTATUS* b = GetSubBankPtr(int32_t(offset >> 16));
            if (!b || b->bankhandle < 0) return MELVANE_REFUSED;
        }
        requests.push_back({node, offset, beat, length, Clock()});
        queued += int32_t(length);
        return int32_t(requests.size());
    }
    int32_t SetGain(float) override { return 0; }
    int32_t GetVolume() const override { return volume; }
    int32_t SetVolume(int32_t v) override { return v < 0 || v > 127 ? -8 : (Say("volume", v), volume = v, 0); }
    int32_t GetDryLevel() const override { return dry; }
    int32_t SetDryLevel(int32_t v) override { return Say("dry", v), dry = v, 0; }
    int32_t GetFXSendLevel(int32_t) const override { return fx; }
    int32_t SetFXSendLevel(int32_t, int32_t v) override { return Say("fx", v), fx = v, 0; }
    int32_t GetPitchMult() const override { return pitch; }
    int32_t SetPitchMult(int32_t v) override { return Say("pitch", v), pitch = v, 0; }
    int32_t GetStretchMult() const override { return stretch; }
    int32_t SetStretchMult(int32_t v) override { return Say("stretch", v), stretch = v, 0; }
    int32_t AddSubBank(int32_t n, void* data, uint32_t bytes) override {
        MELVANESUBBANKSTATUS* b = GetSubBankPtr(n);
        return b ? (b->filedata = data, b->filebytes = bytes, 0) : MELVANE_BADARG;
    }
    int32_t AddSubBankDone(int32_t n) override {
        MELVANESUBBANKSTATUS* b = GetSubBankPtr(n);
        return b ? (b->bankhandle = n, 1) : MELVANE_BADARG;
    }
    int32_t RemoveSubBank(int32_t n) override {
        MELVANESUBBANKSTATUS* b = GetSubBankPtr(n);
        if (!b) return MELVANE_BADARG;
        std::free(b->filedata);
        *b = MELVANESUBBANKSTATUS{};
        b->subbanknum = -1, b->bankhandle = -1;
        return 0;
    }
    void SetName(const char*) override {}
    void SetFilePath(const char*) override {}
    int32_t StreamCache(void*, int32_t) override { return 0; }
};

FakeClock* gClock = nullptr;
uint32_t Clock() { return gClock ? gClock->ms : 0; }
std::vector<FakeTrack*> gTracks;
std::vector<std::vector<int32_t>> gCallbacks;  // {track word, id, value}

struct FakeSnd : IMelvaneToSnd {
    int32_t CreateStreamTrack(IMelvaneTrack*& out, int32_t, float, uint32_t, void*) override {
        auto* t = new FakeTrack();
        gTracks.push_back(t);
        out = t;
        return 0;
    }
    int32_t CreateBankTrack(IMelvaneTrack*& out, int32_t subBanks, void*) override {
        auto* t = new FakeTrack(subBanks);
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
    // Tables moved off their records' alignment (the header's offsets of the named variables, the
    // samples and the node table).
    for (const auto& [what, at, by] : {std::tuple{"named variables at 2 past a word", 39, 2}, {"samples at 2 past a word", 55, 2},
                                       {"the node table at an odd offset", 23, 1}}) {
        cases.push_back({what, good});
        cases.back().map[size_t(at)] = uint8_t(cases.back().map[size_t(at)] + by);
    }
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


// ---- fades ----

TEST_F(MelvaneTest, AFadesValueFollowsItsCurveAndTheSlotIsFreedAtItsEnd) {
    struct Case {
        const char* name;
        int16_t from, to;
        uint32_t ms;
        int16_t curve;
        uint32_t elapsed;
        int32_t value;
        bool freed;
    };
    const Case cases[] = {
        {"linear down, halfway", 100, 0, 1000, 1, 500, 50, false},
        {"linear down, at its end", 100, 0, 1000, 1, 1000, 0, true},
        {"linear up, a quarter", 0, 100, 1000, 1, 250, 25, false},
        {"square down moves slowly first", 100, 0, 1000, 2, 500, 75, false},
        {"square up moves fast first", 0, 100, 1000, 2, 500, 75, false},
        {"hyperbolic down has no value before 4 %", 100, 0, 1000, 3, 20, -1, false},
        {"hyperbolic down halfway", 100, 0, 1000, 3, 500, 8, false},
        {"hyperbolic up has no value after 96 %", 0, 100, 1000, 3, 980, -1, false},
        {"curve 0 has no value", 100, 0, 1000, 0, 500, -1, false},
        {"curve 0 ends at its time with the target", 100, 0, 1000, 0, 1000, 0, true},
        {"no length and no time passed: the target at once", 100, 30, 0, 1, 0, 30, true},
    };
    for (const Case& c : cases) {
        MELVANEFADESTATS f;
        f.fadewhat = MELVANE_FADE_VOLUME, f.fadebus = -1, f.fadefrom = c.from, f.fadeto = c.to, f.fadenum = c.curve;
        f.fadestart = 5000, f.fadetime = c.ms;
        SetServiceClock(5000 + c.elapsed);
        EXPECT_EQ(MELVANEI_calcfade(&f), c.value) << c.name;
        EXPECT_EQ(f.fadewhat == MELVANE_FADE_INVALID, c.freed) << c.name;
        if (c.freed) { EXPECT_EQ(f.fadenum, -1) << c.name; }
    }
}

TEST_F(MelvaneTest, AFadeStartsFromTheImplementationsValueAndItsTargetIsClamped) {
    ASSERT_EQ(Load(Map(kSong)), 0);
    FakeTrack* imp = gTracks[0];
    imp->pitch = 5000;
    MELVANETRACK* t = Project(0)->track[0];
    struct Case {
        int32_t what, to, from, clamped;
    };
    const Case cases[] = {{MELVANE_FADE_PITCHMULT, 20000, 5000, 0x4000}, {MELVANE_FADE_STRETCHMULT, 0x100, 4096, 0x800},
                          {MELVANE_FADE_VOLUME, 200, 127, 127},           {MELVANE_FADE_DRYLEVEL, -5, 127, 0},
                          {MELVANE_FADE_PANANGLE, 0x9000, 0, 0x7FFF},      {MELVANE_FADE_PANTWIST, 0x5000, 0, 0x4000}};
    ASSERT_EQ(MELVANE_lock("test", 0x7FFFFFFF), 1);
    ASSERT_TRUE(SelectProject(0));
    for (const Case& c : cases) {
        MELVANEI_startfade(t, c.what, -1, c.to, 1000, 1);
        const MELVANEFADESTATS* f = MELVANEI_getfadestats(t, c.what, -1);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->fadefrom, c.from) << c.what;
        EXPECT_EQ(f->fadeto, c.clamped) << c.what;
    }
    EXPECT_EQ(t->volume, 127) << "a volume fade's target is the track's volume";
    // A second fade of one parameter and bus takes the same slot; a negative curve keeps its curve.
    MELVANEFADESTATS* first = MELVANEI_getfadestats(t, MELVANE_FADE_PITCHMULT, -1);
    MELVANEI_startfade(t, MELVANE_FADE_PITCHMULT, -1, 100, 500, -1);
    EXPECT_EQ(MELVANEI_getfadestats(t, MELVANE_FADE_PITCHMULT, -1), first);
    EXPECT_EQ(first->fadenum, 1);
    EXPECT_EQ(first->fadeto, 100);
    // Sixteen slots: ten more channel-set fades fill them, a seventeenth finds none and changes nothing.
    for (int32_t bus = 0; bus < 10; ++bus) MELVANEI_startfade(t, MELVANE_FADE_CHANNELVOL, bus, 0, 1000, 1);
    EXPECT_EQ(MELVANEI_getfadestats(t, MELVANE_FADE_CHANNELVOL, 10), nullptr);
    MELVANEI_startfade(t, MELVANE_FADE_CHANNELVOL, 10, 0, 1000, 1);
    int32_t used = 0;
    for (const MELVANEFADESTATS& f : t->fades) used += f.fadewhat != MELVANE_FADE_INVALID;
    EXPECT_EQ(used, 16);
    MELVANE_unlock();
}

TEST_F(MelvaneTest, AFadeActionSendsEachNewValueOnceAndADirectVolumeCancelsIt) {
    ASSERT_EQ(Load(Map(R"(track
sample 10 4000
node entry track 0 part 0
  branch 0 127 1
node play 0 track 0 part 0 beats 4 bars 2 notes 2
  branch 0 127 1
event 1
  branch 0
  fade 0 1000
  pitchfade 8192 500 curve 1
event 2
  setval @23 50
event 3
  if @17 == 6
  setval @1 99
  end
  setval $0 @23
var seen 0
)")), 0);
    FakeTrack* imp = gTracks[0];
    imp->sent.clear();
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000001), 0);
    Pass(50);
    ASSERT_EQ(imp->requests.size(), 1u);
    imp->queued = 4000;
    EXPECT_TRUE(imp->sent.empty()) << "nothing has changed yet";
    Pass(250);  // 250 ms into the fades: the volume at 127 x 3/4, the pitch a half of the way up
    EXPECT_EQ(imp->sent, (std::vector<std::string>{"volume 95", "pitch 6144"}));
    imp->sent.clear();
    Pass(0);
    EXPECT_TRUE(imp->sent.empty()) << "sent only when changed";
    // While the volume fades the track is fading and special 23 reads the implementation's volume.
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000003), 0);
    Pass(50);
    EXPECT_EQ(Project(0)->track[0]->control, 99);
    const auto* var = reinterpret_cast<const MELVANENAMEDVAR*>(Project(0)->pmap + Project(0)->header->namedvars);
    EXPECT_EQ(int32_t(var->value), 95) << "the volume the last step set (the events run before the fades), not the target 0";
    imp->sent.clear();
    Pass(250);  // 550 ms: the pitch fade has ended at its target
    EXPECT_EQ(imp->pitch, 8192);
    EXPECT_EQ(MELVANEI_getfadestats(Project(0)->track[0], MELVANE_FADE_PITCHMULT, -1)->fadewhat, MELVANE_FADE_INVALID);
    // A direct volume cancels the running fade: 50 stays.
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000002), 0);
    Pass(50);
    EXPECT_EQ(imp->volume, 50);
    imp->sent.clear();
    for (int32_t i = 0; i < 12; ++i) Pass(50);
    EXPECT_TRUE(imp->sent.empty());
    EXPECT_EQ(Project(0)->track[0]->volume, 50);
}

// A fade-out whose event branches to no node as the fade ends (the front-end song's end): the
// track's node is gone before the fade's last pass, and the fade still reaches its target.
TEST_F(MelvaneTest, AFadeReachesItsTargetWhenTheTracksNodeEndsFirst) {
    ASSERT_EQ(Load(Map("track\nsample 10 4000\nnode entry track 0 part 0\n  branch 0 127 1\nnode play 0 track 0 part 0\n  branch 0 127 1\n"
                       "event 1\n  branch 0\n  fade 0 1000\n  wait 950\n  branch -1\n")),
              0);
    FakeTrack* imp = gTracks[0];
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000001), 0);
    Pass(50);
    imp->queued = 100000;
    for (int32_t i = 0; i < 19; ++i) Pass(50);
    EXPECT_GT(imp->volume, 0) << "still fading";
    for (int32_t i = 0; i < 4; ++i) Pass(50);
    EXPECT_LT(Project(0)->track[0]->node, 0) << "the event's branch ended the node before the fade's end";
    EXPECT_EQ(imp->volume, 0) << "the last step reached the target";
}

TEST_F(MelvaneTest, AFadeRunsToItsEndAndSetsTheTarget) {
    ASSERT_EQ(Load(Map("track\nsample 10 4000\nnode entry track 0 part 0\n  branch 0 127 1\nnode play 0 track 0 part 0\n  branch 0 127 1\n"
                       "event 1\n  branch 0\n  fade 0 1000\n")),
              0);
    FakeTrack* imp = gTracks[0];
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000001), 0);
    Pass(50);
    imp->queued = 100000;
    std::vector<int32_t> volumes;
    for (int32_t i = 0; i < 25; ++i) Pass(50), volumes.push_back(imp->volume);
    for (size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]);
    EXPECT_EQ(volumes[9], 63) << "500 ms: 127 / 2, truncated";
    EXPECT_EQ(volumes[19], 0) << "1000 ms";
    EXPECT_EQ(MELVANEI_getfadestats(Project(0)->track[0], MELVANE_FADE_VOLUME, -1)->fadewhat, MELVANE_FADE_INVALID);
}

// ---- sub-banks ----

std::string FixtureText(const std::string& name) {
    std::ifstream in(std::string(CORVALO_DISC_SOURCES) + "/audio/music/bank_test/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MelvaneBankTest : public MelvaneTest {
protected:
    // The "bank_test" map with its bank track 1 (three sub-bank slots) on the fake files.
    void LoadBankTest(const std::string& change = "", const std::string& with = "") {
        std::map<std::string, std::vector<uint8_t>> built;
        std::string error;
        for (const char* bank : {"master.mus", "track0.mus", "track1.mus", "track2.mus"}) {
            ASSERT_TRUE(corvalo::tools::music::BuildMusicBank(FixtureText(std::string(bank) + ".txt"), {}, built[bank], error)) << error;
            gClock->files[std::string("bt/") + bank] = built[bank];
        }
        std::string text = FixtureText("FreDozoz.mpf.txt");
        if (!change.empty()) text.replace(text.find(change), change.size(), with);
        std::vector<uint8_t> map;
        ASSERT_TRUE(corvalo::tools::music::BuildMusicMap(text, [&](const std::string& n, std::vector<uint8_t>* b) {
            return built.count(n) ? (*b = built[n], true) : false;
        }, map, error)) << error;
        ASSERT_EQ(Load(map), 0);
        ASSERT_EQ(MELVANE_createbanktrack(0x11000002, "bt/track.mus", 3), 0);
        track = Project(0)->track[1];
        bank = gTracks.back();
    }
    int32_t Present() const {
        int32_t bits = 0;
        for (int32_t i = 0; i < bank->mMaxSubBanks; ++i)
            if (bank->mSubBanks[i].subbanknum >= 0 && bank->mSubBanks[i].ready) bits |= 1 << bank->mSubBanks[i].subbanknum;
        return bits;
    }
    MELVANETRACK* track = nullptr;
    FakeTrack* bank = nullptr;
};

TEST_F(MelvaneBankTest, LoadsKeepToTheBudgetAndEvictTheLowestPriority) {
    LoadBankTest();
    EXPECT_EQ(track->ramtrack, 1);
    // Each step: load (or unload with `unload`) sub-bank n (none when -1) while a read answers
    // `read` (0 still running, 1 done, -1 failed), then a task pass when it is not 0.
    struct Step {
        const char* name;
        int32_t n;
        bool unload;
        int32_t read;
        int32_t result;
        uint32_t aramuse;
        int32_t present, loading;
    };
    const Step steps[] = {
        {"sub-bank 0 starts reading", 0, false, 0, 0, 50, 0, 0},
        {"a second load while the first reads", 1, false, 0, MELVANE_NOTNOW, 50, 0, 0},
        {"the read ends on the next task pass", -1, false, 1, 0, 50, 1, -1},
        {"loading a present sub-bank changes nothing", 0, false, 1, MELVANE_PRESENT, 50, 1, -1},
        {"sub-bank 1 (30 KB) fits: 80 KB", 1, false, 1, 0, 80, 3, -1},
        {"sub-bank 2 evicts the priority-1 sub-bank", 2, false, 1, 0, 80, 5, -1},
        {"sub-bank 1 is itself the lowest", 1, false, 1, MELVANE_FULL, 80, 5, -1},
        {"a sub-bank the map lacks", 3, false, 1, MELVANE_BADARG, 80, 5, -1},
        {"unloading gives its KB back", 0, true, 1, 0, 30, 4, -1},
        {"unloading an absent sub-bank", 0, true, 1, MELVANE_BADARG, 30, 4, -1},
        {"a read that fails gives its KB back", 1, false, -1, 0, 30, 4, -1},
        {"and may be tried again", 1, false, 1, 0, 60, 6, -1},
    };
    for (const Step& s : steps) {
        gClock->outcome = s.read;
        if (s.n >= 0) {
            ASSERT_EQ(MELVANE_lock("test", 0x7FFFFFFF), 1);
            ASSERT_TRUE(SelectProject(0));
            const int32_t r = s.unload ? MELVANEI_unloadbank(track, s.n) : MELVANEI_loadbank(track, s.n);
            MELVANE_unlock();
            EXPECT_EQ(r, s.result) << s.name;
        }
        if (s.read != 0) Pass(50);
        EXPECT_EQ(track->subbankaramuse, s.aramuse) << s.name;
        EXPECT_EQ(Present(), s.present) << s.name;
        EXPECT_EQ(track->loadingsubbank, s.loading) << s.name;
    }
    EXPECT_EQ(gClock->loads.front(), "bt/track0.mus") << "the track's file name without \".mus\", the number, \".mus\"";
}

TEST_F(MelvaneBankTest, FilesThatCannotBeReadAreReportedAndChargeNothing) {
    LoadBankTest();
    gClock->files.erase("bt/track2.mus");
    ASSERT_EQ(MELVANE_lock("test", 0x7FFFFFFF), 1);
    ASSERT_TRUE(SelectProject(0));
    EXPECT_EQ(MELVANEI_loadbank(track, 2), MELVANE_NOFILE);
    EXPECT_EQ(MELVANEI_loadbank(track, 2), MELVANE_NOFILE) << "a failed start leaves no slot marked";
    EXPECT_EQ(track->subbankaramuse, 0u);
    EXPECT_EQ(bank->GetAvailSubBankPtr(), &bank->mSubBanks[0]);
    // A name whose base is shorter than the four characters dropped.
    std::snprintf(track->musicfilename, sizeof track->musicfilename, "bt/mus");
    EXPECT_EQ(MELVANEI_loadbankdata(track, 0, 1024), MELVANE_BADARG);
    MELVANE_unlock();
}

TEST_F(MelvaneBankTest, PurgeMode1EvictsTheFirstPresentSubBank) {
    LoadBankTest("maxaram 100 purge 2", "maxaram 100 purge 1");
    for (int32_t n : {1, 2, 0}) {
        ASSERT_EQ(MELVANE_lock("test", 0x7FFFFFFF), 1);
        ASSERT_TRUE(SelectProject(0));
        EXPECT_EQ(MELVANEI_loadbank(track, n), 0) << n;
        MELVANE_unlock();
        gClock->outcome = 1;
        Pass(50);
    }
    EXPECT_EQ(Present(), 5) << "nothing advances the play times: the first present (1) went for 0";
}

TEST_F(MelvaneBankTest, UnloadingTheSubBankThatPlaysStopsTheTrack) {
    LoadBankTest();
    EXPECT_EQ(MELVANE_event(0x11000002, 0x1000011), 0);
    gClock->outcome = 1;
    Pass(50);
    ASSERT_EQ(Present(), 1);
    EXPECT_EQ(MELVANE_event(0x11000002, 0x1000014), 0);
    Pass(50);
    ASSERT_EQ(bank->requests.size(), 1u);
    EXPECT_EQ(bank->requests[0].offset, 0u) << "sub-bank 0, sample 0";
    EXPECT_EQ(bank->requests[0].beat, 1);
    EXPECT_EQ(bank->requests[0].length, 500u) << "one beat";
    EXPECT_EQ(MELVANE_event(0x11000002, 0x1000015), 0);
    Pass(50);
    EXPECT_EQ(bank->stops, 1);
    EXPECT_EQ(track->node, -1);
    EXPECT_EQ(Present(), 0);
}

TEST_F(MelvaneBankTest, ABeatWiseBankTrackFollowsItsStreamMastersBeatsOnTheTimerPass) {
    LoadBankTest();
    FakeTrack* master = gTracks[0];
    EXPECT_EQ(MELVANE_event(0x11000002, 0x1000011), 0);
    Pass(50);
    ASSERT_EQ(Present(), 1);
    EXPECT_EQ(MELVANE_event(0x11000001, 0x1000010), 0);
    Pass(50);
    ASSERT_EQ(master->requests.size(), 1u);
    master->queued = 100000, master->startedAt = gClock->ms + 7;  // the master's beats fall at startedAt + 500 k
    EXPECT_EQ(MELVANE_event(0x11000002, 0x1000014), 0);
    Pass(50);
    // A forced bank track waits in the timer pass; the master is more than a tick from its beat.
    for (int32_t i = 0; i < 400; ++i) {
        gClock->ms += 10;
        MELVANEI_servzezezaro();
        if (i % 5 == 4) MELVANEI_servicetask();
    }
    ASSERT_GE(bank->requests.size(), 6u);
    for (size_t i = 1; i < bank->requests.size(); ++i) {
        const FakeTrack::Request& r = bank->requests[i];
        const int64_t toBeat = 500 - (int64_t(r.at) - master->startedAt) % 500;
        EXPECT_LE(toBeat, 10) << "beat " << i << " within a timer interval before the master's beat";
        EXPECT_EQ(r.beat, int32_t(i % 4) + 1) << i;
        // The branch asked for the first beat at once; from then on a beat every 500 ms.
        if (i > 1) { EXPECT_NEAR(double(r.at - bank->requests[i - 1].at), 500.0, 10.0) << i; }
    }
    // Each beat was due five timer intervals before the master's beat, then waited for it.
    EXPECT_EQ((int64_t(track->nextbeattime) + 50 - master->startedAt) % 500, 0);
}

}  // namespace
