#pragma once
// The script Array: a dense vector of counted value pointers with a length, beside the member
// table of an object. Elements are reached by numeric member names, methods by the names of the
// Array member index.

#include <cstdint>

#include "ovo/OvoObjects.h"

class OvoArray : public OvoObject {
public:
    // Lengths past this are refused: a script index can ask for any number.
    static constexpr int32_t kMaxLength = 1 << 20;
    static uint32_t snRefusedStores;  // stores refused for the length cap or a full pool

    OvoArray();                                  // empty: member capacity 8, no storage
    OvoArray(OvoValue* const* values, int count);  // member capacity count, storage for count
    static OvoArray* Create();
    static OvoArray* Create(OvoValue* const* values, int count);
    ~OvoArray() override;

    OvoValue* objectMemberLookup(OvoValue* self, const QeStringC* name) const override;
    int objectMemberSet(OvoValue* self, const QeStringC* name, OvoValue* value) override;
    void DestroyGCPointers() override;
    void RegisterReferences() override;

    bool _reserve(int32_t n);  // false: over the cap or the pool is out
    void SetAt(int32_t index, OvoValue* value);  // index below the capacity
    OvoValue* GetAt(int32_t index) const;        // undefined at or past the length
    bool set(int32_t index, OvoValue* value);    // a negative index is ignored (true)
    OvoValue* get(int32_t index) const;
    bool push(OvoValue* value) { return set(mnLength, value); }
    // Elements' texts joined by the separator; an array already being converted gives nothing.
    void toString(QeStringC& out, const QeStringC& separator) const;

    static void CleanNativeFunctions();
    static bool Initialize();  // installs the array's text for OvoValue::toString

    OvoValue** mpValues = nullptr;
    int32_t mnCapacity = 0;
    int32_t mnLength = 0;

    // The sort in progress: compare function, the clip it runs in, the sortOn field.
    static OvoValue* gpfnScriptSortFunctionFunction;
    static OvoValue* gpfnScriptSortFunctionContext;
};
