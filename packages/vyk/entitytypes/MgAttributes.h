#pragma once
// The named values the motion graph's behaviours hand the physics in one step; a 21st is refused.

#include "scaffold/BoundedList.h"
#include "ztcore/FastString.h"

namespace Vyk::Skater {

struct MgAttribute {
    Util::FastString<36> mName;
    float mVal = 0.0f;
};

class MgAttributes : public BoundedList<MgAttribute, 20> {
public:
    MgAttributes() : BoundedList("MgAttributes") {}
};

}  // namespace Vyk::Skater
