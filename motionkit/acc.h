#pragma once
// The per-controller tracker, as far as a segmenter reads it.

#include <cstdint>

namespace lm {

class acc {
public:
    // Raw samples merged into the output sample being built: one more per raw sample, back to 1
    // when a sample is produced from at most 80 of them, 0 after a reset.
    uint32_t countSinceLastSample() const { return mergedSinceLastSample; }

    uint32_t mergedSinceLastSample = 0;  // kept by the tracker's error engine
};

}  // namespace lm
