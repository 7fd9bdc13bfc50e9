#include "vykrecipes/CharacterCategory.h"

#include <cstring>

namespace Character {

const char* const gCategoryMapping[Category_Count] = {"marquee", "livingworld", "vehicle", "createacharacter", "undefined", "test"};

const char* GetCategoryString(int32_t category) {
    return category >= 0 && category < Category_Count ? gCategoryMapping[category] : "CategoryNotFound";
}

Category GetCategory(const char* name) {
    if (!name) return Category_Undefined;
    for (int32_t i = 0; i < Category_Count; ++i)
        if (std::strcmp(gCategoryMapping[i], name) == 0) return Category(i);
    return Category_Undefined;
}

bool IsSafePathName(const char* name) {
    if (!name || !*name || std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0) return false;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        if (!ok) return false;
    }
    return std::strstr(name, "..") == nullptr;
}

}  // namespace Character
