#include "code/input/GestureFeed.h"

namespace Vyk::Input {

namespace {

// By class id; the listener's templates where it has one, so its held-pattern candidate comes
// from the same name.
constexpr Recognizer::Pattern::Record kPatterns[Buttonless_NumClasses] = {
    {"Heelflip"}, {"Kickflip"}, {"Nollie"}, {"N_Heelflip"}, {"N_Kickflip"}, {"NollieShuvLeft180"},
    {"NollieShuvLeft360"}, {"NollieShuvRight180"}, {"NollieShuvRight360"}, {"Ollie"}, {"ShuvLeft180"},
    {"ShuvLeft360"}, {"ShuvRight180"}, {"ShuvRight360"}, {"OllieFlipLeft180Left"}, {"OllieFlipLeft180Right"},
    {"OllieFlipRight180Left"}, {"OllieFlipRight180Right"}, {"OllieFlipLeft360Left"},
    {"OllieFlipLeft360Right"}, {"OllieFlipRight360Left"}, {"OllieFlipRight360Right"},
    {"NollieFlipLeft180Left"}, {"NollieFlipLeft180Right"}, {"NollieFlipRight180Left"},
    {"NollieFlipRight180Right"}, {"NollieFlipLeft360Left"}, {"NollieFlipLeft360Right"},
    {"NollieFlipRight360Left"}, {"NollieFlipRight360Right"},
};

}  // namespace

const Recognizer::Pattern::Record* GesturePattern(lm_Buttonless id) {
    const int32_t i = int32_t(id);
    return i >= 0 && i < Buttonless_NumClasses ? &kPatterns[i] : nullptr;
}

void FeedGestureSamples(GestureRecognizer& rec, const AccelerometerElement* newestFirst, uint32_t count, float seconds,
                        GestureReportFn onGesture, void* ctx) {
    if (!newestFirst || count == 0) return;
    const float share = seconds / float(count);
    rec.SetReportSink(onGesture, ctx);
    for (uint32_t i = count; i-- > 0;) rec.PushInput(newestFirst[i], share);
    rec.SetReportSink(nullptr, nullptr);
}

}  // namespace Vyk::Input
