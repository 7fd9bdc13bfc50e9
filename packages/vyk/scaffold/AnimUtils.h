#pragma once
// Numbers that an entity's animation information may override by tag.

#include "scaffold/UCOM.h"

namespace Anim {

// The animation information an entity may offer. The animation runtime owns the interface; it
// lives here until that runtime exists, declaring only the override the game asks for.
class IAnimInfo : public UCOM::IUnknown {
public:
    explicit IAnimInfo(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IAnimInfo"; }

    virtual float GetNumberTagOverride(const char* tag, float value) const = 0;
};

}  // namespace Anim

namespace Vyk::AnimUtils {

// The entity's override for the tag, or `value` for an empty tag or an entity without IAnimInfo.
float ResolveAnimNumberTagOverride(const UCOM::Object* entity, float value, const char* tag);

}  // namespace Vyk::AnimUtils
