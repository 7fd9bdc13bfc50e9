#pragma once
// One walk over a movie image serves three passes: the check a completed load runs before it
// touches anything, the resolve pass (offsets to console addresses, constants to values, labels
// into tables) and the unresolve pass that brings the image back to its stored form. Sharing the
// walk keeps the check exactly as wide as what the other two passes read and write.

#include <cstddef>
#include <cstdint>

#include "ovo/OvoMovieFile.h"

class OvoFile;

enum class OvoWalkMode : uint8_t { Check, Resolve, Unresolve };

struct OvoWalkResult {
    bool ok = true;
    char field[96] = {};  // what was wrong, for the report; empty when ok
};

// Checks an image of imageSize bytes and its constant file of constSize bytes against everything
// the passes rely on: offsets and sizes inside their files, 4-byte alignment, kinds, ids, depths,
// string ends, no byte read as two records or rewritten twice, a frame time above 0 and every
// action stream's operands. Reads only.
OvoWalkResult OvoCheckMovie(const uint8_t* image, uint32_t imageSize, const uint8_t* constFile,
                            uint32_t constSize);

// Resolve and unresolve of a checked image in place; the image must lie in console memory.
// Resolve fills no import `file` slot and links nothing: the loader does both. `linked` says
// whether ids were turned into addresses (an unlinked image still holds ids there).
// Shapes get their geometry objects here, with rendering units from the host for userData.
void OvoResolveMovie(uint8_t* image, uint32_t imageSize, const uint8_t* constFile, uint32_t constSize,
                     void* userData = nullptr, OvoFile* file = nullptr);
void OvoUnresolveMovie(uint8_t* image, uint32_t imageSize, uint32_t rootOffset, bool linked);
// The local part of the link pass: morph, button and font ids into character addresses (the
// import slots must be filled first; bitmaps are bound by the loader).
void OvoLinkMovie(uint8_t* image, uint32_t rootOffset);

// Character helpers over a resolved root.
int32_t OvoUnmapCharacter(const OvoCharacterAnimation* root, uint32_t characterAddress);
int32_t OvoIsImport(const OvoCharacterAnimation* root, int32_t id);
OvoCharacterAnimation* OvoRootOf(uint8_t* image, const uint8_t* constFile);  // checked files only
