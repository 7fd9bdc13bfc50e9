#pragma once
// What a character-rendering request of character creation asks for.

#include <cstdint>

namespace Vyk {

enum eRecipeType : int32_t {
    morphRecipe = 0,
    stdRecipe = 1,
};

// Bits; a request may combine them.
enum eCommand : int32_t {
    updateRecipe = 1,
    updateTrans = 2,
    updateWithoutRender = 4,
    updateScreenshot = 8,
    updateMorphs = 16,
};

static_assert(sizeof(eRecipeType) == 4 && sizeof(eCommand) == 4);

}  // namespace Vyk
