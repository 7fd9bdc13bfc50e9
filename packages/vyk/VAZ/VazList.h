#pragma once
// The intrusive doubly linked lists of the camera-take runtime: contexts, groups, take links and
// channel handlers are nodes themselves. An empty list's head links to itself.

#include <cstdint>

#include "VAZ/VazAlloc.h"

struct VAZNode {
    VAZNode* Next = nullptr;
    VAZNode* Prev = nullptr;

    void AddBefore(VAZNode* node) {  // before the head: at the tail
        Next = node;
        Prev = node->Prev;
        node->Prev->Next = this;
        node->Prev = this;
    }
    void Remove() {
        if (Next) Next->Prev = Prev;
        if (Prev) Prev->Next = Next;
        Next = Prev = nullptr;
    }
};

struct VAZList {
    VAZNode Head;

    VAZList() { Head.Next = Head.Prev = &Head; }
    VAZList(const VAZList&) = delete;
    VAZList& operator=(const VAZList&) = delete;

    bool IsEmpty() const { return Head.Next == &Head; }
    const VAZNode* End() const { return &Head; }
    VAZNode* First() { return Head.Next; }
    const VAZNode* First() const { return Head.Next; }
    void AddTail(VAZNode* node) { node->AddBefore(&Head); }
    // i steps from the first element; the head when the list is shorter.
    const VAZNode* GetNode(int32_t i) const {
        if (i < 0) return &Head;
        const VAZNode* n = Head.Next;
        while (n != &Head && i-- > 0) n = n->Next;
        return n;
    }
};

struct ICETNode : VAZNode {};

// A list of typed elements that owns them: destroying it destroys every element still in it.
template <typename T> class ICETList : public VAZList {
public:
    ICETList() = default;
    ~ICETList() { DeleteAll(); }

    T* GetNode(int32_t i) const {
        const VAZNode* n = VAZList::GetNode(i);
        return n == End() ? nullptr : static_cast<T*>(const_cast<VAZNode*>(n));
    }
    template <typename F> void ForEach(F&& f) const {
        for (VAZNode* n = Head.Next; n != &Head;) {
            VAZNode* next = n->Next;  // f may unlink the element
            f(static_cast<T*>(n));
            n = next;
        }
    }
    void DeleteAll() {
        while (!IsEmpty()) {
            T* t = static_cast<T*>(Head.Next);
            t->Remove();
            VAZ::Delete(t);
        }
    }
};
