#pragma once
// Classifier files and raw-sample streams for the kit interface's tests, seeds and demos: a
// 2-class buttonless classifier (with its segmenter), the same without the segmenter, a pair of
// Gaussian classifiers, and a file whose root is a motion set. The classifiers know two swings,
// one along x and one along y, of 60 raw samples each.

#include <cstdint>
#include <string>
#include <vector>

#include "motionkit/errorEngine.h"

namespace corvalo::tools::lmc {

constexpr lmAccState kRestSample{0.0f, 0.0f, 1.0f};

// 60 raw samples of a swing along x (axis 0) or y (axis 1).
std::vector<lmAccState> Swing(int axis);
// At 200 samples a second: 60 at rest, the x swing, 80 at rest, the y swing, 80 at rest.
std::vector<lmAccState> TwoSwingStream();

// `corvalo-tool lmc build` descriptions.
std::string ButtonlessDescription();
std::string PlainDescription();

// The files; empty when building failed. The kit may be open or closed.
std::vector<uint8_t> ButtonlessClassifierFile();
std::vector<uint8_t> PlainClassifierFile();
std::vector<uint8_t> PairClassifierFile();
std::vector<uint8_t> MotionSetFile();

}  // namespace corvalo::tools::lmc
