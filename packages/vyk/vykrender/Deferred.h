#pragma once
// The layered renderer's pieces the application and the modules use: its screen grabs and the
// packet memory.

#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/render/deferred/LayerMemory.h"
