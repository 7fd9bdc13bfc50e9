#pragma once
// One input event of a step as the action graph sees it: a discrete input event, or a recognised
// input pattern with its name and normalised speed. Host pointers make it 16 bytes (the console's
// was 12); it stays trivially copyable.

#include <cstdint>

#include "code/input/InputEvent.h"
#include "code/input/RecognizerPattern.h"

namespace Vyk {

class ActionGraphEvent {
public:
    enum EventId : int32_t { None = 0, Unknown = 1, InputEvent = 2, InputPattern = 3 };

    struct PatternData {
        const char* mPatternName;
        float mSpeed;
    };
    struct InputEventData {
        Input::eInputEvent mInputEvent;
    };

    ActionGraphEvent() : mEventId(None), mPatternData{nullptr, 0.0f} {}
    ActionGraphEvent(EventId id, Input::eInputEvent event);
    explicit ActionGraphEvent(const Recognizer::Pattern::Match& match);
    // From data text: no type is None, "InputEvent" (any case) converts the data by the input
    // event names, "InputPattern" (any case) keeps the data as the pattern name with the speed,
    // any other type is Unknown.
    ActionGraphEvent(const char* type, const char* data, float speed);

    // Same id and, for patterns, names equal ignoring case; for the other ids the first data word.
    bool operator==(const ActionGraphEvent& o) const;
    bool operator!=(const ActionGraphEvent& o) const { return !(*this == o); }

    EventId mEventId;
    union {
        PatternData mPatternData;
        InputEventData mInputEventData;
    };
};

}  // namespace Vyk
