#pragma once
// The named grinds: the five physical grind types and a grind's five two-valued properties (its
// chromosome) index 160 entries giving the named grind, its token, its display text and its
// scorable trick id. Index = approach x 80 + location x 40 + twist x 20 + tilt x 10 +
// orientation x 5 + grind type.

#include <array>
#include <cstdint>

#include "physout/PhysOutTypes.h"
#include "phystypes/PhysicsStates.h"
#include "vykscore/ScorableID.h"

namespace Vyk::Physics {

struct GrindChromosome;

struct GrindChromosomeFunction {
    eSkatingGrindType mSkatingGrindType = eSkatingGrindType(-1);
    const char* mSkatingGrindName = nullptr;  // the token, the enumerator's name
    const char* mGrindName = nullptr;         // display text
    Score::EScorableID mScorableID = Score::eScorableID_INVALID;
};

inline constexpr int kNumGrindNameEntries = 160;

struct GrindChromosomeFunctionTable {
    GrindChromosomeFunction mEntries[2][2][2][2][2][GRIND_TYPE_NUM];  // [approach][location][twist][tilt][orientation][type]
};
extern const GrindChromosomeFunctionTable grindChromosomeFunctionArray;

// The four flattened arrays, by table index. All are built at compile time, so every entry is
// set before any code runs.
extern const std::array<const char*, kNumGrindNameEntries> GrindNameTable;  // display texts
extern const std::array<eSkatingGrindType, kNumGrindNameEntries> SkatingGrindTypes;
extern const std::array<SkatingGrindName, kNumGrindNameEntries> SkatingGrindNames;  // tokens
extern const std::array<Score::EScorableID, kNumGrindNameEntries> ScorableIDNames;

// The table index of a chromosome; -1 when a property or the grind type is out of range (a
// chromosome that never saw a grind has the type "none").
int GrindTableIndex(const GrindChromosome& chromosome);

}  // namespace Vyk::Physics
