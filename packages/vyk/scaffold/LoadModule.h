#pragma once
// The loading screen between the front end and a game, either way: the front end's last picture
// (only on the way into a game) under a localised "loading" text whose dots count up, while the
// next module loads. On its tenth update it names that module.

#include <cstdint>

#include "scaffold/AppModule.h"

namespace Vyk {

namespace Render {
class ScreenGrab;
}

class LoadModule : public AppModule {
public:
    static constexpr int32_t kUpdatesBeforeNext = 10;
    static constexpr uint32_t kLoadingWordSize = 64;  // characters with the terminator

    explicit LoadModule(bool loadGame);  // fetches the text; asks the front end for a grab when loading a game
    ~LoadModule() override;              // clears both grab flags

    int32_t GetType() override { return AppModuleType::kLoading; }
    void Load() override;
    void Purge() override;
    bool PreUpdate(bool) override { return true; }
    void Update() override;
    bool Render(float milliseconds) override;
    void RenderText();

    // Called by the front end after it drew: takes the grab when one is wanted.
    static void UpdateScreenGrab();

    int32_t iCnt = 0;        // updates so far
    bool mbLoadGame = false;  // true: a game module comes next; false: the front end
    char m_LoadingWord[kLoadingWordSize] = {};

    static inline bool s_TakeScreenGrab = false;   // main thread
    static inline bool s_ScreenGrabTaken = false;  // main thread
    static Render::ScreenGrab s_ScreenGrabLoading;  // shares the renderer's grab pixels
};

}  // namespace Vyk
