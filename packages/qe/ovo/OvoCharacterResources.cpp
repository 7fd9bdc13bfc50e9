#include "ovo/OvoCharacterResources.h"

#include <cstring>

#include "ovo/OvoHost.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoMovieWalk.h"
#include "ovo/OvoStatics.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ztcore/ConsoleAddress.h"

void OvoAddCharacterReference(OvoCharacter* c) {
    if (c->m_nRef != 0xFFFF) c->m_nRef = uint16_t(c->m_nRef + 1);
}

void OvoReleaseCharacterReference(OvoCharacter* c) {
    if (c->m_nRef > 0) c->m_nRef = uint16_t(c->m_nRef - 1);
    if (c->m_nRef == 0) c->m_pAnimFile = 0;
}

OvoFile* OvoCharacterFile(const OvoCharacter* c) {
    return static_cast<OvoFile*>(zt::core::FromConsoleAddress(c->m_pAnimFile));
}

OvoCharacterAnimation* OvoCharacterRoot(const OvoCharacter* c) {
    return static_cast<OvoCharacterAnimation*>(zt::core::FromConsoleAddress(c->pParentAnim));
}

void OvoIncCharacterList(OvoCharacterAnimation* root, OvoFile* file) {
    auto* table = root->apCharacters.get();
    for (int32_t i = 1; i < root->nCharacters; ++i) {
        OvoCharacter* c = table[i].get();
        if (!c) continue;
        if (c->m_pAnimFile == 0) c->m_pAnimFile = zt::core::ToConsoleAddress(file);
        OvoAddCharacterReference(c);
    }
}

void OvoClearCharacterList(OvoCharacterAnimation* root) {
    auto* table = root->apCharacters.get();
    for (int32_t i = 1; i < root->nCharacters; ++i) {
        OvoCharacter* c = table[i].get();
        if (c && c->eType != OvoCharacterType_Animation) OvoReleaseCharacterReference(c);
    }
}

int32_t OvoGetIDFromImportFile(const OvoCharacterAnimation* root, int32_t importIndex) {
    if (importIndex < 0 || importIndex >= root->nImports) return -1;
    const OvoImport& im = root->aImports.get()[importIndex];
    auto* file = static_cast<OvoFile*>(zt::core::FromConsoleAddress(im.file));
    OvoCharacterAnimation* other = file ? file->GetMainCharacter() : nullptr;
    if (!other) return -1;
    const OvoExport* exports = other->aExports.get();
    for (int32_t i = 0; i < other->nExports; ++i) {
        if (std::strcmp(exports[i].szName.get(), im.szName.get()) == 0) {
            int32_t id = exports[i].nID;
            return id < 0 ? -id : id;
        }
    }
    return -1;
}

namespace {

void* UserData(const OvoFile* f) { return f ? f->mUserData : nullptr; }

uint32_t LoadTexture(void* userData, int32_t id) {
    return gOvoFuncs.pfnLoadTexture ? gOvoFuncs.pfnLoadTexture(userData, id) : 0;
}

void Bind(void* userData, int32_t id, uint32_t texture) {
    if (gOvoFuncs.pfnBindTexture) gOvoFuncs.pfnBindTexture(userData, id, texture);
}

uint16_t Flags(const OvoCharacter* c) { return c->nFlags; }
void SetFlags(OvoCharacter* c, uint16_t f) { c->nFlags = f; }

}  // namespace

void OvoLoadResourcesFromCharacter(OvoCharacterShape* shape) {
    if (!(Flags(shape) & kOvoShapeTexturesPending)) return;
    OvoCharacterAnimation* root = OvoCharacterRoot(shape);
    if (!root) return;
    OvoFile* shapeFile = OvoCharacterFile(shape);
    auto* table = root->apCharacters.get();
    for (int32_t i = 0; i < root->nCharacters; ++i) {
        OvoCharacter* c = table[i].get();
        if (!c) continue;
        if (c->eType == OvoCharacterType_Bitmap) {
            auto* b = static_cast<OvoCharacterBitmap*>(c);
            OvoFile* owner = OvoCharacterFile(b);
            if (!(Flags(b) & kOvoBitmapTextureLoaded)) {
                int32_t import = OvoIsImport(root, i);
                if (import != -1) {
                    int32_t e = OvoGetIDFromImportFile(root, import);
                    uint32_t z = LoadTexture(UserData(owner), e);
                    b->zID = z;
                    Bind(UserData(shapeFile), i, z);
                    Bind(UserData(owner), e, z);
                    SetFlags(b, uint16_t(Flags(b) | kOvoBitmapTextureLoaded | kOvoBitmapTextureBound));
                } else {
                    OvoFile* f = shapeFile;
                    const OvoExport* exports = root->aExports.get();
                    for (int32_t x = 0; !f && x < root->nExports; ++x) {
                        int32_t id = exports[x].nID < 0 ? -exports[x].nID : int32_t(exports[x].nID);
                        OvoCharacter* exported = id < root->nCharacters ? table[id].get() : nullptr;
                        if (exported && exported->m_pAnimFile != 0) f = OvoCharacterFile(exported);
                    }
                    uint32_t z = LoadTexture(UserData(f), i);
                    b->zID = z;
                    Bind(UserData(f), i, z);
                    SetFlags(b, uint16_t(Flags(b) | kOvoBitmapTextureLoaded));
                }
            } else if (owner && owner != shapeFile) {
                if (!(Flags(b) & kOvoBitmapTextureBound)) {
                    Bind(UserData(shapeFile), i, b->zID);
                    SetFlags(b, uint16_t(Flags(b) | kOvoBitmapTextureBound));
                }
            } else if (!owner && (Flags(shape) & kOvoShapeTexturesPending)) {
                Bind(UserData(shapeFile), i, b->zID);
            }
        } else if (c->eType == OvoCharacterType_Shape) {
            SetFlags(c, uint16_t(Flags(c) & ~kOvoShapeTexturesPending));
        }
    }
}

namespace {

uint32_t* sTextures = nullptr;  // gpFreeTextureArray, under gOvoFreeTextureMutex
int sTextureCount = 0;
int sTextureCapacity = 0;
constexpr int kFirstTextureCapacity = 1024;

}  // namespace

bool OvoQueueTextureFree(uint32_t texture) {
    gOvoFreeTextureMutex.Lock();
    bool ok = true;
    if (sTextureCount == sTextureCapacity) {
        int grown = sTextureCapacity ? sTextureCapacity * 2 : kFirstTextureCapacity;
        auto* bigger = static_cast<uint32_t*>(gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(grown) * 4) : nullptr);
        if (bigger) {
            if (sTextureCount) std::memcpy(bigger, sTextures, size_t(sTextureCount) * 4);
            if (sTextures) gpNonGCPoolManager->Deallocate(sTextures, uint32_t(sTextureCapacity) * 4);
            sTextures = bigger;
            sTextureCapacity = grown;
        }
    }
    if (sTextureCount < sTextureCapacity) {
        sTextures[sTextureCount++] = texture;
    } else if (gOvoFuncs.pfnFreeTexture) {
        gOvoFuncs.pfnFreeTexture(texture);  // no room: free it now rather than lose it
    } else {
        ok = false;
    }
    gOvoFreeTextureMutex.Unlock();
    return ok;
}

void OvoFreeOutstandingTextures() {
    gOvoFreeTextureMutex.Lock();
    for (int i = 0; i < sTextureCount; ++i) {
        if (gOvoFuncs.pfnFreeTexture) gOvoFuncs.pfnFreeTexture(sTextures[i]);
        sTextures[i] = 0;
    }
    sTextureCount = 0;
    gOvoFreeTextureMutex.Unlock();
}

int OvoOutstandingTextureCount() { return sTextureCount; }

void OvoReleaseTextureQueue() {
    gOvoFreeTextureMutex.Lock();
    if (sTextures) gpNonGCPoolManager->Deallocate(sTextures, uint32_t(sTextureCapacity) * 4);
    sTextures = nullptr;
    sTextureCount = sTextureCapacity = 0;
    gOvoFreeTextureMutex.Unlock();
}

OvoCharacter* OvoCharacterAt(const OvoCharacterAnimation* movie, int32_t index) {
    if (!movie || index < 0 || index >= movie->nCharacters || !movie->apCharacters) return nullptr;
    return movie->apCharacters.get()[index].get();
}
