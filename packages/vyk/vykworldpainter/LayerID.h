#pragma once
// The world painter's layers.

#include <cstdint>

namespace WorldPainter {

enum eLayerID : int32_t {
    eMO_CameraLayer = 0,
    eMO_ObjectLayer = 1,
    eAmbianceLayer = 2,
    eNUMLAYERTYPES = 3,
};
static_assert(sizeof(eLayerID) == 4);

}  // namespace WorldPainter
