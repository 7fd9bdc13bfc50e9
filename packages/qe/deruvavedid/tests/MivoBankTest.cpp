// Module banks from our assembler run on an engine whose passes the test drives: adding in place
// and by copy, the timer's life, instance limits, removal, refused banks, and one-module banks
// over the operations' edge cases (each module calls a test function with its value every tick).

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "MivoTestSupport.h"

namespace {

using namespace mivotest;

std::vector<int32_t> gSink;
void Sink(Dulk::Parameter* p, void*) { gSink.push_back(p[0].intVal()); }
const uint32_t kSink = RegisterClient(&Sink, "Sink");

// A player that tells what it was asked to do.
struct PlayerLog {
    int created = 0, released = 0, paused = 0, unpaused = 0;
    bool alive = true;  // cleared: the sample has ended
    std::vector<std::pair<int32_t, int32_t>> inputs;
};
PlayerLog gLog;

class FakePlayer : public Rod9::IMivoSamplePlayer {
public:
    void Release() override {
        ++gLog.released;
        delete this;
    }
    void Pause() override { ++gLog.paused; }
    void Unpause() override { ++gLog.unpaused; }
    void SetInput(Rod9::InputSelector s, int32_t v) override { gLog.inputs.emplace_back(int32_t(s), v); }
    void SetAzimuth(int32_t a, const int32_t*) override { gLog.inputs.emplace_back(3, a); }
    void GetOutputs(int32_t count, int32_t* out) override {
        for (int32_t i = 0; i < count; ++i) out[i] = 0;
        if (gLog.alive) out[0] = 1, out[1] = 100, out[2] = 50;
    }
};

class FakeFactory : public Rod9::IMivoSamplePlayerFactory {
public:
    Rod9::IMivoSamplePlayer* CreateInstance(const void* sample, uint8_t, const int32_t*, const char*, int32_t,
                                            const Rod9::MivoPlayerInputAccessor&) override {
        if (!sample) return nullptr;
        ++gLog.created;
        gLog.alive = true;
        return new FakePlayer();
    }
    void Release() override {}
};
FakeFactory gFactory;

constexpr const char* kInterface =
    "system T 77\nclass C 11\nclass D 12\nfunction Sink 13\nglobal G 14\nglobal H 15\n";

class MivoBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dulk::System::Restore();
        Dulk::System::SetAllocator(&ConsoleHeap::Get());
        Dulk::System::Init();
        live = ConsoleHeap::Get().live;
        system = zt::audio::core::System::CreateInstance(&ConsoleHeap::Get(), 4096);
        ASSERT_NE(system, nullptr);
        system->VectorToDulkMutex();
        system->SetSampleRate(32000.0f);
        const std::vector<uint8_t> csi = Csi(kInterface);
        csiMemory = ConsoleHeap::Get().Copy(csi);
        ASSERT_EQ(Dulk::System::Subscribe(csiMemory, uint32_t(csi.size())), 0);
        ASSERT_EQ(Dulk::ClassHandle::Set(&classC, {"C", 77, 11}), 0);
        ASSERT_EQ(Dulk::ClassHandle::Set(&classD, {"D", 77, 12}), 0);
        ASSERT_EQ(Dulk::GlobalVariableHandle::Set(&globalG, {"G", 77, 14}), 0);
        Dulk::FunctionHandle sink;
        ASSERT_EQ(Dulk::FunctionHandle::Set(&sink, {"Sink", 77, 13}), 0);
        sinkClient = static_cast<Dulk::FunctionClient*>(ConsoleHeap::Get().Alloc(16, "sink", 0, 16, 0));
        std::memset(sinkClient, 0, 16);
        sinkClient->pClientFunc.setId(kSink);
        ASSERT_EQ(Dulk::Function::Subscribe(&sink, sinkClient), 0);
        Rod9::Mivo::SetSamplePlayerFactory(&gFactory);
        gSink.clear();
        gLog = {};
    }
    void TearDown() override {
        for (Dulk::Class* c : instances) Dulk::Class::Release(c);
        for (int32_t h : handles) Rod9::Mivo::BeginRemoveModuleBank(h);
        Pass();
        for (int32_t h : handles) EXPECT_EQ(Rod9::Mivo::IsModuleBankRemoved(h), 1);
        EXPECT_FALSE(Rod9::Mivo::IsTimerAdded());
        system->Release();
        for (void* b : banks) ConsoleHeap::Get().Free(b, 0);
        Dulk::System::Init();
        ConsoleHeap::Get().Free(csiMemory, 0);
        ConsoleHeap::Get().Free(sinkClient, 0);
        Rod9::Mivo::SetSamplePlayerFactory(Rod9::MivoStandardSamplePlayerFactory::Get());
        EXPECT_EQ(ConsoleHeap::Get().live, live) << "instances, players, paths and class instances were all freed";
    }
    void Pass() {
        system->ExecuteCommandsLock();
        system->ExecuteCommands();
        system->ExecuteCommandsUnlock();
    }
    void Tick(int n = 1) {
        for (int i = 0; i < 3 * n; ++i) Pass();  // a module tick is three engine frames
    }
    // Adds a bank in place; its handle (negative when refused).
    int32_t Add(const std::vector<uint8_t>& image, const char* stream = nullptr) {
        uint8_t* memory = ConsoleHeap::Get().Copy(image);
        const int32_t h = SNDMIVO_addmodulebank(memory, uint32_t(image.size()), stream, 0, [](void* img, uint32_t, uint32_t) { return img; });
        if (h > 0) handles.push_back(h), banks.push_back(memory);
        else ConsoleHeap::Get().Free(memory, 0);
        return h;
    }
    Dulk::Class* Create(Dulk::ClassHandle* h) {
        Dulk::Parameter p[4] = {};
        Dulk::Class* c = nullptr;
        EXPECT_EQ(Dulk::Class::CreateInstance(h, p, &c), 0);
        if (c) instances.push_back(c);
        return c;
    }
    void ReleaseInstance(Dulk::Class* c) {
        std::erase(instances, c);
        Dulk::Class::Release(c);
    }
    void SetG(int32_t v) {
        Dulk::Parameter p;
        p.setInt(v);
        Dulk::GlobalVariable::Set(&globalG, &p);
    }
    // A module of class C around `body`, whose component `value` is sent to the sink every tick.
    static std::string OneModule(const std::string& body, const std::string& value, const std::string& extra = "", int max = 4) {
        return std::string("interface class C 77 11\ninterface function Sink 77 13\ninterface global G 77 14\n") + extra +
               "module M class=C max=" + std::to_string(max) + "\n  gone classdestructor\n" + body +
               "\n  out callfunction handle=Sink count=1 triggered=1\n  route " + value +
               " -> out.param0\n  done destroy\n  route gone -> done.triggered\nend\n";
    }

    zt::audio::core::System* system = nullptr;
    Dulk::ClassHandle classC, classD;
    Dulk::GlobalVariableHandle globalG;
    Dulk::FunctionClient* sinkClient = nullptr;
    uint8_t* csiMemory = nullptr;
    std::vector<int32_t> handles;
    std::vector<void*> banks;
    std::vector<Dulk::Class*> instances;
    int live = 0;
};

// An independent model of the generator: the six words as one 192-bit number, the sum chain
// written out with 64-bit arithmetic.
struct RandomModel {
    uint32_t w[6] = {};
    uint32_t Next() {
        uint64_t s = uint64_t(w[4]) + w[5];
        uint32_t carry = uint32_t(s >> 32);
        w[4] = uint32_t(s);
        for (int i = 3; i >= 1; --i) {
            const uint32_t old = w[i];
            w[i] = uint32_t(uint64_t(w[i]) + w[i + 1] + carry);
            carry = w[i] < old ? 1 : 0;
        }
        w[0] = uint32_t(uint64_t(w[0]) + w[1] + carry);
        const uint32_t r = w[0];
        // The increment, word by word from the least significant, with 64-bit sums.
        uint64_t carry64 = 1;
        bool intoTop = false;
        for (int i = 5; i >= 0; --i) {
            if (i == 0) intoTop = carry64 != 0;
            const uint64_t sum = uint64_t(w[i]) + carry64;
            w[i] = uint32_t(sum);
            carry64 = sum >> 32;
        }
        return intoTop ? r + 1 : r;
    }
};

TEST(MivoRandom, TheGeneratorMatchesAnIndependentModelIncludingTheCarryIntoTheTopWord) {
    const uint32_t starts[][6] = {{0, 0, 0, 0, 0, 0},
                                  {0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321, 0xFFFFFFFF, 0xFFFFFFFF},
                                  {5, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE}};
    for (const auto& start : starts) {
        RandomModel model;
        for (int i = 0; i < 6; ++i) model.w[i] = Rod9::SNDIrandseed[i] = start[i];
        for (int n = 0; n < 2000; ++n) ASSERT_EQ(Rod9::iSNDrandom(), model.Next()) << "draw " << n;
    }
    for (uint32_t& w : Rod9::SNDIrandseed) w = 0;
}

TEST_F(MivoBankTest, ABankResolvesInPlaceAndByCopyAndItsModuleAnswersTheClass) {
    const std::vector<uint8_t> image = Bank(OneModule("  n counter low=0 high=100 current=0 step=1 advance=1 override=-1", "n"));
    for (const bool copy : {false, true}) {
        uint8_t* memory = ConsoleHeap::Get().Copy(image);
        static uint8_t* sTarget;
        sTarget = copy ? static_cast<uint8_t*>(ConsoleHeap::Get().Alloc(image.size(), "bank", 0, 32, 0)) : nullptr;
        const int32_t h = SNDMIVO_addmodulebank(memory, uint32_t(image.size()), nullptr, 0, [](void* img, uint32_t, uint32_t) {
            return sTarget ? static_cast<void*>(sTarget) : img;
        });
        ASSERT_GT(h, 0);
        handles.push_back(h);
        if (copy) {
            banks.push_back(sTarget);
            // The load image may go at once: only the copy is used.
            std::memset(memory, 0xEE, image.size());
            ConsoleHeap::Get().Free(memory, 0);
        } else {
            banks.push_back(memory);
        }
        gSink.clear();
        Dulk::Class* c = Create(&classC);
        Tick(3);
        EXPECT_EQ(gSink, (std::vector<int32_t>{1, 2, 3})) << (copy ? "by copy" : "in place");
        ReleaseInstance(c);
        Tick();
        EXPECT_EQ(Rod9::Mivo::NumInstances(), 0u) << "the class's release destroys the instance";
        Rod9::Mivo::BeginRemoveModuleBank(h);
        Pass();
    }
}

TEST_F(MivoBankTest, TheTimerComesWithTheFirstBankAndGoesWithTheLastAndHandlesWrap) {
    const std::vector<uint8_t> image = Bank(OneModule("  n counter low=0 high=9 step=1 advance=1 override=-1", "n"));
    EXPECT_FALSE(Rod9::Mivo::IsTimerAdded());
    Rod9::Mivo::SetNextBankHandleForTest(INT32_MAX);
    const int32_t a = Add(image);
    EXPECT_EQ(a, 1) << "after 2147483647 the handles start again at 1";
    const int32_t b = Add(image);
    EXPECT_EQ(b, 2);
    EXPECT_TRUE(Rod9::Mivo::IsTimerAdded());
    EXPECT_EQ(Rod9::Mivo::BeginRemoveModuleBank(a), 0);
    EXPECT_EQ(Rod9::Mivo::IsModuleBankRemoved(a), 0) << "not before the next command pass";
    Pass();
    EXPECT_EQ(Rod9::Mivo::IsModuleBankRemoved(a), 1);
    EXPECT_TRUE(Rod9::Mivo::IsTimerAdded()) << "another bank is still linked";
    EXPECT_EQ(Rod9::Mivo::BeginRemoveModuleBank(b), 0);
    EXPECT_EQ(Rod9::Mivo::BeginRemoveModuleBank(b), 0) << "a second call finds nothing more to do";
    Pass();
    EXPECT_FALSE(Rod9::Mivo::IsTimerAdded());
    EXPECT_EQ(Rod9::Mivo::BeginRemoveModuleBank(b), Rod9::kMivoNoSuchBank);
    const int32_t c = Add(image);
    EXPECT_TRUE(Rod9::Mivo::IsTimerAdded()) << "a bank added afterwards adds it anew";
    EXPECT_EQ(c, 3);
}

TEST_F(MivoBankTest, InstancesStopAtTheLimitAndTheSilentClassInstanceIsReleasedNormally) {
    Add(Bank(OneModule("  n counter low=0 high=9 step=1 advance=1 override=-1", "n", "", 1)));
    Dulk::Class* first = Create(&classC);
    Dulk::Class* second = Create(&classC);
    EXPECT_EQ(Rod9::Mivo::NumInstances(), 1u);
    int32_t refs = 0;
    Dulk::Class::GetRefCount(second, &refs);
    EXPECT_EQ(refs, 1) << "no module listens to the second";
    Dulk::Class::GetRefCount(first, &refs);
    EXPECT_EQ(refs, 2) << "the module's destroy client holds the first";
    const int before = ConsoleHeap::Get().live;
    ReleaseInstance(second);
    EXPECT_EQ(ConsoleHeap::Get().live, before - 1);
}

TEST_F(MivoBankTest, RemovalDestroysEveryInstanceAtOnceStoppingItsPlayers) {
    const std::string body = "  pc globalvariable handle=G\n  p player group=g\n  route pc -> p.playcontrol";
    const std::string extra = "sample s synth:sine:440:0.1:0.5\ngroup g\nentry sample=s priority=10 azimuth=32\n";
    const int32_t h = Add(Bank(OneModule(body, "p", extra)));
    Create(&classC);
    Create(&classC);
    SetG(1);
    Tick();
    EXPECT_EQ(gLog.created, 2);
    EXPECT_EQ(Rod9::Mivo::NumInstances(), 2u);
    EXPECT_EQ(Rod9::Mivo::BeginRemoveModuleBank(h), 0);
    EXPECT_EQ(Rod9::Mivo::NumInstances(), 0u);
    EXPECT_EQ(gLog.released, 2);
    Dulk::Class* later = Create(&classC);
    EXPECT_EQ(Rod9::Mivo::NumInstances(), 0u) << "the modules no longer listen";
    (void)later;
}

uint32_t SkipRecord(zt::audio::core::Command*) { return sizeof(zt::audio::core::Command); }

TEST_F(MivoBankTest, ARemovalMeetingAFullCommandBufferIsQueuedLaterAndNeverReportedEarly) {
    const int32_t h = Add(Bank(OneModule("  n counter low=0 high=9 step=1 advance=1 override=-1", "n")));
    system->Lock();
    while (auto* filler = static_cast<zt::audio::core::Command*>(system->GetCommandSlot(sizeof(zt::audio::core::Command)))) {
        *filler = zt::audio::core::Command{&SkipRecord, nullptr};
    }
    system->Unlock();
    EXPECT_EQ(Rod9::Mivo::BeginRemoveModuleBank(h), 0);
    EXPECT_EQ(Rod9::Mivo::IsModuleBankRemoved(h), 0);
    Pass();  // runs the filler records; the removal was not among them
    EXPECT_EQ(Rod9::Mivo::IsModuleBankRemoved(h), 0) << "still linked: this poll queues the command";
    Pass();
    EXPECT_EQ(Rod9::Mivo::IsModuleBankRemoved(h), 1);
}

TEST_F(MivoBankTest, ThePlayerComponentStartsPausesResumesAndDoesNotRestartAnEndedSound) {
    const std::string body =
        "  pc globalvariable handle=G\n  p player group=g count=2 type0=0 in0=8192 type1=2 in1=40000 updateoutputs=1\n"
        "  route pc -> p.playcontrol";
    const std::string extra = "sample s synth:sine:440:0.1:0.5\ngroup g\nentry sample=s priority=10\n";
    Add(Bank(OneModule(body, "p.timeleft", extra)));
    Create(&classC);
    SetG(1);
    Tick();
    EXPECT_EQ(gLog.created, 1);
    EXPECT_EQ(gLog.inputs, (std::vector<std::pair<int32_t, int32_t>>{{0, 8192}, {2, 32767}})) << "inputs sent, volume clipped";
    EXPECT_EQ(gSink.back(), 100) << "the time left reaches the outputs";
    gLog.alive = false;  // the sample ends
    Tick();
    EXPECT_EQ(gLog.released, 1);
    EXPECT_EQ(gSink.back(), 0) << "outputs zeroed";
    SetG(2);
    Tick();
    SetG(1);
    Tick();
    EXPECT_EQ(gLog.created, 1) << "a pause after play, then play: the ended sound does not start again";
    SetG(0);
    Tick();
    SetG(1);
    Tick();
    EXPECT_EQ(gLog.created, 2) << "stop then play starts a new player";
    SetG(2);
    Tick();
    SetG(1);
    Tick();
    EXPECT_EQ(gLog.paused, 1);
    EXPECT_EQ(gLog.unpaused, 1);
    EXPECT_EQ(gLog.created, 2);
}

// The operations, each in a module of its own, ticked a few times.
struct OpCase {
    const char* what;
    std::string body;
    std::string value;
    std::vector<int32_t> expected;
    std::string extra = "";
};

TEST_F(MivoBankTest, OperationsOverTheirEdgeCases) {
    const OpCase cases[] = {
        {"a counter with step -1 at its low wraps to its high", "  n counter low=0 high=3 current=0 step=-1 advance=1 override=-1", "n",
         {3, 2, 1, 0, 3}},
        {"an override inside the range passes without moving the counter", "  n counter low=0 high=3 current=1 step=1 advance=1 override=3",
         "n", {3, 3, 3}},
        {"a delay trigger with delay 0 fires in the tick of its start", "  d delaytrig elapsed=-1 start=1 delay=0", "d", {1, 1, 1}},
        {"a start held non-zero keeps restarting the delay", "  d delaytrig elapsed=-1 start=1 delay=48", "d", {0, 0, 0, 0}},
        {"a delay of two ticks after a single start", "  c create triggered=1\n  d delaytrig elapsed=-1 delay=48\n  route c -> d.start", "d",
         {0, 0, 1, 0}},
        {"an envelope runs its segments and falls to 0 after the last",
         "  e envelope count=2 initial=0 release=-1 duration0=48 target0=96 duration1=48 target1=0 control=1", "e", {0, 48, 96, 48, 0, 0}},
        {"an envelope released at its release segment keeps running that segment",
         "  n counter low=0 high=5 current=5 step=1 advance=1 override=-1\n  c table table=ctl prev=-1\n"
         "  e envelope count=2 initial=0 release=0 duration0=48 target0=96 duration1=48 target1=0\n"
         "  route n -> c.value\n  route c -> e.control",
         "e", {0, 48, 96, 48, 0, 0}, "table ctl entry=1 min=0 max=5 values=1,3,3,3,3,3\n"},
        {"an envelope released before its release segment goes there from where it is",
         "  n counter low=0 high=5 current=5 step=1 advance=1 override=-1\n  c table table=ctl prev=-1\n"
         "  e envelope count=2 initial=0 release=1 duration0=48 target0=96 duration1=48 target1=0\n"
         "  route n -> c.value\n  route c -> e.control",
         "e", {0, 48, 48, 24, 0}, "table ctl entry=1 min=0 max=5 values=1,1,3,3,3,3\n"},
        {"a table at resolution 0.5 interpolates and never reads past its last entry",
         "  n counter low=0 high=6 current=6 step=1 advance=1 override=-1\n  t table table=tab prev=-1\n  route n -> t.value", "t",
         {0, 5, 10, 15, 20, 20, 20}, "table tab entry=1 min=0 max=4 resolution=0.5 values=0,10,20\n"},
        {"a delay line asked for more slots than it has delays by its last slot",
         "  n counter low=1 high=100 current=0 step=1 advance=1 override=-1\n  l delayline count=4 delay=1000\n  route n -> l.value", "l",
         {0, 0, 0, 1, 2, 3}},
        {"a ramp reaches its target in its time", "  r ramp current=0 target=4096 time=96 rate=4096", "r", {1024, 2048, 3072, 4096, 4096}},
        {"a ramp whose time changes mid-way takes its new step from where it is",
         "  n counter low=0 high=4 current=4 step=1 advance=1 override=-1\n  t table table=times prev=-1\n"
         "  r ramp current=0 target=4096 rate=4096\n  route n -> t.value\n  route t -> r.time",
         "r", {1024, 2048, 2304, 2560, 2816}, "table times entry=2 min=0 max=4 values=96,96,192,192,192\n"},
        {"a ramp whose target turns back mid-way fades back from where it is",
         "  n counter low=0 high=4 current=4 step=1 advance=1 override=-1\n  t table table=targets prev=-1\n"
         "  r ramp current=0 time=96 rate=4096\n  route n -> t.value\n  route t -> r.target",
         "r", {1024, 2048, 1536, 1024, 512}, "table targets entry=2 min=0 max=4 values=4096,4096,0,0,0\n"},
        {"a multiplexer with select 0 gives 0", "  m mux count=2 select=0 in0=5 in1=6", "m", {0, 0}},
        {"a multiplexer selects from 1", "  m mux count=2 select=2 in0=5 in1=6", "m", {6}},
        {"a square oscillator", "  o oscillator waveform=1 period=96 amplitude=100", "o", {0, 0, 100, 100, 0}},
        {"division by zero gives 0", "  d divide a=7 b=0", "d", {0}},
        {"the one overflowing quotient wraps", "  d divide a=-2147483648 b=-1", "d", {INT_MIN}},
        {"modulo keeps the sign of a", "  d modulo a=-7 b=3", "d", {-1}},
        {"a random component over a range of 0 keeps its minimum", "  r random min=9 range=0 triggered=1", "r", {9, 9}},
        {"a shuffle with nothing left to draw takes the next value", "  s shuffle entry=1 range=1 avoid=1 min=10 set0=3 trigger=1", "s",
         {13, 13}},
        {"a range trigger fires on entering its on range and re-arms in its off range",
         "  n counter low=0 high=3 current=3 step=1 advance=1 override=-1\n  t rangetrig onlow=0 onhigh=1 offlow=3 offhigh=3\n"
         "  route n -> t.value",
         "t", {1, 0, 0, 0, 1}},
        {"a state generator holds the value of the last trigger",
         "  n counter low=0 high=3 current=3 step=1 advance=1 override=-1\n  a rangetrig onlow=1 onhigh=1 offlow=2 offhigh=3\n"
         "  g stategen count=2 value0=7 value1=8 out=5\n  route n -> a.value\n  route a -> g.trig1",
         "g", {5, 8, 8, 8}},
        {"a scale rounds halves away from zero", "  s scale2 factor=0.5 a=3 b=-1", "s", {-2}},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t h = Add(Bank(OneModule(c.body, c.value, c.extra)));
        ASSERT_GT(h, 0);
        gSink.clear();
        Dulk::Class* inst = Create(&classC);
        Tick(int(c.expected.size()));
        EXPECT_EQ(gSink, c.expected);
        ReleaseInstance(inst);
        Rod9::Mivo::BeginRemoveModuleBank(h);
        Pass();
    }
}

TEST_F(MivoBankTest, AShuffleDrawsEachValueOncePerPassAndNeverRepeatsAcrossPasses) {
    Add(Bank(OneModule("  s shuffle entry=1 range=4 min=0 set0=0 set1=1 set2=2 set3=3 trigger=1", "s")));
    Create(&classC);
    Tick(40);
    ASSERT_EQ(gSink.size(), 40u);
    for (size_t pass = 0; pass < 10; ++pass) {
        std::vector<int32_t> seen(gSink.begin() + 4 * pass, gSink.begin() + 4 * pass + 4);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3})) << "pass " << pass;
        if (pass) {
            EXPECT_NE(gSink[4 * pass], gSink[4 * pass - 1]) << "pass " << pass;
        }
    }
}

TEST_F(MivoBankTest, AWeightedRandomFollowsItsTableAndKeepsItsValueWhereTheTableRunsShort) {
    for (uint32_t& w : Rod9::SNDIrandseed) w = 0;
    Add(Bank(OneModule("  w weighted table=pct min=10 range=2 out=99 triggered=1", "w", "table pct entry=1 min=0 max=1 values=30,30\n")));
    Create(&classC);
    Tick(30);
    RandomModel model;
    int32_t out = 99;
    std::vector<int32_t> expected;
    int kept = 0;
    for (int i = 0; i < 30; ++i) {
        const uint32_t r = model.Next() % 100;
        if (r < 30) out = 10;
        else if (r < 60) out = 11;
        else ++kept;
        expected.push_back(out);
    }
    EXPECT_EQ(gSink, expected);
    EXPECT_GT(kept, 0) << "some draws fall past the table's 60 percent";
}

// Faults of bank data: each refused with -6, the image untouched.
TEST_F(MivoBankTest, BanksThatBreakTheirOwnBoundsAreRefusedUntouched) {
    const std::string body = "  pc globalvariable handle=G\n  p player group=g\n  route pc -> p.playcontrol";
    const std::string extra = "sample s synth:sine:440:0.05:0.5\ngroup g\nentry sample=s priority=10\n";
    const std::vector<uint8_t> good = Bank(OneModule(body, "p", extra));
    auto u32 = [&](uint32_t at) { return uint32_t(good[at]) << 24 | uint32_t(good[at + 1]) << 16 | uint32_t(good[at + 2]) << 8 | good[at + 3]; };
    const uint32_t rec = 92, code = u32(rec + 40), data = u32(rec + 44), player = u32(rec + 60);
    const uint32_t group = u32(data + player + 4), dataFixups = u32(52), ifaceFixups = u32(56);
    struct Fault {
        const char* what;
        uint32_t at;
        std::vector<uint8_t> bytes;
    } faults[] = {
        {"an operation number of 40", code, {40}},
        {"an operation number of 254", code, {0xFE}},
        {"a routing past the instance block", code + 8, {0x7F, 0xFF, 0xFF, 0xF0}},
        {"a routing onto a client record", code + 8, {0x00, 0x00, 0x00, 0x00}},
        {"a negative state step", code + 12, {0xFF, 0xFF, 0xFF, 0xF0}},
        {"a sample index past the bank's samples", group + 4, {0x00, 0x05}},
        {"a sample group without entries", group, {0x00, 0x00, 0x00, 0x00}},
        {"a data fix-up onto the code", dataFixups + 4, {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)}},
        {"an interface reference of the wrong kind", ifaceFixups + 4 + 8, {0x01}},
        {"a handle slot outside the bank", ifaceFixups + 4, {0x7F, 0x00, 0x00, 0x00}},
        {"a total size past the image", 20, {0x7F, 0x00, 0x00, 0x00}},
        {"a resident part past the total", 24, {0x7E, 0x00, 0x00, 0x00}},
        {"module records past the resident part", 28, {0x00, 0x10, 0x00, 0x00}},
        {"a template past the resident part", rec + 44, {0x00, 0x10, 0x00, 0x00}},
        {"a player offset that names no player", rec + 60, {0x00, 0x00, 0x00, 0x18}},
        {"a sample count past the sample bank", u32(32) + 8, {0x00, 0x01, 0x00, 0x00}},
        {"a fix-up table inside the kept part", 52, {0x00, 0x00, 0x00, 0x60}},
    };
    ASSERT_GT(Add(good), 0);
    for (const Fault& f : faults) {
        std::vector<uint8_t> bad = good;
        std::copy(f.bytes.begin(), f.bytes.end(), bad.begin() + f.at);
        EXPECT_NE(Rod9::CheckModuleBank(bad.data(), uint32_t(bad.size())), Rod9::MivoCheck::kOk) << f.what;
        uint8_t* memory = ConsoleHeap::Get().Copy(bad);
        EXPECT_EQ(SNDMIVO_addmodulebank(memory, uint32_t(bad.size()), nullptr, 0, [](void* img, uint32_t, uint32_t) { return img; }),
                  Rod9::kMivoBadBank)
            << f.what;
        EXPECT_EQ(std::memcmp(memory, bad.data(), bad.size()), 0) << f.what << ": nothing patched";
        ConsoleHeap::Get().Free(memory, 0);
    }
    EXPECT_EQ(Rod9::Mivo::NumBanks(), 1u);
    // A refused relocation uses up its handle and links nothing.
    uint8_t* memory = ConsoleHeap::Get().Copy(good);
    EXPECT_EQ(SNDMIVO_addmodulebank(memory, uint32_t(good.size()), nullptr, 0, [](void*, uint32_t, uint32_t) -> void* { return nullptr; }),
              Rod9::kMivoBadBank);
    ConsoleHeap::Get().Free(memory, 0);
    EXPECT_EQ(Rod9::Mivo::NumBanks(), 1u);
}

TEST_F(MivoBankTest, StreamPathsAreKeptOnlyWhenTheyStayBelowTheDiscFolders) {
    const std::vector<uint8_t> image = Bank(OneModule("  n counter low=0 high=9 step=1 advance=1 override=-1", "n"));
    const struct {
        const char* path;
        bool kept;
    } cases[] = {{"data\\audio\\MIVO\\fe.ast", true}, {"../etc/passwd", false}, {"/abs/path.ast", false}, {"data/..\\x.ast", false}};
    for (const auto& c : cases) {
        const int32_t h = Add(image, c.path);
        ASSERT_GT(h, 0);
        const auto* bank = static_cast<const MivoDef::ModuleBank*>(banks.back());
        EXPECT_EQ(bank->streamfilepath.address() != 0, c.kept) << c.path;
    }
}

}  // namespace
