#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/abin/AbinCodecs.h"
#include "tools/abin/AbinTool.h"
#include "tools/abin/AbinXml.h"
#include "tools/abin/AbinWriter.h"
#include "tools/abin/SkaterRig.h"

namespace {

namespace abin = corvalo::tools::abin;

std::string DumpText(const std::vector<uint8_t>& file, bool& ok) {
    std::FILE* f = std::tmpfile();
    ok = abin::Dump(file, f);
    std::string text(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

TEST(AbinToolTest, DumpListsChunksAndBones) {
    abin::AbinWriter w;
    w.SetName("Gameplay");
    abin::Hierarchy h;
    h.parents = {-1, 0};
    h.parts = {{"Body", 2, 0, true}};
    h.boneNames = {"root", "spine"};
    w.Add(h);
    abin::Clip c;
    c.name = "ollie";
    c.parts = {{0, {1, 2, 3, 4}}};
    w.Add(c);
    bool ok = false;
    const std::string text = DumpText(w.Build(), ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(text.find("database GAMEPLAY"), std::string::npos) << text;
    EXPECT_NE(text.find("clip"), std::string::npos);
    EXPECT_NE(text.find("OLLIE"), std::string::npos);
    EXPECT_NE(text.find("bone 1 parent 0 mirror 1 SPINE"), std::string::npos) << text;

    std::vector<uint8_t> broken = w.Build();
    broken[48 + 4 + 3] = 12;  // the hierarchy's chunk type
    EXPECT_EQ(DumpText(broken, ok), "");
    EXPECT_FALSE(ok);
}

// The description and the writer calls it stands for give the same bytes.
TEST(AbinToolTest, BuildFromDescriptionMatchesTheWriter) {
    const std::string desc = R"(<?xml version="1.0"?>
<abin name="Gameplay">
  <!-- skeleton first -->
  <hierarchy name="Skel" trajectory="0">
    <bone name="root" parent="-1" mirror="0"/>
    <bone name="arm_l" parent="0" mirror="2"/>
    <bone name="arm_r" parent="0" mirror="1"/>
    <part name="Body" bones="3" first="0" animated="1"/>
  </hierarchy>
  <clip name="ride" fps="25" frames="12" speed="1.5" loops="1" codec="0x41">
    <part hierarchy="0" body="0102a0FF"/>
    <attribute name="foot" type="3" begin="0.1" end="0.5" value="1" bone="arm_l"/>
    <attribute name="dir" type="1" begin="0" end="1" value="1, 0, 0, 0"/>
    <blendpose stream="lean" mirrored="lean_m"><key time="0" frame="0"/><key time="8191" frame="127"/></blendpose>
  </clip>
  <pose name="stand"><part hierarchy="0" body="09090909"/></pose>
  <physics name="ragdoll"><bone name="arm_l" mass="4" twist="0.5" swing="0.25"/></physics>
  <phaseblend name="move" attribute="speed"><child name="ride"/><child name="ride"/></phaseblend>
  <switch name="sw" key="stance"><child name="ride" value="regular"/><child name="move" value="goofy"/></switch>
  <sequence name="seq" looping="1"><child name="sw"/></sequence>
  <blendspace name="space"><child name="ride"/></blendspace>
  <blendspace name="line"><child name="ride"/><child name="move"/>
    <set name="set" dims="lean"><volume anims="1 0" heights="1 2" normals="-1 0 1 0" rows="0 1 1 1"/></set>
  </blendspace>
</abin>
)";
    abin::AbinWriter w;
    w.SetName("Gameplay");
    abin::Hierarchy h;
    h.name = "Skel";
    h.hasTrajectory = false;
    h.parents = {-1, 0, 0};
    h.mirrors = {0, 2, 1};
    h.parts = {{"Body", 3, 0, true}};
    h.boneNames = {"root", "arm_l", "arm_r"};
    w.Add(h);
    abin::Clip c;
    c.name = "ride";
    c.codec = 0x41;
    c.fps = 25.0f, c.frames = 12.0f, c.baseSpeed = 1.5f, c.loops = true;
    c.parts = {{0, {0x01, 0x02, 0xA0, 0xFF}}};
    c.attributes = {{"foot", 0.1f, 0.5f, 3, {1.0f}, "arm_l"}, {"dir", 0.0f, 1.0f, 1, {1, 0, 0, 0}, ""}};
    c.blendPoseParts = {{"lean", "lean_m", {{0, 0}, {8191, 127}}}};
    w.Add(c);
    w.Add(abin::Pose{"stand", {{0, {9, 9, 9, 9}}}});
    w.Add(abin::PhysicsParams{"ragdoll", {{"arm_l", 4.0f, 0.5f, 0.25f}}});
    w.Add(abin::Node{abin::NodeKind::PhaseBlend, "move", {"ride", "ride"}, {"", ""}, "speed", false});
    w.Add(abin::Node{abin::NodeKind::Switch, "sw", {"ride", "move"}, {"regular", "goofy"}, "stance", false});
    w.Add(abin::Node{abin::NodeKind::Sequence, "seq", {"sw"}, {""}, "", true});
    w.Add(abin::Node{abin::NodeKind::BlendSpace, "space", {"ride"}, {""}, "", false});
    abin::BlendVolume line;
    line.anims = {1, 0}, line.heights = {1.0f, 2.0f}, line.normals = {{-1.0f, 0.0f}, {1.0f, 0.0f}};
    line.rows = {{0.0f, 1.0f}, {1.0f, 1.0f}};
    w.Add(abin::Node{abin::NodeKind::BlendSpace, "line", {"ride", "move"}, {"", ""}, "", false}, {{"set", {"lean"}, {line}}});

    std::vector<uint8_t> built;
    std::string error;
    ASSERT_TRUE(abin::BuildFromDescription(desc, built, error)) << error;
    EXPECT_EQ(built, w.Build());
    bool ok = false;
    EXPECT_NE(DumpText(built, ok).find("RAGDOLL"), std::string::npos);
    EXPECT_TRUE(ok);  // and the game's reader takes it

    ASSERT_TRUE(abin::BuildFromDescription(R"(<abin header="none"><pose name="p"/></abin>)", built, error)) << error;
    abin::AbinWriter bare;
    bare.NoFileHeader();
    bare.Add(abin::Pose{"p", {}});
    EXPECT_EQ(built, bare.Build());
}

TEST(AbinToolTest, FaultyDescriptionsAreRefused) {
    struct Case {
        const char* desc;
        const char* message;  // part of the error
    } cases[] = {
        {"", "malformed"},
        {"<abin><clip name=\"a\">", "malformed"},
        {"<anim/>", "<anim>"},
        {"<abin header=\"yes\"/>", "header"},
        {"<abin><movie name=\"a\"/></abin>", "<movie>"},
        {"<abin><clip name=\"a\" fps=\"fast\"/></abin>", "fps"},
        {"<abin><clip name=\"a\" codec=\"12x\"/></abin>", "codec"},
        {"<abin><clip name=\"a\"><part body=\"abc\"/></clip></abin>", "hex"},
        {"<abin><clip name=\"a\"><part body=\"zz\"/></clip></abin>", "hex"},
        {"<abin><clip name=\"a\"><attribute type=\"7\"/></clip></abin>", "type"},
        {"<abin><pose name=\"a\"><blendpose/></pose></abin>", "<blendpose>"},
        {"<abin><sequence name=\"s\"><child name=\"a\"><child name=\"b\"/></child></sequence></abin>", "<child>"},
        {"<abin><hierarchy><bone parent=\"-1\"/><child/></hierarchy></abin>", "<child>"},
        {"<abin><clip name=\"a\"><keyed bones=\"2\"><key bone=\"2\"/></keyed></clip></abin>", "beyond"},
        {"<abin><clip name=\"a\"><keyed bones=\"1\"><key q=\"0 0 1\"/></keyed></clip></abin>", "four"},
        {"<abin><clip name=\"a\"><keyed bones=\"0\"/></clip></abin>", "bones"},
        {"<abin><clip name=\"a\"><keyed bones=\"2\" weights=\"1\"/></clip></abin>", "weight"},
        {"<abin><clip name=\"a\" traj=\"1 2\"/></abin>", "traj"},
        {"<abin><blendspace name=\"b\"><set dims=\"x\"><volume anims=\"0\" heights=\"1 1\" normals=\"1 0 1 0\" rows=\"0 1 1 1\"/></set></blendspace></abin>", "D + 1"},
        {"<abin><phaseblend name=\"p\"><set dims=\"x\"/></phaseblend></abin>", "<set>"},
        {"<abin><skaterrig/><clip name=\"a\"><keyed><key bone=\"Tail\"/></keyed></clip></abin>", "not a bone"},
        {"<abin><skaterrig parts=\"hands\"/></abin>", "parts"},
        {"<abin><clip name=\"a\"><keyed bones=\"2\"><key bone=\"Hips\"/></keyed></clip></abin>", "not a bone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(abin::BuildFromDescription(c.desc, out, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
    }
}

TEST(AbinToolTest, KeyedPartsAreEncodedWithTheirChunksCodec) {
    const std::string desc =
        "<abin name=\"K\"><hierarchy><bone parent=\"-1\"/><bone parent=\"0\"/>"
        "<part name=\"Body\" bones=\"2\" first=\"0\"/></hierarchy>"
        "<clip name=\"v\" frames=\"9\" codec=\"VBR\" traj=\"1 2 3\"><keyed bones=\"2\">"
        "<key frame=\"0\" bone=\"1\" t=\"0 1 0\"/><key frame=\"8\" bone=\"1\" t=\"0 3 0\" q=\"0 1 0 0\"/>"
        "</keyed></clip>"
        "<clip name=\"r\" frames=\"4\" codec=\"RD\"><keyed bones=\"2\" packrot=\"1\" scale=\"0\">"
        "<key frame=\"2\" bone=\"0\" t=\"5 0 0\"/></keyed></clip>"
        "<pose name=\"pv\" codec=\"VBR\"><keyed bones=\"2\"><key frame=\"0\" bone=\"1\" t=\"0 1 0\"/></keyed></pose>"
        "<pose name=\"pr\"><keyed bones=\"2\"><key frame=\"0\" bone=\"1\" t=\"0 1 0\"/></keyed></pose></abin>";
    abin::AbinWriter fromText;
    std::string error;
    ASSERT_TRUE(abin::ReadDescription(desc, fromText, error)) << error;

    abin::AbinWriter byHand;
    byHand.SetName("K");
    abin::Hierarchy h;
    h.parents = {-1, 0};
    h.boneNames = {"", ""};
    h.parts = {{"Body", 2, 0, true}};
    byHand.Add(h);
    abin::SparseKey a, b, c;
    a.frame = 0, a.bone = 1, a.value.trans[1] = 1.0f;
    b.frame = 8, b.bone = 1, b.value.trans[1] = 3.0f, b.value.quat[1] = 1.0f, b.value.quat[3] = 0.0f;
    abin::Clip v;
    v.name = "v", v.frames = 9, v.codec = abin::kCodecVBR;
    v.trajTrans[0] = 1, v.trajTrans[1] = 2, v.trajTrans[2] = 3;
    v.parts = {abin::EncodeVBR(abin::FromSparseKeys(0, 0, 2, 9, {a, b}))};
    byHand.Add(v);
    c.frame = 2, c.bone = 0, c.value.trans[0] = 5.0f;
    abin::Clip r;
    r.name = "r", r.frames = 4, r.codec = abin::kCodecRD;
    r.parts = {abin::EncodeRD(abin::FromSparseKeys(0, 0, 2, 4, {c}), {true, false, false})};
    byHand.Add(r);
    // A pose takes the codec it names, the raw one by default (with no codec word).
    byHand.Add(abin::Pose{"pv", {abin::EncodeVBR(abin::FromSparseKeys(0, 0, 2, 1, {a}))}, abin::kCodecVBR});
    byHand.Add(abin::Pose{"pr", {abin::EncodeRD(abin::FromSparseKeys(0, 0, 2, 1, {a}), {})}});
    EXPECT_EQ(fromText.Build(), byHand.Build());
}

// <skaterrig/> writes the rig writer's hierarchy and physics records; keys then name its bones, a
// keyed part without a range spans the hierarchy's part, and the named bind pose follows the rig.
TEST(AbinToolTest, TheSkaterRigElementGivesTheRigAndItsBoneNames) {
    const abin::SkaterRig rig = abin::MakeSkaterRig();
    const auto& names = rig.hierarchy.boneNames;
    const uint32_t hips = uint32_t(std::find(names.begin(), names.end(), "Hips") - names.begin());
    const uint32_t toe = uint32_t(std::find(names.begin(), names.end(), "RightToeBase") - names.begin());
    ASSERT_LT(hips, names.size());
    ASSERT_LT(toe, names.size());
    const uint32_t bones = uint32_t(rig.hierarchy.parents.size());

    const std::string desc =
        "<abin name=\"Skater\"><skaterrig codec=\"VBR\"/>"
        "<clip name=\"push\" frames=\"3\" codec=\"VBR\"><keyed hierarchy=\"0\">"
        "<key frame=\"0\" bone=\"Hips\" t=\"0 -0.12 0\"/><key frame=\"2\" bone=\"RightToeBase\" t=\"0 0 0.1\"/>"
        "<key frame=\"1\" bone=\"3\" t=\"1 0 0\"/>"
        "</keyed></clip></abin>";
    abin::AbinWriter fromText;
    std::string error;
    ASSERT_TRUE(abin::ReadDescription(desc, fromText, error)) << error;

    abin::AbinWriter byHand;
    byHand.SetName("Skater");
    byHand.Add(rig.hierarchy);
    byHand.Add(rig.physics);
    abin::SparseKey a, b, c;
    a.frame = 0, a.bone = hips, a.value.trans[1] = -0.12f;
    b.frame = 2, b.bone = toe, b.value.trans[2] = 0.1f;
    c.frame = 1, c.bone = 3, c.value.trans[0] = 1.0f;
    abin::Clip clip;
    clip.name = "push", clip.frames = 3, clip.codec = abin::kCodecVBR;
    clip.parts = {abin::EncodeVBR(abin::FromSparseKeys(0, 0, bones, 3, {a, b, c}))};
    byHand.Add(clip);
    EXPECT_EQ(fromText.Build(), byHand.Build());

    // With a pose named, the bind pose comes after the physics records, and the game takes the file.
    std::vector<uint8_t> withPose;
    ASSERT_TRUE(abin::BuildFromDescription("<abin name=\"Skater\"><skaterrig codec=\"VBR\" pose=\"rig_Tpose\"/></abin>",
                                           withPose, error))
        << error;
    bool ok = false;
    const std::string text = DumpText(withPose, ok);
    EXPECT_TRUE(ok) << text;
    EXPECT_NE(text.find("RIG_TPOSE"), std::string::npos) << text;
    EXPECT_NE(text.find("PHYS_TPOSE"), std::string::npos) << text;

    // The presentation's parts follow "Body" over the same bones, each a contiguous range.
    std::vector<uint8_t> presentation;
    ASSERT_TRUE(abin::BuildFromDescription("<abin name=\"P\"><skaterrig codec=\"VBR\" parts=\"presentation\"/></abin>",
                                           presentation, error))
        << error;
    const std::string listed = DumpText(presentation, ok);
    EXPECT_TRUE(ok) << listed;
    EXPECT_NE(listed.find("9 parts"), std::string::npos) << listed;
    abin::Hierarchy h = abin::MakeSkaterRig().hierarchy;
    abin::AddPresentationParts(h);
    const struct {
        const char *part, *first;
        uint32_t bones;
    } parts[] = {{"Torso", "Hips", 5},      {"Head", "Neck", 3},
                 {"Arms", "LeftShoulder", 14}, {"Legs", "LeftUpLeg", 10},  // with their twist bones
                 {"Skateboard", "Skateboard_Root", 1}, {"Skateboard_Trucks", "Truck_Front", 2},
                 {"LeftHand", "LeftHand", 1}, {"RightHand", "RightHand", 1}};
    ASSERT_EQ(h.parts.size(), 9u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(parts[i].part);
        EXPECT_EQ(h.parts[i + 1].name, parts[i].part);
        EXPECT_EQ(h.parts[i + 1].nbBones, parts[i].bones);
        EXPECT_EQ(h.boneNames[h.parts[i + 1].firstBone], parts[i].first);
    }
}

TEST(AbinToolTest, SparseKeysAreInterpolatedAndHeld) {
    abin::SparseKey a, b;
    a.frame = 2, a.bone = 0, a.value.trans[0] = 2.0f;
    b.frame = 6, b.bone = 0, b.value.trans[0] = 6.0f, b.value.scale[1] = 3.0f;
    b.value.quat[2] = -1.0f, b.value.quat[3] = 0.0f;  // a half turn about -z
    const abin::KeyedPart p = abin::FromSparseKeys(0, 0, 2, 9, {b, a});
    struct Case {
        uint32_t frame;
        float x, sy;
    } cases[] = {{0, 2.0f, 1.0f}, {2, 2.0f, 1.0f}, {3, 3.0f, 1.5f}, {5, 5.0f, 2.5f}, {6, 6.0f, 3.0f}, {8, 6.0f, 3.0f}};
    for (const Case& k : cases) {
        const abin::KeyBone& key = p.keys[k.frame * 2];
        EXPECT_FLOAT_EQ(key.trans[0], k.x) << k.frame;
        EXPECT_FLOAT_EQ(key.scale[1], k.sy) << k.frame;
        const float len = std::sqrt(key.quat[2] * key.quat[2] + key.quat[3] * key.quat[3]);
        EXPECT_NEAR(len, 1.0f, 1e-6f) << k.frame;
    }
    EXPECT_NEAR(p.keys[4 * 2].quat[3], std::sqrt(0.5f), 1e-6f);  // halfway: 90 degrees of the 180
    EXPECT_EQ(p.keys[5 * 2 + 1].quat[3], 1.0f);                   // bone 1 has no keys
}

}  // namespace
