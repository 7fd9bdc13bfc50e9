#pragma once
// Names to indexes 0, 1, 2... in the order they were added. The table keeps the callers'
// pointers, not copies: every name must outlive it.

#include <cstdint>
#include <cstring>

#include "motionkit/stlAllocator.h"

namespace RuRode {

class stringToIntMapBase {
public:
    virtual ~stringToIntMapBase() = default;
    virtual int32_t add(const char* name) = 0;
    virtual int32_t find(const char* name, bool adding) = 0;
    virtual int32_t getIndex(const char* name) = 0;
    virtual const char* getName(int32_t index) const = 0;
    virtual int32_t getSize() const = 0;
};

class stringToIntMap : public stringToIntMapBase {
public:
    int32_t add(const char* name) override;                // find with adding
    int32_t find(const char* name, bool adding) override;  // -1 when absent and not adding
    int32_t getIndex(const char* name) override;           // -1 when absent; never adds
    const char* getName(int32_t index) const override;     // null outside 0..size-1
    int32_t getSize() const override;

private:
    struct textLess {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    consoleMap<const char*, int32_t, textLess> mMap;
    consoleList<const char*> mNames;
};

}  // namespace RuRode
