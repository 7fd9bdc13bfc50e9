#include "AnimCodecs/vbr/VBRDecompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "AnimCommandSystem/AnimLib/AnimTools.h"
#include "tools/abin/AbinCodecs.h"

namespace {

using ANIM_CODEC::VBRDecompressor;
using AnimCmdSys::SQTExt;
using corvalo::tools::abin::KeyBone;
using corvalo::tools::abin::KeyedPart;
using Bytes = std::vector<uint8_t>;

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
void PutBe16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
void PutBeF(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// The codec header and the stream of an encoded part (offsets count from the part's first word).
struct Encoded {
    Bytes header, stream;
};
Encoded Split(const corvalo::tools::abin::Part& part) {
    const Bytes& b = part.body;
    const uint32_t size = Be32(b.data()), headerAt = Be32(b.data() + 4) - 4, streamAt = Be32(b.data() + 8) - 4;
    return {Bytes(b.begin() + headerAt, b.begin() + streamAt), Bytes(b.begin() + streamAt, b.begin() + streamAt + size)};
}

// The fetch system's three channels into 44-byte SQT records.
struct SqtDecoder {
    explicit SqtDecoder(uint32_t bones) {
        d.BeginAddingChannels();
        d.AddChannel(3, nullptr, 0, 44);
        d.AddChannel(4, nullptr, 12, 44);
        d.AddChannel(3, nullptr, 28, 44);
        d.EndAddingChannels();
        EXPECT_TRUE(d.Init(bones));
    }
    bool Bind(const Encoded& e) {
        return d.InitPerAnim(e.stream.data(), uint32_t(e.stream.size()), e.header.data(), uint32_t(e.header.size()), 0);
    }
    std::vector<SQTExt> Frame(uint32_t f, uint32_t bones) {
        std::vector<SQTExt> out(bones, Sentinel());
        d.DecompressFrame(f, reinterpret_cast<uint8_t*>(out.data()), 0);
        return out;
    }
    static SQTExt Sentinel() { return SQTExt{{7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}; }
    VBRDecompressor d;
};

KeyedPart Smooth(uint32_t bones, uint32_t frames) {
    KeyedPart p;
    p.nbBones = bones, p.nbFrames = frames;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t b = 0; b < bones; ++b) {
            KeyBone k;
            const float a = 0.15f * float(f) + 0.7f * float(b);
            k.quat[0] = std::sin(a) * 0.5f, k.quat[1] = 0.1f * float(b), k.quat[2] = std::cos(a) * 0.3f;
            k.quat[3] = std::sqrt(std::max(0.0f, 1.0f - k.quat[0] * k.quat[0] - k.quat[1] * k.quat[1] - k.quat[2] * k.quat[2]));
            k.trans[0] = 0.02f * float(f * f) / float(frames), k.trans[1] = float(b), k.trans[2] = std::sin(0.4f * float(f));
            if (b == 1) k.scale[0] = 1.0f + 0.01f * float(f);
            p.keys.push_back(k);
        }
    return p;
}

float MaxError(const std::vector<SQTExt>& got, const KeyedPart& p, uint32_t f) {
    float e = 0.0f;
    for (uint32_t b = 0; b < p.nbBones; ++b) {
        const KeyBone& k = p.keys[f * p.nbBones + b];
        const float want[10] = {k.scale[0], k.scale[1], k.scale[2], k.quat[0], k.quat[1], k.quat[2], k.quat[3], k.trans[0], k.trans[1], k.trans[2]};
        const SQTExt& g = got[b];
        const float have[10] = {g.mScale.x, g.mScale.y, g.mScale.z, g.mQuat.x, g.mQuat.y, g.mQuat.z, g.mQuat.w, g.mTrans.x, g.mTrans.y, g.mTrans.z};
        for (int i = 0; i < 10; ++i) e = std::max(e, std::fabs(want[i] - have[i]));
    }
    return e;
}

TEST(VBRTables, TransformAndQuantisation) {
    VBRDecompressor d;
    EXPECT_EQ(d.Idct(0, 3), 0.125f);
    EXPECT_FLOAT_EQ(d.Idct(1, 0), 0.25f * std::cos(3.14159265f / 16.0f));
    // Row factors accumulate 0.2 at a time in single precision.
    float s = 1.0f;
    for (int q = 0; q < 200; ++q) s += 0.2f;
    EXPECT_EQ(d.InitialQuant(200, 3), s * std::log(5.0f) / 32768.0f);
    EXPECT_EQ(d.InitialQuant(0, 0), std::log(2.0f) / 32768.0f);

    // A part of range -3 .. 2: only the larger magnitude counts.
    d.BeginAddingChannels();
    d.AddChannel(1, nullptr, 0, 4);
    d.EndAddingChannels();
    ASSERT_TRUE(d.Init(1));
    Bytes h2;
    PutBe16(h2, 2), PutBe16(h2, 8), PutBeF(h2, -3.0f), PutBeF(h2, 2.0f);
    h2.push_back(1), h2.push_back(1), PutBe16(h2, 0);
    PutBeF(h2, 0.25f);
    PutBe16(h2, 1);
    while (h2.size() % 16) h2.push_back(0);
    PutBe16(h2, 0), PutBe16(h2, 1), PutBeF(h2, -2.0f), PutBeF(h2, 2.0f), h2.push_back(1), h2.push_back(0), PutBe16(h2, 0);
    const Bytes s2 = {0 /* palette */, 0, 1 /* map: no varying, one constant */, 0 /* block: table id */};
    ASSERT_TRUE(d.InitPerAnim(s2.data(), uint32_t(s2.size()), h2.data(), uint32_t(h2.size()), 0));
    EXPECT_FLOAT_EQ(d.PartQuant(0, 0), std::log(2.0f) / 32768.0f * 9.0f + 3.0f / 32768.0f);
    float out = 0.0f;
    d.DecompressFrame(5, reinterpret_cast<uint8_t*>(&out), 0);
    EXPECT_EQ(out, -2.0f + 4.0f * 0.25f);
}

TEST(VBRBits, WidthZeroTakesNothingAndAZeroFlagTakesOneBit) {
    VBRDecompressor d;
    d.BeginAddingChannels();
    d.AddChannel(1, nullptr, 0, 4);
    d.EndAddingChannels();
    ASSERT_TRUE(d.Init(2));
    Bytes h;
    PutBe16(h, 0), PutBe16(h, 8), PutBeF(h, 0.0f), PutBeF(h, 1.0f);
    h.push_back(1), h.push_back(0), PutBe16(h, 0);
    PutBe16(h, 2);  // table id and one byte of bits
    while (h.size() % 16) h.push_back(0);
    PutBe16(h, 2), PutBe16(h, 0), PutBeF(h, 0.0f), PutBeF(h, 1.0f), h.push_back(1), h.push_back(0), PutBe16(h, 0);
    // Scalar 0: k0 width 0, k1 width 3; scalar 1: k0 width 2.
    const Bytes stream = {0x30, 0, 0, 0, 0x02, 0, 0, 0,
                          0 /* table */,
                          0x1A /* k1 of scalar 0: flag 0; scalar 1 k0: flag 1, sign 0, magnitude 3 */};
    ASSERT_TRUE(d.InitPerAnim(stream.data(), uint32_t(stream.size()), h.data(), uint32_t(h.size()), 0));
    const float q = d.PartQuant(0, 0);
    for (uint32_t f : {0u, 4u, 7u}) {
        float out[2] = {9, 9};
        d.DecompressFrame(f, reinterpret_cast<uint8_t*>(out), 0);
        EXPECT_EQ(out[0], 0.5f);
        EXPECT_FLOAT_EQ(out[1], 0.5f - 3.0f * q * 0.125f);
    }
}

TEST(VBRPart, EncodedClipDecodesWithinBound) {
    const KeyedPart p = Smooth(3, 21);
    const Encoded e = Split(corvalo::tools::abin::EncodeVBR(p));
    SqtDecoder dec(8);
    ASSERT_TRUE(dec.Bind(e));
    for (uint32_t f = 0; f < p.nbFrames; ++f) EXPECT_LT(MaxError(dec.Frame(f, 3), p, f), 2e-3f) << "frame " << f;
    // Past the last frame: the last one.
    const std::vector<SQTExt> last = dec.Frame(20, 3), beyond = dec.Frame(400, 3);
    EXPECT_EQ(std::memcmp(last.data(), beyond.data(), 3 * sizeof(SQTExt)), 0);
}

TEST(VBRPart, PairAcrossABlockBoundaryGivesTheLaterFrame) {
    const KeyedPart p = Smooth(2, 16);
    const Encoded e = Split(corvalo::tools::abin::EncodeVBR(p));
    SqtDecoder dec(2);
    ASSERT_TRUE(dec.Bind(e));
    const std::vector<SQTExt> f8 = dec.Frame(8, 2), f5 = dec.Frame(5, 2), f6 = dec.Frame(6, 2);
    std::vector<SQTExt> a(2, SqtDecoder::Sentinel()), b(2, SqtDecoder::Sentinel());  // the weight is not the codec's
    dec.d.DecompressTwoConsecFrames(7, 8, reinterpret_cast<uint8_t*>(a.data()), reinterpret_cast<uint8_t*>(b.data()), 0);
    EXPECT_EQ(std::memcmp(a.data(), f8.data(), sizeof(SQTExt) * 2), 0);
    EXPECT_EQ(std::memcmp(b.data(), f8.data(), sizeof(SQTExt) * 2), 0);
    dec.d.DecompressTwoConsecFrames(5, 6, reinterpret_cast<uint8_t*>(a.data()), reinterpret_cast<uint8_t*>(b.data()), 0);
    EXPECT_EQ(std::memcmp(a.data(), f5.data(), sizeof(SQTExt) * 2), 0);
    EXPECT_EQ(std::memcmp(b.data(), f6.data(), sizeof(SQTExt) * 2), 0);
}

TEST(VBRPart, AllConstantAndAllVarying) {
    KeyedPart still = Smooth(2, 1);
    still.nbFrames = 12;
    still.keys.resize(2 * 12);
    for (uint32_t f = 1; f < 12; ++f) still.keys[f * 2] = still.keys[0], still.keys[f * 2 + 1] = still.keys[1];
    const Encoded e = Split(corvalo::tools::abin::EncodeVBR(still));
    SqtDecoder dec(2);
    ASSERT_TRUE(dec.Bind(e));
    for (uint32_t f : {0u, 9u, 11u}) EXPECT_LT(MaxError(dec.Frame(f, 2), still, f), 1e-6f);

    // Every scalar moves: the encoder writes a map of size 0.
    KeyedPart moving = Smooth(2, 10);
    for (uint32_t i = 0; i < moving.keys.size(); ++i)
        for (float& s : moving.keys[i].scale) s += 0.001f * float(i);
    const Encoded m = Split(corvalo::tools::abin::EncodeVBR(moving));
    EXPECT_EQ(m.header[0] | m.header[1], 0);
    ASSERT_TRUE(dec.Bind(m));
    for (uint32_t f = 0; f < 10; ++f) EXPECT_LT(MaxError(dec.Frame(f, 2), moving, f), 2e-3f);
}

TEST(VBRPart, BadPartsAreRefusedAndWriteNothing) {
    const KeyedPart p = Smooth(3, 12);
    const Encoded good = Split(corvalo::tools::abin::EncodeVBR(p));
    const uint32_t typesAt = uint32_t(good.header.size()) - 48;
    const uint32_t palette = good.header[13];
    struct Case {
        const char* what;
        std::function<void(Encoded&)> breakIt;
        uint32_t maxBones = 3;
    } cases[] = {
        {"no frames", [](Encoded& e) { e.header[2] = e.header[3] = 0; }},
        {"channel count", [](Encoded& e) { e.header[12] = 2; }},
        {"component count", [typesAt](Encoded& e) { e.header[typesAt + 16 + 12] = 3; }},
        {"entries beyond Init", [](Encoded&) {}, 2},
        {"palette index", [palette](Encoded& e) { e.stream[0] = uint8_t(palette); }},
        {"short stream", [](Encoded& e) { e.stream.resize(e.stream.size() - 1); }},
        {"header cut", [](Encoded& e) { e.header.resize(e.header.size() - 1); }},
        // Scale of bones 0 and 2 is constant: 6 palette bytes, then the runs 0, 1, 1, 1, 6.
        {"map runs past the entries", [](Encoded& e) { e.stream[6 + 4] = 7; }},
        {"map runs short of the entries", [](Encoded& e) { e.stream[6 + 4] = 5; }},
        {"constant entries unlike the header", [](Encoded& e) { e.stream[6 + 3] = 2, e.stream[6 + 4] = 5; }},
        {"block size beyond the stream", [](Encoded& e) {
             const uint32_t pal = e.header[13];
             e.header[16 + 4 * pal] = 0x7F;
         }},
        {"block shorter than its table ids", [](Encoded& e) {
             const uint32_t pal = e.header[13];
             e.header[16 + 4 * pal] = 0, e.header[16 + 4 * pal + 1] = 1;
         }},
        {"non-finite range", [typesAt](Encoded& e) { e.header[typesAt + 4] = 0x7F, e.header[typesAt + 5] = 0x80; }},
    };
    for (const Case& c : cases) {
        Encoded e = good;
        c.breakIt(e);
        SqtDecoder dec(c.maxBones);
        EXPECT_FALSE(dec.Bind(e)) << c.what;
        const std::vector<SQTExt> out = dec.Frame(3, 3);
        for (const SQTExt& s : out) EXPECT_EQ(s.mQuat.x, 7.0f) << c.what;
    }
    SqtDecoder dec(3);
    ASSERT_EQ(good.header[1], 5);  // the map the cases above assume
    EXPECT_TRUE(dec.Bind(good));
}

}  // namespace
