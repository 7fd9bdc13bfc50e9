// The character animation saver over a two-bone skeleton: a three-frame recording, written
// through the presentation's calls and stepped by its own clock, byte for byte; an inverted range
// refused with the presentation's clock left in place.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZadivoFormat/DataFormat.h"
#include "code/scene/sys/CharacterAnimSaver.h"

namespace {

using namespace Vyk::Scene;

struct FakeClock : DataSystem::ITimeController {
    TimeInfo GetCurrentTime() const override { return {}; }
    void Update(float) override {}
    bool IsInReplay() const override { return false; }
};

struct FakeHost : ICharacterAnimSaverHost {
    alignas(4) uint8_t hierarchy[8 + 16 + 2 * 20] = {};
    DataSystem::ITimeController* clock = nullptr;
    uint32_t swaps = 0;
    FakeHost() {
        auto* h = reinterpret_cast<Zadivo::HierarchyData*>(hierarchy);
        h->mNbBones = 2;
        h->mNbParts = 0;
        auto* names = const_cast<Util::StoredFastString<30>*>(h->GetNames());
        names[0].Set(Util::FastString<30>("Hips"));
        names[1].Set(Util::FastString<30>("Spine"));
    }
    const Zadivo::HierarchyData* GetSkaterHierarchy() const override {
        return reinterpret_cast<const Zadivo::HierarchyData*>(hierarchy);
    }
    DataSystem::DataMan* GetDataMan() const override { return nullptr; }
    DataSystem::ITimeController* SwapClock(DataSystem::ITimeController* c) override {
        ++swaps;
        DataSystem::ITimeController* held = clock;
        clock = c;
        return held;
    }
};

SaverMatrix Translation(float x, float y, float z) {
    return SaverMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z);
}

void Be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (24 - 8 * i)));
}
void BeMatrix(std::vector<uint8_t>& out, float x, float y, float z) {
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    for (float f : m) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Be32(out, bits);
    }
}

TEST(CharacterAnimSaver, ThreeFramesRecordedByteForByteAndAnInvertedRangeRefused) {
    FakeHost host;
    FakeClock game;
    host.clock = &game;
    CharacterAnimSaver saver;
    saver.SetHost(&host);
    EXPECT_FALSE(saver.SaveReplaySkaterAnim(12, 10));
    EXPECT_FALSE(saver.IsSaving());
    EXPECT_EQ(host.swaps, 0u) << "the presentation's clock kept";

    ASSERT_TRUE(saver.SaveReplaySkaterAnim(10, 12));
    EXPECT_FALSE(saver.SaveReplaySkaterAnim(10, 12)) << "one recording at a time";
    auto* clock = dynamic_cast<CASSTimeController*>(host.clock);
    ASSERT_NE(clock, nullptr);
    std::vector<uint32_t> framesShown;
    for (int pass = 0; pass < 8 && saver.IsSaving(); ++pass) {
        clock->Update(1.0f / 60.0f);
        const uint32_t frame = clock->GetCurrentTime()._frame;
        framesShown.push_back(frame);
        const float f = float(frame);
        const SaverMatrix bones[2] = {Translation(f, 1, 0), Translation(f, 2, 0)};
        saver.SaveFrameBegin();
        saver.SavePoseBuffer(Translation(f, 0, -1), bones, 2);
        if (!(pass == 1 && framesShown.size() == 2)) saver.SaveFrameEnd();  // one frame drawn twice before its end
    }
    EXPECT_EQ(framesShown, (std::vector<uint32_t>{10, 11, 11, 12})) << "the clock waits for the frame's end";
    EXPECT_FALSE(saver.IsSaving());
    EXPECT_EQ(host.clock, &game) << "the presentation's clock back";

    std::vector<uint8_t> expected;
    Be32(expected, 0x616E6D64u);
    Be32(expected, 1);
    Be32(expected, 2);
    Be32(expected, 3);
    for (const char* name : {"HIPS", "SPINE"}) {
        char field[32] = {};
        std::strncpy(field, name, sizeof field - 1);
        expected.insert(expected.end(), field, field + 32);
    }
    for (float f : {10.0f, 11.0f, 12.0f}) {
        BeMatrix(expected, f, 0, -1);
        BeMatrix(expected, f, 1, 0);
        BeMatrix(expected, f, 2, 0);
    }
    EXPECT_EQ(saver.GetLastRecording(), expected);
}

}  // namespace
