#pragma once
// The kit's shared pointer. A positive count is an ordinary reference count shared by every
// copy. While an archive has not yet read the target of a pointer, the count is minus the
// number of copies waiting and the pointer refers to the archive's list of pending requests;
// resolving the request hands every waiting copy the object and its count.

#include <cstring>

#include "motionkit/heapmm.h"

namespace RuRode {

// Join or leave the pending list of an unresolved shared pointer (the object manager's side).
void aptrJoinUnresolved(void* list, void** pointerSlot, int** countSlot);
void aptrLeaveUnresolved(void* list, void** pointerSlot, int** countSlot);

template <class T> class aptr {
public:
    aptr() = default;
    explicit aptr(T* object) : mPtr(object) {
        if (object) {
            mCount = kitNew<int>(1);
            if (!mCount) mPtr = nullptr;
        }
    }
    aptr(const aptr& other) { copyFrom(other); }
    aptr& operator=(const aptr& other) {
        if (this != &other) {
            reset();
            copyFrom(other);
        }
        return *this;
    }
    ~aptr() { reset(); }

    void reset() {
        if (!mCount) {
            mPtr = nullptr;
            return;
        }
        if (pending()) {
            aptrLeaveUnresolved(pendingList(), pointerSlot(), countSlot());
        } else if (--*mCount == 0) {
            kitDelete(mPtr);
            kitDelete(mCount);
        }
        mPtr = nullptr;
        mCount = nullptr;
    }

    T* get() const { return pending() ? nullptr : mPtr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    int useCount() const { return mCount ? *mCount : 0; }  // negative while waiting for an archive
    bool pending() const { return mCount && *mCount <= 0; }

    // The two slots an archive fills when it reads this pointer.
    void** pointerSlot() { return reinterpret_cast<void**>(&mPtr); }
    int** countSlot() { return &mCount; }

private:
    void* pendingList() const {
        void* list;
        std::memcpy(&list, &mPtr, sizeof list);
        return list;
    }
    void copyFrom(const aptr& other) {
        mPtr = other.mPtr;
        mCount = other.mCount;
        if (!mCount) return;
        if (pending()) aptrJoinUnresolved(pendingList(), pointerSlot(), countSlot());
        else ++*mCount;
    }

    T* mPtr = nullptr;   // the pending list while waiting
    int* mCount = nullptr;
};

}  // namespace RuRode
