#pragma once
// How input reaches the action graph: the skater's listener keeps the step's input messages and
// fills the action graph's intents from them once a step. Implemented by the entity layer.

#include "entitytypes/Intents.h"

class cMsgInputEvent;
class cMsgInputPattern;
class cMsgInputPatternHeld;

namespace Vyk::Skater {

class IActionGraphInputListener {
public:
    virtual ~IActionGraphInputListener() {}
    virtual void Clear() = 0;
    virtual void Fill(Intents& intents) = 0;
    virtual void ReceiveInputEventMsg(const cMsgInputEvent& msg) = 0;
    virtual void ReceivePatternMsg(const cMsgInputPattern& msg) = 0;
    virtual void ReceivePatternHeldMsg(const cMsgInputPatternHeld& msg) = 0;
};

}  // namespace Vyk::Skater
