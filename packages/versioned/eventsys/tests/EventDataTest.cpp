#include <gtest/gtest.h>

#include <cstring>

#include "EventSystemFixture.h"
#include "eventsys/EventData.h"
#include "eventsys/EventSequencer.h"
#include "ztcore/ConsoleAddress.h"
#include "platform/os/OSMemory.h"
#include <new>

namespace {

using EventSys::Pipe::Data;
using EventSys::Pipe::Group;

TEST(EventDataTest, ResolversAreSortedByTagAndRegisteredOnce) {
    eventsys_test::EnsureEventSystem();
    const uint32_t expected[] = {0x65412020, 0x65452020, 0x65532020, 0x65542020, 0x656C2020, 0x73662020};
    ASSERT_EQ(EventSys::Data::gNumResolvers, 6);
    EXPECT_TRUE(EventSys::Data::gResolversSorted);
    EventSys::Data::InitResolvers();
    ASSERT_EQ(EventSys::Data::gNumResolvers, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(EventSys::Data::gDataResolverMap[i].fTag, expected[i]);
    EXPECT_EQ(EventSys::Data::FindResolver(0x65452020), &EventSys::Data::EventSeqEngineResolver);
    EXPECT_EQ(EventSys::Data::FindResolver(0x12345678), nullptr);
}

TEST(EventDataTest, WellKnownNamesAreHashed) {
    EXPECT_EQ(EventSequencer::gCreateStimulus, EventSys::Hash32("create"));
    EXPECT_EQ(EventSequencer::gStimulusResult, EventSys::Hash32("result"));
    EXPECT_STREQ(EventSys::Data::kEventSeq_UnloadAction, "unload");
    for (const auto& table : EventSys::Internal::gFunctions) EXPECT_TRUE(table.empty());
    EXPECT_EQ(EventSequencer::gInstanceMap, nullptr);  // the sequencer is off by default
}

// A group with its array embedded right after it: no sub-groups, data records, then their data.
struct Image {
    alignas(16) uint8_t bytes[512] = {};
    Group& group() { return *reinterpret_cast<Group*>(bytes); }
    Data& record(int i) { return reinterpret_cast<Data*>(bytes + 16)[i]; }
    be<uint32_t>* words(uint32_t offset) { return reinterpret_cast<be<uint32_t>*>(bytes + offset); }

    void Build(const uint32_t* tags, int count, bool sorted) {
        group().fTag = 0x47525020;
        group().fFlags = (1u << 30) | (sorted ? 1u << 28 : 0u);  // embedded, no sub-groups
        group().fDataCount = uint32_t(count);
        group().fPointerOrOffset = 16;
        for (int i = 0; i < count; ++i) {
            record(i).fTag = tags[i];
            // Each record's 64 bytes of data start at 256 + 64i, counted from the record.
            uint32_t dataAt = 256 + 64 * uint32_t(i);
            record(i).fFlags = (1u << 30) | 64u;
            record(i).fPointerOrOffset = dataAt - (16 + 16 * uint32_t(i));
        }
    }
    uint32_t DataAddress(int i) { return zt::core::ToConsoleAddress(bytes + 256 + 64 * i); }
};

TEST(EventDataTest, LocateTagFindsTheFirstOfEqualTags) {
    eventsys_test::EnsureEventSystem();  // registers the resolvers
    // Console memory is needed for addresses; build the image in the arena.
    auto* image = static_cast<Image*>(OSAllocFromMEM2ArenaLo(sizeof(Image), 32));
    ASSERT_NE(image, nullptr);
    new (image) Image();
    for (bool sorted : {true, false}) {
        const uint32_t tags[] = {0x10, 0x20, 0x20, 0x30, 0x40};
        image->Build(tags, 5, sorted);
        EXPECT_EQ(image->group().DataLocateTag(0x20), &image->record(1)) << sorted;
        EXPECT_EQ(image->group().DataLocateTag(0x40), &image->record(4)) << sorted;
        EXPECT_EQ(image->group().DataLocateTag(0x10), &image->record(0)) << sorted;
        EXPECT_EQ(image->group().DataLocateTag(0x25), image->group().DataEnd()) << sorted;
    }
    // References: 0 stays, all ones is the group, a tag its record's data, a missing tag 0.
    const uint32_t tags[] = {0x65452020, 0x20, 0x30};
    image->Build(tags, 3, false);
    be<uint32_t>* engine = image->words(256);
    engine[0] = 0x30;          // mName
    engine[1] = 4;             // mNumSystems
    engine[3] = 0x1111;        // the four system words stay as they are
    engine[7] = 0x20;
    engine[8] = 0xFFFFFFFFu;
    engine[9] = 0;
    engine[10] = 0x99;
    EventSys::Data::ResolveGroup(image->group());
    EXPECT_EQ(uint32_t(engine[0]), image->DataAddress(2));
    EXPECT_EQ(uint32_t(engine[3]), 0x1111u);
    EXPECT_EQ(uint32_t(engine[7]), image->DataAddress(1));
    EXPECT_EQ(uint32_t(engine[8]), zt::core::ToConsoleAddress(&image->group()));
    EXPECT_EQ(uint32_t(engine[9]), 0u);
    EXPECT_EQ(uint32_t(engine[10]), 0u);
    // A count that runs past the record's declared data resolves nothing.
    image->Build(tags, 3, false);
    engine[0] = 0x30;
    engine[1] = 1000;
    EventSys::Data::ResolveGroup(image->group());
    EXPECT_EQ(uint32_t(engine[0]), 0x30u);
}

}  // namespace
