#include "scaffold/AttribSysUtils.h"

#include <algorithm>
#include <iterator>

#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Instance.h"

namespace AttribSysUtils {

namespace {

Attrib::Class* FindClass(uint64_t classKey) {
    Attrib::Database* database = Attrib::Database::sThis;
    return database ? database->GetClass(classKey) : nullptr;
}

uint64_t ParentOf(Attrib::Class* attribClass, uint64_t collectionKey) {
    Attrib::Instance instance(attribClass->GetCollection(collectionKey), 0);
    return instance.GetParent();
}

}  // namespace

void GetCollections(uint64_t classKey, KeyVector& keys) {
    keys.clear();
    Attrib::Class* attribClass = FindClass(classKey);
    if (!attribClass) return;
    keys.reserve(attribClass->GetNumCollections());
    for (uint64_t key = attribClass->GetFirstCollection(); key != 0 && keys.size() < attribClass->GetNumCollections();
         key = attribClass->GetNextCollection(key))
        keys.push_back(key);
}

void GetLeafCollections(uint64_t classKey, KeyVector& keys) {
    keys.clear();
    Attrib::Class* attribClass = FindClass(classKey);
    if (!attribClass) return;
    KeyVector all;
    GetCollections(classKey, all);
    KeyVector parents;
    parents.reserve(all.size());
    for (uint64_t key : all) parents.push_back(ParentOf(attribClass, key));
    std::sort(all.begin(), all.end());
    std::sort(parents.begin(), parents.end());
    std::set_difference(all.begin(), all.end(), parents.begin(), parents.end(), std::back_inserter(keys));
}

void GetLeafCollections(uint64_t classKey, uint64_t ancestorKey, KeyVector& keys) {
    KeyVector leaves;
    GetLeafCollections(classKey, leaves);
    keys.clear();
    for (uint64_t key : leaves)
        if (IsDescendantOf(classKey, key, ancestorKey)) keys.push_back(key);
}

bool IsDescendantOf(uint64_t classKey, uint64_t collectionKey, uint64_t ancestorKey) {
    Attrib::Class* attribClass = FindClass(classKey);
    if (!attribClass) return false;
    uint64_t key = ParentOf(attribClass, collectionKey);
    for (uint32_t steps = attribClass->GetNumCollections(); key != 0 && steps > 0; --steps) {
        if (key == ancestorKey) return true;
        key = ParentOf(attribClass, key);
    }
    return false;
}

zt::math::fpu::Vector4Template<float> ConvertAttribVector4(const Attrib::Types::Vector4& v) {
    return {v.x, v.y, v.z, v.w};
}

}  // namespace AttribSysUtils
