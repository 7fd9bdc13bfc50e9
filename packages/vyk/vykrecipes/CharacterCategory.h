#pragma once
// Recipe categories (each names the folder its recipes, models and textures live in) and the
// ways a character takes the model instances it loads.
#include <cstdint>

namespace Character {

enum Category : int32_t {
    Category_Marquee = 0,
    Category_LivingWorld = 1,
    Category_Vehicle = 2,
    Category_CreateACharacter = 3,
    Category_Undefined = 4,
    Category_Test = 5,
    Category_Count = 6,
};

enum tInstanceCloneType : int32_t {
    CloneType_NoClone = 0,                    // loaded instances used as they are
    CloneType_NoCloneNeedRebind = 1,          // used as they are, textures rebound in place
    CloneType_MaterialClone = 2,              // private materials
    CloneType_EverythingButBlendTargetsClone = 3,  // private meshes, buffers and materials
    CloneType_Undefined = 4,
};

// The folder of each category, in category order.
extern const char* const gCategoryMapping[Category_Count];

const char* GetCategoryString(int32_t category);  // "CategoryNotFound" outside 0-5
Category GetCategory(const char* name);           // case-sensitive; Category_Undefined when none

// Whether a name may become one folder or file name of a path: only letters, digits, '_', '.'
// and '-', not empty and not "..".
bool IsSafePathName(const char* name);

}  // namespace Character
