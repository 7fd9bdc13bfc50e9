#pragma once
// A list of items kept in fixed-size buckets: the first bucket lives inside the list, further
// ones are allocated from the jobs allocator only when it overflows. Not thread-safe; its owner
// guards it.

#include <cstdint>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "jobs/JobTypes.h"

namespace Qe::Jobs::Detail {

template <typename T, uint32_t N>
struct BucketListNode {
    T mBucket[N];
    BucketListNode* mNext = nullptr;
    uint32_t mSize = 0;  // items used in this node
    uint32_t mPad0 = 0;
    uint32_t mPad1 = 0;

    BucketListNode() = default;
    ~BucketListNode() { Clear(); }
    BucketListNode(const BucketListNode&) = delete;
    BucketListNode& operator=(const BucketListNode&) = delete;

    // False only when a new node was needed and could not be allocated.
    bool Add(const T& item) {
        BucketListNode* node = this;
        while (node->mSize == N) {
            if (!node->mNext) {
                void* memory = GetAllocator()->Alloc(sizeof(BucketListNode), "Qe::Jobs::Detail::BucketListNode", 0, 16);
                if (!memory) return false;
                node->mNext = new (memory) BucketListNode();
            }
            node = node->mNext;
        }
        node->mBucket[node->mSize++] = item;
        return true;
    }

    uint32_t Size() const {
        uint32_t total = 0;
        for (const BucketListNode* node = this; node; node = node->mNext) total += node->mSize;
        return total;
    }

    // Deletes every successor node; this node keeps its storage.
    void Clear() {
        BucketListNode* node = mNext;
        mNext = nullptr;
        mSize = 0;
        while (node) {
            BucketListNode* next = node->mNext;
            node->mNext = nullptr;  // so that its destructor frees only itself
            node->~BucketListNode();
            GetAllocator()->Free(node, sizeof(BucketListNode));
            node = next;
        }
    }

    // Visits the items in the order they were added.
    template <typename F>
    void ForEach(F&& visit) const {
        for (const BucketListNode* node = this; node; node = node->mNext)
            for (uint32_t i = 0; i < node->mSize; ++i) visit(node->mBucket[i]);
    }
};

}  // namespace Qe::Jobs::Detail
