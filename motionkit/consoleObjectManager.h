#pragma once
// Gives every object reached through a pointer an id, so that a shared object is written once
// and read back as one object; keeps the requests of pointers read before their target and
// resolves them when the target arrives or the archive finishes.

#include <cstdint>

#include "motionkit/persistent.h"
#include "motionkit/stlAllocator.h"

namespace RuRode {

class objectManagerBase {
public:
    struct unresolvedReq {
        void** field;
        int** sharedCountField;  // null for a plain pointer
        const typeTraitsBase* descriptor;
        bool holds;  // the field holds its target (any pointer but a reference)
    };
    struct unresolvedRequestList {
        consoleList<unresolvedReq> requests;
        int32_t id;
    };
    virtual ~objectManagerBase() = default;
};

class consoleObjectManager : public objectManagerBase {
public:
    struct objectState {
        void* object = nullptr;
        const typeTraitsBase* descriptor = nullptr;
        int* sharedCount = nullptr;  // null unless a shared pointer took the object
        bool owned = false;          // destroyed at the end unless a pointer takes it
        bool held = false;           // a pointer that holds its target took it
    };

    consoleObjectManager() = default;
    ~consoleObjectManager() override;

    virtual void addObjectImpl(void* object, int* sharedCount, const typeTraitsBase* descriptor, int32_t& id,
                               bool& isNew, bool owned);
    // False when the object of that id is not of the field's declared type; the field stays null.
    bool request(int32_t id, void** field, const typeTraitsBase* descriptor, int** sharedCount, bool holds);
    // Resolves what is pending (to null when `discard`), then destroys the objects nobody took.
    void finishRequests(bool discard = false);

    bool refused() const { return mRefused; }
    int32_t getNextId() const { return mNextId; }

private:
    void makeRequest(int32_t id, const unresolvedReq& request);
    bool resolveRequest(const unresolvedReq& request, objectState& state);

    friend void aptrJoinUnresolved(void*, void**, int**);
    friend void aptrLeaveUnresolved(void*, void**, int**);

    consoleMap<void*, int32_t> mIds;
    consoleList<objectState> mStates;
    int32_t mNextId = 0;
    // Pending lists by id; kept sparse, since an id read from damaged data may be anything.
    consoleMap<int32_t, unresolvedRequestList*> mPending;
    bool mRefused = false;
};

}  // namespace RuRode
