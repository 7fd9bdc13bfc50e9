#pragma once
// The debug menu system: made by the game with its font, renderer, display size and the pause
// service that a shown menu holds. The menus come with the debug tools; until then it keeps its
// set-up and is never active.
#include <cstdint>

#include "menusys/cMenuPause.h"

class cMenuSys {
public:
    struct tDesc {
        void* Font = nullptr;
        void* Renderer = nullptr;
        int32_t BoxTexture = -1;
        int32_t DisplayWidth = 640;
        int32_t DisplayHeight = 480;
        void* PauseManager = nullptr;
    };

    explicit cMenuSys(const tDesc& desc) : mDesc(desc) {}
    const tDesc& GetDesc() const { return mDesc; }
    bool IsActive() const { return false; }
    void Render() {}

private:
    tDesc mDesc;
};
