#pragma once
// The rendering context of the legacy drawing mode (the runtime's option word without the
// clip-stack bit): a current colour transform and vertex matrix, each with a 16-entry stack that
// the item pushes save and the pops restore. Elements still take their transform from the clip
// stack in both modes, so both draw alike; the context follows the walk for what reads it.

#include <cstdint>

#include "ovo/OvoCXForm.h"
#include "ovo/OvoMath.h"
#include "ovo/OvoRenderItem.h"

struct OvoRect;

struct OvoRenderingContext {
    static constexpr uint32_t kStackDepth = 16;

    OvoRenderingContext();
    // Back to the identity colour and matrix with empty stacks.
    void Reset();
    // Saves both on their stacks; false (nothing saved) when a stack is full.
    bool Save();
    void Restore();  // nothing when the stacks are empty
    uint32_t Depth() const { return mDepth; }

    // Composes X into the current colour transform per channel: multiply cur * X / 255, add
    // cur + X, clamped to 0..255; the identity object changes nothing.
    void appendColourTransform(const OvoCXForm* x);

    OvoCXForm mColourTransform;
    OvoMath::Mat44_t mVertexMatrix;

private:
    OvoCXForm mColourStack[kStackDepth];
    OvoMath::Mat44_t mMatrixStack[kStackDepth];
    uint32_t mDepth = 0;
};

// The context the walk keeps in legacy mode.
extern OvoRenderingContext* gpRenderingContext;
// Tools that show the legacy context: told of each element as the walk adds it, with the context
// at that moment (the elements are drawn after the walk, when the context is gone). Unset in the game.
struct OvoRenderInfo;
extern void (*gpfnOvoLegacyElementObserver)(const OvoRenderInfo& info, const OvoRenderingContext& context);

// B applied first, then A (2D); when either is the identity object, a copy of the other.
void multMatrix(const OvoMatrix* a, const OvoMatrix* b, OvoMatrix* out);
// Widens `out` to hold the four corners of `r` transformed by `m` (untransformed when null).
void expandBoundingRect(const OvoRect& r, const OvoMatrix* m, OvoRect& out);
