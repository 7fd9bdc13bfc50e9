#pragma once
// The loader that reads render arenas as the game does, with every render type registered.

#include <string>
#include <vector>

#include "didarez/Didarez.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "renderengine_base/tests/RenderFixture.h"
#include "tools/render/RenderSamples.h"

namespace renderengine {

using corvalo::tools::render::RenderResourceWriter;
using corvalo::tools::render::EveryType;
using corvalo::tools::render::PositionColor;
using corvalo::tools::render::TriangleVertices;

inline constexpr const char* kFixtureProgram = corvalo::tools::render::kSampleProgram;
inline int gFixtureProgramCalls = 0;
using corvalo::tools::render::WriteEveryType;

inline void RegisterEverything() {
    RegisterArenaReadCallbacks();
    MeshHelper::RegisterArenaReadCallbacks();
    didarez::RegisterArenaTypes();
    ProgramBuffer::RegisterProgram(kFixtureProgram, [] { ++gFixtureProgramCalls; });
}

class RenderArenaTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RegisterEverything();
    }
    // Loads the file; null when loaded, else why not.
    const char* Load(const std::vector<uint8_t>& file) {
        loader.Unload();
        if (const char* why = loader.Place(file.data(), file.size())) return why;
        return loader.Fixup();
    }
    template <typename T> T* Object(uint32_t id) { return static_cast<T*>(loader.arena()->IdToObject(id)); }

    corvalo::tools::arena::ArenaFileLoader loader;
};

}  // namespace renderengine
