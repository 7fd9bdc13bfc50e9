#pragma once
// From the Remote's buffered accelerometer samples to the game's input patterns: a step's samples
// go into the gesture recogniser oldest first, and every gesture reported meanwhile is handed on
// in report order, named by the pattern the skaters' input listeners know it by.

#include <cstdint>

#include "code/input/GestureRecognizer.h"
#include "code/input/RecognizerPattern.h"

namespace Vyk::Input {

// The pattern of a buttonless gesture: the listener's templates ("Ollie", "Nollie", "Kickflip",
// "Heelflip", "N_Kickflip", "N_Heelflip") for their gestures, the class name for the others; null
// for anything past the 30 gestures.
const Recognizer::Pattern::Record* GesturePattern(lm_Buttonless id);

// Pushes `count` samples, as the device buffers them (newest first), into `rec` oldest first,
// each with an equal share of `seconds`, and calls `onGesture` for each gesture reported while
// they go in, oldest first. The reports stay queued for the listener's own pop.
using GestureReportFn = void (*)(void* ctx, lm_Buttonless id);
void FeedGestureSamples(GestureRecognizer& rec, const AccelerometerElement* newestFirst, uint32_t count, float seconds,
                        GestureReportFn onGesture, void* ctx);

}  // namespace Vyk::Input
