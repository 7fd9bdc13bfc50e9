#include "code/wii/challenge/ChallengeSpriteManager.h"

#include <cstdio>
#include <cstring>

#include "activity/Activity.h"
#include "code/pres/PresentationSingletons.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Challenge {

namespace {

// The collection the challenge's `Sprites` names; 0 when unset.
uint64_t SpritesOf(const Attrib::Gen::challenges& data) { return data.Sprites().GetCollectionKey(); }

bool Texture(const cActivity& activity, char (&name)[cChallengeSpriteManager::kMaxTextureName]) {
    if (cChallengeSpriteManager::TextureName(activity.GetName(), name)) return true;
    OSReport("cChallengeSpriteManager: \"%s\" makes no sprite texture name; none is loaded\n",
             activity.GetName() ? activity.GetName() : "");
    return false;
}

}  // namespace

bool cChallengeSpriteManager::TextureName(const char* activityName, char (&out)[kMaxTextureName]) {
    out[0] = '\0';
    if (!activityName || !*activityName || std::strstr(activityName, "..")) return false;
    for (const char* p = activityName; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    const int n = std::snprintf(out, sizeof(out), "%s.rg2", activityName);
    if (n < 0 || size_t(n) >= sizeof(out)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void cChallengeSpriteManager::RunMainActivity(cActivity* activity) {
    const Attrib::Gen::challenges* data = activity ? activity->GetChallengeData() : nullptr;
    if (!data) return;
    cSpriteManager* sprites = dizov::SingletonHolder<cSpriteManager>::Get();
    if (const uint64_t collection = SpritesOf(*data); collection != 0 && sprites) {
        char name[kMaxTextureName];
        if (Texture(*activity, name)) sprites->LoadSpriteTexture(name);
        sprites->AddCollectionSprites(SC_CHALLENGE, collection);
    }
    cSplineManager* splines = dizov::SingletonHolder<cSplineManager>::Get();
    if (!splines) return;
    const uint32_t flocks = data->Num_SpriteFlocks();
    for (uint32_t i = 0; i < flocks; ++i) {
        Attrib::Gen::ClassRefSpec_presentation_spriteflocks flock;
        if (data->SpriteFlocks(flock, i)) splines->AddSpriteFlock(flock.GetCollectionKey());
    }
}

void cChallengeSpriteManager::CompleteChallenge(cActivity* activity, bool) {
    cSpriteManager* sprites = dizov::SingletonHolder<cSpriteManager>::Get();
    if (!sprites) return;
    sprites->Clear(SC_CHALLENGE);
    const Attrib::Gen::challenges* data = activity ? activity->GetChallengeData() : nullptr;
    if (!data || SpritesOf(*data) == 0) return;
    char name[kMaxTextureName];
    if (Texture(*activity, name)) sprites->UnloadSpriteTexture(name);
}

}  // namespace Vyk::Challenge
