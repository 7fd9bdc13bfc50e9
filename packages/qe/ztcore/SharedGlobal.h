#pragma once
// Process-wide state that several engine libraries share, one instance per 32-bit key. Each
// instance is created on first use and linked into the shared-globals manager's list under its
// key, so that it can be found by key; it is destroyed at program end.
//
// The manager is used during static initialisation and at exit, when the platform's thread
// records may not exist yet or any more, so its lock and counts are plain host atomics and a
// host mutex rather than console primitives.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "ztcore/Assert.h"

namespace zt {

struct OSGlobalNode {
    OSGlobalNode* mpNext = this;
    OSGlobalNode* mpPrev = this;
    uint32_t mOSGlobalID = 0;
    uint32_t mOSGlobalRefCount = 0;  // users of the global
};

struct OSGlobalList {
    OSGlobalNode mAnchor;  // links to itself when the list is empty
};

class OSGlobalManager {
public:
    // Finds the global of `id`, or links `node` under it; either way the found node gains a user.
    OSGlobalNode* Acquire(uint32_t id, OSGlobalNode* node);
    // Drops a user; the last one unlinks the node and gets true.
    bool Release(OSGlobalNode* node);
    OSGlobalNode* Find(uint32_t id);  // null when no global has the id

    OSGlobalList mOSGlobalList;           // guarded by mcsLock
    std::atomic<uint32_t> mRefCount{0};   // number of linked globals
    std::mutex mcsLock;
};

extern OSGlobalManager* gpOSGlobalManager;  // null until the first InitOSGlobalSystem
extern std::atomic<uint32_t> gOSGlobalRefs; // users of the manager

// Creates the manager on the first call and counts one more user; always true.
bool InitOSGlobalSystem();

template <typename T, uint32_t Key> class SharedGlobal {
public:
    static T& Data() {
        static Holder sHolder;  // the once-only construction; destroyed at program end
        return sHolder.value;
    }

private:
    struct Holder {
        OSGlobalNode node;
        T value;
        Holder() {
            InitOSGlobalSystem();
            OSGlobalNode* linked = gpOSGlobalManager->Acquire(Key, &node);
            ZT_ASSERT_MSG(linked == &node, "two shared globals use one key");
            (void)linked;
        }
        ~Holder() {
            if (gpOSGlobalManager) gpOSGlobalManager->Release(&node);
        }
    };
};

}  // namespace zt
