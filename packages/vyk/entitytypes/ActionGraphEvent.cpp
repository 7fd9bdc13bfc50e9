#include "entitytypes/ActionGraphEvent.h"

#include <cstring>

#include "dizov/StringUtil.h"

namespace Vyk {

ActionGraphEvent::ActionGraphEvent(EventId id, Input::eInputEvent event) : mEventId(id), mPatternData{nullptr, 0.0f} {
    mInputEventData.mInputEvent = event;
}

ActionGraphEvent::ActionGraphEvent(const Recognizer::Pattern::Match& match)
    : mEventId(InputPattern), mPatternData{Recognizer::Pattern::GetName(match.mPattern), match._NormalizedSpeed} {}

ActionGraphEvent::ActionGraphEvent(const char* type, const char* data, float speed) : mEventId(None), mPatternData{nullptr, 0.0f} {
    if (!type) return;
    if (dizov::stricmp(type, "InputEvent") == 0) {
        mEventId = InputEvent;
        mInputEventData.mInputEvent = EnumTraits<Input::eInputEvent>::FromString(data);
    } else if (dizov::stricmp(type, "InputPattern") == 0) {
        mEventId = InputPattern;
        mPatternData = {data, speed};
    } else {
        mEventId = Unknown;
    }
}

bool ActionGraphEvent::operator==(const ActionGraphEvent& o) const {
    if (mEventId != o.mEventId) return false;
    if (mEventId == InputPattern) {
        const char* a = mPatternData.mPatternName;
        const char* b = o.mPatternData.mPatternName;
        if (!a || !b) return a == b;
        return dizov::stricmp(a, b) == 0;
    }
    // the first data word: the event, or the low word of the pattern pointer alike
    uint32_t wa, wb;
    std::memcpy(&wa, &mPatternData, sizeof wa);
    std::memcpy(&wb, &o.mPatternData, sizeof wb);
    return wa == wb;
}

}  // namespace Vyk
