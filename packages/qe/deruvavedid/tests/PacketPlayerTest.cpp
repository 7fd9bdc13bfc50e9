#include <gtest/gtest.h>

#include <vector>

#include "SndPlayer1TestSupport.h"
#include "zt/audio/core/plugins/PacketPlayer.h"

namespace zt::audio::core::test {
namespace {

class PacketPlayerTest : public SndPlayer1Test {
protected:
    void MakePlayer(uint8_t channels) {
        const PlugInConfig1 configs[2] = {{nullptr, PacketPlayer::GetPlugInDescRunTime(), channels},
                                          {nullptr, &recorderDesc, 0}};
        system->Lock();
        voice = Voice::CreateInstanceBody(system, 0, 2, configs);
        system->Unlock();
        ASSERT_NE(voice, nullptr);
        voice->mDecaySamples = 1e9f;
        RunPass(system, mixer);
        recorder()->channels.clear();
    }
    PacketPlayer* pp() const { return static_cast<PacketPlayer*>(voice->GetPlugIn(0)); }
    void Event(uint32_t index, Param* p) {
        system->Lock();
        pp()->EventEvent(index, p);
        system->Unlock();
    }
    void Play(float format, float rate, float channels) {
        Param p[3];
        p[0].SetFloat(format);
        p[1].SetFloat(rate);
        p[2].SetFloat(channels);
        Event(0, p);
    }
    void Stop() { Event(1, nullptr); }
    void Submit(Packet* packet) {
        Param p[1];
        p[0].SetPointer(packet);
        Event(2, p);
    }
    bool Done(const Packet* packet) {
        Param p[2];
        p[0].SetPointer(packet);
        pp()->EventEvent(3, p);
        return p[1].GetFloat() == 1.0f;
    }
    // 16-bit little-endian mono packets whose sample k is base + k.
    Packet* MakePacket(uint32_t samples, int16_t base) {
        data.emplace_back();
        for (uint32_t k = 0; k < samples; ++k) {
            const uint16_t v = uint16_t(base + int16_t(k));
            data.back().push_back(uint8_t(v));
            data.back().push_back(uint8_t(v >> 8));
        }
        packets.push_back(std::make_unique<Packet>());
        packets.back()->mNumSamples = samples;
        packets.back()->mpData = data.back().data();
        return packets.back().get();
    }
    std::vector<std::vector<uint8_t>> data;
    std::vector<std::unique_ptr<Packet>> packets;
};

TEST_F(PacketPlayerTest, PacketsQueuedBeforePlayAreFedAfreshAndPlayInOrder) {
    MakePlayer(1);
    Packet* a = MakePacket(300, 100);
    Packet* b = MakePacket(200, 1000);
    Packet* c = MakePacket(100, 5000);
    Submit(a);
    Submit(b);
    Submit(c);
    Play(0, 32000, 1);
    EXPECT_TRUE(Done(a)) << "not seen yet: the submit is still a command";
    Passes(1);
    EXPECT_FALSE(Done(a)) << "in a feed slot";
    ASSERT_NE(pp()->mPlayRequestInfo.pDecoder, nullptr);
    const RequestDesc* requests = pp()->mPlayRequestInfo.pDecoder->Requests();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].feedType, 0) << "every packet of the starting call";
        EXPECT_EQ(requests[i].numBytes, int32_t(packets[size_t(i)]->mNumSamples * 2)) << "the real size";
    }
    Passes(3);
    const std::vector<float>& heard = recorder()->channels[0];
    ASSERT_GE(heard.size(), 600u);
    size_t at = 0;
    while (at < heard.size() && heard[at] == 0.0f) ++at;  // the format change's empty block
    ASSERT_LE(at + 600, heard.size());
    for (uint32_t k = 0; k < 600; ++k) {
        const int16_t want = k < 300 ? int16_t(100 + k) : k < 500 ? int16_t(1000 + k - 300) : int16_t(5000 + k - 500);
        EXPECT_FLOAT_EQ(heard[at + k], float(want) / 32767.0f) << k;
    }
    Passes(1);  // the timer frees the decoded slots
    EXPECT_TRUE(Done(a));
    EXPECT_TRUE(Done(c));
    double position = 0;
    pp()->GetAttribute(0, &position);
    EXPECT_NEAR(position, 600.0 / 32000.0, 1e-9);
}

TEST_F(PacketPlayerTest, StopDropsTheQueueAndAnEmptyQueueResumes) {
    MakePlayer(1);
    Play(0, 32000, 1);
    Passes(2);
    EXPECT_EQ(pp()->mPlayRequestInfo.state, PacketPlayer::kStatePlaying);
    recorder()->channels.clear();
    Passes(2);
    // No packets: no samples (a voice that never sounded passes nothing on).
    for (const auto& channel : recorder()->channels)
        for (float v : channel) EXPECT_EQ(v, 0.0f);
    Packet* a = MakePacket(256, 2000);
    Submit(a);
    recorder()->channels.clear();
    Passes(3);
    bool heard = false;
    ASSERT_FALSE(recorder()->channels.empty());
    for (float v : recorder()->channels[0]) heard |= v == 2000.0f / 32767.0f;
    EXPECT_TRUE(heard) << "resumed on the next packet";

    // Submitted and never fed: after stop it is dropped and done.
    Packet* b = MakePacket(40000, 1);
    Packet* c = MakePacket(10, 1);
    Submit(b);
    for (int i = 0; i < 20; ++i) Submit(MakePacket(10, 1));
    Submit(c);
    Passes(1);
    EXPECT_FALSE(Done(b)) << "in a feed slot, not decoded";
    EXPECT_FALSE(Done(c)) << "still queued behind full feed slots";
    Stop();
    Passes(1);
    EXPECT_TRUE(Done(b));
    EXPECT_TRUE(Done(c));
    EXPECT_EQ(pp()->mSubmittedPackets.pQueueHead, nullptr);
    EXPECT_EQ(pp()->mPlayRequestInfo.state, PacketPlayer::kStateStopped);
    EXPECT_EQ(pp()->mPlayRequestInfo.pDecoder, nullptr);
}

TEST_F(PacketPlayerTest, UnplayableFormatsAreRefusedAndARestartFreesTheSlots) {
    MakePlayer(2);
    struct Case {
        float format, rate, channels;
    } refused[] = {{2, 32000, 1}, {-1, 32000, 1}, {0, 0, 1}, {0, 32000, 0}, {1, 32000, 7}, {0, 200000, 1}};
    for (const Case& c : refused) {
        Play(c.format, c.rate, c.channels);
        Passes(1);
        EXPECT_EQ(pp()->mPlayRequestInfo.state, PacketPlayer::kStateIdle) << c.format << " " << c.rate << " " << c.channels;
    }
    std::vector<float> f(2 * 5000, 0.25f);
    Packet big{5000, nullptr, f.data(), nullptr};
    Play(1, 16000, 2);
    Submit(&big);
    Passes(2);
    EXPECT_FALSE(Done(&big));
    ASSERT_NE(pp()->mPlayRequestInfo.pDecoder, nullptr);
    Play(0, 32000, 1);
    Passes(1);
    EXPECT_TRUE(Done(&big)) << "the old decoder's slots are freed";
    EXPECT_EQ(pp()->mPlayRequestInfo.state, PacketPlayer::kStatePlaying);
    EXPECT_EQ(pp()->mPlayRequestInfo.numChannels, 1);
}

}  // namespace
}  // namespace zt::audio::core::test
