#pragma once
// The frame store's skater provider (3). Its record comes with the provideable work; until then it
// is built with what it records from and the store it feeds, and names its construction on the
// call trace. The camera (2), audio (4) and movable-object (5) providers have headers of their own.

namespace DataSystem {
class DataMan;
}

namespace Vyk {

class SkaterManager;

class SkaterProvideable {
public:
    SkaterProvideable(SkaterManager* skaters, DataSystem::DataMan* dataMan);
};

}  // namespace Vyk
