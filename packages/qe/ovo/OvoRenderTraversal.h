#pragma once
// The drawing walk: once per update that opened a render list, under the runtime lock, the
// display tree is walked into render elements. Clip layers and masks become mask operations
// with a mask depth (Add draws into the mask, Subtract takes it out again), blend modes and
// filters become effect elements, and every element records the top of the clip stack, where
// each sprite pushes its matrix (with this runtime's Z and rotations) and colour transform.
// Nesting deeper than the clip stack is skipped, reported once.
//
// Before the walk, once per update, the tree is prepared: sprites that turn out to be custom
// controls change their render item, masks get the matrix of their parent chain, and buttons
// go on the target's button list.

#include <cstdint>

#include "ovo/OvoRenderInfo.h"

class OvoCIH;
class OvoRenderItem;
struct OvoCXForm;
struct OvoMatrix;

// The level of the top-level clip being walked; every element records it.
extern uint32_t suCurrentRenderAnimLevel;
// Option word of the runtime; bit value 4 selects clip-stack drawing. Without it (legacy mode)
// the pushes also keep the rendering context (OvoRenderingContext.h); elements are the same.
extern uint32_t gOvoOptFlags;
inline constexpr uint32_t kOvoOptClipStack = 4;

// The whole walk: the levels of the level mask in order, starting from a unit clip-stack entry.
void OvoRenderTraverseLevels(uint32_t levelMask);
// The main walk over a chain of siblings (the level list when isLevelList).
void OvoDecoupleTreeTraversal(OvoCIH* first, int32_t maskOper, uint32_t maskDepth, uint32_t levelMask,
                              bool isLevelList);

// Clip-stack pushes: an item's placement (3D included) over the top; a mask at its mask matrix
// with its own colour only; a glyph's 2D matrix over the top's 2D part. False when the stack
// is full (nothing pushed).
bool OvoPushMatrices(const OvoRenderItem& item);
bool OvoPushMatricesAbsolute(const OvoRenderItem& item);
bool OvoPushGlyph(const OvoMatrix& matrix, const OvoCXForm& cxform);
void OvoPopMatrices();
// The walk's per-channel colour rule: multiply p * c / 255, add p + c, clamped to 0..255.
void OvoComposeColour(uint32_t parentMul, uint32_t parentAdd, const OvoCXForm& child, uint32_t& mul, uint32_t& add);

// An element under the clip stack's top, at the walk's level.
void OvoAddRenderElement(OvoRenderItem* item, class IOvoRenderable* renderable, class OvoRenderableGeometry* geometry,
                         int32_t maskOper, uint32_t maskDepth);
// A blend mode or filters of the clip become an effect the host made (none when it made none).
void* PushEffectRenderElement(OvoCIH* handle, OvoRenderItem* item);
void PopEffectRenderElement(OvoRenderItem* item, void* effect);

// Once per update after the frame step: custom controls found, mask matrices and alpha set,
// buttons listed with their stage matrices.
void OvoProcessRenderTree();
bool ProcessCustomControls(OvoCIH* clip);
bool ProcessMaskMatricies(OvoCIH* clip);
bool ProcessButtonState(OvoCIH* clip);

// The subtrees skipped for want of clip-stack room since start-up.
extern uint32_t gnOvoSkippedSubtrees;
