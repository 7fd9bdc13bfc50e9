#pragma once
// Plays a UI movie from a folder through the recording host: the runtime is started on its own
// memory, the movie goes into level 0, and each frame is one update, one completion of due
// reads and one render, after the frame's scripted input. The host's log of every frame is
// the trace.

#include <string>
#include <vector>

namespace corvalo::tools::ovo {

struct PlayResult {
    std::vector<std::string> trace;  // "frame N" before the calls of each frame
    std::string error;               // why the play stopped early; empty when it ran every frame
};

struct InputScript;

// With a script, its commands of each frame are queued before that frame's update. `legacy`
// plays without the clip-stack option (the rendering context kept as well).
PlayResult PlayMovie(const std::string& folder, const std::string& name, int frames, unsigned frameMs = 33,
                     const InputScript* input = nullptr, bool legacy = false);

}  // namespace corvalo::tools::ovo
