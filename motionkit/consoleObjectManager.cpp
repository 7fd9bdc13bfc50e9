#include "motionkit/consoleObjectManager.h"

#include <cstring>

#include "motionkit/archive.h"
#include "motionkit/consoleExceptionUtil.h"

namespace RuRode {

namespace {

void writePointer(void** slot, void* value) { std::memcpy(slot, &value, sizeof value); }

}  // namespace

consoleObjectManager::~consoleObjectManager() {
    for (auto& entry : mPending) kitDelete(entry.second);
}

void consoleObjectManager::addObjectImpl(void* object, int* sharedCount, const typeTraitsBase* descriptor, int32_t& id,
                                         bool& isNew, bool owned) {
    persistent* asPersistent = descriptor->getPersistent(object);
    void* key = asPersistent ? static_cast<void*>(asPersistent) : object;
    auto it = mIds.find(key);
    if (it != mIds.end()) {
        id = it->second;
        isNew = false;
        return;
    }
    if (id == -1) id = mNextId++;
    isNew = true;
    mIds.emplace(key, id);
    if (mStates.size() <= size_t(id)) mStates.resize(size_t(id) + 1);
    objectState& state = mStates[size_t(id)];
    state.object = key;
    state.descriptor = descriptor;
    state.sharedCount = sharedCount;
    state.owned = owned;
    if (sharedCount) ++*sharedCount;
}

bool consoleObjectManager::request(int32_t id, void** field, const typeTraitsBase* descriptor, int** sharedCount,
                                   bool holds) {
    unresolvedReq req{field, sharedCount, descriptor, holds};
    if (size_t(id) < mStates.size() && mStates[size_t(id)].object) return resolveRequest(req, mStates[size_t(id)]);
    makeRequest(id, req);
    return true;
}

void consoleObjectManager::makeRequest(int32_t id, const unresolvedReq& req) {
    unresolvedRequestList*& list = mPending[id];
    if (!list) {
        list = kitNew<unresolvedRequestList>();
        if (!list) return;
        list->id = id;
    }
    list->requests.push_back(req);
    if (req.sharedCountField) {
        *req.sharedCountField = kitNew<int>(-1);
        writePointer(req.field, list);
    }
}

bool consoleObjectManager::resolveRequest(const unresolvedReq& req, objectState& state) {
    persistent* object = state.descriptor->getPersistent(state.object);
    if (!state.descriptor->isKindOf(req.descriptor)) {
        // Damaged data: the target is not of the type the field holds.
        consoleExceptionUtil::ignoref("%s", consoleIOException::msg(2));
        writePointer(req.field, nullptr);
        if (req.sharedCountField) {
            kitDelete(*req.sharedCountField);
            *req.sharedCountField = nullptr;
        }
        mRefused = true;
        return false;
    }
    req.descriptor->assign(req.field, req.descriptor->getFromPersistent(object));
    if (req.sharedCountField) {
        int* waiting = *req.sharedCountField;
        if (waiting && ++*waiting >= 0) kitDelete(waiting);
        if (!state.sharedCount) state.sharedCount = kitNew<int>(1);
        if (state.sharedCount) ++*state.sharedCount;
        *req.sharedCountField = state.sharedCount;
    }
    if (req.holds) state.held = true;
    state.owned = false;
    return true;
}

void consoleObjectManager::finishRequests(bool discard) {
    for (auto& entry : mPending) {
        unresolvedRequestList* list = entry.second;
        if (!list) continue;
        int32_t id = entry.first;
        bool known = !discard && id >= 0 && size_t(id) < mStates.size() && mStates[size_t(id)].object;
        // Every entry of a list shares the count it waits on: take the requests out first.
        consoleList<unresolvedReq> requests;
        requests.swap(list->requests);
        for (const unresolvedReq& req : requests) {
            if (known) {
                resolveRequest(req, mStates[size_t(id)]);
                continue;
            }
            // An id that never received an object: the field becomes null.
            writePointer(req.field, nullptr);
            if (req.sharedCountField) {
                int* waiting = *req.sharedCountField;
                if (waiting && ++*waiting >= 0) kitDelete(waiting);
                *req.sharedCountField = nullptr;
            }
        }
        kitDelete(list);
    }
    mPending.clear();
    mIds.clear();
    for (objectState& state : mStates) {
        if (!state.object || !state.sharedCount) continue;
        if (--*state.sharedCount > 0) {
            state.object = nullptr;
            state.owned = false;
        } else {
            // Every shared holder let go before the end: the manager's reference was the last.
            kitDelete(state.sharedCount);
            state.owned = true;
        }
    }
    for (objectState& state : mStates) {
        // A discarded load also frees what only references took: they never own.
        bool unheld = discard && !state.held && !state.sharedCount;
        if (state.object && (state.owned || unheld)) state.descriptor->deleteVoid(state.object);
        state = objectState{};
    }
    mStates.clear();
}

void aptrJoinUnresolved(void* list, void** pointerSlot, int** countSlot) {
    auto* pending = static_cast<objectManagerBase::unresolvedRequestList*>(list);
    const typeTraitsBase* descriptor = pending->requests.empty() ? nullptr : pending->requests.back().descriptor;
    pending->requests.push_back({pointerSlot, countSlot, descriptor, true});
    --**countSlot;
}

void aptrLeaveUnresolved(void* list, void** pointerSlot, int** countSlot) {
    auto* pending = static_cast<objectManagerBase::unresolvedRequestList*>(list);
    auto& requests = pending->requests;
    for (auto it = requests.begin(); it != requests.end(); ++it) {
        if (it->field == pointerSlot) {
            requests.erase(it);
            if (++**countSlot >= 0) kitDelete(*countSlot);
            return;
        }
    }
    RURODE_FATAL("aptr::removeFromUnresolvedList failed");
}

}  // namespace RuRode
