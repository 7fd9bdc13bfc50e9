#pragma once
// Number values recycled through free lists (integers and floats are made for nearly every
// arithmetic result), and the pinned lookup and register values the interpreter indexes.

#include <cstdint>

#include "ovo/OvoValue.h"

class OvoInteger : public OvoValueNoGC {
public:
    explicit OvoInteger(int32_t value) : OvoValueNoGC(OvoVFT_Integer), mnValue(value) {}
    static OvoInteger* Create(int32_t value);  // count 0, in the release vector; null when out
    static void ClearPool();                   // frees every object on the free list
    void DeleteThis() override;                // to the free list
    void ForceDelete() override { DeleteThis(); }

    // The value while in use, the console address of the next free object while free.
    union {
        int32_t mnValue;
        uint32_t mpNextFree;
    };
    static uint32_t spFirstFree;  // under the runtime lock
};

class OvoFloat : public OvoValueNoGC {
public:
    explicit OvoFloat(float value) : OvoValueNoGC(OvoVFT_Float), mfValue(value) {}
    static OvoFloat* Create(float value);
    static void ClearPool();
    void DeleteThis() override;
    void ForceDelete() override { DeleteThis(); }

    union {
        float mfValue;
        uint32_t mpNextFree;
    };
    static uint32_t spFirstFree;  // under the runtime lock
};

class OvoLookup : public OvoPinnedValue {
public:
    explicit OvoLookup(int32_t index);
    static bool Initialize();  // sized by gOvoInitParms; false when the pool is out
    static OvoLookup* Create(int32_t index);  // null outside the array or before it exists
    static void Shutdown();

    int32_t nLookup;
    static OvoLookup* s_LookupArray;
    static int32_t s_nMaxLookups;
};

class OvoRegister : public OvoPinnedValue {
public:
    explicit OvoRegister(int32_t index);
    static bool Initialize();
    static OvoRegister* Create(int32_t index);
    static void Shutdown();

    int32_t nVal;
    static OvoRegister* s_RegisterArray;
    static int32_t s_nMaxRegisters;
};
