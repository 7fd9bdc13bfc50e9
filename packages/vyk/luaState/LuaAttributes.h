#pragma once
// Attribute values in scripts: a table of push functions keyed by the 64-bit key of the value's
// type turns one attribute element into one Lua value. The table holds every type the database
// indexes; a type gets the built-in push function of its exact qualified name, or the game's
// (given by the state utility), which wins over a built-in one.

#include <cstdint>
#include <utility>
#include <vector>

#include "AttribSys/runtime/Instance.h"

struct lua_State;

namespace Attrib { struct Definition; }

namespace Vyk {

class ILuaStateUtility;

struct tLuaAttribAccessors {
    using PushFunction = void (*)(lua_State* L, const Attrib::Attribute& attribute, uint32_t index);
    using SetFunction = void (*)(lua_State* L, const Attrib::Attribute& attribute, uint32_t index);
    PushFunction PushAttrib = nullptr;  // pushes exactly one value
    SetFunction SetAttrib = nullptr;    // never set in this game
    uint32_t ValueSize = 0;             // bytes PushAttrib reads of a value
};

struct tLuaAccessorBinding {
    const char* TypeName;  // the exact qualified type name in the attribute data
    tLuaAttribAccessors::PushFunction PushAttrib;
    tLuaAttribAccessors::SetFunction SetAttrib;
    // Bytes the push reads of a value (or hands on to native code): a value the vault stores in
    // fewer reads as nil, as those reads would run past it.
    uint32_t ValueSize;
};

// The data providers of a challenge: scripts read a field from the first whose class defines it.
using tDataProviders = std::vector<Attrib::Instance>;

// What an array userdata ("LuaAttribArrayInfoMetaTable") holds: the keys only, resolved on every
// access, so no pointer into a temporary instance or dropped collection survives in the state.
struct tAttribArrayKeys {
    uint64_t mClassKey;
    uint64_t mCollectionKey;
    uint64_t mFieldKey;
};

class cLuaAttributes {
public:
    explicit cLuaAttributes(ILuaStateUtility* utility);

    // One field of an instance: nil without a definition, an array userdata for an array field,
    // else element 0.
    void PushAttributeValue(lua_State* L, const Attrib::Instance& instance, uint64_t fieldKey);
    // One element: the type's push function, or nil for an invalid attribute, a type without one or
    // a value stored in fewer bytes than the push reads.
    void PushAttributeValue(lua_State* L, const Attrib::Attribute& attribute, uint32_t index);

    // Null when the instance has no collection, its class is unknown or does not define the field.
    static const Attrib::Definition* GetDefinitionFromFieldProvider(const Attrib::Instance& instance, uint64_t fieldKey);
    // The first provider whose class defines the field, else kInvalidInstance.
    static const Attrib::Instance& GetFieldProviderFromDataProviders(const tDataProviders& providers, uint64_t fieldKey);
    static const Attrib::Instance kInvalidInstance;

    // What the three metatables' index functions push (one value each).
    void PushCollectionField(lua_State* L, uint64_t classKey, uint64_t collectionKey, uint64_t fieldKey);
    void PushProviderField(lua_State* L, const tDataProviders* providers, uint64_t fieldKey);
    void PushArrayElement(lua_State* L, const tAttribArrayKeys& array, int32_t index);  // out of range: zeros
    void PushArrayCount(lua_State* L, const tAttribArrayKeys& array);

    // The accessors of a type key (empty when the type is unknown or has none).
    tLuaAttribAccessors FindAccessors(uint64_t typeKey);
    uint32_t GetNumTypes();

private:
    // The table follows the database: rebuilt when another database (or type count) is current.
    void BuildTypeTable();
    void EnsureTypeTable();

    ILuaStateUtility* mUtility;
    std::vector<std::pair<uint64_t, tLuaAttribAccessors>> TypeAccessors;  // sorted by key
    const Attrib::Database* mBuiltFor = nullptr;
    uint32_t mBuiltTypeCount = 0;
};

// The built-in accessors (14 entries).
const tLuaAccessorBinding* BuiltInAccessorBindings(uint32_t& count);

}  // namespace Vyk
