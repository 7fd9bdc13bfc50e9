#pragma once
// The layer classes of the game view: the world layers (WorldLayers.h), the scene layers (water,
// sky, dynamic objects: SceneLayers.h), the overlays (indicators, letterbox, 3D HUD, transition:
// OverlayLayers.h), the skater and its shadow (SkaterLayers.h) and the post-effect chain
// (PostFXLayers.h). Layers report to the layer observer (LayerTrace.h), so the renderer's order
// can be watched.

#include "vykrender/render/deferred/LayerComponents.h"
#include "vykrender/render/deferred/LayerTrace.h"
#include "vykrender/render/deferred/OverlayLayers.h"
#include "vykrender/render/deferred/Packets.h"
#include "vykrender/render/deferred/PostFXLayers.h"
#include "vykrender/render/deferred/SceneLayers.h"
#include "vykrender/render/deferred/SkaterLayers.h"
#include "vykrender/render/deferred/WorldLayers.h"
