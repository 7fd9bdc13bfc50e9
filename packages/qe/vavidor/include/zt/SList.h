#pragma once
// The movie library's singly linked list: play lists, component registries and renderable
// lists. Each node holds a copy of one element (mElementSize bytes) right after its link.
// Operations answer 0 on success and -1 on failure; the list has no lock of its own.

#include <cstdint>

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace zt {

class IComparator {
public:
    virtual ~IComparator() = default;
    virtual int32_t Compare(const void* a, const void* b) = 0;  // -1, 0 or 1
};

// Copies an element into a node or out of it.
class ICloner {
public:
    virtual ~ICloner() = default;
    virtual void CloneIn(void* nodeData, const void* element, uint32_t size) = 0;
    virtual void CloneOut(void* element, const void* nodeData, uint32_t size) = 0;
};

class IDestructor {
public:
    virtual ~IDestructor() = default;
    virtual void Destroy(void* element) = 0;
};

// Orders `count` items with a comparator over the items themselves.
class ISorter {
public:
    virtual ~ISorter() = default;
    virtual void Sort(void** items, uint32_t count, IComparator* comparator) = 0;
};

// A stable insertion sort.
class InsertionSorter : public ISorter {
public:
    void Sort(void** items, uint32_t count, IComparator* comparator) override;
};

class IListNode {
public:
    virtual ~IListNode() = default;
    virtual void* GetDataPtr() = 0;
    virtual int32_t SetData(const void* data, uint32_t size, ICloner* cloner) = 0;
    virtual int32_t GetData(void* buffer, uint32_t size, ICloner* cloner) = 0;
    virtual IListNode* GetNext() = 0;
    virtual void SetNext(IListNode* next) = 0;
};

class IList {
public:
    virtual ~IList() = default;
    virtual void SetAllocator(Qe::Allocator::ICoreAllocator* allocator) = 0;
    virtual Qe::Allocator::ICoreAllocator* GetAllocator() = 0;
    virtual void SetElementSize(uint32_t size) = 0;
    virtual uint32_t GetElementSize() = 0;
    virtual void SetElementAlignment(uint32_t alignment) = 0;
    virtual uint32_t GetElementAlignment() = 0;
    virtual void SetAllocHint(uint32_t hint) = 0;
    virtual uint32_t GetAllocHint() = 0;
    virtual int32_t LockMemory() = 0;
    virtual int32_t UnlockMemory() = 0;
    virtual IListNode* GetHead() = 0;
    virtual IListNode* GetTail() = 0;
    virtual IListNode* GetNode(uint32_t index) = 0;  // null at or beyond the length
    virtual IListNode* FindNode(const void* data, IComparator* comparator) = 0;
    virtual bool IsMember(IListNode* node) = 0;
    virtual uint32_t GetLength() = 0;
    virtual int32_t Append(const void* data, ICloner* cloner) = 0;
    virtual int32_t Prepend(const void* data, ICloner* cloner) = 0;
    virtual int32_t Append(IList* list, ICloner* cloner) = 0;
    virtual int32_t Prepend(IList* list, ICloner* cloner) = 0;
    virtual int32_t InsertBefore(const void* data, IListNode* node, ICloner* cloner) = 0;
    virtual int32_t InsertAfter(const void* data, IListNode* node, ICloner* cloner) = 0;
    virtual int32_t InsertBefore(IList* list, IListNode* node, ICloner* cloner) = 0;
    virtual int32_t InsertAfter(IList* list, IListNode* node, ICloner* cloner) = 0;
    virtual int32_t InsertAt(const void* data, uint32_t index, ICloner* cloner) = 0;  // index <= length
    virtual int32_t InsertAt(IList* list, uint32_t index, ICloner* cloner) = 0;
    virtual int32_t InsertSorted(const void* data, IComparator* comparator, ICloner* cloner) = 0;
    virtual int32_t Merge(IList* list, IComparator* comparator, ICloner* cloner) = 0;
    virtual int32_t Remove(IListNode* node, IDestructor* destructor) = 0;
    virtual int32_t Remove(const void* data, IComparator* comparator, IDestructor* destructor) = 0;
    virtual int32_t Clear(IDestructor* destructor) = 0;
    virtual int32_t Reverse() = 0;
    virtual int32_t Sort(ISorter* sorter, IComparator* comparator) = 0;
    // Node i of the present order goes to position order[i]; every position exactly once.
    virtual int32_t Permute(const uint32_t* order) = 0;
};

class SNode : public IListNode {
public:
    void* GetDataPtr() override;
    int32_t SetData(const void* data, uint32_t size, ICloner* cloner) override;
    int32_t GetData(void* buffer, uint32_t size, ICloner* cloner) override;
    IListNode* GetNext() override { return mNext; }
    void SetNext(IListNode* next) override { mNext = static_cast<SNode*>(next); }

    SNode* mNext = nullptr;
    // The element's bytes follow the node.
};

class SList : public IList {
public:
    explicit SList(Qe::Allocator::ICoreAllocator* allocator = nullptr, uint32_t elementSize = 4);
    ~SList() override;
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;

    void SetAllocator(Qe::Allocator::ICoreAllocator* allocator) override { mAllocator = allocator; }
    Qe::Allocator::ICoreAllocator* GetAllocator() override { return mAllocator; }
    void SetElementSize(uint32_t size) override { mElementSize = size; }
    uint32_t GetElementSize() override { return mElementSize; }
    void SetElementAlignment(uint32_t alignment) override { mUserAlignment = alignment; }
    uint32_t GetElementAlignment() override { return mUserAlignment; }
    void SetAllocHint(uint32_t hint) override { mAllocHint = hint; }
    uint32_t GetAllocHint() override { return mAllocHint; }
    int32_t LockMemory() override { return 0; }
    int32_t UnlockMemory() override { return 0; }
    IListNode* GetHead() override { return mHead; }
    IListNode* GetTail() override { return mTail; }
    IListNode* GetNode(uint32_t index) override;
    IListNode* FindNode(const void* data, IComparator* comparator) override;
    bool IsMember(IListNode* node) override;
    uint32_t GetLength() override { return mLength; }
    int32_t Append(const void* data, ICloner* cloner) override;
    int32_t Prepend(const void* data, ICloner* cloner) override;
    int32_t Append(IList* list, ICloner* cloner) override;
    int32_t Prepend(IList* list, ICloner* cloner) override;
    int32_t InsertBefore(const void* data, IListNode* node, ICloner* cloner) override;
    int32_t InsertAfter(const void* data, IListNode* node, ICloner* cloner) override;
    int32_t InsertBefore(IList* list, IListNode* node, ICloner* cloner) override;
    int32_t InsertAfter(IList* list, IListNode* node, ICloner* cloner) override;
    int32_t InsertAt(const void* data, uint32_t index, ICloner* cloner) override;
    int32_t InsertAt(IList* list, uint32_t index, ICloner* cloner) override;
    int32_t InsertSorted(const void* data, IComparator* comparator, ICloner* cloner) override;
    int32_t Merge(IList* list, IComparator* comparator, ICloner* cloner) override;
    int32_t Remove(IListNode* node, IDestructor* destructor) override;
    int32_t Remove(const void* data, IComparator* comparator, IDestructor* destructor) override;
    int32_t Clear(IDestructor* destructor) override;
    int32_t Reverse() override;
    int32_t Sort(ISorter* sorter, IComparator* comparator) override;
    int32_t Permute(const uint32_t* order) override;

private:
    SNode* NewNode(const void* data, ICloner* cloner);
    void Link(SNode* node, SNode* after);  // after null: at the head
    SNode* Predecessor(SNode* node);       // null for the head or a stranger
    // Copies of another list's elements, linked among themselves; false when memory ran out
    // (nothing is left allocated).
    bool CopyChain(IList* list, ICloner* cloner, SNode** first, SNode** last, uint32_t* count);
    void Splice(SNode* first, SNode* last, uint32_t count, SNode* after);

    SNode* mHead = nullptr;
    SNode* mTail = nullptr;
    uint32_t mLength = 0;
    Qe::Allocator::ICoreAllocator* mAllocator;
    uint32_t mElementSize;
    uint32_t mUserAlignment = 8;
    uint32_t mAllocHint = 0;
};

}  // namespace zt
