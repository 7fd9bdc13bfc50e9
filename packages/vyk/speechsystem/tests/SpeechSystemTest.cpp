// The speech system over a scripted voice: a sentence's requests are played whole, in order, one
// after another; a stop clears what is left; requests of channels no project serves and for
// banks it does not have are dropped; a project's priority by its slot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speechsystem/SpeechSystem.h"
#include "tools/audio/SampleWriter.h"

namespace {

using namespace Vyk::Audio;

struct ScriptedVoice : SpeechVoice {
    std::vector<std::string> played;  // "FILE@OFFSET"
    float handle = 0.0f;
    bool done = false;
    int stops = 0;
    void Release() override { delete this; }
    float GetCurrentRequest() override { return handle; }
    bool IsRequestDone(float) override { return done; }
    float Play(double offset, const void*, const char* file, uint32_t pool, float) override {
        EXPECT_EQ(pool, kSpeechStreamPoolTag);
        played.push_back(std::string(file) + "@" + std::to_string(int64_t(offset)));
        done = false;
        return handle += 1.0f;
    }
    void Stop() override { ++stops; }
    void StartQueued(float) override {}
    bool IsBuffered(float) override { return false; }
};

struct System : SpeechSystem {
    ScriptedVoice* voice = nullptr;
    std::vector<uint16_t> finished;
    bool SpeechOutputEnabled() override { return false; }
    bool EvlogEnabled() override { return false; }
    SpeechVoice* CreateVoice() override { return voice = new ScriptedVoice(); }
    void EventFinished(uint16_t id, int32_t) override { finished.push_back(id); }
    SpeechInstance* Make() { return mpSpeechInstances[0] = new SpeechInstance(this); }
    ~System() override { delete mpSpeechInstances[0]; }
};

// One bank of handle 0 on channel 0, its stream headers holding records at blocks 0, 16 and 32.
struct Fixture {
    System system;
    SpeechInstance* instance = system.Make();
    SpeechBank bank;
    std::vector<uint8_t> sth = std::vector<uint8_t>(64, 0);
    Fixture() {
        corvalo::tools::audio::SampleHeaderDesc h;
        h.sampleRate = 22050;
        h.playType = 1;
        h.numSamples = 100;
        const std::vector<uint8_t> header = corvalo::tools::audio::WriteSampleHeader(h);
        for (uint32_t block : {0u, 16u, 32u}) {
            sth[block + 2] = uint8_t(block);  // the stream offset: block * 256
            std::copy(header.begin(), header.end(), sth.begin() + block + 4);
        }
        bank.pSth = sth.data();
        bank.sthSize = uint32_t(sth.size());
        bank.handle = 0;
        std::snprintf(bank.filename, sizeof bank.filename, "ENGLISH/Main/Main_13.dat");
        instance->mSpeechProject[0].bLoaded = 1;
        instance->mSpeechProject[0].mChannel = 0;
        instance->mSpeechBanks[0] = {0, &bank, 1};
    }
    ~Fixture() { instance->mSpeechBanks[0] = {}, instance->mSpeechProject[0].Reset(); }
    static void Request(int32_t bankNum, int32_t offset, int32_t channel = 0, uint16_t event = 13) {
        SPCHType_SampleRequestData r{};
        r.bankNum = bankNum;
        r.sampleOffset = offset;
        r.channel = channel;
        r.eventSpec = SPCH_MakeEventSpec(0, 0, event);
        SpeechSystem::SpeechSampleRequestCallback(&r);
    }
};

TEST(SpeechSystem, ASentenceIsPlayedWholeInOrder) {
    Fixture f;
    Fixture::Request(0, 16 * 256);
    Fixture::Request(0, 32 * 256);
    Fixture::Request(0, 0);
    f.system.Update(0.0f);
    ASSERT_EQ(f.system.voice->played.size(), 1u);
    EXPECT_TRUE(f.system.SpeechPlaying(0));
    f.system.Update(0.0f);
    EXPECT_EQ(f.system.voice->played.size(), 1u) << "the first is still playing";
    for (int i = 0; i < 3; ++i) {
        f.system.voice->done = true;
        f.system.Update(0.0f);  // the sample ends
        f.system.Update(0.0f);  // the next starts
    }
    const std::vector<std::string> expected = {"ENGLISH/Main/Main_13.dat@4096", "ENGLISH/Main/Main_13.dat@8192", "ENGLISH/Main/Main_13.dat@0"};
    EXPECT_EQ(f.system.voice->played, expected);
    EXPECT_EQ(f.system.finished, (std::vector<uint16_t>{13, 13, 13}));
    EXPECT_FALSE(f.system.SpeechPlaying(0));
}

TEST(SpeechSystem, StopClearsTheRestAndStrayRequestsAreDropped) {
    Fixture f;
    Fixture::Request(0, 0);
    Fixture::Request(0, 16 * 256);
    f.system.Update(0.0f);
    f.system.StopSpeech(0);
    EXPECT_FALSE(f.system.SpeechPlaying(0)) << "at once";
    EXPECT_EQ(f.system.voice->stops, 1);
    f.system.Update(0.0f);
    EXPECT_EQ(f.system.voice->played.size(), 1u) << "the sentence's rest went with the stop";
    Fixture::Request(0, 0, 3);     // a channel no project serves
    Fixture::Request(7, 0);        // a bank the project does not have
    Fixture::Request(0, 64 * 256); // a record past the stream headers
    Fixture::Request(0, 62 * 256); // a record the entry's end cuts
    Fixture::Request(0, -256);     // a negative offset
    for (int i = 0; i < 5; ++i) f.system.Update(0.0f);
    EXPECT_EQ(f.system.voice->played.size(), 1u);
    EXPECT_EQ(f.system.GetEventPriority(0, 0, 13), 2);
    EXPECT_EQ(f.system.GetEventPriority(0, 5, 13), 0) << "no project on the channel";
}

}  // namespace
