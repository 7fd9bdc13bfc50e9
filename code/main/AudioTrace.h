#pragma once
// The host's audio trace (corvalo --trace-audio FILE): one line per sound frame with the output
// sample clock, the camera listener, the local skater's changed sound-record fields, the sound
// states attached and detached, the physics controller's changed mixer inputs and the
// sound-interface globals set.

#include <cstdio>

namespace Vyk::AudioTrace {

// Starts writing to `file` (kept open by the caller); null stops.
void Start(std::FILE* file);

}  // namespace Vyk::AudioTrace
