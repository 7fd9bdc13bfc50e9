#pragma once
// The front end's drawing of a whole texture on the screen: one quad of the texture's own size,
// its top-left corner at a position, in a colour, blended over what is there without depth.

#include "dizov/tRGBA.h"

namespace renderengine {
class Texture;
}

namespace Vyk::FE {

class FERenderingManager {
public:
    // Camera slot 8 looks from z -340 towards -100 with a 90-degree field of view: only on its
    // target plane, 240 units out, is a unit a pixel of the 480-line picture. A quad nearer the
    // eye (-110 is 230 out) would be drawn 240/230 times its size about the screen's centre.
    static constexpr float kDepth = -100.0f;

    // The texture of that name in the game asset manager's registry; false, with nothing
    // drawn, for a name it does not hold.
    static bool RenderTexture(const char* textureName, float x, float y, const dizov::tRGBA& colour);
    static void RenderTexture(const renderengine::Texture& texture, float x, float y, const dizov::tRGBA& colour);
};

}  // namespace Vyk::FE
