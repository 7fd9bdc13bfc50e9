#pragma once
// The game's one application object. The boot code calls its two boot phases (the few things
// the health-and-safety screen needs, then the game's own systems) around the screen, and its
// main loop afterwards. The modules and the rest of the application's boot come with the
// application object itself; until then Init names no module and the loop only waits on ticks.

#include <cstdint>

#include "scaffold/AppMan.h"

class cGameAssetManager;

namespace Vyk {

class BigFileMan;

extern bool isEUBuild;                  // the disc holds "data/buildID.EU"
extern const char* szMissingTexture;    // "missingtexture.Texture"

// The game asset manager made by the game boot phase, null before.
cGameAssetManager* GetGameAssetManager();

class VykAppMan : public AppMan {
public:
    VykAppMan() = default;
    ~VykAppMan() override;

    void SystemEvent() override {}
    bool CanExit() override { return true; }
    ExceptionCallback GetExceptionCallback() override;
    Vyk::Input::InputManager* GetInputManager() override;
    int32_t GetModuleUpdateTick() override { return mUpdateTick.GetValue(); }
    void ConstructGameBootDependencies() override;
    void ConstructPreStubBootDependencies() override;
    void InBootControllerDisconnection() override;
    bool IsInFE() override { return false; }
    void Init(int argc, char** argv) override;
    void Purge() override {}
    void Flush() override {}
    bool PreUpdate() override { return false; }  // no module yet: wait for the next tick
    void PostPostUpdate() override {}
    void TimerCallback(int32_t tick) override;   // a host stop request asks the loop to end
    void PanicExit() override {}
    void PanicExitPrep() override {}

    // Each boot step names itself here as it starts (tests follow the order with it).
    using BootTrace = void (*)(const char* step);
    static void SetBootTrace(BootTrace trace);

    // The pre-boot phase's texture step: the two warnings for the console's language, region and
    // aspect, and the HOME icon. Textures loaded before are given back first.
    void LoadWarningTextures();

    bool IsWideScreen() const { return mWideScreen; }
    BigFileMan* GetBigFileMan() const { return mBigFileMan; }
    void* mpMemoryLog = nullptr;

private:
    bool mWideScreen = false;
    BigFileMan* mBigFileMan = nullptr;
};

}  // namespace Vyk
