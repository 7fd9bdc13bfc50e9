#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VAZ/VazElements.h"
#include "VAZ/VazMaths.h"
#include "VAZ/VazTake.h"
#include "tools/vaz/VazTool.h"

namespace {

using corvalo::tools::vaz::Build;
using corvalo::tools::vaz::Dump;

std::string DiscSource() {
    std::ifstream in(std::string(CORVALO_DISC_SOURCES) + "/scene/vaz.xml", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string OneTake(const std::string& channels, const char* length = "2") {
    return std::string("<vaz><context name=\"Generic\"><group name=\"g\"><take length=\"") + length + "\">" + channels +
           "</take></group></context></vaz>";
}

// The first take of a one-take file: past the file head, the context head and the record head.
const VAZ::VARAravIdud& FirstTake(const std::vector<uint8_t>& file) {
    return *reinterpret_cast<const VAZ::VARAravIdud*>(file.data() + 8 + 8 + 16);
}

TEST(VazTool, TheDiscSourceDumpsToADescriptionThatBuildsTheSameBytes) {
    const std::string source = DiscSource();
    ASSERT_FALSE(source.empty());
    std::vector<uint8_t> file, again;
    std::string error, text, text2;
    ASSERT_TRUE(Build(source, file, error)) << error;
    ASSERT_TRUE(Dump(file, text, error)) << error;
    ASSERT_TRUE(Build(text, again, error)) << error << "\n" << text;
    EXPECT_EQ(again, file);
    ASSERT_TRUE(Dump(again, text2, error));
    EXPECT_EQ(text2, text);

    // The dump lists the source's takes by context and name hash.
    char handle[16];
    for (const char* name : {"Shake_Default", "Shake_Jog", "Shake_Still", "Shake_WalkFast", "Shake_WalkSlow", "london_intro_nis",
                             "TestFlythrough1", "demo_race_decline_nis", "pro_nis_01", "tellon_contest_intro", "ViewScene",
                             "demo_film_reel"}) {
        std::snprintf(handle, sizeof handle, "%#010x", VAZ::StringHash(name));
        EXPECT_NE(text.find(std::string("<group handle=\"") + handle + "\">"), std::string::npos) << name;
    }
    for (const char* context : {"Shake", "NIS_Flythrough", "NIS_Vyk", "NIS_ProIntro", "NIS_ProChallenge", "NIS_Extras"})
        EXPECT_NE(text.find(std::string("<context name=\"") + context + "\">"), std::string::npos);
    size_t takes = 0;
    for (size_t p = text.find("<take "); p != std::string::npos; p = text.find("<take ", p + 1)) ++takes;
    EXPECT_EQ(takes, 13u);
    EXPECT_NE(text.find("<take length=\"6\">"), std::string::npos);
}

// The game's event channels as a take carries them: photo shots and a jump on the freeze
// channel, sixteen overlay ids, and the four sound channels (18-21) with their commands and ids;
// every value reads back from the take as written, and the dump builds the same bytes.
TEST(VazTool, EventChannelsKeepTheirValues) {
    std::string overlays = "<channel name=\"OVERLAY\">", keys;
    for (int id = 0; id < 16; ++id) {
        overlays += "<interval" + (id ? " start=\"" + std::to_string(id / 16.0) + "\"" : std::string()) + " OVERLAY=\"" +
                    std::to_string(id) + "\"/>";
        keys += "<key/>";
    }
    overlays += keys + "<key/></channel>";
    const std::string channels =
        overlays +
        "<channel name=\"FREEZE\"><interval FREEZE_ACTIVE=\"4\" FREEZE_FRAME=\"3\"/><interval start=\"0.5\" FREEZE_ACTIVE=\"7\" "
        "FREEZE_FRAME=\"10000\"/><key/><key/><key/></channel>"
        "<channel name=\"AUDIO_EFFECT\"><interval AUDIO_EFFECT_CMD=\"3\" AUDIO_EFFECT_ID=\"65535\"/><key/><key/></channel>"
        "<channel name=\"AUDIO_MUSIC\"><interval AUDIO_MUSIC_CMD=\"1\" AUDIO_MUSIC_ID=\"7\"/><key/><key/></channel>"
        "<channel name=\"AUDIO_SPEECH\"><interval AUDIO_SPEECH_CMD=\"1\" AUDIO_SPEECH_SPEECHID=\"255\"/><key/><key/></channel>"
        "<channel name=\"AUDIO_POST\"><interval AUDIO_POST_CMD=\"1\" AUDIO_POST_ID=\"5001\"/><key/><key/></channel>";
    std::vector<uint8_t> file, again;
    std::string error, text;
    ASSERT_TRUE(Build(OneTake(channels), file, error)) << error;
    ASSERT_TRUE(Dump(file, text, error)) << error;
    ASSERT_TRUE(Build(text, again, error)) << error;
    EXPECT_EQ(again, file);
    VAZ::DAVAvidivuZozudev registry;
    VAZ::DAVAvidivuZozudev* const kept = VAZ::TheDAVAvidivuZozudev;
    VAZ::TheDAVAvidivuZozudev = &registry;
    registry.InitVAZDescriptions();
    VAZ::ZUZAruz take;
    take.SetData(&FirstTake(file), 0.0f);
    EXPECT_EQ(take.Channels[VAZ::CHANNEL_OVERLAY].nIntervals, 16);
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(take.GetValueInt(VAZ::OVERLAY, k), int32_t(k));
    const struct {
        uint32_t element, interval;
        int32_t value;
    } values[] = {{VAZ::FREEZE_ACTIVE, 0, 4},        {VAZ::FREEZE_FRAME, 0, 3},          {VAZ::FREEZE_ACTIVE, 1, 7},
                  {VAZ::FREEZE_FRAME, 1, 10000},     {VAZ::AUDIO_EFFECT_CMD, 0, 3},      {VAZ::AUDIO_EFFECT_ID, 0, 65535},
                  {VAZ::AUDIO_MUSIC_ID, 0, 7},       {VAZ::AUDIO_SPEECH_SPEECHID, 0, 255}, {VAZ::AUDIO_POST_ID, 0, 5001}};
    for (const auto& v : values) EXPECT_EQ(take.GetValueInt(v.element, v.interval), v.value) << v.element << "/" << v.interval;
    take.SetData(nullptr, 0.0f);
    VAZ::TheDAVAvidivuZozudev = kept;
}

TEST(VazTool, FieldsAreWrittenMostSignificantBitFirstAndPaddedToWords) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Build(OneTake("<channel name=\"SHAKE\"><interval SHAKE_TYPE=\"1\"/><interval start=\"0.25\" SHAKE_TYPE=\"2\"/>"
                              "<interval start=\"0.5\" key=\"1\" SHAKE_TYPE=\"3\"/><key/><key/><key/></channel>"),
                      file, error))
        << error;
    const VAZ::VARAravIdud& take = FirstTake(file);
    EXPECT_EQ(uint16_t(take.ElementCounts[VAZ::SHAKE].nIntervals), 3);
    EXPECT_EQ(uint16_t(take.ElementCounts[VAZ::SHAKE].nKeys), 3);
    EXPECT_EQ(uint16_t(take.KeyIndices(VAZ::SHAKE)[0]), 1);
    EXPECT_EQ(uint16_t(take.Parameters(VAZ::SHAKE)[0]), 16384);  // 0.25 × 65535 = 16383.75, halves up
    EXPECT_EQ(uint16_t(take.Parameters(VAZ::SHAKE)[1]), 32768);  // 32767.5 rounds up
    const uint8_t* type = take.ElementData(VAZ::SHAKE_TYPE);
    // 00001 00010 00011, then zeros to the end of the word.
    EXPECT_EQ(type[0], 0x08);
    EXPECT_EQ(type[1], 0x86);
    EXPECT_EQ(type[2], 0x00);
    EXPECT_EQ(take.ComputeActualSize() % 4, 0u);
    EXPECT_EQ(file.size(), 8 + 8 + 16 + take.ComputeActualSize());
}

TEST(VazTool, QuantisedValuesTakeTheNearestCodeHalvesUp) {
    VAZ::DAVAvidivuZozudev registry;
    for (VAZ::RARAredezoZuda& d : registry.mElementDescs) d.Init();
    const VAZ::RARAredezoZuda& lens = registry.mElementDescs[VAZ::LENS_LENGTH];
    EXPECT_EQ(lens.Quantise(24.0f), uint32_t(lens.fQuantSlotsLo));  // the default is a code of its own
    EXPECT_EQ(lens.Quantise(10.0f), 0u);
    EXPECT_EQ(lens.Quantise(500.0f), 511u);
    for (float v = 10.0f; v <= 500.0f; v += 3.7f) {
        const uint32_t code = lens.Quantise(v);
        EXPECT_NEAR(lens.GetValue(code).f, v, 490.0f / 511.0f) << v;
        EXPECT_EQ(lens.Quantise(lens.GetValue(code).f), code) << v;
    }
}

TEST(VazTool, DescriptionsThatCannotBeATakeAreRefused) {
    struct Case {
        const char* channels;
        const char* message;
    };
    const Case cases[] = {
        {"<channel name=\"NOPE\"/>", "no channel named NOPE"},
        {"<channel name=\"MAIN\"><interval/><key/></channel>", "needs 2 keys"},
        {"<channel name=\"MAIN\"><interval/><interval start=\"0.3\" key=\"2\"/><interval start=\"0.6\"/><key/><key/><key/></channel>",
         "past the last segment"},
        {"<channel name=\"MAIN\"><interval/><interval start=\"0.6\"/><interval start=\"0.3\"/><key/><key/><key/></channel>",
         "out of order"},
        {"<channel name=\"MAIN\"><interval/><interval/><key/><key/></channel>", "needs a start"},
        {"<channel name=\"MAIN\"><interval/><key LENS_LENGTH=\"600\"/><key/></channel>", "outside its range"},
        {"<channel name=\"MAIN\"><interval AVATAR_EYE=\"32\"/><key/><key/></channel>", "does not fit 5 bits"},
        {"<channel name=\"MAIN\"><interval SPACE_EYE=\"Orbit\"/><key/><key/></channel>", "not a number or value name"},
        {"<channel name=\"MAIN\"><interval EYE_X=\"1\"/><key/><key/></channel>", "no interval element"},
        {"<channel name=\"MAIN\"/><channel name=\"MAIN\"/>", "given twice"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(Build(OneTake(c.channels), file, error)) << c.channels;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.channels << ": " << error;
    }
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(Build("<vaz><context name=\"Generic\">", file, error));
    EXPECT_FALSE(Build("<vaz><context name=\"Nowhere\"/></vaz>", file, error));
    EXPECT_TRUE(Build("<vaz><context chunk=\"0x80000077\"/></vaz>", file, error)) << error;
}

TEST(VazTool, DumpRefusesFilesThatAreNotWhole) {
    std::vector<uint8_t> file;
    std::string error, text;
    ASSERT_TRUE(Build(OneTake("<channel name=\"MAIN\"><interval/><key/><key/></channel>"), file, error));
    std::vector<uint8_t> cut(file.begin(), file.end() - 4);
    EXPECT_FALSE(Dump(cut, text, error));
    std::vector<uint8_t> lying = file;
    lying[8 + 8 + 12] = 2;  // two takes in a record that holds one
    EXPECT_FALSE(Dump(lying, text, error));
    EXPECT_NE(error.find("take 1"), std::string::npos) << error;
}

}  // namespace
