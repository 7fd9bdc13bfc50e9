#pragma once
// The engine's intrusive lists: a doubly linked stack and a singly linked queue. Nodes live inside
// the objects they link; the lists never allocate.

#include <cstdint>

namespace zt::audio::core {

struct ListDNode {
    ListDNode* pnext = nullptr;
    ListDNode* pprev = nullptr;
};

class ListDStack {
public:
    ListDNode* Head() const { return mpHead; }
    bool Empty() const { return mpHead == nullptr; }
    void Push(ListDNode* node) {  // at the head
        node->pprev = nullptr;
        node->pnext = mpHead;
        if (mpHead) mpHead->pprev = node;
        mpHead = node;
    }
    ListDNode* Pop() {  // from the head; null when empty
        ListDNode* node = mpHead;
        if (node) Remove(node);
        return node;
    }
    void Remove(ListDNode* node) {  // any listed node
        if (node->pprev) node->pprev->pnext = node->pnext;
        else mpHead = node->pnext;
        if (node->pnext) node->pnext->pprev = node->pprev;
        node->pnext = node->pprev = nullptr;
    }
    bool Contains(const ListDNode* node) const {
        for (const ListDNode* n = mpHead; n; n = n->pnext)
            if (n == node) return true;
        return false;
    }

private:
    ListDNode* mpHead = nullptr;
};

struct ListNode {
    ListNode* pnext = nullptr;
};

class ListQueue {
public:
    ListNode* Head() const { return phead; }
    int32_t Entries() const { return entries; }
    void PushHead(ListNode* node) {
        node->pnext = phead;
        phead = node;
        if (!ptail) ptail = node;
        ++entries;
    }
    void PushTail(ListNode* node) {
        node->pnext = nullptr;
        if (ptail) ptail->pnext = node;
        else phead = node;
        ptail = node;
        ++entries;
    }
    ListNode* PopHead() {  // null when empty
        ListNode* node = phead;
        if (!node) return nullptr;
        phead = node->pnext;
        if (!phead) ptail = nullptr;
        node->pnext = nullptr;
        --entries;
        return node;
    }

private:
    ListNode* phead = nullptr;
    ListNode* ptail = nullptr;
    int32_t entries = 0;
};

}  // namespace zt::audio::core
