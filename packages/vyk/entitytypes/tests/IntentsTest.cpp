#include <gtest/gtest.h>

#include <string>

#include "code/input/RecognizerPattern.h"
#include "entitytypes/ActionGraphEvent.h"
#include "entitytypes/Intents.h"

namespace {

using Vyk::ActionGraphEvent;
using Vyk::Intents;

Intents::Name NameOf(int i) { return Intents::Name(("intent_" + std::to_string(i)).c_str()); }

TEST(Intents, FirstInsertWinsAndTheSubscriptReplaces) {
    Intents set;
    EXPECT_TRUE(set.Insert("Brake", 1.0f));
    EXPECT_TRUE(set.Insert("brake", 0.5f));  // names are case-insensitive
    float v = -1.0f;
    ASSERT_TRUE(set.HasIntent("BRAKE", v));
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(set.Size(), 1u);
    set["Brake"] = 0.25f;
    set["ForceBrake"] = 1.0f;
    EXPECT_TRUE(set.HasIntent("Brake", v));
    EXPECT_EQ(v, 0.25f);
    EXPECT_TRUE(set.HasIntent("ForceBrake"));
    // absent: the output stays
    v = 7.0f;
    EXPECT_FALSE(set.HasIntent("Turn", v));
    EXPECT_EQ(v, 7.0f);
    // a copy holds the same pairs; clearing the original leaves it
    Intents copy = set;
    set.Clear();
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_FALSE(set.HasIntent("Brake"));
    EXPECT_TRUE(copy.HasIntent("Brake", v));
    EXPECT_EQ(v, 0.25f);
    EXPECT_EQ(copy.Size(), 2u);
}

TEST(Intents, AFullSetRefusesNewNamesAndKeepsWhatItHolds) {
    Intents set;
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(set.Insert(NameOf(i), float(i)));
    EXPECT_FALSE(set.Insert(NameOf(64), 64.0f));
    EXPECT_TRUE(set.Insert(NameOf(3), 99.0f));  // present: kept, not refused
    set[NameOf(65)] = 5.0f;                     // lands in no entry
    EXPECT_FALSE(set.HasIntent(NameOf(64)));
    EXPECT_FALSE(set.HasIntent(NameOf(65)));
    EXPECT_EQ(set.Size(), 64u);
    for (int i = 0; i < 64; ++i) {
        float v = -1.0f;
        ASSERT_TRUE(set.HasIntent(NameOf(i), v)) << i;
        EXPECT_EQ(v, float(i));
    }
    set.Clear();
    EXPECT_TRUE(set.Insert(NameOf(64), 1.0f));
}

TEST(Intents, RemoveKeepsTheOthersInOrderAndFindable) {
    Intents set;
    for (int i = 0; i < int(Intents::kCapacity); ++i) set[NameOf(i)] = float(i);
    EXPECT_FALSE(set.Remove("Absent"));
    for (const int gone : {0, 40, 63, 17}) EXPECT_TRUE(set.Remove(NameOf(gone))) << gone;
    EXPECT_FALSE(set.Remove(NameOf(40)));
    ASSERT_EQ(set.Size(), Intents::kCapacity - 4);
    int previous = -1;
    for (uint32_t i = 0; i < set.Size(); ++i) {
        const int value = int(set.GetValue(i));
        EXPECT_GT(value, previous);  // insertion order kept
        previous = value;
        float v = -1.0f;
        EXPECT_TRUE(set.HasIntent(NameOf(value), v)) << value;
        EXPECT_EQ(v, float(value));
    }
    for (const int gone : {0, 40, 63, 17}) EXPECT_FALSE(set.HasIntent(NameOf(gone))) << gone;
    // the room it made takes a new name
    set["Late"] = 5.0f;
    EXPECT_TRUE(set.HasIntent("late"));
}

TEST(ActionGraphEvent, TextFormsAndEquality) {
    struct Case {
        const char* type;
        const char* data;
        ActionGraphEvent::EventId id;
    };
    const Case cases[] = {
        {nullptr, "x", ActionGraphEvent::None},
        {"inputevent", "DebugPause", ActionGraphEvent::InputEvent},
        {"InputPattern", "Kickflip", ActionGraphEvent::InputPattern},
        {"INPUTPATTERN", "kickflip", ActionGraphEvent::InputPattern},
        {"Something", "x", ActionGraphEvent::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(ActionGraphEvent(c.type, c.data, 0.5f).mEventId, c.id) << (c.type ? c.type : "null");

    const ActionGraphEvent pause("InputEvent", "DebugPause", 0.0f);
    EXPECT_EQ(ActionGraphEvent("InputEvent", "debugpause", 0.0f).mInputEventData.mInputEvent, Vyk::Input::kInputEvent_Num)
        << "event names keep their case";
    EXPECT_EQ(pause.mInputEventData.mInputEvent, Vyk::Input::kInputEvent_DebugPause);
    EXPECT_EQ(pause, ActionGraphEvent(ActionGraphEvent::InputEvent, Vyk::Input::kInputEvent_DebugPause));
    EXPECT_NE(pause, ActionGraphEvent(ActionGraphEvent::InputEvent, Vyk::Input::kInputEvent_DebugNext));
    EXPECT_EQ(ActionGraphEvent("InputEvent", "nothing", 0.0f).mInputEventData.mInputEvent, Vyk::Input::kInputEvent_Num);

    // patterns compare by name, ignoring case and speed
    const ActionGraphEvent kick("InputPattern", "Kickflip", 0.0f);
    EXPECT_EQ(kick, ActionGraphEvent("InputPattern", "KICKFLIP", 0.9f));
    EXPECT_NE(kick, ActionGraphEvent("InputPattern", "Heelflip", 0.0f));
    EXPECT_NE(kick, pause);
    EXPECT_EQ(ActionGraphEvent("Other", "a", 0.0f), ActionGraphEvent("Else", "b", 0.0f));

    // from a recogniser's match: its pattern's name and speed
    const Recognizer::Pattern::Record pattern{"kickFlip"};
    const Recognizer::Pattern::Match match{&pattern, 0.75f, 0};
    const ActionGraphEvent matched(match);
    EXPECT_EQ(matched.mEventId, ActionGraphEvent::InputPattern);
    EXPECT_STREQ(matched.mPatternData.mPatternName, "kickFlip");
    EXPECT_EQ(matched.mPatternData.mSpeed, 0.75f);
    EXPECT_EQ(matched, kick);
    const ActionGraphEvent copy = matched;
    EXPECT_EQ(copy.mPatternData.mPatternName, matched.mPatternData.mPatternName);
}

}  // namespace
