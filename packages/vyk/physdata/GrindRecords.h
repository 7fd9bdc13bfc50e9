#pragma once
// The classification of a grind from which its name is looked up.

#include "phystypes/PhysicsStates.h"

namespace Vyk::Physics {

struct GrindChromosome {
    GrindChromosome() { Reset(); }
    void Reset() {
        mGrindApproach = GRIND_APPROACH_FRONTSIDE;
        mGrindLocation = GRIND_LOCATION_NOSE;
        mGrindTwist = GRIND_TWIST_YES;
        mGrindTilt = GRIND_TILT_ABOVE;
        mGrindOrientation = GRIND_ORIENTATION_FORWARDS;
        mGrindType = GRIND_TYPE_NONE;
    }
    bool operator==(const GrindChromosome& o) const {
        return mGrindApproach == o.mGrindApproach && mGrindLocation == o.mGrindLocation &&
               mGrindTwist == o.mGrindTwist && mGrindTilt == o.mGrindTilt && mGrindOrientation == o.mGrindOrientation &&
               mGrindType == o.mGrindType;
    }
    bool operator!=(const GrindChromosome& o) const { return !(*this == o); }

    eGrindApproach mGrindApproach;
    eGrindLocation mGrindLocation;
    eGrindTwist mGrindTwist;
    eGrindTilt mGrindTilt;
    eGrindOrientation mGrindOrientation;
    eGrindType mGrindType;
};

}  // namespace Vyk::Physics
