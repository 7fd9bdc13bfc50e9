#include "motionkit/stringToIntMap.h"

namespace RuRode {

int32_t stringToIntMap::add(const char* name) { return find(name, true); }

int32_t stringToIntMap::find(const char* name, bool adding) {
    auto it = mMap.find(name);
    if (it != mMap.end()) return it->second;
    if (!adding) return -1;
    int32_t index = int32_t(mNames.size());
    mMap.emplace(name, index);
    mNames.push_back(name);
    return index;
}

int32_t stringToIntMap::getIndex(const char* name) { return find(name, false); }

const char* stringToIntMap::getName(int32_t index) const {
    if (index < 0 || size_t(index) >= mNames.size()) return nullptr;
    return mNames[size_t(index)];
}

int32_t stringToIntMap::getSize() const { return int32_t(mNames.size()); }

}  // namespace RuRode
