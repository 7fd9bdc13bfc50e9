// Input through the public entry points: words queued by the host, routed at the next update into
// clip events, button states and listener calls, whose scripts trace what reached them. The
// button movie is tools/ovo/fixtures/buttons.ovs: a button at 0,0 whose hit region is the left
// half of its shape, a clip "s" at 200,0 with every pointer and key event, a second clip at 400,0,
// a text field at 600,0 and a plain object "listener" with onMouseDown and onKeyDown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoInput.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoRand.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoRenderTraversal.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoTarget.h"
#include "ovo/ZADUD_PoolManager.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoRecordingHost.h"

namespace {

using corvalo::tools::ovo::BuildError;
using corvalo::tools::ovo::OvoAssembler;
using corvalo::tools::ovo::OvoFiles;
using corvalo::tools::ovo::OvoRecordingHost;

std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(CORVALO_OVO_FIXTURES) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr uint32_t kPointer = kOvoInputController_DPD0;

class InputTest;
using Lines = std::vector<std::string>;

// One input and the traces its routing gives.
struct RouteCase {
    const char* what;
    void (*input)(InputTest*);
    Lines want;
};

class InputTest : public ::testing::Test {
public:
    void SetUp() override {
        ovotest::InstallHost();
        ovotest::FailHostAfter(-1);
        host.Install();
        gnCurTick = 0;
        ASSERT_TRUE(OvoAllocatorInitialize(0x10000, 0x4000, 0x10000, 0x4000));
        ASSERT_TRUE(OvoUpdateInitialize(nullptr, true));
        ASSERT_TRUE(OvoRenderInitialize());
        gOvoOptFlags |= kOvoOptClipStack;
        OvoAnalog::Clear();
    }
    void TearDown() override {
        host.DropPending();
        OvoUpdateShutdown(0);
        OvoRenderShutdown();
        OvoAllocatorShutdown();
        EXPECT_EQ(host.LiveBlocks(), 0);
    }
    void Start(const std::string& source, const char* name = "buttons") {
        OvoFiles f;
        BuildError error;
        ASSERT_TRUE(OvoAssembler::Build(source, f, error)) << error.line << ": " << error.message;
        host.Provide(name, f.ovo, f.constants);
        OvoLoadAnimation(name, "_level0");
        for (int i = 0; i < 4; ++i) Step();
        ASSERT_NE(OvoFindLevel(0), nullptr);
        ASSERT_NE(OvoFindLevel(0)->GetFirstChild(), nullptr) << "the movie shows";
        Traces();  // what the first frames printed
    }
    void Step() {
        OvoUpdate(33, OvoAnimLevel_ALL);
        host.Tick();
        OvoRender(0, OvoAnimLevel_ALL);
    }
    // The traces since the last call.
    std::vector<std::string> Traces() {
        std::vector<std::string> out;
        const std::string prefix = "print OvoTrace: ";
        for (size_t i = mMark; i < host.log.size(); ++i)
            if (host.log[i].rfind(prefix, 0) == 0) out.push_back(host.log[i].substr(prefix.size()));
        mMark = host.log.size();
        return out;
    }
    // The input goes in, is routed at the next update and its actions run at the one after.
    std::vector<std::string> Route() {
        Step();
        Step();
        return Traces();
    }
    void Move(int x, int y) { OvoSetDPDPosition(x, y, kPointer); }
    void Press() { OvoAddToInputQueue(kOvoInputType_MouseButton0, kOvoInputState_Pressed, kPointer); }
    void Release() { OvoAddToInputQueue(kOvoInputType_MouseButton0, kOvoInputState_Released, kPointer); }
    OvoValue* Member(const char* name) {
        OvoCIH* level = OvoFindLevel(0);
        OvoNativeHash* h = level ? level->GetNativeHashVirtual() : nullptr;
        return h ? h->Lookup(QeStringC(name)) : nullptr;
    }
    OvoCIH* Clip(const char* name) {
        OvoValue* v = Member(name);
        return v && v->isCIH(false) ? v->c_cih() : nullptr;
    }
    OvoAnimationTarget* Pool() { return GetTargetSim()->mpPool; }
    template <size_t N>
    void CheckRoutes(const RouteCase (&cases)[N]);

    OvoRecordingHost host;
    size_t mMark = 0;
};


template <size_t N>
void InputTest::CheckRoutes(const RouteCase (&cases)[N]) {
    for (const RouteCase& c : cases) {
        c.input(this);
        EXPECT_EQ(Route(), c.want) << c.what;
    }
}

TEST(InputWordTest, WordsCarryTheirFieldsAndPositionsWrap) {
    const uint32_t press = OvoPackButtonWord(302, kOvoInputState_Pressed, 2);
    EXPECT_EQ(press, 1u + 2u * 4 + (302u << 17));
    EXPECT_EQ(OvoWordType(press), 302u);
    EXPECT_EQ(OvoWordController(press), 2u);
    EXPECT_EQ(OvoWordState(OvoPackButtonWord(0, kOvoInputState_WheelDown, 10)), 4u);
    struct Case {
        int32_t x, y, wantX, wantY;
    } cases[] = {{-1, -1, -1, 2047}, {1023, 2047, 1023, 2047}, {1024, 2048, -1024, 0}, {640, 360, 640, 360}};
    for (const Case& c : cases) {
        const uint32_t w = OvoPackPointerWord(c.x, c.y, 12);
        EXPECT_FALSE(OvoIsButtonWord(w));
        EXPECT_EQ(OvoWordController(w), 12u);
        EXPECT_EQ(OvoWordX(w), c.wantX) << c.x;
        EXPECT_EQ(OvoWordY(w), c.wantY) << c.y;
    }
    EXPECT_EQ(OvoPointerOf(10), 0);
    EXPECT_EQ(OvoPointerOf(13), 3);
    EXPECT_EQ(OvoPointerOf(9), -1);
    EXPECT_EQ(OvoPointerOf(14), -1);
}

TEST_F(InputTest, RepeatsAreQueuedOnceAndPointerWordsTakeOnlyPointerControllers) {
    Start(ReadFixture("buttons.ovs"));
    OvoAnimationTarget* pool = Pool();
    Press();
    Press();
    Release();
    Press();
    EXPECT_EQ(pool->mnQueuedInputs, 3) << "press, release, press; the repeated press once";
    OvoSetDPDPosition(5, 5, 9);  // not a pointer: the game's binding adds 10
    OvoSetDPDPosition(5, 5, 14);
    EXPECT_EQ(pool->mnQueuedInputs, 3);
    OvoSetDPDPosition(-1, -1, 13);
    ASSERT_EQ(pool->mnQueuedInputs, 4);
    Step();
    EXPECT_EQ(OvoAnimationTarget::snXMousePos[3], -1);
    EXPECT_EQ(OvoAnimationTarget::snYMousePos[3], 2047);
    EXPECT_EQ(pool->mnQueuedInputs, 0);
}

TEST_F(InputTest, TheButtonFollowsThePointerThroughItsStatesAndHandlers) {
    Start(ReadFixture("buttons.ovs"));
    // The clip "s" hears every press and release as mouse down and up wherever the pointer is.
    const RouteCase cases[] = {
        {"over the hit region", [](InputTest* t) { t->Move(25, 25); }, {"b idle-to-over"}},
        {"pressed", [](InputTest* t) { t->Press(); }, {"b onPress", "s mouse-down", "b over-to-down"}},
        {"released", [](InputTest* t) { t->Release(); }, {"b onRelease", "s mouse-up", "b down-to-over"}},
        {"pressed again", [](InputTest* t) { t->Press(); }, {"b onPress", "s mouse-down", "b over-to-down"}},
        // Inside the shape but outside the triangles: the hit test uses the triangles.
        {"dragged out", [](InputTest* t) { t->Move(75, 25); }, {"b down-to-out"}},
        {"dragged back", [](InputTest* t) { t->Move(25, 25); }, {"b out-to-down"}},
        {"dragged out again", [](InputTest* t) { t->Move(75, 25); }, {"b down-to-out"}},
        // Up already: no second leave of over-up.
        {"released outside", [](InputTest* t) { t->Release(); }, {"s mouse-up", "b out-to-idle"}},
        {"back over", [](InputTest* t) { t->Move(10, 10); }, {"b idle-to-over"}},
        {"rolled out", [](InputTest* t) { t->Move(10, 300); }, {"b over-to-idle"}},
    };
    CheckRoutes(cases);
}

TEST_F(InputTest, ATextHitRecordTakesPointsStrictlyInsideItsBounds) {
    Start(ReadFixture("buttons.ovs"));
    const RouteCase cases[] = {
        {"on the text's left edge", [](InputTest* t) { t->Move(0, 410); }, {}},
        {"inside", [](InputTest* t) { t->Move(50, 410); }, {"tb idle-to-over"}},
    };
    CheckRoutes(cases);
}

TEST_F(InputTest, AClipGetsItsPointerEventsAsTheTopMostClip) {
    Start(ReadFixture("buttons.ovs"));
    const RouteCase cases[] = {
        {"over", [](InputTest* t) { t->Move(250, 25); }, {"s roll-over"}},
        {"away", [](InputTest* t) { t->Move(250, 300); }, {"s roll-out"}},
        {"back", [](InputTest* t) { t->Move(250, 25); }, {"s roll-over"}},
        {"press", [](InputTest* t) { t->Press(); }, {"s mouse-down", "s press"}},
        {"drag out", [](InputTest* t) { t->Move(250, 300); }, {"s drag-out"}},
        {"drag over", [](InputTest* t) { t->Move(260, 20); }, {"s drag-over"}},
        {"release", [](InputTest* t) { t->Release(); }, {"s mouse-up", "s release"}},
        {"press again", [](InputTest* t) { t->Press(); }, {"s mouse-down", "s press"}},
        {"to the other clip", [](InputTest* t) { t->Move(450, 25); }, {"s drag-out"}},
        {"release outside", [](InputTest* t) { t->Release(); }, {"s mouse-up", "s release-outside"}},
    };
    CheckRoutes(cases);
}

TEST_F(InputTest, KeysReachClipsListenersAndButtonConditions) {
    Start(ReadFixture("buttons.ovs"));
    OvoValue* listener = Member("listener");
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(Pool()->mListenerSet.add(listener));
    OvoAddToInputQueue('a', kOvoInputState_Pressed, kOvoInputController_Keyboard);
    // The key press goes to the front of the queue.
    EXPECT_EQ(Route(), (Lines{"s key-press a", "s key-down", "65", "listener key-down"}));
    OvoAddToInputQueue('a', kOvoInputState_Released, kOvoInputController_Keyboard);
    EXPECT_EQ(Route(), (Lines{"s key-up"}));
    // Enter matches the button's key condition: the clips' key-down still comes, the listener too.
    OvoAddToInputQueue(13, kOvoInputState_Pressed, kOvoInputController_Keyboard);
    EXPECT_EQ(Route(), (Lines{"s key-down", "13", "b enter", "listener key-down"}));
}

TEST_F(InputTest, UnderAnInputMaskOnlyTheMaskedTreeAndTheListenersGetInput) {
    Start(ReadFixture("buttons.ovs"));
    OvoValue* listener = Member("listener");
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(Pool()->mMouseListenerSet.add(listener));
    OvoAssignRef<OvoValue>(Pool()->mpInputMask, Clip("other"));
    Move(250, 25);
    EXPECT_EQ(Route(), Lines{});
    Press();
    EXPECT_EQ(Route(), (Lines{"listener mouse-down"}));
    Release();
    Move(25, 25);
    EXPECT_EQ(Route(), Lines{}) << "the button is outside the mask";
    OvoAssignRef<OvoValue>(Pool()->mpInputMask, nullptr);
    Move(26, 25);
    EXPECT_EQ(Route(), (Lines{"b idle-to-over"}));
}

TEST_F(InputTest, TheWheelOverAListeningFieldScrollsItAtOnce) {
    Start(ReadFixture("buttons.ovs"));
    OvoCIH* field = Clip("field");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(Pool()->mMouseListenerSet.add(field));
    auto scroll = [&](const char* name) {
        const QeStringC n(name);
        OvoValue* v = field->objectMemberLookup(field, &n);
        return v ? v->toInteger() : -1;
    };
    ASSERT_GE(scroll("maxscroll"), 3) << "the fixture's text needs lines to scroll";
    Move(650, 10);
    OvoAddToInputQueue(3, kOvoInputState_WheelUp, kPointer);
    Step();  // routed in this update; no action has run since
    EXPECT_EQ(scroll("scroll"), 3);
    Move(100, 600);  // away from the field
    OvoAddToInputQueue(2, kOvoInputState_WheelUp, kPointer);
    Step();
    EXPECT_EQ(scroll("scroll"), 3);
}

TEST_F(InputTest, AnUnconstrainedDragFollowsThePointerOnThatAxis) {
    Start(ReadFixture("buttons.ovs"));
    OvoCIH* s = Clip("s");
    OvoAnimationTarget* pool = Pool();
    OvoAssignRef<OvoValue>(pool->mpDragMC[0], s);
    pool->mDragPos[0] = OvoMatrix{-9999.0f, 10.0f, -9999.0f, 40.0f, 5.0f, 5.0f};
    Move(-300, 500);
    Step();  // the position arrives
    Step();  // and the drag follows it before the inputs of the next update
    EXPECT_EQ(s->GetProceduralProperty(OvoCIH::kProp_X), -305.0f);
    EXPECT_EQ(s->GetProceduralProperty(OvoCIH::kProp_Y), 40.0f);
    OvoAssignRef<OvoValue>(pool->mpDragMC[0], gpUndefinedValue);
}

TEST_F(InputTest, AnalogReadingsAreStoredByControllerAndBoundedByTheTables) {
    Start(ReadFixture("buttons.ovs"));
    OvoAnimationTarget* pool = Pool();
    OvoAnalogStickInfo left{0.5f, -0.25f, 3, kOvoInputType_LeftAnalogStick};
    EXPECT_TRUE(pool->AddAnalogInput(left));
    EXPECT_EQ(OvoAnalog::Read(OvoAnalog::sgAStickLeft, 3).fXAxisValue, 0.5f);
    EXPECT_EQ(pool->maQueuedInputs[pool->mnQueuedInputs - 1].word, OvoPackButtonWord(501, 0, 3));
    OvoAnalogStickInfo far{1.0f, 1.0f, 200, kOvoInputType_RightAnalogStick};
    pool->AddAnalogInput(far);  // queued, but past the tables: nothing stored, nothing overwritten
    EXPECT_EQ(OvoAnalog::Read(OvoAnalog::sgAStickRight, 200).fXAxisValue, 0.0f);
    const int queued = pool->mnQueuedInputs;
    EXPECT_TRUE(pool->AddAnalogInput({0.75f, 0, 2, kOvoInputType_PadL2}));
    EXPECT_TRUE(pool->AddAnalogInput({0, 0.5f, 4, kOvoInputType_PadR2}));
    EXPECT_FALSE(pool->AddAnalogInput({0, 0, 2, kOvoInputType_PadL2})) << "a zero left trigger is not stored";
    EXPECT_EQ(pool->mnQueuedInputs, queued) << "triggers queue nothing";
    EXPECT_EQ(OvoAnalog::Read(OvoAnalog::sgATriggers, 2).fXAxisValue, 0.75f);
    EXPECT_EQ(OvoAnalog::Read(OvoAnalog::sgATriggers, 4).fYAxisValue, 0.5f);
    Step();  // the stick words route without fault

    // Recorded: a stick as its word and info, a trigger as kind 11 with its info.
    gbSavedInputsEnabled = 1;
    host.mSavedInputs.clear();
    EXPECT_TRUE(pool->AddAnalogInput({0.5f, -0.25f, 3, kOvoInputType_LeftAnalogStick}));
    EXPECT_TRUE(pool->AddAnalogInput({0.75f, 0, 2, kOvoInputType_PadL2}));
    EXPECT_TRUE(pool->AddAnalogInput({0, 0, 2, kOvoInputType_PadR2}));  // stored, but zero: not recorded
    gbSavedInputsEnabled = 0;
    ASSERT_EQ(host.mSavedInputs.size(), 2u);
    const std::vector<uint8_t>& stick = host.mSavedInputs[0];
    ASSERT_EQ(stick.size(), 24u);
    EXPECT_EQ(stick[4], uint8_t(OvoPackButtonWord(501, 0, 3)));
    const OvoAnalogStickInfo info = OvoSavedInput::GetStickInfo(stick.data() + 8);
    EXPECT_EQ(info.fXAxisValue, 0.5f);
    EXPECT_EQ(info.fYAxisValue, -0.25f);
    EXPECT_EQ(info.nController, 3);
    EXPECT_EQ(info.nSide, 501u);
    EXPECT_EQ(stick[8], 0x3F) << "floats big-endian";
    const std::vector<uint8_t>& trigger = host.mSavedInputs[1];
    ASSERT_EQ(trigger.size(), 24u);
    EXPECT_EQ((std::vector<uint8_t>(trigger.begin() + 4, trigger.begin() + 8)), (std::vector<uint8_t>{0x0B, 0, 0, 0}));
    EXPECT_EQ(OvoSavedInput::GetStickInfo(trigger.data() + 8).fXAxisValue, 0.75f);
}

TEST_F(InputTest, MoreButtonsThanTheListHoldsStopItGrowing) {
    Start(ReadFixture("buttons.ovs"));
    OvoAnimationTarget* pool = Pool();
    OvoCIH* b = Clip("b");
    ASSERT_NE(b, nullptr);
    ASSERT_GE(pool->mnButtonInstanceCapacity, 1);
    pool->ClearBIL();
    int added = 0;
    for (int i = 0; i < pool->mnButtonInstanceCapacity + 5; ++i) added += pool->AppendButtonToBIL(b, gIdentityMatrix) ? 1 : 0;
    EXPECT_EQ(added, pool->mnButtonInstanceCapacity);
    EXPECT_EQ(pool->mnBILCount, pool->mnButtonInstanceCapacity);
    EXPECT_EQ(pool->GetButton(25, 25), b);
    EXPECT_EQ(pool->GetButton(75, 25), nullptr);
    pool->ClearBIL();
}

TEST_F(InputTest, TheMenusGlobalFunctionAnswersTheHostAndTheFieldShowsItsText) {
    Start(ReadFixture("menu.ovs"), "menu");
    char result[32] = {};
    ASSERT_TRUE(OvoCallFunction("choose", result, sizeof(result), nullptr, 1, "3"));
    EXPECT_STREQ(result, "chose 3");
    char small[5] = {};
    ASSERT_TRUE(OvoCallFunction("choose", small, sizeof(small), nullptr, 1, "3"));
    EXPECT_STREQ(small, "chos") << "cut to the buffer";
    host.log.clear();
    Step();
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "allocate-string \"chose 3\" font Sans flags 0x6 -> 0x7E000002"),
              host.log.end())
        << "the field bound to the variable the call set";
}

// A saved-input stream written by hand: big-endian ticks, input words least significant byte first.
struct Stream {
    std::vector<uint8_t> bytes;
    void Tick(uint32_t tick) {
        uint8_t b[4];
        OvoSavedInput::PutBE32(b, tick);
        bytes.insert(bytes.end(), b, b + 4);
    }
    Stream& Word(uint32_t tick, uint32_t word) {
        Tick(tick);
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
        return *this;
    }
    Stream& Body(uint32_t tick, std::initializer_list<uint8_t> body) {
        Tick(tick);
        bytes.insert(bytes.end(), body);
        return *this;
    }
    Stream& Stick(uint32_t tick, const OvoAnalogStickInfo& info) {
        Word(tick, OvoPackButtonWord(info.nSide, 0, info.nController));
        uint8_t b[16];
        OvoSavedInput::PutStickInfo(b, info);
        bytes.insert(bytes.end(), b, b + 16);
        return *this;
    }
};

class SavedInputTest : public InputTest {
public:
    void Play(const std::vector<uint8_t>& stream) {
        mStream = stream;
        gSIPlayback = SavedInputPlayback();
        gSIPlayback.pSavedInputs = mStream.empty() ? reinterpret_cast<const uint8_t*>("") : mStream.data();
        gSIPlayback.nInputFileSize = uint32_t(mStream.size());
    }
    uint32_t Consumed() const { return uint32_t(gSIPlayback.pCurSavedInput - gSIPlayback.pSavedInputs); }
    int Count(const std::string& line) const { return int(std::count(host.log.begin(), host.log.end(), line)); }
    // Updates of frameMs until the playback ends; false when it did not within most.
    bool PlayToTheEnd(int most = 400, unsigned frameMs = 33) {
        for (int i = 0; i < most && gSIPlayback.pSavedInputs; ++i) {
            OvoUpdate(frameMs, OvoAnimLevel_ALL);
            host.Tick();
            OvoRender(0, OvoAnimLevel_ALL);
        }
        return !gSIPlayback.pSavedInputs;
    }
    std::vector<uint8_t> mStream;
};

TEST_F(SavedInputTest, ARecordedSessionPlaysBackToTheSameEvents) {
    Start(ReadFixture("buttons.ovs"));
    gbSavedInputsEnabled = 1;
    host.mSavedInputs.clear();
    const uint32_t firstTick = gnCurTick;
    Lines recorded;
    for (void (*input)(InputTest*) : {+[](InputTest* t) { t->Move(25, 25); }, +[](InputTest* t) { t->Press(); },
                                      +[](InputTest* t) { t->Release(); }, +[](InputTest* t) { t->Move(250, 25); },
                                      +[](InputTest* t) { t->Move(10, 300); }}) {
        input(this);
        for (const std::string& line : Route()) recorded.push_back(line);
    }
    gbSavedInputsEnabled = 0;
    ASSERT_GE(recorded.size(), 5u);
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t>& r : host.mSavedInputs) stream.insert(stream.end(), r.begin(), r.end());
    ASSERT_FALSE(host.mSavedInputs.empty());
    const std::vector<uint8_t>& move = host.mSavedInputs[0];
    ASSERT_EQ(move.size(), 8u) << "the first record is the first move";
    EXPECT_EQ(OvoSavedInput::GetBE32(move.data()), firstTick);
    const uint32_t word = OvoPackPointerWord(25, 25, kPointer);
    EXPECT_EQ(move[4], uint8_t(word));
    EXPECT_EQ(move[7], uint8_t(word >> 24)) << "the word least significant byte first";

    TearDown();
    SetUp();
    Start(ReadFixture("buttons.ovs"));
    Play(stream);
    Press();  // live input is ignored while the stream plays
    Move(600, 600);
    EXPECT_EQ(Pool()->mnQueuedInputs, 0);
    ASSERT_TRUE(PlayToTheEnd());
    EXPECT_EQ(Traces(), recorded);
    EXPECT_EQ(Count("playback-done 1 0"), 1);
}

TEST_F(SavedInputTest, StreamsEndOnceAtTheirLengthOrOnAFaultyRecord) {
    Start(ReadFixture("buttons.ovs"));
    struct Case {
        const char* what;
        Stream stream;
        const char* done;
        bool reported;
    } cases[] = {
        {"last record at 100", Stream().Word(0, OvoPackPointerWord(1, 1, kPointer)).Word(100, OvoPackPointerWord(2, 2, kPointer)),
         "playback-done 1 0", false},
        {"host data and a screen grab", Stream().Body(0, {7, 0, 0, 2, 0xAA, 0xBB}).Body(0, {3, 0, 0, 0}).Word(1, 0),
         "playback-done 1 0", false},
        {"a kind of no record", Stream().Body(0, {0x0F, 0, 0, 0}).Word(1, OvoPackPointerWord(4, 4, kPointer)), "playback-done 1 1", true},
        {"a truncated record", Stream().Word(0, OvoPackPointerWord(5, 5, kPointer)).Body(1, {1, 2}), "playback-done 1 1", true},
        {"a truncated stick", Stream().Word(0, OvoPackButtonWord(501, 0, 2)), "playback-done 1 1", true},
        {"host data past the end", Stream().Body(0, {7, 0, 0, 9, 1}), "playback-done 1 1", true},
        {"a checkpoint without its end", Stream().Body(0, {2, 'a', 'b', 'c'}), "playback-done 1 1", true},
        // Last: the checkpoints met hold later playbacks until their movies link.
        {"checkpoints of two and three characters",
         Stream().Body(0, {2, 'a', 'b', 0}).Body(0, {2, 'a', 'b', 'c', 0, 0, 0, 0}).Word(0, OvoPackPointerWord(3, 3, kPointer)),
         "playback-done 1 0", false},
    };
    for (const Case& c : cases) {
        host.log.clear();
        Play(c.stream.bytes);
        ASSERT_TRUE(PlayToTheEnd(20)) << c.what;
        EXPECT_EQ(Count(c.done), 1) << c.what;
        EXPECT_EQ(Count("playback-done 1 0") + Count("playback-done 1 1"), 1) << c.what;
        const bool reported = std::any_of(host.log.begin(), host.log.end(),
                                          [](const std::string& l) { return l.rfind("print Ovo: saved inputs end", 0) == 0; });
        EXPECT_EQ(reported, c.reported) << c.what;
        EXPECT_EQ(gbSavedInputsEnabled, 0) << c.what;
    }
    ASSERT_NE(gpSavedInputCheckpoints, nullptr);
    EXPECT_NE(gpSavedInputCheckpoints->StateOf("ab"), 0);
    EXPECT_NE(gpSavedInputCheckpoints->StateOf("abc"), 0);
}

TEST_F(SavedInputTest, ARecordDueThisMillisecondAppliesBeforeItsFrame) {
    Start(ReadFixture("buttons.ovs"));
    Stream s;
    s.Word(0, OvoPackPointerWord(7, 8, kPointer)).Word(3, OvoPackPointerWord(9, 9, kPointer));
    s.Stick(3, {0.5f, 0.25f, 4, kOvoInputType_LeftAnalogStick});
    Play(s.bytes);
    OvoUpdate(1, OvoAnimLevel_ALL);
    EXPECT_EQ(Consumed(), 8u) << "the record of tick 0 only";
    OvoUpdate(2, OvoAnimLevel_ALL);
    EXPECT_EQ(Consumed(), 8u) << "tick 3 is not due before the fourth millisecond";
    OvoUpdate(1, OvoAnimLevel_ALL);
    EXPECT_EQ(gSIPlayback.pSavedInputs, nullptr) << "the rest applied and the stream ended";
    EXPECT_EQ(OvoAnalog::Read(OvoAnalog::sgAStickLeft, 4).fXAxisValue, 0.5f) << "the stick through the analog queue";
    Step();
    EXPECT_EQ(OvoAnimationTarget::snXMousePos[0], 9);
}

// Math and Key methods as the interpreter calls them; Key reads the word being handled.
class MathKeyTest : public InputTest {
public:
    OvoValue* Call(OvoValue* self, const char* name, std::initializer_list<OvoValue*> args = {}) {
        OvoValue* v = ovotest::CallMethod(self, name, args);
        EXPECT_NE(v, nullptr) << name;
        return v;
    }
    OvoValue* Math(const char* name, std::initializer_list<OvoValue*> args) { return Call(gpGlobalMathObject, name, args); }
    OvoValue* Key(const char* name, std::initializer_list<OvoValue*> args = {}) { return Call(gpGlobalKeyObject, name, args); }
};

OvoValue* I(int32_t n) { return OvoInteger::Create(n); }
OvoValue* F(float f) { return OvoFloat::Create(f); }

// Undoes the generator's output tempering, so a test can put a chosen output next in line.
uint32_t Untemper(uint32_t y) {
    y ^= y >> 18;
    y ^= (y << 15) & 0xEFC60000u;
    uint32_t x = y;
    for (int i = 0; i < 5; ++i) x = y ^ ((x << 7) & 0x9D2C5680u);
    y = x;
    x = y;
    for (int i = 0; i < 3; ++i) x = y ^ (x >> 11);
    return x;
}

TEST_F(MathKeyTest, MathResultsKeepTheirKinds) {
    Start(ReadFixture("buttons.ovs"));
    struct Case {
        const char* fn;
        std::vector<float> args;
        bool integerArg;
        uint8_t kind;
        float want;
    } cases[] = {
        {"round", {2.5f}, false, OvoVFT_Integer, 3},   {"round", {-2.5f}, false, OvoVFT_Integer, -3},
        {"round", {-0.4f}, false, OvoVFT_Integer, 0},  {"round", {0}, false, OvoVFT_Integer, 0},
        {"floor", {2.7f}, false, OvoVFT_Float, 2},     {"ceil", {2.1f}, false, OvoVFT_Float, 3},
        {"min", {3, 3}, false, OvoVFT_Float, 3},       {"max", {3, 3}, false, OvoVFT_Float, 3},
        {"min", {2, 5}, false, OvoVFT_Float, 2},       {"max", {2, 5}, false, OvoVFT_Float, 5},
        {"abs", {-4}, true, OvoVFT_Integer, 4},        {"abs", {-4.5f}, false, OvoVFT_Float, 4.5f},
        {"pow", {2, 10}, false, OvoVFT_Float, 1024},   {"atan2", {0, 1}, false, OvoVFT_Float, 0},
        {"sqrt", {16}, false, OvoVFT_Float, 4},        {"cos", {0}, false, OvoVFT_Float, 1},
        {"sin", {0}, false, OvoVFT_Float, 0},          {"exp", {0}, false, OvoVFT_Float, 1},
    };
    for (const Case& c : cases) {
        std::vector<OvoValue*> args;
        for (float a : c.args) args.push_back(c.integerArg ? I(int32_t(a)) : F(a));
        OvoValue* v = args.size() == 1 ? Math(c.fn, {args[0]}) : Math(c.fn, {args[0], args[1]});
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getType(), c.kind) << c.fn << " " << c.args[0];
        EXPECT_EQ(v->toFloat(), c.want) << c.fn << " " << c.args[0];
    }
    EXPECT_EQ(Math("min", {I(3)}), gpUndefinedValue) << "too few arguments";
    EXPECT_EQ(Math("pow", {I(3)}), gpUndefinedValue);
    const QeStringC pi("PI");
    EXPECT_EQ(gpGlobalMathObject->objectMemberLookup(gpGlobalMathObject, &pi), nullptr) << "no constants";
}

TEST_F(MathKeyTest, RandomReachesOneForAnOutputJustBelowTwoToTheThirtyTwo) {
    Start(ReadFixture("buttons.ovs"));
    OvoRand();  // seeded and loaded
    struct Case {
        uint32_t output;
        float want;
    } cases[] = {{0xFFFFFFC0u, 1.0f}, {0, 0.0f}, {0x80000000u, 0.5f}};
    for (const Case& c : cases) {
        s_RandLeft = 2;
        *s_RandNext = Untemper(c.output);
        OvoValue* v = Math("random", {});
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->toFloat(), c.want) << std::hex << c.output;
    }
}

TEST_F(MathKeyTest, KeyReportsTheEventBeingHandled) {
    Start(ReadFixture("buttons.ovs"));
    struct Case {
        const char* what;
        uint32_t word;
        int32_t code, ascii, controller;
    } cases[] = {
        {"a pressed", OvoPackButtonWord('a', 0, 0), 65, 97, -2},
        {"a released", OvoPackButtonWord('a', 1, 0), 65, 97, -2},
        {"Left", OvoPackButtonWord(1, 0, 0), 37, 1, -2},
        {"pad cross", OvoPackButtonWord(302, 0, 2), 302, 302, 0},
        {"Up on the keyboard", OvoPackButtonWord(14, 0, 0), 38, 14, -2},
        {"Up on a pad", OvoPackButtonWord(14, 0, 3), 38, 38, 1},
        {"unmapped type 7", OvoPackButtonWord(7, 0, 2), -1, -1, 0},
        {"pointer button", OvoPackButtonWord(0, 0, 11), -1, -1, 9},
    };
    for (const Case& c : cases) {
        gOvoActionInterpreter.input = c.word;
        EXPECT_EQ(Key("getCode")->toInteger(), c.code) << c.what;
        EXPECT_EQ(Key("getAscii")->toInteger(), c.ascii) << c.what;
        EXPECT_EQ(Key("getController")->toInteger(), c.controller) << c.what;
        EXPECT_TRUE(Key("isDown", {I(c.code)})->toBool()) << c.what;
        EXPECT_FALSE(Key("isDown", {I(c.code + 1)})->toBool()) << c.what;
    }
    gOvoActionInterpreter.input = OvoPackPointerWord(5, 5, 10);
    EXPECT_FALSE(Key("isDown", {I(-1)})->toBool()) << "a position is no key event";
    EXPECT_FALSE(Key("isToggled")->toBool());
    gOvoActionInterpreter.input = 0;
}

TEST_F(MathKeyTest, KeyConstantsAndListeners) {
    Start(ReadFixture("buttons.ovs"));
    struct Case {
        const char* name;
        int32_t value;
    } constants[] = {{"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"ESCAPED", 27}, {"SPACE", 32}, {"UP", 38}, {"DELETEKEY", 46}};
    for (const Case& c : constants) {
        const QeStringC n(c.name);
        OvoValue* v = gpGlobalKeyObject->objectMemberLookup(gpGlobalKeyObject, &n);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->toInteger(), c.value) << c.name;
    }
    const QeStringC lower("backspace"), upper("BACKSPACE");
    EXPECT_EQ(gpGlobalKeyObject->objectMemberLookup(gpGlobalKeyObject, &lower), nullptr);
    OvoValue* listener = Member("listener");
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(gpGlobalKeyObject->objectMemberLookup(listener, &upper), nullptr) << "only through the Key object";
    EXPECT_EQ(gpGlobalMathObject->objectMemberLookup(gpGlobalMathObject, &upper), nullptr);

    OvoAnimationTarget* pool = Pool();
    const int before = pool->mListenerSet.mnElements;
    EXPECT_EQ(Key("addListener", {listener}), gpUndefinedValue);
    Key("addListener", {listener});
    EXPECT_EQ(pool->mListenerSet.mnElements, before + 1) << "added twice, kept once";
    EXPECT_TRUE(Key("removeListener", {listener})->toBool());
    EXPECT_FALSE(Key("removeListener", {listener})->toBool()) << "no longer there";
    EXPECT_FALSE(Key("removeListener", {listener, listener})->toBool()) << "one argument only";
}

TEST_F(MathKeyTest, AnalogInfoComesFromTheTableOfTheEventsStick) {
    Start(ReadFixture("buttons.ovs"));
    Pool()->AddAnalogInput({0.5f, -0.25f, 3, kOvoInputType_LeftAnalogStick});
    Pool()->AddAnalogInput({0.75f, 0.125f, 3, kOvoInputType_RightAnalogStick});
    Pool()->AddAnalogInput({0.25f, 0, 3, kOvoInputType_PadL2});
    auto member = [](OvoValue* o, const char* name) {
        OvoNativeHash* h = o->GetNativeHashVirtual();
        OvoValue* v = h ? h->Lookup(QeStringC(name)) : nullptr;
        return v ? v->toFloat() : -100.0f;
    };
    struct Case {
        const char* what;
        uint32_t word;
        float x, y, controller;
    } cases[] = {
        {"left stick", OvoPackButtonWord(501, 0, 3), 0.5f, -0.25f, 1},
        {"right stick", OvoPackButtonWord(502, 0, 3), 0.75f, 0.125f, 1},
        {"a key: no stick", OvoPackButtonWord(13, 0, 3), 0, 0, 1},
        {"past the tables", OvoPackButtonWord(501, 0, 200), 0, 0, 198},
    };
    for (const Case& c : cases) {
        gOvoActionInterpreter.input = c.word;
        OvoValue* info = Key("getAnalogStickInfo");
        EXPECT_EQ(member(info, "fXAxisValue"), c.x) << c.what;
        EXPECT_EQ(member(info, "fYAxisValue"), c.y) << c.what;
        EXPECT_EQ(member(info, "controller"), c.controller) << c.what;
    }
    gOvoActionInterpreter.input = OvoPackButtonWord(308, 0, 3);
    OvoValue* triggers = Key("getAnalogTriggerInfo");
    EXPECT_EQ(member(triggers, "fLeftTrigger"), 0.25f);
    EXPECT_EQ(member(triggers, "fRightTrigger"), 0.0f);
    gOvoActionInterpreter.input = 0;
    EXPECT_EQ(member(Key("getAnalogTriggerInfo"), "controller"), 0.0f) << "no event: game pad 0";
    EXPECT_EQ(member(Key("getAnalogStickInfo"), "controller"), -2.0f);
}

}  // namespace
