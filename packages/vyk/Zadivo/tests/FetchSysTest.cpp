#include "Zadivo/FetchSys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "FetchFixture.h"

namespace Zadivo {
// The codec is a byte-sized enum, which the test framework would print as a raw character (a NUL
// for RAW) into the test's listed name; ctest's list of tests must stay plain text.
void PrintTo(codec_type codec, std::ostream* os) { *os << (codec == VBR ? "VBR" : "RD"); }
}  // namespace Zadivo

namespace {

using AnimCmdSys::SQTExt;
using Zadivo::FetchSys;
using zadivo_test::FetchDatabase;
using zadivo_test::KeyedClip;
using zadivo_test::Keys;
namespace abin = corvalo::tools::abin;

constexpr uint32_t kBones = 5;
const std::vector<zadivo_test::SkeletonPart> kParts = {{"Body", 0, 2}, {"Arms", 2, 2}};  // bone 4 in no part

SQTExt Sentinel() { return SQTExt{{7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}; }
std::vector<SQTExt> Buffer() { return std::vector<SQTExt>(kBones, Sentinel()); }

abin::Part Encode(Zadivo::codec_type codec, const abin::KeyedPart& k, abin::RDOptions o = {}) {
    return codec == Zadivo::VBR ? abin::EncodeVBR(k) : abin::EncodeRD(k, o);
}
uint32_t Name(Zadivo::codec_type codec) { return codec == Zadivo::VBR ? abin::kCodecVBR : abin::kCodecRD; }

struct Fetcher {
    Fetcher(FetchDatabase& d, Zadivo::codec_type codec, bool traj, float offset = 0.5f)
        : fs(&d.manager, d.db.GetHierarchy(), job, 1, 16, offset, traj, codec) {}
    void* job = nullptr;
    FetchSys fs;
};

class FetchSysTest : public ::testing::TestWithParam<Zadivo::codec_type> {
protected:
    // The tolerance of a value of the given range after the codec.
    float Tol(float range) const { return GetParam() == Zadivo::VBR ? 2e-3f * range + 1e-5f : 1e-5f; }
};

TEST_P(FetchSysTest, TruncationOffsetChoosesTheFrame) {
    const Zadivo::codec_type c = GetParam();
    FetchDatabase d(kParts, kBones, {KeyedClip("walk", Name(c), {Encode(c, Keys(1, 2, 2, 30))}, 30.0f)});
    ASSERT_TRUE(d.ok);
    Fetcher f(d, c, false);
    struct Case {
        float time;
        bool blend;
        float frame;
    } cases[] = {{0.74f, false, 22.0f}, {0.76f, false, 23.0f}, {0.0f, false, 0.0f}, {-1.0f, false, 0.0f},
                 {0.74f, true, 22.2f}, {5.0f, true, 29.0f}, {5.0f, false, 29.0f}};
    for (const Case& k : cases) {
        std::vector<SQTExt> out = Buffer();
        f.fs.GetSQTs(d.ClipId("walk"), k.time, k.time, 0, k.blend, out.data());
        EXPECT_NEAR(out[2].mTrans.x, k.frame, Tol(29.0f) + 1e-4f) << k.time << " blend " << k.blend;
        EXPECT_EQ(out[2].mTrans.w, 1.0f);
        EXPECT_EQ(out[4].mQuat.x, 7.0f);  // no part covers bone 4 and bone 0 is not in the clip
    }
}

TEST_P(FetchSysTest, BlendingAtTheLastFrameGivesThatFrame) {
    const Zadivo::codec_type c = GetParam();
    const abin::KeyedPart keys = Keys(1, 2, 2, 12);
    FetchDatabase d(kParts, kBones, {KeyedClip("walk", Name(c), {Encode(c, keys)}, 12.0f)});
    Fetcher f(d, c, false);
    std::vector<SQTExt> out = Buffer();
    f.fs.GetSQTs(d.ClipId("walk"), 11.0f / 30.0f, 11.0f / 30.0f, 0, true, out.data());
    const abin::KeyBone& last = keys.keys[11 * 2 + 1];
    EXPECT_NEAR(out[3].mTrans.x, last.trans[0], Tol(11.0f));
    EXPECT_NEAR(out[3].mQuat.y, last.quat[1], Tol(2.0f));
    EXPECT_NEAR(out[3].mScale.z, last.scale[2], Tol(1.0f));
}

TEST_P(FetchSysTest, LoopAtAnUnchangedTimeGivesOnePlaysDelta) {
    const Zadivo::codec_type c = GetParam();
    abin::Clip clip = KeyedClip("loop", Name(c), {Encode(c, Keys(0, 0, 2, 20))}, 20.0f);
    clip.loops = true;
    clip.trajTrans[0] = 1.0f, clip.trajTrans[1] = 2.0f, clip.trajTrans[2] = -3.0f;
    clip.trajQuat[0] = 0.0f, clip.trajQuat[1] = std::sin(0.3f), clip.trajQuat[2] = 0.0f, clip.trajQuat[3] = std::cos(0.3f);
    FetchDatabase d(kParts, kBones, {clip});
    Fetcher f(d, c, true);
    for (float t : {0.1f, 0.45f}) {
        std::vector<SQTExt> out = Buffer();
        f.fs.GetSQTs(d.ClipId("loop"), t, t, 1, true, out.data());
        EXPECT_NEAR(out[0].mTrans.x, 1.0f, 1e-4f);
        EXPECT_NEAR(out[0].mTrans.y, 2.0f, 1e-4f);
        EXPECT_NEAR(out[0].mTrans.z, -3.0f, 1e-4f);
        EXPECT_NEAR(out[0].mQuat.y, std::sin(0.3f), 1e-4f);
        EXPECT_NEAR(out[0].mQuat.w, std::cos(0.3f), 1e-4f);
        // Without loops the same fetch is no motion at all.
        f.fs.GetSQTs(d.ClipId("loop"), t, t, 0, true, out.data());
        EXPECT_NEAR(out[0].mTrans.x, 0.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(out[0].mQuat.w), 1.0f, 1e-4f);
    }
}

TEST_P(FetchSysTest, BadClipsAndPartsWriteNothing) {
    const Zadivo::codec_type c = GetParam();
    const abin::Part good = Encode(c, Keys(1, 2, 2, 10));
    abin::Part wrongBones = good;
    wrongBones.nbBones = 3;
    abin::Part cut = good;
    cut.body.resize(cut.body.size() - 24);
    abin::Part offsets = good;
    offsets.body[8] = 0x40;  // the stream far past the chunk
    abin::Part headerOff = good;
    headerOff.body[4] = 0x7F;
    FetchDatabase d(kParts, kBones,
                    {KeyedClip("short", Name(c), {good}, 0.5f), KeyedClip("bones", Name(c), {wrongBones}, 10.0f),
                     KeyedClip("cut", Name(c), {cut}, 10.0f), KeyedClip("offsets", Name(c), {offsets}, 10.0f),
                     KeyedClip("header", Name(c), {headerOff}, 10.0f), KeyedClip("good", Name(c), {good}, 10.0f)});
    ASSERT_TRUE(d.ok);
    Fetcher f(d, c, false);
    for (const char* name : {"short", "bones", "cut", "offsets", "header"}) {
        if (c == Zadivo::RAW && std::string(name) == "short") continue;  // a clear record, below
        std::vector<SQTExt> out = Buffer();
        f.fs.GetSQTs(d.ClipId(name), 0.1f, 0.1f, 0, true, out.data());
        EXPECT_EQ(out[2].mQuat.x, 7.0f) << name;
        EXPECT_EQ(out[3].mTrans.w, 7.0f) << name;
    }
    std::vector<SQTExt> out = Buffer();
    f.fs.GetSQTs(d.ClipId("good"), 0.1f, 0.1f, 0, true, out.data());
    EXPECT_NEAR(out[2].mTrans.x, 3.0f, Tol(9.0f));
    // A frame count below 1 is the clear record: the raw codec resets every bone, VBR nothing.
    out = Buffer();
    f.fs.GetSQTs(d.ClipId("short"), 0.0f, 0.0f, 0, true, out.data());
    EXPECT_EQ(out[4].mQuat.w, c == Zadivo::RAW ? 1.0f : 7.0f);
    // An id no database knows fetches nothing.
    out = Buffer();
    f.fs.GetSQTs(0xFFFF0000u, 0.0f, 0.0f, 0, true, out.data());
    EXPECT_EQ(out[0].mQuat.w, 7.0f);
}

TEST_P(FetchSysTest, ChannelWeightsAndTheRecordsOfACommandSystem) {
    const Zadivo::codec_type c = GetParam();
    abin::KeyedPart body = Keys(0, 0, 2, 8);
    body.weights = {0.25f, 0.75f};
    abin::Clip clip = KeyedClip("weighted", Name(c), {Encode(c, body)}, 8.0f);
    clip.channelWeights = true;
    FetchDatabase d(kParts, kBones, {clip});
    Fetcher f(d, c, false);
    std::vector<SQTExt> out = Buffer(), extra = Buffer();
    std::vector<Zadivo::ExtractType> records(4);
    const uint32_t n = f.fs.FillExtractBuffers(false, d.ClipId("weighted"), 0.0f, 0.1f, 0, true, out.data(),
                                               records.data(), extra.data());
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(records[0].sqtOffset, 0);
    EXPECT_EQ(records[0].totalBones, 2);
    EXPECT_EQ(records[0].data[0], 3);
    EXPECT_EQ(records[0].data[1], 4);
    f.fs.ExecuteBatchedFetch(records.data(), n);
    EXPECT_EQ(out[0].mTrans.w, 0.25f);
    EXPECT_EQ(out[1].mTrans.w, 0.75f);
    EXPECT_EQ(std::memcmp(out.data(), extra.data(), sizeof(SQTExt) * kBones), 0);
    if (c == Zadivo::RAW) {
        EXPECT_EQ(out[4].mTrans.w, 0.0f);  // reset bones of a weighted clip
    }

    uint32_t maxExtracts = 0, recordSize = 0, perJob = 0, parts = 0;
    void* code = &maxExtracts;
    f.fs.InitFetchSysForACS(maxExtracts, recordSize, perJob, parts, code, true);
    EXPECT_EQ(maxExtracts, 16u * 2u);
    EXPECT_EQ(recordSize, sizeof(Zadivo::ExtractType));
    EXPECT_EQ(perJob, 512u);
    EXPECT_EQ(parts, 2u);
    EXPECT_EQ(code, nullptr);
}

// A raw clip storing zero quaternions for a bone: between two such frames the bone gets the
// identity rotation rather than NaN; its translation still interpolates.
TEST(FetchSysRaw, ZeroRotationsInTheDataInterpolateToTheIdentity) {
    abin::SparseKey a, b;
    a.frame = 0, b.frame = 1;
    for (abin::SparseKey* k : {&a, &b}) k->value.quat[3] = 0.0f;
    b.value.trans[0] = 2.0f;
    FetchDatabase d(kParts, kBones,
                    {KeyedClip("zero", abin::kCodecRD, {abin::EncodeRD(abin::FromSparseKeys(0, 0, 2, 2, {a, b}), {})}, 2.0f)});
    ASSERT_TRUE(d.ok);
    Fetcher f(d, Zadivo::RAW, false);
    std::vector<SQTExt> out = Buffer();
    f.fs.GetSQTs(d.ClipId("zero"), 0.5f / 30.0f, 0.5f / 30.0f, 0, true, out.data());
    EXPECT_EQ(out[0].mQuat.x, 0.0f);
    EXPECT_EQ(out[0].mQuat.w, 1.0f);
    EXPECT_NEAR(out[0].mTrans.x, 1.0f, 1e-4f);  // the fraction is kept in 16 bits
}

INSTANTIATE_TEST_SUITE_P(Codecs, FetchSysTest, ::testing::Values(Zadivo::RAW, Zadivo::VBR),
                         [](const auto& info) { return info.param == Zadivo::RAW ? "RD" : "VBR"; });

TEST(FetchSysRaw, BonesOutsideTheClipsParts) {
    FetchDatabase d(kParts, kBones,
                    {KeyedClip("arms", abin::kCodecRD, {abin::EncodeRD(Keys(1, 2, 2, 4), {})}, 4.0f),
                     KeyedClip("body", abin::kCodecRD, {abin::EncodeRD(Keys(0, 0, 2, 4), {})}, 4.0f)});
    Fetcher f(d, Zadivo::RAW, false);
    std::vector<SQTExt> out = Buffer();
    f.fs.GetSQTs(d.ClipId("arms"), 0.0f, 0.0f, 0, false, out.data());
    EXPECT_EQ(out[0].mQuat.x, 7.0f);  // without the part at bone 0 nothing is reset
    EXPECT_EQ(out[4].mQuat.x, 7.0f);
    f.fs.GetSQTs(d.ClipId("body"), 0.0f, 0.0f, 0, false, out.data());
    EXPECT_EQ(out[4].mQuat.w, 1.0f);  // with it, uncovered bones are the identity
    EXPECT_EQ(out[4].mTrans.w, 1.0f);
    EXPECT_EQ(out[3].mQuat.w, 1.0f);  // the arms too: this clip lacks them
}

TEST(FetchSysRaw, PackedChannelsAndStoredPoses) {
    const abin::KeyedPart keys = Keys(0, 0, 2, 6);
    abin::RDOptions packed;
    packed.packedRotations = packed.packedTranslations = true;
    packed.withScale = false;
    abin::Pose pose;
    pose.name = "stand";
    abin::KeyedPart one = Keys(1, 2, 2, 1);
    pose.parts = {abin::EncodeRD(one, {})};
    FetchDatabase d(kParts, kBones, {KeyedClip("packed", abin::kCodecRD, {abin::EncodeRD(keys, packed)}, 6.0f)}, {pose});
    ASSERT_TRUE(d.ok);
    Fetcher f(d, Zadivo::RAW, false);
    std::vector<SQTExt> out = Buffer();
    f.fs.GetSQTs(d.ClipId("packed"), 0.0f, 2.0f / 30.0f, 0, false, out.data());
    const abin::KeyBone& k = keys.keys[2 * 2 + 1];
    EXPECT_NEAR(out[1].mTrans.x, k.trans[0], 1.0f / 8191.0f);
    EXPECT_NEAR(out[1].mTrans.y, k.trans[1], 1.0f / 8191.0f);
    EXPECT_NEAR(out[1].mQuat.y, k.quat[1], 3e-3f);
    EXPECT_NEAR(out[1].mQuat.w, k.quat[3], 3e-3f);
    EXPECT_EQ(out[1].mScale.z, 1.0f);  // no scale data
    EXPECT_EQ(out[0].mTrans.x, keys.keys[2 * 2].trans[0]);  // bone 0 keeps floats

    out = Buffer();
    f.fs.GetSQTsForPose(d.PoseId("stand"), out.data());
    EXPECT_EQ(out[3].mTrans.y, one.keys[1].trans[1]);
    EXPECT_EQ(out[2].mQuat.y, one.keys[0].quat[1]);
    EXPECT_EQ(out[0].mQuat.x, 7.0f);
}

TEST(FetchSysCodecs, RawAndCompressedAgree) {
    const abin::KeyedPart body = Keys(0, 0, 2, 40), arms = Keys(1, 2, 2, 40);
    FetchDatabase d(kParts, kBones,
                    {KeyedClip("rd", abin::kCodecRD, {abin::EncodeRD(body, {}), abin::EncodeRD(arms, {})}, 40.0f),
                     KeyedClip("vbr", abin::kCodecVBR, {abin::EncodeVBR(body), abin::EncodeVBR(arms)}, 40.0f)});
    Fetcher raw(d, Zadivo::RAW, true), vbr(d, Zadivo::VBR, true);
    EXPECT_EQ(FetchSys::GetCodecType(abin::kCodecRD), Zadivo::RAW);
    EXPECT_EQ(FetchSys::GetCodecType(abin::kCodecVBR), Zadivo::VBR);
    EXPECT_EQ(FetchSys::GetCodecType(0x4142), Zadivo::All_Codecs);
    // Times whose frame pairs stay inside one 8-frame block (see below for a pair across blocks).
    for (float t : {0.0f, 0.3f, 0.45f, 0.9f, 1.29f}) {
        std::vector<SQTExt> a = Buffer(), b = Buffer();
        raw.fs.GetSQTs(d.ClipId("rd"), t * 0.5f, t, 0, true, a.data());
        vbr.fs.GetSQTs(d.ClipId("vbr"), t * 0.5f, t, 0, true, b.data());
        for (uint32_t bone = 0; bone < 4; ++bone) {
            SCOPED_TRACE(bone);
            EXPECT_NEAR(a[bone].mTrans.x, b[bone].mTrans.x, 0.1f);  // translations span 40 frames' worth
            EXPECT_NEAR(a[bone].mTrans.y, b[bone].mTrans.y, 0.01f);
            EXPECT_NEAR(a[bone].mQuat.y, b[bone].mQuat.y, 5e-3f);
            EXPECT_NEAR(a[bone].mQuat.w, b[bone].mQuat.w, 5e-3f);
            EXPECT_NEAR(a[bone].mScale.z, b[bone].mScale.z, 1e-3f);
        }
    }
    // Frames 15 and 16 lie in two blocks: the compressed codec decodes only the later block and
    // both frames of the pair are frame 16, the raw codec interpolates.
    std::vector<SQTExt> a = Buffer(), b = Buffer();
    raw.fs.GetSQTs(d.ClipId("rd"), 0.0f, 15.25f / 30.0f, 0, true, a.data());
    vbr.fs.GetSQTs(d.ClipId("vbr"), 0.0f, 15.25f / 30.0f, 0, true, b.data());
    EXPECT_NEAR(a[2].mTrans.x, 15.25f, 1e-3f);
    EXPECT_NEAR(b[2].mTrans.x, 16.0f, 0.1f);
}

}  // namespace
