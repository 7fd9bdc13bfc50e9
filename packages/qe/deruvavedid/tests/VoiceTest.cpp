#include <gtest/gtest.h>

#include <cstring>

#include "AudioTestSupport.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"

namespace zt::audio::core::test {
namespace {

class VoiceTest : public EngineTest {
protected:
    Voice* Make(uint8_t stage, std::initializer_list<PlugInConfig1> configs) {
        std::vector<PlugInConfig1> list(configs);
        system->Lock();
        Voice* v = Voice::CreateInstanceBody(system, stage, uint8_t(list.size()), list.data());
        system->Unlock();
        return v;
    }
    void Pass() { system->ExecuteCommands(); }
    std::vector<Voice*> Active() const {
        std::vector<Voice*> out;
        for (uint32_t i = 0; i < system->mNumActiveVoices; ++i) out.push_back(system->mpVoiceListNodes[i].pVoice);
        return out;
    }

    PlugInDescRunTime source = MakeDesc(FourCC('T', 'S', 'r', 'c'), 0, &SourceProcess, &SourcePreProcess);
    PlugInDescRunTime processor = MakeDesc(FourCC('T', 'P', 'r', 'c'), 4, &ProcessorProcess, nullptr);
};

TEST_F(VoiceTest, OneBlockHoldsRecordLocationsAndAlignedPlugIns) {
    Voice* v = Make(3, {{nullptr, &source, 2}, {nullptr, &processor, 2}, {nullptr, &processor, 1}});
    ASSERT_NE(v, nullptr);
    const auto base = reinterpret_cast<uintptr_t>(v);
    EXPECT_EQ(base % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v->mpPlugIns), base + sizeof(Voice));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v->mpPlugInLocationDescs), base + ((sizeof(Voice) + 3 * sizeof(PlugIn*) + 7) & ~7u));
    for (uint32_t i = 0; i < 3; ++i) {
        const auto at = reinterpret_cast<uintptr_t>(v->GetPlugIn(i));
        EXPECT_EQ(at % 16, 0u);
        EXPECT_LT(at + TestGetSize(nullptr), base + v->mSize + 1);
        EXPECT_EQ(v->GetPlugIn(i)->mpVoice, v);
    }
    EXPECT_EQ(v->GetPlugIn(0)->mInputChannels, 0);
    EXPECT_EQ(v->GetPlugIn(1)->mInputChannels, 2);
    EXPECT_EQ(v->GetPlugIn(2)->mInputChannels, 2);
    EXPECT_EQ(v->GetPlugIn(2)->mOutputChannels, 1);
    EXPECT_EQ(v->mInputPlugInStartPoint, 0);
    EXPECT_EQ(v->mPriority, 100.0f);
    EXPECT_FLOAT_EQ(v->mCpuCycleAverager.mAverage, 51200.0f / 12.0f);
    EXPECT_STREQ(v->mpName, "Unknown");
    EXPECT_TRUE(Active().empty());  // mixed only once its creation command has run
    Pass();
    EXPECT_EQ(Active(), std::vector<Voice*>{v});
}

TEST_F(VoiceTest, InputSectionEndsAtTheLastSourceOrConverter) {
    PlugInDescRunTime rate = MakeDesc(FourCC('T', 'R', 't', 'e'), 2, &ProcessorProcess, &SourcePreProcess);
    struct Case {
        std::vector<const PlugInDescRunTime*> chain;
        uint8_t start;
    };
    const Case cases[] = {
        {{&processor, &processor}, kNoInputSection},
        {{&source}, 0},
        {{&source, &processor, &rate, &processor}, 2},
    };
    for (const Case& c : cases) {
        std::vector<PlugInConfig1> configs;
        for (auto* d : c.chain) configs.push_back({nullptr, d, 1});
        system->Lock();
        Voice* v = Voice::CreateInstanceBody(system, 0, uint8_t(configs.size()), configs.data());
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->mInputPlugInStartPoint, c.start);
        v->Release();
        system->Unlock();
    }
    Pass();
}

TEST_F(VoiceTest, VoicesRunInAscendingStageAndNewestFirstWithinOne) {
    Voice* a = Make(5, {{nullptr, &processor, 1}});
    Voice* b = Make(1, {{nullptr, &processor, 1}});
    Voice* c = Make(5, {{nullptr, &processor, 1}});
    Voice* d = Make(9, {{nullptr, &processor, 1}});
    Voice* e = Make(1, {{nullptr, &processor, 1}});
    Pass();
    EXPECT_EQ(Active(), (std::vector<Voice*>{e, b, c, a, d}));
}

TEST_F(VoiceTest, TheActiveListGrowsBy32AtZero32And64AndNeverShrinks) {
    struct Case {
        int voices;
        uint16_t capacity;
    };
    std::vector<Voice*> voices;
    for (const Case c : {Case{1, 32}, Case{32, 32}, Case{33, 64}, Case{64, 64}, Case{65, 96}}) {
        while (int(voices.size()) < c.voices) voices.push_back(Make(0, {{nullptr, &processor, 1}}));
        Pass();
        EXPECT_EQ(system->mNumActiveVoices, c.voices);
        EXPECT_EQ(system->mMaxActiveVoices, c.capacity) << c.voices;
    }
    system->Lock();
    for (Voice* v : voices) v->Release();
    system->Unlock();
    Pass();
    EXPECT_EQ(system->mNumActiveVoices, 0);
    EXPECT_EQ(system->mMaxActiveVoices, 96);
}

TEST_F(VoiceTest, AVoiceTheListCannotTakeIsExpelledWithAnError) {
    Make(0, {{nullptr, &processor, 1}});
    Pass();
    for (int i = 1; i < 32; ++i) Make(0, {{nullptr, &processor, 1}});
    Voice* extra = Make(0, {{nullptr, &processor, 1}});
    // Every voice is allocated already; the next allocation is the list's growth.
    allocator.failAfter = 0;
    Pass();
    allocator.failAfter = -1;
    EXPECT_EQ(system->mNumActiveVoices, 32);
    EXPECT_EQ(extra->mState, 2);
    EXPECT_EQ(extra->mExpelReason, EXPELREASON_ERROR);
    EXPECT_TRUE(system->mExpelledVoiceList.Contains(&extra->mExpelNode));
}

TEST_F(VoiceTest, ExpelKeepsTheFirstReasonAndReleaseLeavesEitherList) {
    Voice* a = Make(0, {{nullptr, &processor, 1}});
    Voice* b = Make(0, {{nullptr, &processor, 1}});
    Pass();
    a->GetPlugIn(0)->mCpuTicks = 77;
    a->ExpelImmediate(EXPELREASON_CPULIMIT);
    a->ExpelImmediate(EXPELREASON_PLAYBACKOVER);
    EXPECT_EQ(a->mExpelReason, EXPELREASON_CPULIMIT);
    EXPECT_EQ(a->GetPlugIn(0)->mCpuTicks, 0u);
    EXPECT_EQ(a->mCpuCycleAverager.mAverage, 0.0f);
    EXPECT_EQ(Active(), std::vector<Voice*>{b});
    system->Lock();
    a->Release();
    b->Release();
    system->Unlock();
    Pass();
    EXPECT_TRUE(Active().empty());
    EXPECT_TRUE(system->mExpelledVoiceList.Empty());
}

TEST_F(VoiceTest, ReleaseRunsEveryPlugInsReleaseAndDestructor) {
    int live = 3;
    Voice* v = Make(0, {{nullptr, &source, 1}, {nullptr, &processor, 1}, {nullptr, &processor, 1}});
    for (uint32_t i = 0; i < 3; ++i) static_cast<TestPlugIn*>(v->GetPlugIn(i))->liveCount = &live;
    Pass();
    system->Lock();
    v->Release();
    system->Unlock();
    Pass();
    EXPECT_EQ(live, 0);
}

TEST_F(VoiceTest, RefusedBuildsLeaveNothingBehind) {
    PlugInDescRunTime failing = MakeDesc(FourCC('T', 'F', 'a', 'i'), 4, &ProcessorProcess, nullptr, &TestCreateFails);
    const int before = allocator.live.load();
    EXPECT_EQ(Make(0, {{nullptr, &source, 1}, {nullptr, &failing, 1}}), nullptr);
    EXPECT_EQ(Make(0, {{nullptr, &source, 65}}), nullptr);  // more channels than the mixer's buffers hold
    EXPECT_NE(Make(0, {{nullptr, &source, 64}}), nullptr);
    EXPECT_EQ(Make(0, {{nullptr, nullptr, 1}}), nullptr);
    allocator.failAfter = 0;
    EXPECT_EQ(Make(0, {{nullptr, &source, 1}}), nullptr);
    allocator.failAfter = -1;
    Pass();
    EXPECT_EQ(allocator.live.load(), before + 1);  // the 64-channel voice; the grown list replaced the first
}

TEST_F(VoiceTest, ARefusedBuildTakesBackTheRecordsItsPlugInsQueued) {
    // The sub-mix queues its add; the plug-in after it fails and the voice's memory goes at once.
    PlugInDescRunTime failing = MakeDesc(FourCC('T', 'F', 'a', 'i'), 4, &ProcessorProcess, nullptr, &TestCreateFails);
    Param name[1];
    name[0].SetPString("Refused");
    Pass();
    EXPECT_EQ(Make(0, {{name, SubMix::GetPlugInDescRunTime(), 2}, {nullptr, &failing, 2}}), nullptr);
    EXPECT_TRUE(system->CommandBufferEmpty()) << "no record of the refused voice is left to run";
    Pass();  // would add the freed sub-mix to the list
    EXPECT_EQ(SubMix::FindByName("Refused"), nullptr);
    EXPECT_EQ(SubMix::sSubMixList.Head(), nullptr);
}

TEST_F(VoiceTest, AFullCommandBufferRefusesCreationAndChangesButNeverARelease) {
    Voice* v = Make(0, {{nullptr, &source, 1}});
    Pass();
    system->Lock();
    while (system->GetCommandSlot(sizeof(Command))) {
    }
    const int before = allocator.live.load();
    EXPECT_EQ(Voice::CreateInstanceBody(system, 0, 1, std::vector<PlugInConfig1>{{nullptr, &source, 1}}.data()), nullptr);
    EXPECT_EQ(allocator.live.load(), before);
    EXPECT_FALSE(v->SetPriority(3.0f));
    EXPECT_FALSE(v->GetPlugIn(0)->SetAttribute(0, 1.0f));
    v->Release();
    // The filler records are never run; drop them before the pass.
    system->mCommandIndex = 0;
    system->Unlock();
    Pass();
    EXPECT_TRUE(Active().empty());
    EXPECT_EQ(allocator.live.load(), before - 1);
}

TEST_F(VoiceTest, AttributesAndPriorityChangeWhenTheirCommandsRun) {
    ParameterDescRunTime params[2] = {
        {1, PARAMETERTYPE_FLOAT32, Param::Double(0.25), 0, 1, nullptr},
        {1, PARAMETERTYPE_FLOAT64, Param::Double(-2.5), 0, 1, nullptr},
    };
    source.pParameterDescRunTime = params;
    source.numAttributes = 2;
    system->GetPlugInRegistry()->RegisterPlugInRunTime(&source);
    Voice* v = Make(0, {{nullptr, &source, 1}});
    PlugIn* p = v->GetPlugIn(0);
    float f = 0;
    double d = 0;
    p->GetAttribute(0, &f);
    p->GetAttribute(1, &d);
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(d, -2.5);
    system->Lock();
    EXPECT_TRUE(p->SetAttribute(0, 0.75f));
    EXPECT_TRUE(v->SetPriority(12.0f));
    system->Unlock();
    p->GetAttribute(0, &f);
    EXPECT_EQ(f, 0.25f);
    Pass();
    p->GetAttribute(0, &f);
    EXPECT_EQ(f, 0.75f);
    EXPECT_EQ(p->mpAttribute[0].HighWord(), 0x7FF7FFF1u);
    EXPECT_EQ(v->mPriority, 12.0f);
}

TEST_F(VoiceTest, EventsConvertPackedParametersAndWriteThemBack) {
    ParameterDescRunTime params[3] = {
        {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 1, nullptr},
        {0, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 1, nullptr},
        {0, PARAMETERTYPE_GUID, Param::Double(0), 0, 1, nullptr},
    };
    const EventDescRunTime events[2] = {{0, nullptr}, {3, nullptr}};
    source.pParameterDescRunTime = params;
    source.pEventDescRunTime = events;
    source.numEvents = 2;
    Voice* v = Make(0, {{nullptr, &source, 1}});
    auto* p = static_cast<TestPlugIn*>(v->GetPlugIn(0));
    uint8_t packed[16];
    const float f = 1.5f;
    const double d = 3.25;
    const uint32_t id = FourCC('S', 'n', 'P', '1');
    std::memcpy(packed, &f, 4);
    std::memcpy(packed + 4, &d, 8);
    std::memcpy(packed + 12, &id, 4);
    p->Event(1, packed);
    EXPECT_EQ(p->lastEvent, 1);
    ASSERT_NE(p->lastEventParams, nullptr);
    float back;
    std::memcpy(&back, packed, 4);
    EXPECT_EQ(back, 3.0f);  // the plug-in doubled its first parameter
    p->Event(0, nullptr);
    EXPECT_EQ(p->lastEvent, 0);
    EXPECT_EQ(p->lastEventParams, nullptr);
}

struct Capture {
    static bool Create(void* memory, const Param* params) {
        PlugIn::Initialize<TestPlugIn>(memory, -1);
        seen = params ? params[0].GetFloat() : -1.0f;
        seenPtr = params ? params[1].GetPointer() : nullptr;
        return true;
    }
    static inline float seen = 0;
    static inline const void* seenPtr = nullptr;
};

TEST_F(VoiceTest, OldFormConstructorParametersAreConverted) {
    ParameterDescRunTime params[2] = {
        {0, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 1, nullptr},
        {0, PARAMETERTYPE_POINTER, Param::Double(0), 0, 1, nullptr},
    };
    PlugInDescRunTime desc = MakeDesc(FourCC('T', 'O', 'l', 'd'), 0, &SourceProcess, nullptr, &Capture::Create);
    desc.pParameterDescRunTime = params;
    desc.numConstructorParameters = 2;
    uint8_t packed[4 + sizeof(void*)];
    const float f = 0.5f;
    const void* ptr = this;
    std::memcpy(packed, &f, 4);
    std::memcpy(packed + 4, &ptr, sizeof ptr);
    PlugInConfig config{packed, &desc, 1};
    PlugIn** plugIns = nullptr;
    system->Lock();
    Voice* v = Voice::CreateInstance(0, 1, &config, &plugIns, system);
    system->Unlock();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(plugIns, v->mpPlugIns);
    EXPECT_EQ(Capture::seen, 0.5f);
    EXPECT_EQ(Capture::seenPtr, this);
}

TEST_F(VoiceTest, ExpelAfterDecayOnlyFromActive) {
    Voice* v = Make(0, {{nullptr, &processor, 1}});
    Pass();
    v->GetPlugIn(0)->SetDecay(300.0f);
    EXPECT_EQ(v->mDecaySamples, 300.0f);
    v->GetPlugIn(0)->SetDecay(200.0f);
    EXPECT_EQ(v->mDecaySamples, 200.0f);
    v->ExpelAfterDecay();
    EXPECT_EQ(v->mState, 1);
    EXPECT_EQ(v->mExpelAfterDecaySamples, 200.0f);
    v->mDecayEatenSamples = 199.0f;
    Pass();
    EXPECT_EQ(v->mState, 1);
    v->mDecayEatenSamples = 200.0f;
    Pass();
    EXPECT_EQ(v->mState, 2);
    EXPECT_EQ(v->mExpelReason, EXPELREASON_PLAYBACKOVER);
    v->ExpelAfterDecay();
    EXPECT_EQ(v->mState, 2);
}

}  // namespace
}  // namespace zt::audio::core::test
