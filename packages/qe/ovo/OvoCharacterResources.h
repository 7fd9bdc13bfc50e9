#pragma once
// Run-time state of characters in a resolved image: references, the owning file, textures loaded
// on a shape's first draw, and the textures an unloaded image leaves for the render side to free.

#include <cstdint>

#include "ovo/OvoMovieFile.h"

class OvoFile;

void OvoAddCharacterReference(OvoCharacter* c);      // saturates at 0xFFFF
void OvoReleaseCharacterReference(OvoCharacter* c);  // at 0 the owning file is cleared
OvoFile* OvoCharacterFile(const OvoCharacter* c);    // null when none
OvoCharacterAnimation* OvoCharacterRoot(const OvoCharacter* c);
// Entry index of the movie's character table; null when out of range or absent.
OvoCharacter* OvoCharacterAt(const OvoCharacterAnimation* movie, int32_t index);

// An instance of a root animation is made or goes: every present character from index 1 on.
void OvoIncCharacterList(OvoCharacterAnimation* root, OvoFile* file);
void OvoClearCharacterList(OvoCharacterAnimation* root);

// The nID of the export, in the imported file's root, that import `importIndex` names; -1 when none.
int32_t OvoGetIDFromImportFile(const OvoCharacterAnimation* root, int32_t importIndex);

// Loads and binds the textures of the shape's movie when the shape still has them pending; one
// pass serves every shape of the movie.
void OvoLoadResourcesFromCharacter(OvoCharacterShape* shape);

// Textures of unloaded images wait here until the render side frees them through the host. The
// list grows under its lock: a texture handle is never dropped.
bool OvoQueueTextureFree(uint32_t texture);
void OvoFreeOutstandingTextures();  // under gOvoFreeTextureMutex; each to pfnFreeTexture
int OvoOutstandingTextureCount();
void OvoReleaseTextureQueue();  // at render shutdown, after the last free
