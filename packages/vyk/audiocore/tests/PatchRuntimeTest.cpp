// The patch controller runtime over images made by our writer: registration and its refusals,
// instances and their storage, the voice controller's engine voices, and the snapshot fades.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "PatchTestSupport.h"
#include "audiocore/plugins/FrequencyShift.h"
#include "audiocore/ztaudiocontroller/DeRuvavEdidVoice.h"
#include "audiocore/ztaudiocontroller/Snapshot.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "tools/audio/PtcWriter.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"

namespace {

namespace core = zt::audio::core;
namespace ctl = zt::audio::controller;
using corvalo::tools::audio::BuildPtc;

// A source for the tests' voices: 256 samples of 1.0 on each of its channels.
core::PlugInDescRunTime gSource = core::test::MakeDesc(core::test::FourCC('T', 'S', 'r', 'c'), 0, &core::test::SourceProcess, nullptr);

class PatchRuntimeTest : public core::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        core::test::UseStandardPlugIns(system);
        system->Lock();
        system->GetPlugInRegistry()->RegisterPlugInRunTime(&gSource);
        system->GetPlugInRegistry()->RegisterPlugInRunTime(core::GainFader::GetPlugInDescRunTime());
        system->GetPlugInRegistry()->RegisterPlugInRunTime(core::Hilbert::GetPlugInDescRunTime());
        system->GetPlugInRegistry()->RegisterPlugInRunTime(core::ComplexRingMod::GetPlugInDescRunTime());
        system->Unlock();
        patches.Initialize(&heap);
        ASSERT_EQ(patches.RegisterController(ctl::DeRuvavEdidVoice::GetDescriptor()), 0);
        ASSERT_EQ(patches.RegisterController(ctl::Snapshot::GetDescriptor()), 0);
    }
    void TearDown() override {
        while (ctl::Patch* p = patches.GetFirstInstance()) p->Release();
        core::test::RunPass(system, mixer);
        for (auto& [image, size] : images) patches.UnregisterPatch(image), heap.Free(image, size);
        EXPECT_EQ(heap.live.load(), 0);
        EngineTest::TearDown();
    }
    // The text built and copied into console memory; null when the writer refused it.
    uint8_t* Image(const std::string& text, uint32_t* size = nullptr) {
        const corvalo::tools::audio::Assembled a = BuildPtc(text);
        EXPECT_EQ(a.error, "");
        if (!a.error.empty()) return nullptr;
        auto* image = static_cast<uint8_t*>(heap.Alloc(a.image.size(), "image", 0, 16, 0));
        std::memcpy(image, a.image.data(), a.image.size());
        images.push_back({image, uint32_t(a.image.size())});
        if (size) *size = uint32_t(a.image.size());
        return image;
    }
    uint8_t* Register(const std::string& text) {
        uint32_t size = 0;
        uint8_t* image = Image(text, &size);
        EXPECT_EQ(patches.RegisterPatch(image, size), 0);
        return image;
    }
    ctl::Patch* Create(const char* name) {
        ctl::Patch* p = nullptr;
        EXPECT_EQ(patches.CreatePatch(name, &p), 0);
        return p;
    }
    ctl::ParameterHandle Handle(ctl::Patch* p, const char* name, uint8_t type) {
        ctl::ParameterHandle h{};
        EXPECT_EQ(p->GetParameterHandle(name, type, &h), 0) << name;
        return h;
    }
    ctl::DeRuvavEdidVoice* VoiceOf(ctl::Patch* p, const char* name) {
        return static_cast<ctl::DeRuvavEdidVoice*>(p->GetController(ctl::kVoiceControllerGuid, name));
    }

    corvalo::test::ConsoleCountingAllocator heap;
    ctl::System patches;
    std::vector<std::pair<uint8_t*, uint32_t>> images;
};

constexpr const char* kTwoVoices = R"(
patch "Two"
param f "Gain" 0.5
param f "Priority" 7
param f "Current" 0
voice "A" priority 1 "Priority"
  plugin TSrc 2
  plugin Gai0 keep
    input "Gain" 0
voice "B" priority 2 "Priority"
  plugin TSrc 1
  plugin GaF0 keep
    output f "Current" 0
)";

TEST_F(PatchRuntimeTest, ControllerTypesKeepOneSlotEachAndTheTableHoldsNine) {
    EXPECT_EQ(patches.RegisterController(ctl::DeRuvavEdidVoice::GetDescriptor()), 0);
    EXPECT_EQ(patches.mNumControllersRegistered, 2) << "a type registered again keeps its slot";
    ctl::ControllerDescriptor d = ctl::Snapshot::GetDescriptor();
    for (uint32_t i = 0; i < 7; ++i) {
        d.guid = 0x54300000u + i;
        EXPECT_EQ(patches.RegisterController(d), 0);
    }
    d.guid = 0x54400000u;
    EXPECT_EQ(patches.RegisterController(d), ctl::kResultFull);
    EXPECT_EQ(patches.mNumControllersRegistered, 9);
    ASSERT_NE(patches.GetDescriptor(2), nullptr);
    EXPECT_STREQ(patches.GetDescriptor(2)->pGetNameFn(nullptr), "") << "empty functions get the stubs";
}

TEST_F(PatchRuntimeTest, ASecondRegistrationNeitherResolvesAgainNorLinksTwice) {
    uint32_t size = 0;
    uint8_t* image = Image(kTwoVoices, &size);
    ASSERT_EQ(patches.RegisterPatch(image, size), 0);
    const std::vector<uint8_t> resolved(image, image + size);
    EXPECT_EQ(image[5], 1) << "resolved";
    ASSERT_EQ(patches.RegisterPatch(image, size), 0);
    EXPECT_EQ(std::vector<uint8_t>(image, image + size), resolved);
    EXPECT_EQ(patches.GetPatchAssetHandle("Two"), reinterpret_cast<ctl::PatchHeaderBinary*>(image));
    EXPECT_EQ(patches.mPatchRegistry->next.get(), nullptr) << "one entry in the registry";
    patches.UnregisterPatch(image);
    EXPECT_EQ(patches.GetPatchAssetHandle("Two"), nullptr);
    ctl::Patch* p = nullptr;
    EXPECT_EQ(patches.CreatePatch("Two", &p), ctl::kResultNotFound);
}

TEST_F(PatchRuntimeTest, InstancesKeepTheirOwnStorageOverOneImage) {
    Register(kTwoVoices);
    ctl::Patch* first = Create("Two");
    ctl::Patch* second = Create("Two");
    ASSERT_TRUE(first && second);
    const ctl::ParameterHandle gain = Handle(first, "Gain", ctl::kTypeFloat);
    EXPECT_EQ(first->GetFloat(gain), 0.5f) << "the image's default";
    first->SetFloat(gain, 0.25f);
    EXPECT_EQ(first->GetFloat(gain), 0.25f);
    EXPECT_EQ(second->GetFloat(gain), 0.5f);
    EXPECT_EQ(first->mpPatchHeaderBinary, second->mpPatchHeaderBinary);
}

TEST_F(PatchRuntimeTest, CreationAndHandleFailuresAnswerTheirCodesAndFailedHandlesAreInert) {
    Register(kTwoVoices);
    ctl::Patch* p = reinterpret_cast<ctl::Patch*>(1);
    EXPECT_EQ(patches.CreatePatch("Three", &p), ctl::kResultNotFound);
    EXPECT_EQ(p, nullptr);
    heap.failAfter = 0;
    p = reinterpret_cast<ctl::Patch*>(1);
    EXPECT_EQ(patches.CreatePatch("Two", &p), ctl::kResultNoMemory);
    EXPECT_EQ(p, nullptr);
    heap.failAfter = -1;
    p = Create("Two");
    const struct {
        const char* name;
        uint8_t type;
        int32_t result;
    } cases[] = {{"Gain", ctl::kTypeFloat, 0}, {"Missing", ctl::kTypeFloat, ctl::kResultNotFound}, {"Gain", ctl::kTypeInt, ctl::kResultWrongType}};
    for (const auto& c : cases) {
        ctl::ParameterHandle h{};
        EXPECT_EQ(p->GetParameterHandle(c.name, c.type, &h), c.result) << c.name;
        if (c.result == 0) continue;
        const float before = p->GetFloat(Handle(p, "Gain", ctl::kTypeFloat));
        p->SetFloat(h, 9.0f);
        p->SetString(h, "text");
        EXPECT_EQ(p->GetFloat(h), 0.0f) << "reads give 0";
        EXPECT_EQ(p->GetFloat(Handle(p, "Gain", ctl::kTypeFloat)), before) << "writes are dropped, not put at offset 0";
    }
}

TEST_F(PatchRuntimeTest, TwoVoicesBuildInRecordOrderAndTheSecondIsFoundByName) {
    Register(kTwoVoices);
    ctl::Patch* p = Create("Two");
    ASSERT_EQ(p->Construct(), 0);
    ctl::DeRuvavEdidVoice* a = VoiceOf(p, "A");
    ctl::DeRuvavEdidVoice* b = VoiceOf(p, "B");
    ASSERT_TRUE(a && b);
    EXPECT_LT(reinterpret_cast<uint8_t*>(a), reinterpret_cast<uint8_t*>(b));
    ASSERT_TRUE(a->GetZtVoice() && b->GetZtVoice());
    EXPECT_STREQ(b->GetZtVoice()->mpName, "B");
    EXPECT_LE(a->GetZtVoice()->mCreationTimeStamp, b->GetZtVoice()->mCreationTimeStamp);
    EXPECT_EQ(VoiceOf(p, "C"), nullptr);
    EXPECT_EQ(p->GetController(ctl::kSnapshotControllerGuid, "B"), nullptr);
}

TEST_F(PatchRuntimeTest, ChannelCountsComeFromTheRecordAParameterOrThePreviousPlugIn) {
    Register(R"(
patch "Channels"
param i "Count" 3
voice "Kept"
  plugin TSrc 2
  plugin Gai0 keep
  plugin Gai0 param "Count"
  plugin Gai0 keep
voice "First"
  plugin TSrc keep
)");
    ctl::Patch* p = Create("Channels");
    core::PlugInConfig1 configs[32];
    core::Param slots[80], name[16];
    ASSERT_TRUE(VoiceOf(p, "Kept")->FillConfigs(p, configs, slots, name));
    EXPECT_EQ(configs[0].outputChannels, 2);
    EXPECT_EQ(configs[1].outputChannels, 2) << "255 after 2 keeps 2";
    EXPECT_EQ(configs[2].outputChannels, 3) << "254 reads the channel parameter";
    EXPECT_EQ(configs[3].outputChannels, 3);
    ASSERT_TRUE(VoiceOf(p, "First")->FillConfigs(p, configs, slots, name));
    EXPECT_EQ(configs[0].outputChannels, 255) << "a first plug-in that keeps has no count";
}

TEST_F(PatchRuntimeTest, ASubMixVoiceTakesItsNameAndReceivesAnotherVoicesSend) {
    Register(R"(
patch "Bus"
voice "X" stage 1
  plugin Sub0 1
voice "Player"
  plugin TSrc 1
  plugin Sen0 keep
    send "X"
)");
    ctl::Patch* p = Create("Bus");
    ASSERT_EQ(p->Construct(), 0);
    core::test::RunPass(system, mixer);
    core::SubMix* bus = core::SubMix::FindByName("X");
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->mpVoice, VoiceOf(p, "X")->GetZtVoice());
    auto* send = static_cast<core::Send*>(VoiceOf(p, "Player")->GetZtVoice()->GetPlugIn(1));
    EXPECT_EQ(send->mSubMixConnector.mpSubMix, bus);
}

TEST_F(PatchRuntimeTest, PriorityLevelOneIsSetAtConstructionOnlyAndLevelTwoOnEveryUpdate) {
    Register(kTwoVoices);
    ctl::Patch* p = Create("Two");
    ASSERT_EQ(p->Construct(), 0);
    core::test::RunPass(system, mixer);
    core::Voice* a = VoiceOf(p, "A")->GetZtVoice();
    core::Voice* b = VoiceOf(p, "B")->GetZtVoice();
    EXPECT_EQ(a->mPriority, 7.0f);
    EXPECT_EQ(b->mPriority, 7.0f);
    p->SetFloat(Handle(p, "Priority", ctl::kTypeFloat), 9.0f);
    p->SetFloat(Handle(p, "Gain", ctl::kTypeFloat), 0.125f);
    p->Update();
    core::test::RunPass(system, mixer);
    EXPECT_EQ(a->mPriority, 7.0f) << "level 1";
    EXPECT_EQ(b->mPriority, 9.0f) << "level 2";
    float gain = 0.0f;
    a->GetPlugIn(1)->GetAttribute(0, &gain);
    EXPECT_EQ(gain, 0.125f) << "input entries reach their attribute through Update";
    EXPECT_EQ(p->GetFloat(Handle(p, "Current", ctl::kTypeFloat)), 1.0f) << "output entries are read back";
}

// A well-formed image with every kind of record, and the faults a bad file may carry; each is
// refused at registration and leaves the image as it was.
constexpr const char* kFull = R"(
patch "Full"
param f "Gain" 1
param s "Selector" ""
param f "Fade" 2
param f "Out" 0
param f "In" 1
param i "Count" 2
voice "V" priority 1 "Gain"
  plugin TSrc 1
  plugin Sen0 param "Count"
    input "Gain" 0
    send "Bus"
  plugin Pn21 keep
    ctor f "Gain" 0
snapshots "Selector"
  snapshot "S" "Fade"
    map f 0 "In" "Out"
)";

// Offsets into kFull's image: header 60, interface 4 + 6 × 36 + storage.
struct Fault {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> mutate;
};

void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (24 - 8 * i));
}
uint32_t Get16(const std::vector<uint8_t>& d, size_t at) { return uint32_t(d[at]) << 8 | d[at + 1]; }

TEST_F(PatchRuntimeTest, MalformedImagesAreRefusedUntouched) {
    const corvalo::tools::audio::Assembled good = BuildPtc(kFull);
    ASSERT_EQ(good.error, "");
    const size_t records = 60 + Get16(good.image, 6);
    const size_t voice = records + 8;  // the voice record's data
    const size_t snapshotRecord = records + (uint32_t(good.image[records + 4]) << 24 | good.image[records + 5] << 16 |
                                             good.image[records + 6] << 8 | good.image[records + 7]);
    const size_t snapshot = snapshotRecord + 8;
    const size_t map = voice + 44 + 16 * 3 + 32;  // priority, channel, input, constructor
    const Fault faults[] = {
        {"an unknown controller", [&](auto& d) { Put32(d, records, 0x41435631); }},
        {"an unknown plug-in", [&](auto& d) { Put32(d, voice + 44, 0x5858585A); }},
        {"a record past the end", [&](auto& d) { Put32(d, records + 4, 0x10000); }},
        {"a record shorter than its header", [&](auto& d) { Put32(d, records + 4, 4); }},
        {"33 plug-ins", [&](auto& d) { d[voice + 2] = 33; }},
        {"a storage offset past the storage", [&](auto& d) { d[60 + 4 + 32] = 0xFF; }},
        {"an unknown parameter type", [&](auto& d) { d[60 + 4 + 35] = 9; }},
        {"storage larger than the interface", [&](auto& d) { d[60 + 2] = 0x40; }},
        {"an interface past the end", [&](auto& d) { d[6] = 0xFF; }},
        {"a send to no plug-in", [&](auto& d) { d[voice + 44 + 48] = 3; }},
        {"an input of a plug-in not in the chain", [&](auto& d) { d[map + 2 * 40 + 37] = 7; }},
        {"an attribute the plug-in has not", [&](auto& d) { d[map + 2 * 40 + 38] = 40; }},
        {"a channel count without its parameter", [&](auto& d) { d[voice + 11] = 0; }},
        {"a constructor index past the descriptor", [&](auto& d) { d[map + 3 * 40 + 38] = 5; }},
        {"a snapshot map range past the entries", [&](auto& d) { d[snapshot + 44 + 35] = 1; }},
        {"a snapshot longer than its maximum", [&](auto& d) { d[snapshot + 7] = 0; }},
        {"an unterminated patch name", [&](auto& d) { std::memset(d.data() + 28, 'x', 32); }},
        {"a file marked resolved", [&](auto& d) { d[5] = 1; }},
        {"no end of the records", [&](auto& d) { d.resize(d.size() - 4); }},
        {"records off a word: two more bytes of interface", [&](auto& d) {
             d.insert(d.begin() + long(records), 2, uint8_t(0));
             const uint32_t size = Get16(d, 6) + 2;
             d[6] = uint8_t(size >> 8), d[7] = uint8_t(size);
         }},
    };
    for (const Fault& f : faults) {
        std::vector<uint8_t> bytes = good.image;
        f.mutate(bytes);
        auto* image = static_cast<uint8_t*>(heap.Alloc(bytes.size(), "image", 0, 16, 0));
        std::memcpy(image, bytes.data(), bytes.size());
        EXPECT_EQ(patches.RegisterPatch(image, uint32_t(bytes.size())), ctl::kResultMalformed) << f.what;
        EXPECT_EQ(std::memcmp(image, bytes.data(), bytes.size()), 0) << f.what << ": left as it was";
        heap.Free(image, bytes.size());
    }
    EXPECT_EQ(patches.mPatchRegistry, nullptr);
    // Every cut of the good image is refused too.
    for (size_t n = 0; n < good.image.size(); ++n) {
        auto* image = static_cast<uint8_t*>(heap.Alloc(good.image.size(), "image", 0, 16, 0));
        std::memcpy(image, good.image.data(), good.image.size());
        EXPECT_EQ(patches.RegisterPatch(image, uint32_t(n)), ctl::kResultMalformed) << n;
        heap.Free(image, good.image.size());
    }
    uint8_t* image = Image(kFull);
    EXPECT_EQ(patches.RegisterPatch(image, uint32_t(good.image.size())), 0) << "the good image itself";
}

TEST_F(PatchRuntimeTest, VoiceLimitsOfThirtyTwoPlugInsAndEightyConstructorSlotsAreRefused) {
    auto chain = [](int plugIns, bool constructors) {
        std::string t = "patch \"L\"\nparam f \"A\" 45\nvoice \"V\"\n  plugin TSrc 1\n";
        for (int i = 1; i < plugIns; ++i) t += std::string("  plugin Pn21 1\n") + (constructors ? "    ctor f \"A\" 0\n" : "");
        return t;
    };
    const struct {
        int plugIns;
        bool constructors;
        int32_t result;
    } cases[] = {{32, false, 0}, {33, false, ctl::kResultMalformed}, {27, true, 0}, {28, true, ctl::kResultMalformed}};
    for (const auto& c : cases) {
        uint32_t size = 0;
        uint8_t* image = Image(chain(c.plugIns, c.constructors), &size);
        EXPECT_EQ(patches.RegisterPatch(image, size), c.result) << c.plugIns << " plug-ins, constructors " << c.constructors;
        patches.UnregisterPatch(image);
    }
}

// Snapshots: "Out" follows "In" of the selected snapshot over its fade time.
constexpr const char* kFades = R"(
patch "Fades"
param s "Selector" ""
param f "Fade" 2
param f "Zero" 0
param f "One" 1
param f "Out" 0
param i "IntIn" 3
param i "IntOut" 0
param s "TextIn" "night"
param s "TextOut" "day"
param f "SineOut" 0
param f "SwapOut" 0
snapshots "Selector"
  snapshot "Start"
    map f 0 "Zero" "Out"
    map i 0 "Zero" "IntOut"
  snapshot "Rise" "Fade"
    map f 0 "One" "Out"
    map i 0 "IntIn" "IntOut"
    map s 0 "TextIn" "TextOut"
    map f 1 "One" "SineOut"
    map f 2 "One" "SwapOut"
  snapshot "Fall" "Fade"
    map f 1 "Zero" "SineOut"
    map f 2 "Zero" "SwapOut"
)";

class SnapshotTest : public PatchRuntimeTest {
protected:
    void SetUp() override {
        PatchRuntimeTest::SetUp();
        Register(kFades);
        p = Create("Fades");
    }
    void Select(const char* name, float elapsed) {
        p->SetString(Handle(p, "Selector", ctl::kTypeString), name);
        Step(elapsed);
    }
    void Step(float elapsed) {
        patches.mElapsedTime = elapsed;
        p->Update();
    }
    float F(const char* name) { return p->GetFloat(Handle(p, name, ctl::kTypeFloat)); }
    ctl::Patch* p = nullptr;
};

TEST_F(SnapshotTest, TheFirstSelectionAppliesAtOnceAndALaterOneFadesLinearlyToTheInputExactly) {
    p->SetFloat(Handle(p, "Out", ctl::kTypeFloat), 0.5f);
    Select("Rise", 0.5f);
    EXPECT_EQ(F("Out"), 1.0f) << "the first selection ignores its fade time";
    Select("Start", 0.0f);
    EXPECT_EQ(F("Out"), 0.0f);
    Select("Rise", 0.5f);
    EXPECT_FLOAT_EQ(F("Out"), 0.25f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(F("Out"), 0.5f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(F("Out"), 0.75f);
    Step(0.5f);
    EXPECT_EQ(F("Out"), 1.0f) << "the input's value exactly";
}

TEST_F(SnapshotTest, CurvesFollowTheDirectionOfTheFadeAndTypeTwoSwapsThem) {
    Select("Start", 0.0f);
    Select("Rise", 0.5f);  // t = 0.25, rising
    EXPECT_NEAR(F("SineOut"), std::sin(0.25 * std::numbers::pi / 2), 1e-6) << "type 1 rising: sine";
    EXPECT_NEAR(F("SwapOut"), 1.0 - std::cos(0.25 * std::numbers::pi / 2), 1e-6) << "type 2 rising: inverse sine";
    Step(2.0f);
    Select("Fall", 0.5f);  // t = 0.25, falling
    EXPECT_NEAR(F("SineOut"), std::cos(0.25 * std::numbers::pi / 2), 1e-6) << "type 1 falling: inverse sine";
    EXPECT_NEAR(F("SwapOut"), 1.0 - std::sin(0.25 * std::numbers::pi / 2), 1e-6) << "type 2 falling: sine";
}

TEST_F(SnapshotTest, IntegersTruncateAndStringsSwitchAtSelection) {
    Select("Start", 0.0f);
    char text[32];
    p->GetString(Handle(p, "TextOut", ctl::kTypeString), text);
    EXPECT_STREQ(text, "day");
    Select("Rise", 1.0f);  // t = 0.5
    EXPECT_EQ(p->GetInt(Handle(p, "IntOut", ctl::kTypeInt)), 1) << "1.5 truncated";
    p->GetString(Handle(p, "TextOut", ctl::kTypeString), text);
    EXPECT_STREQ(text, "night") << "strings do not fade";
}

TEST_F(SnapshotTest, ASelectorNamingNoSnapshotChangesNothingAndTheRunningFadeGoesOn) {
    Select("Start", 0.0f);
    Select("Rise", 0.5f);
    EXPECT_FLOAT_EQ(F("Out"), 0.25f);
    Select("Nowhere", 0.5f);
    EXPECT_FLOAT_EQ(F("Out"), 0.5f);
    Step(1.0f);
    EXPECT_EQ(F("Out"), 1.0f);
}

}  // namespace
