#include "luaState/LuaAttributes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "AttribSys/runtime/Array.h"
#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/LoadData.h"
#include "AttribSys/runtime/RefSpec.h"
#include "luaState/LuaStateManager.h"
#include "luabinding/LuaBindUtil.h"
#include "ztcore/Endian.h"
#include "ztcore/Ptr32.h"
#include "ztcore/Unaligned.h"

extern "C" {
#include "lua.h"
}

namespace Vyk {

namespace {

// Lua numbers are single precision: wider values arrive rounded. A plain 8-byte field needs only
// a 4-byte step in the vault's layouts, so the value is read as bytes wherever it lies.
template <typename T> void PushNumber(lua_State* L, const Attrib::Attribute& a, uint32_t i) {
    lua_pushnumber(L, lua_Number(T(a.Get<unaligned_be<T>>(i))));
}

void PushChar(lua_State* L, const Attrib::Attribute& a, uint32_t i) {
    const char c = char(a.Get<uint8_t>(i));
    lua_pushlstring(L, &c, 1);
}

void PushBool(lua_State* L, const Attrib::Attribute& a, uint32_t i) { lua_pushboolean(L, a.Get<uint8_t>(i) != 0); }

void PushText(lua_State* L, const Attrib::Attribute& a, uint32_t i) {
    const char* text = a.Get<ptr32<const char>>(i).get();
    if (text) lua_pushstring(L, text);
    else lua_pushnil(L);
}

void PushRefSpec(lua_State* L, const Attrib::Attribute& a, uint32_t i) {
    LuaBindUtil::AttachRefSpecLookup(L, a.Get<Attrib::RefSpec>(i));
}

// clang-format off
const std::array<tLuaAccessorBinding, 14> kBuiltIn = {{
    {"Qe::Reflection::Float",  PushNumber<float>,    nullptr, 4},
    {"Qe::Reflection::Double", PushNumber<double>,   nullptr, 8},
    {"Qe::Reflection::Int64",  PushNumber<int64_t>,  nullptr, 8},
    {"Qe::Reflection::Int32",  PushNumber<int32_t>,  nullptr, 4},
    {"Qe::Reflection::Int16",  PushNumber<int16_t>,  nullptr, 2},
    {"Qe::Reflection::Int8",   PushNumber<int8_t>,   nullptr, 1},
    {"Qe::Reflection::UInt64", PushNumber<uint64_t>, nullptr, 8},
    {"Qe::Reflection::UInt32", PushNumber<uint32_t>, nullptr, 4},
    {"Qe::Reflection::UInt16", PushNumber<uint16_t>, nullptr, 2},
    {"Qe::Reflection::UInt8",  PushNumber<uint8_t>,  nullptr, 1},
    {"Qe::Reflection::Char",   PushChar,             nullptr, 1},
    {"Qe::Reflection::Bool",   PushBool,             nullptr, 1},
    {"Qe::Reflection::Text",   PushText,             nullptr, 4},
    {"Attrib::RefSpec",        PushRefSpec,          nullptr, uint32_t(sizeof(Attrib::RefSpec))},
}};
// clang-format on

const tLuaAccessorBinding* FindByName(const tLuaAccessorBinding* table, uint32_t count, const char* name) {
    for (uint32_t i = 0; table && i < count; ++i)
        if (table[i].TypeName && std::strcmp(table[i].TypeName, name) == 0) return &table[i];
    return nullptr;
}

// Whether each value of the attribute has `bytes` of its own: the size the vault gives its type
// and, in an array, the step between elements (whose last element ends the array's block).
bool HoldsValue(const Attrib::Attribute& a, uint32_t bytes) {
    if (Attrib::Database::IndexedType(a.mInternal->mTypeIndex).mSize < bytes) return false;
    if (!a.mInternal->IsArray()) return true;
    const Attrib::Array* array = a.mCollection->ResolveArray(*a.mInternal, a.mInstance->GetLayoutPointer());
    return !array || array->ElementSize() >= bytes;
}

Attrib::Collection* FindFor(uint64_t classKey, uint64_t collectionKey) {
    return Attrib::Database::sThis ? Attrib::FindCollection(classKey, collectionKey) : nullptr;
}

}  // namespace

const Attrib::Instance cLuaAttributes::kInvalidInstance;

const tLuaAccessorBinding* BuiltInAccessorBindings(uint32_t& count) {
    count = uint32_t(kBuiltIn.size());
    return kBuiltIn.data();
}

cLuaAttributes::cLuaAttributes(ILuaStateUtility* utility) : mUtility(utility) {
    TypeAccessors.reserve(64);
    BuildTypeTable();
}

void cLuaAttributes::BuildTypeTable() {
    TypeAccessors.clear();
    const Attrib::Database* db = Attrib::Database::sThis;
    mBuiltFor = db;
    mBuiltTypeCount = db ? db->GetNumIndexedTypes() : 0;
    if (!db) return;
    tLuaAccessorBinding* game = nullptr;
    const int gameCount = mUtility ? mUtility->GetLuaAccessorBindingTable(&game) : 0;
    for (uint32_t i = 0; i < mBuiltTypeCount; ++i) {
        const Attrib::TypeDesc& desc = db->GetIndexedTypeDesc(uint16_t(i));
        if (desc.mType == 0 || !desc.mName) continue;  // the null type
        tLuaAttribAccessors accessors;
        const tLuaAccessorBinding* found = FindByName(kBuiltIn.data(), uint32_t(kBuiltIn.size()), desc.mName);
        if (const tLuaAccessorBinding* g = FindByName(game, gameCount > 0 ? uint32_t(gameCount) : 0, desc.mName)) found = g;
        if (found) accessors = {found->PushAttrib, found->SetAttrib, found->ValueSize};
        TypeAccessors.emplace_back(desc.mType, accessors);
    }
    std::sort(TypeAccessors.begin(), TypeAccessors.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void cLuaAttributes::EnsureTypeTable() {
    const Attrib::Database* db = Attrib::Database::sThis;
    if (db != mBuiltFor || (db && db->GetNumIndexedTypes() != mBuiltTypeCount)) BuildTypeTable();
}

uint32_t cLuaAttributes::GetNumTypes() {
    EnsureTypeTable();
    return uint32_t(TypeAccessors.size());
}

tLuaAttribAccessors cLuaAttributes::FindAccessors(uint64_t typeKey) {
    EnsureTypeTable();
    auto it = std::lower_bound(TypeAccessors.begin(), TypeAccessors.end(), typeKey,
                               [](const auto& entry, uint64_t key) { return entry.first < key; });
    return it != TypeAccessors.end() && it->first == typeKey ? it->second : tLuaAttribAccessors{};
}

const Attrib::Definition* cLuaAttributes::GetDefinitionFromFieldProvider(const Attrib::Instance& instance,
                                                                         uint64_t fieldKey) {
    if (!instance.GetCollectionPtr() || !Attrib::Database::sThis) return nullptr;
    const Attrib::Class* theClass = Attrib::Database::sThis->GetClass(instance.GetClass());
    return theClass ? theClass->GetDefinition(fieldKey) : nullptr;
}

const Attrib::Instance& cLuaAttributes::GetFieldProviderFromDataProviders(const tDataProviders& providers,
                                                                          uint64_t fieldKey) {
    for (const Attrib::Instance& provider : providers)
        if (GetDefinitionFromFieldProvider(provider, fieldKey)) return provider;
    return kInvalidInstance;
}

void cLuaAttributes::PushAttributeValue(lua_State* L, const Attrib::Instance& instance, uint64_t fieldKey) {
    const Attrib::Definition* definition = GetDefinitionFromFieldProvider(instance, fieldKey);
    if (!definition) {
        lua_pushnil(L);
        return;
    }
    if (definition->mFlags & Attrib::Definition::kArray) {
        auto* keys = static_cast<tAttribArrayKeys*>(lua_newuserdata(L, sizeof(tAttribArrayKeys)));
        *keys = {instance.GetClass(), instance.GetCollection(), fieldKey};
        LuaBindUtil::AttachMetatable(L, kLuaAttribArrayInfoMetaTable);
        return;
    }
    PushAttributeValue(L, instance.Get(fieldKey), 0);
}

void cLuaAttributes::PushAttributeValue(lua_State* L, const Attrib::Attribute& attribute, uint32_t index) {
    const tLuaAttribAccessors accessors = attribute.IsValid() ? FindAccessors(attribute.GetType()) : tLuaAttribAccessors{};
    if (accessors.PushAttrib && HoldsValue(attribute, accessors.ValueSize)) accessors.PushAttrib(L, attribute, index);
    else lua_pushnil(L);
}

void cLuaAttributes::PushCollectionField(lua_State* L, uint64_t classKey, uint64_t collectionKey, uint64_t fieldKey) {
    const Attrib::Instance instance(FindFor(classKey, collectionKey), 0);
    PushAttributeValue(L, instance, fieldKey);
}

void cLuaAttributes::PushProviderField(lua_State* L, const tDataProviders* providers, uint64_t fieldKey) {
    if (!providers) {
        lua_pushnil(L);
        return;
    }
    PushAttributeValue(L, GetFieldProviderFromDataProviders(*providers, fieldKey), fieldKey);
}

void cLuaAttributes::PushArrayElement(lua_State* L, const tAttribArrayKeys& array, int32_t index) {
    const Attrib::Instance instance(FindFor(array.mClassKey, array.mCollectionKey), 0);
    // A negative index wraps far past any array: the element is missing and reads as zeros.
    PushAttributeValue(L, instance.Get(array.mFieldKey), uint32_t(index));
}

void cLuaAttributes::PushArrayCount(lua_State* L, const tAttribArrayKeys& array) {
    const Attrib::Instance instance(FindFor(array.mClassKey, array.mCollectionKey), 0);
    const Attrib::Attribute attribute = instance.Get(array.mFieldKey);
    lua_pushnumber(L, lua_Number(attribute.GetLength()));
}

}  // namespace Vyk
