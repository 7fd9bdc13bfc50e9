#pragma once
// The presentation's singletons the application creates: sprites, splines, particles, the UI
// overlay's presentation, post effects and the end-of-game manager. They come with the
// presentation; until then they only exist, and the calls the application makes on them are
// reported on the call trace.

#include <cstdint>

#include "assman/AssetID.h"
#include "dizov/SingletonHolder.h"

namespace Vyk {

// Loads a level's sprite textures and adds its sprites; no sprite is drawn yet.
class cSpriteManager {
public:
    assman::cAssetID LoadTexture(const char* fileName);  // the texture's id
    void UnloadTexture(assman::cAssetID id);
    void AddLevelSprites(int32_t level);
    void Clear();
    int32_t GetLoadedTextures() const { return mLoadedTextures; }

private:
    int32_t mLoadedTextures = 0;
};
class cSplineManager {};
class PostFXPresentation {};

class ParticlePresentation {
public:
    void Init();
    void Purge();
};

class FlashPresentation {
public:
    void Init();
    void Purge();
};

class EndgameManager {
public:
    void InitHandlers();
    bool IsMenuAllowed() const { return true; }
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::cSpriteManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::cSplineManager>::sName;
template <> const char* dizov::SingletonHolder<Vyk::PostFXPresentation>::sName;
template <> const char* dizov::SingletonHolder<Vyk::ParticlePresentation>::sName;
template <> const char* dizov::SingletonHolder<Vyk::FlashPresentation>::sName;
template <> const char* dizov::SingletonHolder<Vyk::EndgameManager>::sName;
