#include "ztcore/SharedGlobal.h"

namespace zt {

OSGlobalManager* gpOSGlobalManager = nullptr;
std::atomic<uint32_t> gOSGlobalRefs{0};

namespace {

// Counts the process itself as a user from static initialisation to exit.
struct AutoinitOSGlobalManager {
    AutoinitOSGlobalManager() { InitOSGlobalSystem(); }
    ~AutoinitOSGlobalManager() {
        if (gOSGlobalRefs.fetch_sub(1) == 1) gpOSGlobalManager = nullptr;
    }
};

}  // namespace

bool InitOSGlobalSystem() {
    static OSGlobalManager sManager;  // constructed once, on the first call
    gpOSGlobalManager = &sManager;
    gOSGlobalRefs.fetch_add(1);
    return true;
}

// After the manager's definition so that it is constructed first and destroyed last.
static AutoinitOSGlobalManager gAutoinitOSGlobalManager;

OSGlobalNode* OSGlobalManager::Acquire(uint32_t id, OSGlobalNode* node) {
    std::lock_guard<std::mutex> lock(mcsLock);
    OSGlobalNode* anchor = &mOSGlobalList.mAnchor;
    for (OSGlobalNode* n = anchor->mpNext; n != anchor; n = n->mpNext) {
        if (n->mOSGlobalID == id) {
            ++n->mOSGlobalRefCount;
            return n;
        }
    }
    node->mOSGlobalID = id;
    node->mOSGlobalRefCount = 1;
    node->mpPrev = anchor->mpPrev;
    node->mpNext = anchor;
    anchor->mpPrev->mpNext = node;
    anchor->mpPrev = node;
    mRefCount.fetch_add(1);
    return node;
}

bool OSGlobalManager::Release(OSGlobalNode* node) {
    std::lock_guard<std::mutex> lock(mcsLock);
    if (--node->mOSGlobalRefCount != 0) return false;
    node->mpPrev->mpNext = node->mpNext;
    node->mpNext->mpPrev = node->mpPrev;
    node->mpNext = node->mpPrev = node;
    mRefCount.fetch_sub(1);
    return true;
}

OSGlobalNode* OSGlobalManager::Find(uint32_t id) {
    std::lock_guard<std::mutex> lock(mcsLock);
    OSGlobalNode* anchor = &mOSGlobalList.mAnchor;
    for (OSGlobalNode* n = anchor->mpNext; n != anchor; n = n->mpNext)
        if (n->mOSGlobalID == id) return n;
    return nullptr;
}

}  // namespace zt
