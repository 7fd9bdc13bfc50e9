#pragma once
// A typed stack of polymorphic nodes in one piece of memory: a user builds a tree of nodes, then
// tears it down at once. Nodes derive from PoolStackElement; pooled ones are never freed singly.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "TwMalloc/ICoreAllocator.h"
#include "ztcore/Assert.h"

namespace Qe::Allocator {

class PoolStackElement {
public:
    PoolStackElement() = default;
    virtual ~PoolStackElement() = default;

    // Deleting a node runs its destructor; only a node that does not live in a pool is freed.
    // Nodes derive from this class alone, so its address is the node's.
    void operator delete(PoolStackElement* p, std::destroying_delete_t) {
        bool pooled = p->mPoolAllocated != 0;
        p->~PoolStackElement();
        if (!pooled) ::operator delete(p);
    }

    uint8_t mPoolAllocated = 0;  // set by the pool that constructed the node
};

// The pool's memory comes from an allocator: a memory category's, once categories are handed out.
template <typename TElement>
class PoolStack {
public:
    PoolStack() = default;
    PoolStack(uint32_t maxBytes, uint32_t maxElements, ICoreAllocator* pAllocator, unsigned int flags, const char* pName) {
        Resize(maxBytes, maxElements, pAllocator, flags, pName);
    }
    ~PoolStack() { Release(); }
    PoolStack(const PoolStack&) = delete;
    PoolStack& operator=(const PoolStack&) = delete;

    // False when the memory could not be had; the pool is then empty with no capacity.
    bool Resize(uint32_t maxBytes, uint32_t maxElements, ICoreAllocator* pAllocator, unsigned int flags, const char* pName) {
        Release();
        mpAllocator = pAllocator ? pAllocator : ICoreAllocator::GetDefaultAllocator();
        mPoolElements = static_cast<TElement**>(mpAllocator->Alloc(sizeof(TElement*) * maxElements, pName, flags, 16));
        mMemory = static_cast<uint8_t*>(mpAllocator->Alloc(maxBytes, pName, flags, 16));
        if (!mPoolElements || !mMemory) {
            Release();
            return false;
        }
        mMaxSize = maxBytes;
        mMaxElements = maxElements;
        Clear();
        return true;
    }

    // Whether a node of this type would fit now, so a builder can stop before the assertion.
    template <typename TNode>
    bool CanPush() const {
        uint32_t at = (mLocation + uint32_t(alignof(TNode)) - 1) & ~(uint32_t(alignof(TNode)) - 1);
        return mMemory && mNbElements < mMaxElements && at <= mMaxSize && sizeof(TNode) <= mMaxSize - at;
    }

    // Constructs a node at the top of the pool; null (and an assertion) when it does not fit.
    template <typename TNode, typename... Args>
    TNode* Push(Args&&... args) {
        static_assert(std::is_base_of_v<TElement, TNode>);
        const bool fits = CanPush<TNode>();
        ZT_ASSERT_MSG(fits, "pool stack full");
        if (!fits) return nullptr;
        const uint32_t at = (mLocation + uint32_t(alignof(TNode)) - 1) & ~(uint32_t(alignof(TNode)) - 1);
        TNode* node = ::new (mMemory + at) TNode(std::forward<Args>(args)...);
        node->mPoolAllocated = 1;
        mPoolElements[mNbElements++] = node;
        mLocation = at + uint32_t(sizeof(TNode));
        return node;
    }

    void Pop() {  // the newest node goes; its memory is reused by the next Push
        if (!mNbElements) return;
        TElement* node = mPoolElements[--mNbElements];
        mPoolElements[mNbElements] = nullptr;
        mLocation = uint32_t(reinterpret_cast<uint8_t*>(node) - mMemory);
        node->~TElement();
    }

    void Clear() {  // destroys every node, oldest first
        for (uint32_t i = 0; i < mNbElements; ++i)
            if (mPoolElements[i]) mPoolElements[i]->~TElement();
        mNbElements = 0;
        mLocation = 0;
    }

    void Release() {
        if (mPoolElements) Clear();
        if (mpAllocator) {
            mpAllocator->Free(mPoolElements);
            mpAllocator->Free(mMemory);
        }
        mPoolElements = nullptr;
        mMemory = nullptr;
        mMaxSize = mMaxElements = mNbElements = mLocation = 0;
    }

    bool ContainsFast(const void* pNode) const {
        auto* p = static_cast<const uint8_t*>(pNode);
        return mMemory && p >= mMemory && p < mMemory + mLocation;
    }

    uint32_t GetNbElements() const { return mNbElements; }
    uint32_t GetLocation() const { return mLocation; }
    TElement* GetElement(uint32_t i) const { return i < mNbElements ? mPoolElements[i] : nullptr; }

private:
    uint32_t mMaxSize = 0;      // bytes of node memory
    uint32_t mMaxElements = 0;
    uint32_t mNbElements = 0;
    uint32_t mLocation = 0;     // byte offset of the next free place
    TElement** mPoolElements = nullptr;
    uint8_t* mMemory = nullptr;
    ICoreAllocator* mpAllocator = nullptr;
};

}  // namespace Qe::Allocator
