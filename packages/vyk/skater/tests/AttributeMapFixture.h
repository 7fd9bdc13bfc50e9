#pragma once
// The attributes of one element, by exact name, for building nodes without a graph file (whose
// loader refuses values of 128 characters or more).

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "vykstatecore/AttributeMap.h"

namespace skater_test {

class AttributeMapFixture : public StateGraph::IAttributeMap {
public:
    using Values = std::map<std::string, std::string>;
    explicit AttributeMapFixture(Values values) : mValues(std::move(values)) {}
    bool HasAttribute(const char* name) const override { return mValues.count(name) != 0; }
    const char* GetString(const char* name) const override {
        const auto it = mValues.find(name);
        return it == mValues.end() ? nullptr : it->second.c_str();
    }
    const char* GetString(const char* name, const char* def) const override {
        const char* s = GetString(name);
        return s ? s : def;
    }
    bool GetBool(const char* name, bool def) const override {
        const char* s = GetString(name);
        return s ? std::strcmp(s, "true") == 0 : def;
    }
    float GetFloat(const char* name) const override { return GetFloat(name, 0.0f); }
    float GetFloat(const char* name, float def) const override {
        const char* s = GetString(name);
        return s ? std::strtof(s, nullptr) : def;
    }
    uint32_t GetSize() const override { return uint32_t(mValues.size()); }

private:
    Values mValues;
};

}  // namespace skater_test
