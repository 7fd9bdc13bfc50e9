#pragma once
// Vectors of value pointers: the release vector, which parks values whose count reached zero (and
// fresh values) until it is emptied, and the zombie vector of clips of unloaded movies.

#include <cstdint>

class OvoValue;

class OvoValueVector {
public:
    // A growing vector doubles when full (the release vector: a full one would force deletes in
    // the middle of a release or leave fresh values out for good); a fixed one refuses.
    static OvoValueVector* Create(int32_t capacity, bool grows);  // null when the host is out
    static void Destroy(OvoValueVector* vector);

    bool PushValue(OvoValue* value);  // false (and the deferred mark cleared) when not stored
    bool Append(OvoValue* value);     // as PushValue but leaves the value's flags alone
    OvoValue* PopValue();             // null when empty
    OvoValue* GetAt(int32_t index) const { return mpValues[index]; }
    int32_t GetNumValues() const { return mCurrentNum; }
    int32_t GetCapacity() const { return mCapacity; }
    bool IsVectorFull() const { return mCurrentNum >= mCapacity; }
    void RemoveAt(int32_t index);  // keeps the order of the others
    void ReleaseValues();          // see OvoValueVector.cpp

private:
    OvoValueVector() = default;
    bool Grow();

    int32_t mCapacity = 0;
    int32_t mCurrentNum = 0;
    OvoValue** mpValues = nullptr;  // from the non-collected pool
    bool mbGrows = false;
};

// Both under the runtime lock.
extern OvoValueVector* gpValuesToRelease;  // between common initialisation and shutdown
extern OvoValueVector* gpZombieVector;     // only when the zombie vector size is above 0

// The release vector and the queue of deletes reached inside a delete, made and destroyed
// together by the common initialisation and shutdown. Shutdown empties both first.
bool OvoReleaseVectorInitialize(int32_t capacity);
void OvoReleaseVectorShutdown();

// Puts a value on the release vector with its deferred mark; false when it could not be stored.
bool OvoDeferRelease(OvoValue* value);
// Empties the release vector (nothing when there is none).
void OvoReleaseDeferredValues();
