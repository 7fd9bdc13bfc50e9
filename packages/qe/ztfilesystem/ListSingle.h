#pragma once
// Intrusive singly linked lists: the nodes carry the link, the list never allocates or frees.

#include <cstdint>

namespace zt::core::filesys::detail {

struct ListNodeS {
    ListNodeS* next = nullptr;
};

template <typename T>
class ListSingle {
public:
    ListSingle() = default;
    ListSingle(const ListSingle&) = delete;
    ListSingle& operator=(const ListSingle&) = delete;
    ~ListSingle() {
        for (ListNodeS* n = mHead; n;) {
            ListNodeS* next = n->next;
            n->next = nullptr;
            n = next;
        }
        mHead = mTail = nullptr;
        mNumNodes = 0;
    }

    T* Head() const { return static_cast<T*>(mHead); }
    T* Tail() const { return static_cast<T*>(mTail); }
    uint32_t Count() const { return mNumNodes; }
    bool Empty() const { return mHead == nullptr; }

    void Append(T* node) {
        node->next = nullptr;
        if (mTail) mTail->next = node;
        else mHead = node;
        mTail = node;
        ++mNumNodes;
    }

    void Push(T* node) {
        node->next = mHead;
        mHead = node;
        if (!mTail) mTail = node;
        ++mNumNodes;
    }

    // After `after`, or at the head when `after` is null.
    void InsertAfter(T* after, T* node) {
        if (!after) {
            Push(node);
            return;
        }
        node->next = after->next;
        after->next = node;
        if (mTail == after) mTail = node;
        ++mNumNodes;
    }

    T* Pop() {
        ListNodeS* n = mHead;
        if (!n) return nullptr;
        mHead = n->next;
        if (!mHead) mTail = nullptr;
        n->next = nullptr;
        --mNumNodes;
        return static_cast<T*>(n);
    }

    // Unlinks `node`, looking for its predecessor from `hint` (or the head); false when absent.
    bool Remove(T* node, T* hint = nullptr) {
        ListNodeS* prev = nullptr;
        ListNodeS* cur = mHead;
        if (hint && hint != node) {
            // The hint only helps when the node lies after it.
            for (ListNodeS* p = hint; p; p = p->next)
                if (p->next == node) {
                    prev = p;
                    cur = node;
                    break;
                }
        }
        if (!prev) {
            for (cur = mHead; cur && cur != node; cur = cur->next) prev = cur;
            if (!cur) return false;
        }
        if (prev) prev->next = node->next;
        else mHead = node->next;
        if (mTail == node) mTail = prev;
        node->next = nullptr;
        --mNumNodes;
        return true;
    }

    T* GetNode(uint32_t index) const {
        ListNodeS* n = mHead;
        while (n && index--) n = n->next;
        return static_cast<T*>(n);
    }

private:
    ListNodeS* mHead = nullptr;
    ListNodeS* mTail = nullptr;
    uint32_t mNumNodes = 0;
};

template <typename T>
class ListSingleIterator {
public:
    explicit ListSingleIterator(T* node = nullptr) : mNode(node) {}
    T* operator*() const { return mNode; }
    T* operator->() const { return mNode; }
    ListSingleIterator& operator++() {
        if (mNode) mNode = static_cast<T*>(mNode->next);
        return *this;
    }
    bool operator==(const ListSingleIterator& o) const { return mNode == o.mNode; }

private:
    T* mNode;
};

}  // namespace zt::core::filesys::detail
