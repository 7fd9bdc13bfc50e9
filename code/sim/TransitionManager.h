#pragma once
// The screen transitions the simulation asks the presentation for. They come with the transition
// work; until then the manager is built and started, and names that on the call trace.

namespace Vyk {

class TransitionManager {
public:
    TransitionManager();
    void Init();
};

}  // namespace Vyk
