#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioTestSupport.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/PlugInRegistry.h"

namespace zt::audio::core::test {
namespace {

// A fake codec: produces consecutive values; a block codec produces whole blocks of them.
struct FakeCodec : Decoder {
    explicit FakeCodec(const Decoder& base) : Decoder(base) {}
    void FeedEvent(uint8_t slot) override { fed.push_back(slot); }
    float next = 0.0f;
    int32_t yieldLimit = 1 << 30;  // samples it will still produce in total
    int32_t stopAfter = -1;        // then nothing more for the current request, once
    std::vector<uint8_t> fed;
    static inline int released = 0;
};

uint32_t FakeGetSize(uint32_t, uint32_t* alignment) {
    *alignment = 8;
    return sizeof(FakeCodec);
}
bool FakeCreate(Decoder* d) {
    new (d) FakeCodec(Decoder(*d));
    return true;
}
bool FakeCreateFails(Decoder*) { return false; }
void FakeRelease(Decoder* d) {
    ++FakeCodec::released;
    static_cast<FakeCodec*>(d)->~FakeCodec();
}
int32_t FakeDecode(Decoder* d, SampleBuffer* out, int32_t n) {
    auto* c = static_cast<FakeCodec*>(d);
    if (c->stopAfter == 0) {
        c->stopAfter = -1;
        return 0;
    }
    const int32_t produce = std::min({n, c->yieldLimit, c->stopAfter < 0 ? n : c->stopAfter});
    if (c->stopAfter > 0) c->stopAfter -= produce;
    for (int32_t i = 0; i < produce; ++i) {
        for (uint32_t ch = 0; ch < c->mNumChannels; ++ch) out->Channel(ch)[i] = c->next + 1000.0f * float(ch);
        c->next += 1.0f;
    }
    c->yieldLimit -= produce;
    return produce;
}

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = System::CreateInstance(&allocator, 1024);
        ASSERT_NE(system, nullptr);
    }
    void TearDown() override {
        system->Release();
        EXPECT_EQ(allocator.live.load(), 0);
    }
    FakeCodec* Make(uint16_t block, uint8_t channels = 2, uint8_t slots = 4) {
        desc.maxBlockSize = block;
        return static_cast<FakeCodec*>(DecoderRegistry::DecoderFactory(&desc, channels, slots, system));
    }
    int32_t Feed(Decoder* d, int32_t samples, int32_t skip = 0) { return d->Feed(this, samples, 0, skip, nullptr, 0, 10); }

    CountingAllocator allocator;
    System* system = nullptr;
    DecoderDesc desc{&FakeGetSize, &FakeCreate, &FakeRelease, &FakeDecode, {}, FourCC('F', 'a', 'k', 'e'), 0};
    alignas(16) float storage[2 * 512] = {};
    SampleBuffer out{nullptr, storage, nullptr, 0, 512, 2};
};

TEST_F(DecoderTest, TheFactoryLaysOutOneInstanceAndReleasesEverything) {
    FakeCodec::released = 0;
    for (const uint16_t block : {uint16_t(0), uint16_t(32)}) {
        FakeCodec* d = Make(block);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->mpDecoder, d);
        EXPECT_EQ(d->mMaxSlots, 4);
        EXPECT_EQ(d->mIsBlockBased, block != 0);
        EXPECT_EQ(d->mRequestDescOffset, (sizeof(FakeCodec) + 7) & ~size_t(7));
        EXPECT_EQ(d->mSampleBufferStorage != nullptr, block != 0);
        if (block) {
            EXPECT_EQ(d->mSampleBufferOffset % 16, 0u);
            EXPECT_EQ(d->BlockBuffer()->mMaxSamples, block);
        }
        d->Release();
    }
    EXPECT_EQ(FakeCodec::released, 2);
}

TEST_F(DecoderTest, FactoryFailuresLeaveNothingAllocated) {
    desc.pCreateInstanceEvent = &FakeCreateFails;
    desc.pReleaseEvent = nullptr;
    const int before = allocator.live.load();
    EXPECT_EQ(Make(0), nullptr);
    desc.pCreateInstanceEvent = &FakeCreate;
    desc.pReleaseEvent = &FakeRelease;
    allocator.failAfter = 1;  // the instance, not the block storage
    EXPECT_EQ(Make(32), nullptr);
    allocator.failAfter = -1;
    EXPECT_EQ(allocator.live.load(), before);
}

TEST_F(DecoderTest, FeedRefusesUnsoundRequestsAndAFullRing) {
    FakeCodec* d = Make(0);
    struct Case {
        int32_t samples, skip;
    };
    for (const Case c : {Case{0, 0}, Case{-5, 0}, Case{10, -1}, Case{10, 10}, Case{10, 11}})
        EXPECT_EQ(Feed(d, c.samples, c.skip), kFeedRefused) << c.samples << " " << c.skip;
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Feed(d, 10), i);
    EXPECT_EQ(Feed(d, 10), kFeedRefused);  // the fifth before any request was used up
    EXPECT_EQ(d->fed, (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(d->Decode(&out, 10), 10);
    EXPECT_EQ(Feed(d, 10), 0);  // the first slot is free again
    d->Release();
}

TEST_F(DecoderTest, ASkipIsDecodedButNotDelivered) {
    FakeCodec* d = Make(0);
    Feed(d, 100, 30);
    EXPECT_EQ(d->Decode(&out, 256), 70);
    EXPECT_EQ(d->GetDecodingRequestDesc(), nullptr);
    d->Release();
}

TEST_F(DecoderTest, ADecodeSpanningTwoRequestsDeliversBoth) {
    FakeCodec* d = Make(0);
    Feed(d, 50);
    Feed(d, 50, 10);
    EXPECT_EQ(d->Decode(&out, 80), 80);
    for (int i = 0; i < 80; ++i) ASSERT_EQ(storage[i], float(i));
    EXPECT_EQ(storage[512], 1000.0f);  // channel 1 at the buffer's stride
    EXPECT_EQ(d->Requests()[0].numSamples, 0);
    EXPECT_EQ(d->Decode(&out, 80), 10);  // the rest of the second request
    d->Release();
}

TEST_F(DecoderTest, ACodecThatStopsEndsItsRequestAndTheNextOnesStillDeliver) {
    for (int32_t blockSize : {0, 32}) {
        SCOPED_TRACE(blockSize);
        FakeCodec* d = Make(blockSize);
        d->stopAfter = 25;
        Feed(d, 100);
        Feed(d, 10);
        EXPECT_EQ(d->Decode(&out, 200), 35);  // the first request came up short; the second follows
        for (int i = 0; i < 35; ++i) ASSERT_EQ(storage[i], float(i)) << i;
        EXPECT_EQ(d->GetDecodingRequestDesc(), nullptr);
        // A codec with nothing at all gives every request up rather than being asked for ever.
        d->yieldLimit = 0;
        Feed(d, 100);
        Feed(d, 10);
        EXPECT_EQ(d->Decode(&out, 200), 0);
        EXPECT_EQ(d->GetDecodingRequestDesc(), nullptr);
        d->Release();
    }
}

TEST_F(DecoderTest, BlockCodecsKeepTheRestOfABlockForTheNextCall) {
    FakeCodec* d = Make(32);
    Feed(d, 100);
    EXPECT_EQ(d->Decode(&out, 10), 10);
    EXPECT_EQ(d->mDecodedSamplesAvailable, 22);
    EXPECT_EQ(d->Decode(&out, 30), 30);  // 22 from the block's tail, 8 from the next block
    for (int i = 0; i < 30; ++i) ASSERT_EQ(storage[i], float(10 + i)) << i;
    EXPECT_EQ(storage[512 + 29], 1039.0f);
    // 60 delivered; the fourth block has 28 more than the request's last 8.
    EXPECT_EQ(d->Decode(&out, 100), 60);
    EXPECT_EQ(storage[59], 99.0f);
    EXPECT_EQ(d->GetDecodingRequestDesc(), nullptr);
    EXPECT_EQ(d->Decode(&out, 10), 0);
    d->Release();
}

TEST_F(DecoderTest, PrepareCursorRunsAheadInFeedOrder) {
    FakeCodec* d = Make(0);
    Feed(d, 10);
    Feed(d, 20);
    RequestDesc* first = d->GetCurrentRequestDesc();
    RequestDesc* second = d->GetCurrentRequestDesc();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->numSamples, 10);
    EXPECT_EQ(second->numSamples, 20);
    EXPECT_EQ(d->GetCurrentRequestDesc(), nullptr);
    EXPECT_EQ(d->GetDecodingRequestDesc(), first);
    d->Release();
}

TEST_F(DecoderTest, RegistriesKeepTheFirstOfAnId) {
    system->Lock();
    DecoderRegistry* decoders = system->GetDecoderRegistry();
    DecoderDesc other = desc;
    EXPECT_EQ(decoders->RegisterDecoder(&desc), &desc);
    EXPECT_EQ(decoders->RegisterDecoder(&other), &desc);
    EXPECT_EQ(decoders->GetDecoderHandle(FourCC('F', 'a', 'k', 'e')), &desc);
    EXPECT_EQ(decoders->GetDecoderHandle(FourCC('N', 'o', 'n', 'e')), nullptr);
    system->Unlock();
}

TEST(PlugInRegistry, DefaultsAreConvertedOnceByType) {
    CountingAllocator allocator;
    System* system = System::CreateInstance(&allocator, 256);
    ParameterDescRunTime params[7] = {
        {0, PARAMETERTYPE_ENUM, Param::Double(3.0), 0, 0, nullptr},
        {0, PARAMETERTYPE_FLOAT32, Param::Double(0.5), 0, 0, nullptr},
        {1, PARAMETERTYPE_FLOAT64, Param::Double(-1.25), 0, 0, nullptr},
        {1, PARAMETERTYPE_POINTERTOSTRING, Param::Double(7.0), 0, 0, nullptr},
        {0, PARAMETERTYPE_POINTER, Param::Double(7.0), 0, 0, nullptr},
        {0, PARAMETERTYPE_GUID, Param::Double(double(FourCC('S', 'n', 'P', '1'))), 0, 0, nullptr},
        {0, 9, Param::Double(2.0), 0, 0, nullptr},
    };
    const EventDescRunTime events[2] = {{2, nullptr}, {1, nullptr}};
    PlugInDescRunTime desc = MakeDesc(FourCC('T', 'R', 'e', 'g'), 4, &ProcessorProcess, nullptr);
    desc.pParameterDescRunTime = params;
    desc.pEventDescRunTime = events;
    desc.numConstructorParameters = 2;
    desc.numAttributes = 2;
    desc.numEvents = 2;
    PlugInRegistry* registry = system->GetPlugInRegistry();
    EXPECT_EQ(registry->RegisterPlugInRunTime(&desc), &desc);
    EXPECT_EQ(desc.registryIndex, 1);
    const uint64_t want[7] = {
        0x7FF7FFF140400000ull, 0x7FF7FFF13F000000ull, std::bit_cast<uint64_t>(-1.25), 0x7FF7FFF300000000ull,
        0x7FF7FFF400000000ull, 0x7FF7FFF5536E5031ull, std::bit_cast<uint64_t>(2.0),
    };
    for (int i = 0; i < 7; ++i) EXPECT_EQ(params[i].defaultValue.mBits, want[i]) << i;
    EXPECT_EQ(PlugInRegistry::GetEventParameter(&desc, 1, 0), &params[6]);
    EXPECT_EQ(PlugInRegistry::GetEventParameter(&desc, 0, 1), &params[5]);

    // Again, and with another descriptor of the same id: the first stays, nothing is converted twice.
    PlugInDescRunTime twin = desc;
    twin.registryIndex = 0;
    EXPECT_EQ(registry->RegisterPlugInRunTime(&desc), &desc);
    EXPECT_EQ(registry->RegisterPlugInRunTime(&twin), &desc);
    EXPECT_EQ(params[0].defaultValue.mBits, want[0]);
    PlugInDescRunTime second = MakeDesc(FourCC('T', 'R', 'e', '2'), 4, &ProcessorProcess, nullptr);
    registry->RegisterPlugInRunTime(&second);
    EXPECT_EQ(second.registryIndex, 2);
    EXPECT_EQ(registry->GetPlugInHandle(FourCC('T', 'R', 'e', '2')), &second);
    EXPECT_EQ(registry->GetPlugInHandle(FourCC('N', 'o', 'p', 'e')), nullptr);

    Param slots[2];
    InitConstructorParams(system, &desc, slots);
    EXPECT_EQ(slots[1].GetFloat(), 0.5f);
    InitEventParams(system, &desc, 0, slots);
    EXPECT_EQ(slots[1].GetGuid(), FourCC('S', 'n', 'P', '1'));
    system->Release();
    EXPECT_EQ(allocator.live.load(), 0);
}

TEST(ParamSlot, KeepsTheConsoleBitPatterns) {
    Param p;
    p.SetFloat(1.0f);
    EXPECT_EQ(p.mBits, 0x7FF7FFF13F800000ull);
    p.SetGuid(FourCC('D', 'a', 'c', '0'));
    EXPECT_EQ(p.mBits, 0x7FF7FFF544616330ull);
    p.SetDouble(0.1);
    EXPECT_EQ(p.mBits, std::bit_cast<uint64_t>(0.1));
    EXPECT_FALSE(p.IsTagged());
    const char* text = "SndPlayer1";
    p.SetPString(text);
    EXPECT_EQ(p.HighWord(), 0x7FF7FFF3u);
    EXPECT_EQ(p.LowWord(), 0u);
    EXPECT_EQ(p.GetPString(), text);
    EXPECT_TRUE(p.IsTagged());
    // The tag is a signalling NaN: no arithmetic result carries it.
    EXPECT_TRUE(std::isnan(p.GetDouble()));
}

}  // namespace
}  // namespace zt::audio::core::test
