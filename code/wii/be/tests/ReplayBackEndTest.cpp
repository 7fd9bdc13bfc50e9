#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/be/tests/BackEndFixture.h"
#include "scaffold/ByteStream.h"
#include "scaffold/Crc.h"

namespace {

using namespace Vyk::BE;

class ReplayBackEndTest : public betest::BackEndTest {
protected:
    ReplayBackEnd& Replays() { return M<ReplayBackEnd>(); }
};

// Five records as the replay file keeps them, each after its CRC.
std::vector<uint8_t> Stored(const tReplayContextData (&records)[ReplayBackEnd::kNumReplays]) {
    std::vector<uint8_t> bytes;
    for (const tReplayContextData& r : records) {
        const uint32_t crc = Vyk::GetCRC(&r, sizeof r);
        const uint8_t head[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
        bytes.insert(bytes.end(), head, head + 4);
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        bytes.insert(bytes.end(), p, p + sizeof r);
    }
    return bytes;
}

TEST_F(ReplayBackEndTest, ContextsAreFilledWithTheirNameCutAndOnlyForTheFiveSlots) {
    ASSERT_TRUE(Replays().SaveReplayContextData(3, "A NAME FAR LONGER THAN THE FIELD", 7, eCharacter_Custom, 10, 90));
    const tReplayContextData& r = *Replays().GetContext(3);
    EXPECT_EQ(std::string(r.name), "A NAME FAR LONGER THAN ");
    EXPECT_EQ(std::strlen(r.name), ReplayBackEnd::kNameChars);
    EXPECT_EQ(int32_t(r.level), 7);
    EXPECT_EQ(int32_t(r.character), int32_t(eCharacter_Custom));
    EXPECT_EQ(int32_t(r.startMarkerFrame), 10);
    EXPECT_EQ(int32_t(r.endMarkerFrame), 90);
    const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r) + 40);
    EXPECT_EQ(bytes[24], 0);
    EXPECT_EQ(bytes[27], 7) << "stored big-endian";
    EXPECT_FALSE(Replays().SaveReplayContextData(5, "X", 0, 0, 0, 0));
    EXPECT_FALSE(Replays().SaveReplayContextData(-1, "X", 0, 0, 0, 0));
    EXPECT_FALSE(Replays().ResetReplay(5));
    ASSERT_TRUE(Replays().ResetReplay(3));
    EXPECT_EQ(Replays().GetContext(3)->name[0], 0);
    EXPECT_EQ(Replays().GetContext(5), nullptr);
}

TEST_F(ReplayBackEndTest, ContextChecks) {
    struct Case {
        const char* what;
        int32_t level, character, start, end;
        bool terminated;
        bool valid;
    };
    const Case cases[] = {
        {"empty slot", 0, 0, 0, 0, true, true},
        {"last level and character", 20, 17, 5, 5, true, true},
        {"level 21", 21, 1, 0, 10, true, false},
        {"level -1", -1, 1, 0, 10, true, false},
        {"character 18", 3, 18, 0, 10, true, false},
        {"start after end", 3, 1, 11, 10, true, false},
        {"negative start", 3, 1, -1, 10, true, false},
        {"name without terminator", 3, 1, 0, 10, false, false},
    };
    for (const Case& c : cases) {
        tReplayContextData r{};
        std::memset(r.name, c.terminated ? 0 : 'A', sizeof r.name);
        r.level = c.level;
        r.character = c.character;
        r.startMarkerFrame = c.start;
        r.endMarkerFrame = c.end;
        EXPECT_EQ(ReplayBackEnd::ContextIsValid(r), c.valid) << c.what;
    }
}

TEST_F(ReplayBackEndTest, ARefusedRecordCostsOnlyItsOwnSlot) {
    tReplayContextData records[ReplayBackEnd::kNumReplays] = {};
    for (int32_t i = 0; i < ReplayBackEnd::kNumReplays; ++i) {
        std::snprintf(records[i].name, sizeof records[i].name, "RUN %d", i);
        records[i].level = i;
        records[i].endMarkerFrame = 100 * (i + 1);
    }
    std::vector<uint8_t> bytes = Stored(records);
    bytes[2 * 44 + 10] ^= 0x20;  // record 2's name, its CRC left as it was
    records[4].level = 25;       // record 4 re-signed but out of range
    const std::vector<uint8_t> resigned = Stored(records);
    std::copy(resigned.begin() + 4 * 44, resigned.end(), bytes.begin() + 4 * 44);
    Replays().SaveReplayContextData(2, "OLD", 1, 1, 0, 1);
    Vyk::ByteStream stream;
    stream.Attach(static_cast<const void*>(bytes.data()), uint32_t(bytes.size()));
    uint32_t refused = 0;
    EXPECT_FALSE(Replays().LoadData(stream, &refused));
    EXPECT_EQ(refused, (1u << 2) | (1u << 4));
    EXPECT_EQ(std::string(Replays().GetContext(1)->name), "RUN 1") << "the records before load";
    EXPECT_EQ(std::string(Replays().GetContext(3)->name), "RUN 3") << "and so do the ones after";
    EXPECT_EQ(Replays().GetContext(2)->name[0], 0) << "a refused record is emptied";
    EXPECT_EQ(int32_t(Replays().GetContext(4)->level), 0);
    EXPECT_EQ(stream.GetPos(), 5u * 44);

    Vyk::ByteStream shortStream;
    shortStream.Attach(static_cast<const void*>(bytes.data()), 100);
    EXPECT_FALSE(Replays().LoadData(shortStream));
}

}  // namespace
