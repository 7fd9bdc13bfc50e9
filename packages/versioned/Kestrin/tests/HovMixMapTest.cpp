// The dynamic mixer over small maps written by the mix-map tool: channel sums and limits, mix
// controls, instancing across states, preset outputs, rebuilding, and maps it must refuse.

#include <gtest/gtest.h>

#include "Kestrin/HovMixShape.h"
#include "Kestrin/SnapshotMixer.h"
#include "MixRig.h"

namespace {

using kestrin_test::MixRig;
using Kestrin::DMixIO;
using Kestrin::HovMixShape;

TEST(HovMixMap, MasterChannelsSumTheirInputsAndSilenceWins) {
    MixRig rig;
    ASSERT_TRUE(rig.Load("state 0\nmaster m target=obj:1 base=0 inputs=obj:2:0,obj:2:1 type=level\n out slot=0\n"));
    DMixIO* in = rig.Obj(0, 2);
    ASSERT_NE(in, nullptr);
    struct Case {
        int32_t a, b, out;
    };
    for (const Case& c : {Case{-300, -10000, -10000}, Case{-300, -200, -500}, Case{-10000, -300, -10000}, Case{0, 0, 0}}) {
        in->SetDMixInput(0, c.a);
        in->SetDMixInput(1, c.b);
        rig.Step();
        EXPECT_EQ(rig.Master(0, 0), c.out) << c.a << " + " << c.b;
    }
}

TEST(HovMixMap, AMasterWhoseOutputIsOffWritesOnlyItsFirstSlot) {
    MixRig rig;
    ASSERT_TRUE(rig.Load("state 0\nmaster m target=obj:1 inputs=obj:2:0 type=volume\n out slot=0\n out slot=1 offset=-600\n"));
    DMixIO* out = rig.Obj(0, 1);
    ASSERT_NE(out, nullptr);
    rig.Step();
    EXPECT_EQ(out->GetDMixOutput(0, Kestrin::DMX_PRESET_VOLUME), 32767);
    const int32_t second = out->GetDMixOutput(1, Kestrin::DMX_PRESET_VOLUME);
    EXPECT_EQ(second, HovMixShape::GetQ15FromHundredthsdB(-600));
    out->TurnOffMixOutput();
    rig.Step();
    EXPECT_EQ(rig.Master(0, 0), -10000);
    EXPECT_EQ(DMixIO::ReadSlot(out->GetOutputBlock(), 0), -10000);
    EXPECT_EQ(out->GetDMixOutput(1, Kestrin::DMX_PRESET_VOLUME), second) << "later slots keep their values";
    EXPECT_EQ(out->GetOutputBlock()[15], 0);
}

TEST(HovMixMap, SubChannelsClampToTheirLimits) {
    MixRig rig;
    ASSERT_TRUE(rig.Load("state 0\nsub g upper=600 lower=-2000 inputs=obj:2:0,obj:2:1\n"));
    DMixIO* in = rig.Obj(0, 2);
    struct Case {
        int32_t a, b, out;
    };
    for (const Case& c : {Case{500, 400, 600}, Case{-1500, -1000, -2000}, Case{100, -400, -300}}) {
        in->SetDMixInput(0, c.a);
        in->SetDMixInput(1, c.b);
        rig.Step();
        EXPECT_EQ(rig.Sub(0, 0), c.out) << c.a << " + " << c.b;
    }
}

TEST(HovMixMap, MixControlsMapTheirCurveOntoTheSwing) {
    MixRig rig;
    ASSERT_TRUE(rig.Load("state 0\n"
                         "mix up input=obj:2:0 shape=UP_LINEAR swing=600\n"
                         "mix down input=obj:2:0 shape=UP_LINEAR swing=-600\n"
                         "mix half input=obj:2:0 shape=UP_LINEAR swing=600 scale=obj:2:1\n"));
    EXPECT_EQ(rig.Mix(0, 0)->pUnique->pstCurveData, rig.Mix(0, 1)->pUnique->pstCurveData)
        << "one input through one shape is evaluated once";
    DMixIO* in = rig.Obj(0, 2);
    in->SetDMixInput(1, 16384);
    struct Case {
        int32_t curve, up, down, half;
    };
    for (const Case& c : {Case{32767, 598, -1, 299}, Case{0, -2, -602, -1}}) {
        in->SetDMixInput(0, c.curve);
        rig.Step();
        EXPECT_EQ(rig.Mix(0, 0)->pUnique->CmpdBOut, c.up) << c.curve;
        EXPECT_EQ(rig.Mix(0, 1)->pUnique->CmpdBOut, c.down) << c.curve;
        EXPECT_EQ(rig.Mix(0, 2)->pUnique->CmpdBOut, c.half) << c.curve;
    }
}

TEST(HovMixMap, AReferenceToAnotherStateExpandsOverItsInstances) {
    MixRig rig({{0, 1}, {1, 3}});
    ASSERT_TRUE(rig.Load("state 0\nsub all upper=0 lower=-30000 inputs=m1\nstate 1\nmix m1 input=obj:4:0 shape=UP_LINEAR swing=-600\n"));
    auto* sub = rig.Map()->GetSubMixChProc((1u << 29) | (1u << 28));
    ASSERT_EQ(sub->pShared->NumInputs, 3);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sub->pUnique->pInputs[i], &rig.Mix(1, 0, i)->pUnique->CmpdBOut) << i;
        ASSERT_NE(rig.Obj(1, 4, i), nullptr) << i;
        rig.Obj(1, 4, i)->SetDMixInput(0, int32_t(i * 16000));
    }
    std::vector<uint32_t> instances;
    for (DMixIO* d : rig.connected) instances.push_back(d->GetInstanceNum());
    EXPECT_EQ(instances, (std::vector<uint32_t>{0, 1, 2}));
    rig.Step();
    int32_t sum = 0;
    for (uint32_t i = 0; i < 3; ++i) sum += rig.Mix(1, 0, i)->pUnique->CmpdBOut;
    EXPECT_EQ(rig.Sub(0, 0), sum);
    EXPECT_LT(sum, -600);
}

TEST(HovMixMap, PresetTypesWriteTheirSlots) {
    MixRig rig;
    ASSERT_TRUE(rig.Load("state 0\n"
                         "master p target=obj:1 inputs=obj:3:0 type=pitch\n out slot=0 offset=3000\n out slot=1 offset=-6000\n"
                         " out slot=2 offset=-1200\n"
                         "master f target=obj:2 inputs=obj:3:0 type=lowpass\n out slot=4 offset=-1200\n out slot=5\n"));
    rig.Step();
    DMixIO* pitch = rig.Obj(0, 1);
    DMixIO* lowpass = rig.Obj(0, 2);
    EXPECT_EQ(DMixIO::ReadSlot(pitch->GetOutputBlock(), 0), 2400);
    EXPECT_EQ(DMixIO::ReadSlot(pitch->GetOutputBlock(), 1), -4800);
    EXPECT_EQ(pitch->GetDMixOutput(2, Kestrin::DMX_PRESET_PITCH), 2048);
    EXPECT_EQ(pitch->GetDMixOutput(1, Kestrin::DMX_PRESET_PITCH), 256);
    EXPECT_EQ(lowpass->GetDMixOutput(4, Kestrin::DMX_PRESET_LOWPASS), 12500);
    EXPECT_EQ(lowpass->GetDMixOutput(5, Kestrin::DMX_PRESET_LOWPASS), 25000);
    EXPECT_EQ(uint32_t(lowpass->GetOutputBlock()[2]), (25000u << 16) | 12500u) << "slot 5 is word 2's high half";
    EXPECT_EQ(lowpass->GetDMixOutput(30, Kestrin::DMX_PRESET_LOWPASS), 0);
}

// A map with write-backs of both kinds: scale counts over another state's instances, and event
// times of zero.
constexpr const char* kRebuildMap =
    "map 9\n"
    "state 0\n"
    "mix lead input=obj:1:0 shape=DWN_EQPWR swing=-900 scale=follow\n"
    "event hit type=AR trigger=obj:1:1 swing=-600\n"
    "master out target=obj:2 inputs=lead,hit type=volume\n out slot=0\n out slot=3 offset=-300\n"
    "state 1\n"
    "mix follow input=obj:5:0 shape=UP_LINEAR swing=0\n";

std::vector<int32_t> RunScript(MixRig& rig) {
    std::vector<int32_t> trace;
    for (int f = 0; f < 40; ++f) {
        rig.Obj(0, 1)->SetDMixInput(0, (f * 977) % 32768);
        rig.Obj(0, 1)->SetDMixInput(1, f % 13 == 0 ? 1 : 0);
        for (uint32_t i = 0; i < 2; ++i) rig.Obj(1, 5, i)->SetDMixInput(0, 30000 - f * 500);
        rig.Step();
        const int32_t* out = rig.Obj(0, 2)->GetOutputBlock();
        trace.insert(trace.end(), out, out + 16);
    }
    return trace;
}

TEST(HovMixMap, ARebuildFromTheSameBufferBehavesAsTheFirst) {
    MixRig rig({{0, 1}, {1, 2}});
    ASSERT_TRUE(rig.Load(kRebuildMap));
    EXPECT_NE(std::memcmp(rig.buffer.data(), rig.fileBytes.data(), rig.fileBytes.size()), 0) << "the build writes back";
    const std::vector<int32_t> built = rig.buffer;
    const std::vector<int32_t> first = RunScript(rig);
    rig.DestroyMap();
    EXPECT_FALSE(rig.IsMapReady());
    ASSERT_TRUE(rig.InitMap(rig.buffer.data(), uint32_t(rig.fileBytes.size())));
    EXPECT_EQ(rig.buffer, built);
    EXPECT_EQ(RunScript(rig), first);
}

// One state: mix control "a" (words 17-18), master channel (words 23-26), presets (27-28).
constexpr const char* kSmallMap = "map 3\nstate 0\nmix a input=obj:2:0 swing=-600\nmaster m target=obj:1 inputs=a type=volume\n out slot=0\n";

void PutWord(std::vector<uint8_t>& f, size_t word, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[word * 4 + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
uint32_t GetWord(const std::vector<uint8_t>& f, size_t word) {
    return (uint32_t(f[word * 4]) << 24) | (uint32_t(f[word * 4 + 1]) << 16) | (uint32_t(f[word * 4 + 2]) << 8) | f[word * 4 + 3];
}

TEST(HovMixMap, AMapThatDoesNotCheckOutIsRefusedWhole) {
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(corvalo::tools::audio::BuildMxb(kSmallMap, good, error)) << error;
    ASSERT_EQ(good.size(), 116u);
    ASSERT_EQ(GetWord(good, 26), 0u) << "the master's input is mix control 0 of state 0";
    ASSERT_EQ(GetWord(good, 13), 1u);
    struct Case {
        const char* what;
        size_t word;  // SIZE_MAX: cut the file to `value` bytes
        uint32_t value;
    };
    const Case cases[] = {
        {"cut inside the header", SIZE_MAX, 12},
        {"cut inside a record", SIZE_MAX, 100},
        {"26 states", 1, 26},
        {"state table past the end", 2, 4000},
        {"state header past the end", 4, 2000},
        {"section past the end", 6, 0x10000},
        {"300 mix controls", 13, 300},
        {"16 scale references", 18, 16u << 16},
        {"input names position 5", 26, 5},
        {"input names state 5", 26, 5u << 16},
        {"input carries an instance", 26, 1u << 11},
        {"no sound objects counted", 20, 0},
        {"target is not a block", 25, 0},
        {"preset slot 30", 28, (30u << 26) | (31u << 21)},
        {"preset list longer than the file", 27, 200},
        {"mix section on the master section", 6, 56},
        {"presets on the master's record", 10, 72},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.word == SIZE_MAX) bad.resize(c.value);
        else PutWord(bad, c.word, c.value);
        MixRig rig;
        EXPECT_FALSE(rig.LoadBytes(bad)) << c.what;
        EXPECT_FALSE(rig.IsMapReady()) << c.what;
        EXPECT_TRUE(rig.connected.empty()) << c.what;
        rig.Step();  // nothing to update, nothing to crash
    }
    MixRig tooMany(std::map<int32_t, int32_t>{{0, 40}});
    EXPECT_FALSE(tooMany.LoadBytes(good));
    MixRig fine;
    EXPECT_TRUE(fine.LoadBytes(good));
}

TEST(HovMixMap, AnAllocationThatFailsLeavesNothingBuilt) {
    int failAt = 2;  // the mixer and the snapshot mixer come first
    for (; failAt < 200; ++failAt) {
        MixRig rig;
        rig.allocator.failAt = failAt;
        const bool built = rig.Load(kRebuildMap);
        EXPECT_EQ(rig.IsMapReady(), built);
        if (built) break;
        EXPECT_EQ(rig.allocator.live, 2) << "allocation " << failAt;
    }
    EXPECT_GT(failAt, 10) << "the build takes many pools";
    EXPECT_LT(failAt, 200);
}

TEST(HovMixMap, NothingHappensBeforeAMapOrAfterItIsDestroyed) {
    MixRig rig;
    rig.Step();
    EXPECT_FALSE(rig.IsMapReady());
    ASSERT_TRUE(rig.Load(kSmallMap));
    EXPECT_TRUE(rig.IsMapReady());
    rig.DestroyMap();
    rig.Step();
    EXPECT_EQ(rig.Map(), nullptr);
}

TEST(SnapshotMixer, WithoutDataItChangesNothing) {
    MixRig rig;
    ASSERT_NE(rig.mpSnapshot, nullptr);
    ASSERT_TRUE(rig.Load("state 0\nmaster m target=obj:1 base=-250 inputs=obj:2:0 type=level\n out slot=0\n"));
    const std::vector<int32_t> before = rig.buffer;
    rig.Step(10);
    EXPECT_EQ(rig.buffer, before);
    EXPECT_EQ(rig.mpSnapshot->meState, Kestrin::SnapshotMixer::kNoData);
    EXPECT_EQ(rig.Master(0, 0), -250);
}

TEST(SnapshotMixer, ChannelsGlideToTheWinningSnapshot) {
    struct Data {
        Kestrin::SnapshotHeader header;
        Kestrin::SnapshotChannelData records[3];
    } data{};
    data.header.miNumSnapshots = 3;
    data.header.miNumChannels = 1;
    const int32_t params[3] = {int32_t(uint32_t(-600) & 0xFFFFu), int32_t(uint32_t(-1200) & 0xFFFFu),
                               int32_t((1u << 16) | (uint32_t(-100) & 0xFFFFu))};
    const float fades[3] = {0.1f, 0.0f, 0.0f};
    for (int s = 0; s < 3; ++s) {
        data.records[s].miMasterId = 0;  // state 0, a master channel
        data.records[s].miParams = params[s];
        data.records[s].mfAttackTime = fades[s];
    }
    MixRig rig;
    ASSERT_TRUE(rig.mpSnapshot->SetSnapshotData(&data, sizeof(data)));
    ASSERT_TRUE(rig.Load("state 0\nmaster m target=obj:1 base=-250 inputs=obj:2:0 type=level\n out slot=0\n"));
    rig.mpSnapshot->GetSnapshot(0)->SetEnabled(true);
    rig.Step(3, 0.025f);
    const int32_t midway = rig.Master(0, 0);
    EXPECT_LT(midway, -250);
    EXPECT_GT(midway, -850);
    rig.Step(4, 0.025f);
    EXPECT_EQ(rig.Master(0, 0), -850) << "base -250 with the snapshot's -600";
    rig.mpSnapshot->GetSnapshot(1)->SetEnabled(true);
    rig.Step(2, 0.025f);
    EXPECT_EQ(rig.Master(0, 0), -1450) << "the most attenuating snapshot wins";
    rig.mpSnapshot->GetSnapshot(2)->SetEnabled(true);
    rig.Step(2, 0.025f);
    EXPECT_EQ(rig.Master(0, 0), -350) << "a boosting snapshot takes over";
    rig.DestroyMap();
    EXPECT_EQ(rig.mpSnapshot->meState, Kestrin::SnapshotMixer::kNoData);
}

}  // namespace
