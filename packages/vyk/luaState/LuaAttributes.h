#pragma once
// The bridge that pushes attribute values into scripts. Until the script bindings land it knows
// no accessors: every push gives nil.

#include <cstdint>

struct lua_State;

namespace Vyk {

class ILuaStateUtility;

class cLuaAttributes {
public:
    explicit cLuaAttributes(ILuaStateUtility* utility) : mUtility(utility) {}
    // The field `fieldKey` of collection (classKey, collectionKey); pushes one value.
    void PushCollectionField(lua_State* L, uint64_t classKey, uint64_t collectionKey, uint64_t fieldKey);
    // The field `fieldKey` of the first of `count` providers whose class defines it.
    void PushProviderField(lua_State* L, void* owner, void* providers, uint64_t fieldKey);
    // Element `index` of an attribute array (out of range: the default data); pushes one value.
    void PushArrayElement(lua_State* L, void* array, int32_t index);
    // The array's length; pushes one value.
    void PushArrayCount(lua_State* L, void* array);

private:
    ILuaStateUtility* mUtility;
};

}  // namespace Vyk
