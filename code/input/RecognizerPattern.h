#pragma once
// One recognised input pattern, carried by value in the input messages. Its contents come with
// the gesture recogniser; until then it is 16 opaque bytes.

#include <cstdint>

namespace Recognizer::Pattern {

struct Match {
    uint32_t mWords[4];
};
static_assert(sizeof(Match) == 16);

}  // namespace Recognizer::Pattern
