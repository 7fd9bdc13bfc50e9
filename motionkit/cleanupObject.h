#pragma once
// The chain of clean-up entries that closing the kit runs, newest first, so that every lazily
// built static is released and built again after the next opening. Entries are never unlinked.

#include "motionkit/heapmm.h"

namespace RuRode {

class cleanupObject {
public:
    cleanupObject();  // links at the head of the chain
    virtual ~cleanupObject() = default;
    cleanupObject(const cleanupObject&) = delete;
    cleanupObject& operator=(const cleanupObject&) = delete;

    virtual void cleanup() = 0;
    cleanupObject* ref() { return this; }

    static void cleanupAll();  // runs every entry from the head of the chain
    static cleanupObject* first;

private:
    cleanupObject* mNext;
};

// An entry that frees one kit-heap object held in a static pointer and clears the pointer.
template <class T> class cleanupPointer : public cleanupObject {
public:
    explicit cleanupPointer(T*& holder) : mHolder(holder) {}
    void cleanup() override {
        kitDelete(mHolder);
        mHolder = nullptr;
    }

private:
    T*& mHolder;
};

}  // namespace RuRode
