#include "scaffold/AnimUtils.h"

namespace Vyk::AnimUtils {

float ResolveAnimNumberTagOverride(const UCOM::Object* entity, float value, const char* tag) {
    if (tag == nullptr || tag[0] == '\0') return value;
    const Anim::IAnimInfo* info = UCOM::QueryInterface<Anim::IAnimInfo>(entity);
    return info != nullptr ? info->GetNumberTagOverride(tag, value) : value;
}

}  // namespace Vyk::AnimUtils
