#pragma once
// One recognised input pattern, carried by value in the input messages: the pattern that matched
// and how fast it was performed. The patterns themselves come with the gesture recogniser.

#include <cstdint>

namespace Recognizer::Pattern {

// A pattern the recogniser knows; only its name is read outside the recogniser.
struct Record {
    const char* mName = nullptr;
};

inline const char* GetName(const Record* pattern) { return pattern ? pattern->mName : nullptr; }

struct Match {
    const Record* mPattern;  // null: no pattern
    float _NormalizedSpeed;  // 1.0 at the pattern's own speed
    uint32_t mReserved;
};
static_assert(sizeof(Match) == 16);

}  // namespace Recognizer::Pattern
