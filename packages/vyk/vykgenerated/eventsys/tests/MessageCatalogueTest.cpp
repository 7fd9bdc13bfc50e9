#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "eventsys/EventData.h"
#include "eventsys/Postrel.h"
#include "eventsys/tests/EventSystemFixture.h"
#include "vykgenerated/eventsys/Events.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using Postrel::MessageDef;
using Postrel::Registry::gMessageCatalogue;
using Postrel::Registry::kNumMessages;
using Postrel::Registry::LookupMessage;

const Postrel::Registry::MessageInfo* Info(const char* name) {
    for (const auto& info : gMessageCatalogue)
        if (std::strcmp(info.Definition->Name, name) == 0) return &info;
    return nullptr;
}

class MessageCatalogue : public testing::Test {
protected:
    void SetUp() override {
        eventsys_test::EnsureEventSystem();
        Postrel::Registry::InstallCatalogue();
    }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

TEST_F(MessageCatalogue, LookupFindsEveryIdAndRefusesOthers) {
    ASSERT_EQ(kNumMessages, 184u);
    for (const auto& info : gMessageCatalogue) {
        const MessageDef* def = info.Definition;
        EXPECT_EQ(def->Kind, EventSys::Hash32(def->Name).Value) << def->Name;
        EXPECT_EQ(LookupMessage(EventSys::Hash32(def->Kind)), def) << def->Name;
        EXPECT_EQ(std::string(def->Name).rfind("cMsg", 0), 0u) << def->Name;
    }
    EXPECT_EQ(LookupMessage(EventSys::Hash32(0u)), nullptr);
    EXPECT_EQ(LookupMessage(EventSys::Hash32("cMsgNotInTheCatalogue")), nullptr);
    EXPECT_EQ(LookupMessage(EventSys::Hash32(0xFFFFFFFFu)), nullptr);
}

TEST_F(MessageCatalogue, KeyOrderTableIsAnImplicitSearchTree) {
    using Postrel::Registry::gMessageDefs;
    using Postrel::Registry::gMessageKeyOrderTable;
    std::vector<uint32_t> walked;
    auto walk = [&](auto&& self, uint32_t at) -> void {
        if (at >= kNumMessages) return;
        self(self, 2 * at + 1);
        walked.push_back(gMessageKeyOrderTable[at]);
        self(self, 2 * at + 2);
    };
    walk(walk, 0);
    ASSERT_EQ(walked.size(), 184u);
    EXPECT_TRUE(std::adjacent_find(walked.begin(), walked.end(), std::greater_equal<uint32_t>()) == walked.end());
    EXPECT_EQ(gMessageKeyOrderTable[0], walked[120]);  // the left subtree of 184 positions holds 120
    for (uint32_t i = 0; i < kNumMessages; ++i) EXPECT_EQ(gMessageDefs[i]->Kind, gMessageKeyOrderTable[i]) << i;
}

TEST_F(MessageCatalogue, IdsStatedElsewhereMatch) {
    struct Case {
        const char* name;
        uint32_t id;
    };
    const Case cases[] = {
        {"cMsgTriggerEnterCollision", 0x5ead1b62u}, {"cMsgTriggerExitCollision", 0xe961529au},
        {"cMsgLocationAdded", 0x88a2da98u},         {"cMsgGrindCompleted", 0xabe4b475u},
        {"cMsgAirCompleted", 0x33b34dccu},          {"cMsgManualCompleted", 0x3df1c471u},
        {"cMsgPowerslideCompleted", 0x79ec5b36u},   {"cMsgTrickComplete", 0x92cc9bbdu},
        {"cMsgLineTimerExpired", 0x87c41bfau},      {"cMsgSequenceBegin", 0xd76179b3u},
        {"cMsgSequenceComplete", 0x781c092du},      {"cMsgPointsAwarded", 0x071de273u},
        {"cMsgBonesBroken", 0x1e32bc46u},           {"cMsgWipeoutOver", 0x57c8b663u},
        {"cMsgWipeoutScoring", 0xe4bc5d75u},        {"cMsgGrinding", 0x76df8214u},
        {"cMsgDoingManual", 0x3bac06afu},           {"cMsgIsMidAir", 0xefd62e4fu},
        {"cMsgLineTimerStarted", 0x49f84dd6u},      {"cMsgWipeout", 0x7bc66040u},
        {"cMsgSkaterAutoPumped", 0xefc8c655u},      {"cMsgSkaterTeleportComplete", 0x1900a023u},
        {"cMsgSkaterPushed", 0x11474ffau},          {"cMsgUpdateTricksBE", 0x6c06248eu},
        {"cMsgReevaluatePrereqActivities", 0x60630046u}, {"cMsgTerminateChallenge", 0x112ad959u},
        {"cMsgRecipeLoadedPres", 0xb371de86u},      {"cMsgNISComplete", 0xC2D14440u},
    };
    for (const Case& c : cases) {
        const MessageDef* def = LookupMessage(EventSys::Hash32(c.id));
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_STREQ(def->Name, c.name);
    }
    EXPECT_EQ(cMsgTrickComplete::kKind.Value, 0x92cc9bbdu);
    EXPECT_EQ(cEventChangeState::kID.Value, 0x4C7711C7u);
}

TEST_F(MessageCatalogue, EveryQueueHoldsItsShareOfHomes) {
    int perQueue[8] = {};
    for (const auto& info : gMessageCatalogue) {
        ASSERT_GE(info.HomeQueue, 0);
        ASSERT_LT(info.HomeQueue, 8);
        ++perQueue[info.HomeQueue];
    }
    const int expected[8] = {1, 38, 51, 3, 83, 6, 1, 1};
    for (int q = 0; q < 8; ++q) EXPECT_EQ(perQueue[q], expected[q]) << q;
    EXPECT_EQ(Info("cMsgZoltReply")->HomeQueue, 0);
    EXPECT_EQ(Info("cMsgWorldPainter_KeyChange")->HomeQueue, 6);
    EXPECT_EQ(Info("cMsgPlayMissionSpeech")->HomeQueue, 7);
}

TEST_F(MessageCatalogue, MessagesWithoutFieldsAreABareHeader) {
    int fieldless = 0;
    for (const auto& info : gMessageCatalogue) {
        if (info.Definition->PublicFieldCount != 0) continue;
        ++fieldless;
        EXPECT_EQ(info.Size, 16u) << info.Definition->Name;
        EXPECT_EQ(info.Definition->StaticDataSize, 8u) << info.Definition->Name;
        EXPECT_EQ(info.Definition->PublicFields, nullptr) << info.Definition->Name;
    }
    EXPECT_GT(fieldless, 0);
    cMsgNISComplete message;
    EXPECT_EQ(message.mKind, cMsgNISComplete::kKind);
    EXPECT_EQ(message.mSize, 16u);
    EXPECT_EQ(message.mPort.Value, 0u);
    EXPECT_EQ(message.mID, 0u);
}

// Sizes of the message and of its static data on this host. Text and pointer fields are 8-byte
// host pointers, so the classes holding them are bigger than on the console.
TEST_F(MessageCatalogue, SizesFollowNaturalAlignmentOnThisHost) {
    struct Case {
        const char* name;
        uint32_t size, staticSize;
    };
    const Case cases[] = {
        {"cMsgAbandonChallenge", 20, 12}, {"cMsgTriggerExitCollision", 32, 24}, {"cMsgRumble", 32, 24},
        {"cMsgRecipeLoadedPres", 24, 16}, {"cMsgSequenceComplete", 48, 40}, {"cMsgShowAssetName", 3348, 3340},
        {"cMsgTrickComplete", 72, 64},    {"cMsgEnterPhotoReplay", 76, 68},
        // the 21 classes with text or pointer fields
        {"cMsgZoltReply", 112, 96},        {"cMsgAssetSimCallback", 32, 24},       {"cMsgZoltToSim", 112, 112},
        {"cMsgAssetDeferPresRegArena", 32, 24}, {"cMsgAssetPresCallback", 32, 24}, {"cMsgAssetPresCollection", 48, 40},
        {"cMsgNISEnterBasic", 56, 48},     {"cMsgNISEnterReplay", 64, 56},         {"cMsgNISSetup", 24, 16},
        {"cMsgSetSceneCharacterViewAnim", 24, 16}, {"cMsgZoltToPres", 112, 112},   {"cMsgInputEvent", 32, 24},
        {"cMsgInputPattern", 48, 40},      {"cMsgInputPatternHeld", 32, 24},       {"cMsgAreaEnter", 32, 24},
        {"cMsgAreaExit", 32, 24},          {"cMsgOpenInGameScreen", 32, 24},       {"cMsgStateEnter", 24, 16},
        {"cMsgStateExit", 24, 16},         {"cMsgUpdateTricksBE", 24, 16},         {"cMsgZoltToFE", 112, 112},
    };
    for (const Case& c : cases) {
        const auto* info = Info(c.name);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->Size, c.size) << c.name;
        EXPECT_EQ(info->Definition->StaticDataSize, c.staticSize) << c.name;
    }
    EXPECT_EQ(sizeof(cMsgRumble), 32u);
    EXPECT_EQ(cMsgRumble(1.0f, 2.0f, 3.0f, 4).mSize, 32u);
    EXPECT_EQ(alignof(cMsgZoltReply), 16u);
}

TEST_F(MessageCatalogue, FieldDefinitionsNameTypeAndWidthEachField) {
    const MessageDef& area = cMsgAreaEnter::MessageDefinition;
    ASSERT_EQ(area.PublicFieldCount, 2u);
    EXPECT_EQ(area.PublicFields[0].Name, EventSys::Hash32("fAreaName").Value);
    EXPECT_EQ(area.PublicFields[0].Size, 8u);  // a host pointer
    EXPECT_EQ(area.PublicFields[1].Name, EventSys::Hash32("fPlayerID").Value);
    EXPECT_EQ(area.PublicFields[1].Size, 4u);
    EXPECT_EQ(area.PublicFields[1].Properties, 0u);
    EXPECT_EQ(area.Properties, 3u);
    EXPECT_EQ(area.Construct, &cMsgAreaEnter::Deliver);

    // One declared type, one id; distinct declared types of one field type keep their own ids.
    const auto& rumble = cMsgRumble::PublicFields;
    const auto& zolt = cMsgZoltReply::PublicFields;
    EXPECT_EQ(rumble[3].Type, area.PublicFields[1].Type);                    // int, int
    EXPECT_NE(zolt[0].Type, zolt[1].Type);                                   // int, message number
    EXPECT_NE(cMsgGrindCompleted::PublicFields[3].Type,
              cMsgTrickGroupComplete::PublicFields[1].Type);                 // object id, attribute key
    EXPECT_NE(cMsgAssetSimRegArena::PublicFields[0].Type,
              cMsgAssetSimRegCollection::PublicFields[0].Type);              // asset id, collection id
    EXPECT_EQ(zolt[5].Size, 64u);
    EXPECT_EQ(cMsgShowAssetName::PublicFields[0].Size, 3332u);
}

TEST_F(MessageCatalogue, ConstructorFillsTheHeaderThenTheFields) {
    cMsgTriggerExitCollision message(0x123456789ABCDEF0ull, 7);
    EXPECT_EQ(message.mKind.Value, 0xe961529au);
    EXPECT_EQ(message.mPort.Value, 0u);
    EXPECT_EQ(message.mSize, 32u);
    EXPECT_EQ(message.mID, 0u);
    EXPECT_EQ(message.fVolumeID, 0x123456789ABCDEF0ull);
    EXPECT_EQ(message.fPlayerID, 7);
}

// What a handler saw, and when.
int gCalls = 0;
cMsgRumble gRumble(0, 0, 0, 0);
void OnRumble(const cMsgRumble& m) {
    ++gCalls;
    gRumble = m;
}

TEST_F(MessageCatalogue, DeliverWithoutTheFlagDeliversBeforeItReturns) {
    const EventSys::Hash32 port("MessageCatalogueTestPort");
    Postrel::SmartHandle handle(Postrel::Handler::Create<cMsgRumble>(&OnRumble, port, 0));
    cMsgRumble::StaticData data{};
    data.fMessagePort = port;
    data.fLowFrequency = 0.25f;
    data.fHighFrequency = 0.5f;
    data.fDecayRate = 2.0f;
    data.fPlayerId = 3;
    gCalls = 0;
    cMsgRumble::MessageDefinition.Construct(&data, false);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gRumble.mPort, port);
    EXPECT_EQ(gRumble.fLowFrequency, 0.25f);
    EXPECT_EQ(gRumble.fHighFrequency, 0.5f);
    EXPECT_EQ(gRumble.fDecayRate, 2.0f);
    EXPECT_EQ(gRumble.fPlayerId, 3);
    EXPECT_EQ(EventSys::Flush(cMsgRumble::kHomeQueue), 0);
}

TEST_F(MessageCatalogue, DeliverWithTheFlagWaitsForTheFlushOfTheHomeQueue) {
    const EventSys::Hash32 port("MessageCatalogueTestPort");
    Postrel::SmartHandle handle(Postrel::Handler::Create<cMsgRumble>(&OnRumble, port, 0));
    cMsgRumble::StaticData data{};
    data.fMessagePort = port;
    data.fMessageKind = EventSys::Hash32("cMsgSomethingElse");  // not read
    data.fPlayerId = 5;
    gCalls = 0;
    cMsgRumble::Deliver(&data, true);
    EXPECT_EQ(gCalls, 0);
    for (int q = 0; q < 8; ++q)
        if (q != cMsgRumble::kHomeQueue) {
            EXPECT_EQ(EventSys::Flush(q), 0) << q;
        }
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(EventSys::Flush(cMsgRumble::kHomeQueue), 1);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gRumble.mPort, port);
    EXPECT_EQ(gRumble.mKind, cMsgRumble::kKind);
    EXPECT_EQ(gRumble.fPlayerId, 5);
}

TEST_F(MessageCatalogue, EveryClassQueuesOnItsOwnHomeQueue) {
    alignas(16) uint8_t data[4096] = {};  // zeroed static data of any class
    for (const auto& info : gMessageCatalogue) {
        ASSERT_LE(info.Definition->StaticDataSize, sizeof data);
        info.Definition->Construct(reinterpret_cast<const Postrel::StaticData*>(data), true);
        for (int q = 0; q < 8; ++q)
            EXPECT_EQ(EventSys::Flush(q), q == info.HomeQueue ? 1 : 0) << info.Definition->Name << " queue " << q;
    }
}

TEST_F(MessageCatalogue, DeliverWithoutDataDoesNothing) {
    const EventSys::Hash32 port;
    Postrel::SmartHandle handle(Postrel::Handler::Create<cMsgRumble>(&OnRumble, port, 0));
    gCalls = 0;
    for (const auto& info : gMessageCatalogue) {
        info.Definition->Construct(nullptr, false);
        info.Definition->Construct(nullptr, true);
    }
    EXPECT_EQ(gCalls, 0);
    for (int q = 0; q < 8; ++q) EXPECT_EQ(EventSys::Flush(q), 0) << q;
}

int gZoltCalls = 0;
bool gZoltAligned = false;
float gZoltTranslationZ = 0;
void OnZoltReply(const cMsgZoltReply& m) {
    ++gZoltCalls;
    gZoltAligned = reinterpret_cast<uintptr_t>(&m.fMatrix44AffineValue) % 16 == 0;
    gZoltTranslationZ = m.fMatrix44AffineValue.wAxis.z;
}

TEST_F(MessageCatalogue, QueuedCopiesKeepTheMatrixAlignment) {
    const EventSys::Hash32 port("MessageCatalogueTestPort");
    Postrel::SmartHandle handle(Postrel::Handler::Create<cMsgZoltReply>(&OnZoltReply, port, 0));
    cMsgZoltReply::StaticData data{};
    data.fMessagePort = port;
    data.fMatrix44AffineValue.wAxis.z = 9.5f;
    gZoltCalls = 0;
    // A small message first, so the copy would sit at an odd 16-byte step if blocks were not rounded.
    cMsgAbandonChallenge first(true);
    Postrel::Message::Enqueue(first, port, cMsgZoltReply::kHomeQueue);
    cMsgZoltReply::Deliver(&data, true);
    EXPECT_EQ(EventSys::Flush(cMsgZoltReply::kHomeQueue), 2);
    EXPECT_EQ(gZoltCalls, 1);
    EXPECT_TRUE(gZoltAligned);
    EXPECT_EQ(gZoltTranslationZ, 9.5f);
}

TEST_F(MessageCatalogue, APostmanNamesItsQueuedMessage) {
    cMsgRumble rumble(0, 0, 0, 1);
    Postrel::EPostman* postman = Postrel::Message::Enqueue(rumble, EventSys::Hash32("AnyPort"), 1);
    ASSERT_NE(postman, nullptr);
    EXPECT_STREQ(postman->GetEventName(), "cMsgRumble");

    Postrel::Message unknown(EventSys::Hash32("cMsgNotInTheCatalogue"), sizeof(Postrel::Message));
    Postrel::EPostman* other = Postrel::Message::Enqueue(unknown, EventSys::Hash32("AnyPort"), 1);
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->GetEventName(), "Postrel::EPostman");
}

TEST_F(MessageCatalogue, TheEventCatalogueHoldsTheStateChange) {
    const EventSys::EventDef* def = EventSys::Registry::LookupEvent(EventSys::Hash32(0x4C7711C7u));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def, &cEventChangeState::EventDefinition);
    EXPECT_STREQ(def->Name, "cEventChangeState");
    EXPECT_EQ(def->Properties, 0u);
    EXPECT_EQ(def->Construct, nullptr);
    EXPECT_EQ(def->StaticFieldsCount, 0u);
    EXPECT_EQ(def->StaticFields, nullptr);
    EXPECT_EQ(def->StaticDataSize, 0u);
    EXPECT_EQ(EventSys::Registry::LookupEvent(EventSys::Hash32(0u)), nullptr);
    EXPECT_EQ(EventSys::Registry::LookupEvent(EventSys::Hash32("cMsgRumble")), nullptr);

    const EventSys::Data::EventDefinition* view = EventSys::Registry::LookupResolverView(0x4C7711C7u);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->properties, 0u);
    EXPECT_EQ(view->numFields, 0u);
    EXPECT_EQ(EventSys::Registry::LookupResolverView(0), nullptr);
}

}  // namespace
