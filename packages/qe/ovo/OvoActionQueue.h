#pragma once
// The animation target's action queue: frame scripts, clip events, button actions and listener
// calls wait here and run in one batch at fixed points of an update. A ring of a fixed number of
// entries; one slot always stays free, so a ring of N entries holds N - 1.

#include <cstdint>

class OvoCIH;
class OvoValue;

enum OVO_ACTION_TYPE : int32_t {
    OAT_NONE = 0,
    OAT_ACTION = 1,
    OAT_FUNCTION = 2,
};

struct OvoAction {
    int32_t nFrame;         // the clip's goto marker when queued; negative: only on frame -nFrame
    const uint8_t* pBlock;  // byte code in the resolved image
    OvoCIH* pCIH;           // counted
};

struct OvoFunction {
    OvoValue* pContext;  // counted
    OvoValue* pFuncDef;  // counted
    int32_t nParams;
};

struct OvoActionPool {
    OVO_ACTION_TYPE eActionType;
    uint32_t input;  // the input word behind the entry, or the null input
    union {
        OvoAction action;
        OvoFunction function;
    };
};

class OvoActionQueueC {
public:
    OvoActionQueueC() = default;
    ~OvoActionQueueC();  // ClearActions, then the ring goes back to the non-collected pool
    OvoActionQueueC(const OvoActionQueueC&) = delete;
    OvoActionQueueC& operator=(const OvoActionQueueC&) = delete;

    bool Init(int32_t size);  // false when the ring could not be made (the queue then holds nothing)

    // Each takes its references; false (and counted in mnDropped) when the ring is full.
    bool AddActionBack(const uint8_t* block, OvoCIH* clip, uint32_t input);
    bool AddActionFront(const uint8_t* block, OvoCIH* clip, uint32_t input);
    bool AddFunctionBack(OvoValue* context, OvoValue* function, int32_t nParams, uint32_t input);
    bool AddFunctionFront(OvoValue* context, OvoValue* function, int32_t nParams, uint32_t input);
    // The first action entry of clip other than the one running leaves the queue.
    void RemoveActionFor(const OvoCIH* clip);
    void ClearActions();  // releases every entry and empties the ring

    int32_t GetDequeSize() const;
    OvoActionPool* GetDequeLocation(int32_t i) const;  // i-th from the start, wrapping
    OvoActionPool* IncrementDequeLocation(OvoActionPool* entry) const;
    OvoActionPool* DecrementDequeLocation(OvoActionPool* entry) const;
    bool IsLastItemOrBeyond(const OvoActionPool* entry) const;  // at or past the last entry
    void RegisterReferences();

    // Entries refused since the last TakeDropped; the batch reports them once per update.
    uint32_t TakeDropped() { const uint32_t n = mnDropped; mnDropped = 0; return n; }

    OvoActionPool* maActionPool = nullptr;  // from the non-collected pool
    int32_t miActionPoolSize = 0;
    OvoActionPool* mpStartDeque = nullptr;
    OvoActionPool* mpEndDeque = nullptr;  // one past the last
    OvoActionPool* mpCurDeque = nullptr;  // the entry running, null outside a batch

private:
    int32_t Offset(const OvoActionPool* entry) const;  // slots from the start, wrapping
    OvoActionPool* PushBack();   // a free slot at the back, or null when full
    OvoActionPool* PushFront();  // a free slot at the front, or null when full
    static void ReleaseEntry(OvoActionPool& entry);

    uint32_t mnDropped = 0;
};
