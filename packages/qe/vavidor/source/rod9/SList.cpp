#include "zt/SList.h"

#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"

namespace zt {

void InsertionSorter::Sort(void** items, uint32_t count, IComparator* comparator) {
    for (uint32_t i = 1; i < count; ++i) {
        void* item = items[i];
        uint32_t j = i;
        while (j > 0 && comparator->Compare(item, items[j - 1]) < 0) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

void* SNode::GetDataPtr() { return reinterpret_cast<uint8_t*>(this) + sizeof(SNode); }

int32_t SNode::SetData(const void* data, uint32_t size, ICloner* cloner) {
    if (!data) return -1;
    if (cloner)
        cloner->CloneIn(GetDataPtr(), data, size);
    else
        std::memcpy(GetDataPtr(), data, size);
    return 0;
}

int32_t SNode::GetData(void* buffer, uint32_t size, ICloner* cloner) {
    if (!buffer) return -1;
    if (cloner)
        cloner->CloneOut(buffer, GetDataPtr(), size);
    else
        std::memcpy(buffer, GetDataPtr(), size);
    return 0;
}

SList::SList(Qe::Allocator::ICoreAllocator* allocator, uint32_t elementSize)
    : mAllocator(allocator), mElementSize(elementSize) {}

SList::~SList() { Clear(nullptr); }

namespace {
Qe::Allocator::ICoreAllocator* Use(Qe::Allocator::ICoreAllocator* a) {
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

// A comparator over node pointers that compares their elements.
class NodeComparator : public IComparator {
public:
    explicit NodeComparator(IComparator* user) : mUser(user) {}
    int32_t Compare(const void* a, const void* b) override {
        return mUser->Compare(static_cast<SNode*>(const_cast<void*>(a))->GetDataPtr(),
                              static_cast<SNode*>(const_cast<void*>(b))->GetDataPtr());
    }

private:
    IComparator* mUser;
};
}  // namespace

SNode* SList::NewNode(const void* data, ICloner* cloner) {
    if (!data) return nullptr;
    void* memory = Use(mAllocator)->Alloc(sizeof(SNode) + mElementSize, "SList::SNode", 0,
                                          mUserAlignment < 8 ? 8 : mUserAlignment);
    if (!memory) return nullptr;
    auto* node = new (memory) SNode;
    node->SetData(data, mElementSize, cloner);
    return node;
}

void SList::Link(SNode* node, SNode* after) { Splice(node, node, 1, after); }

void SList::Splice(SNode* first, SNode* last, uint32_t count, SNode* after) {
    if (!after) {
        last->mNext = mHead;
        mHead = first;
    } else {
        last->mNext = after->mNext;
        after->mNext = first;
    }
    if (!last->mNext) mTail = last;
    mLength += count;
}

SNode* SList::Predecessor(SNode* node) {
    for (SNode* n = mHead; n; n = n->mNext)
        if (n->mNext == node) return n;
    return nullptr;
}

IListNode* SList::GetNode(uint32_t index) {
    if (index >= mLength) return nullptr;
    if (index == mLength - 1) return mTail;
    SNode* n = mHead;
    while (index--) n = n->mNext;
    return n;
}

IListNode* SList::FindNode(const void* data, IComparator* comparator) {
    if (!data) return nullptr;
    for (SNode* n = mHead; n; n = n->mNext) {
        const bool equal = comparator ? comparator->Compare(data, n->GetDataPtr()) == 0
                                      : std::memcmp(data, n->GetDataPtr(), mElementSize) == 0;
        if (equal) return n;
    }
    return nullptr;
}

bool SList::IsMember(IListNode* node) {
    if (!node) return false;
    for (SNode* n = mHead; n; n = n->mNext)
        if (n == node) return true;
    return false;
}

int32_t SList::Append(const void* data, ICloner* cloner) {
    SNode* node = NewNode(data, cloner);
    if (!node) return -1;
    Link(node, mTail);
    return 0;
}

int32_t SList::Prepend(const void* data, ICloner* cloner) {
    SNode* node = NewNode(data, cloner);
    if (!node) return -1;
    Link(node, nullptr);
    return 0;
}

bool SList::CopyChain(IList* list, ICloner* cloner, SNode** first, SNode** last, uint32_t* count) {
    *first = *last = nullptr;
    *count = 0;
    for (IListNode* n = list->GetHead(); n; n = n->GetNext()) {
        SNode* copy = NewNode(n->GetDataPtr(), cloner);
        if (!copy) {
            for (SNode* c = *first; c;) {
                SNode* next = c->mNext;
                c->~SNode();
                Use(mAllocator)->Free(c, 0);
                c = next;
            }
            return false;
        }
        (*last ? (*last)->mNext : *first) = copy;
        *last = copy;
        ++*count;
    }
    return true;
}

int32_t SList::InsertAfter(IList* list, IListNode* node, ICloner* cloner) {
    if (!list || list == this || (node && !IsMember(node))) return -1;
    SNode *first, *last;
    uint32_t count;
    if (!CopyChain(list, cloner, &first, &last, &count)) return -1;
    if (count) Splice(first, last, count, static_cast<SNode*>(node));
    return 0;
}

int32_t SList::InsertBefore(IList* list, IListNode* node, ICloner* cloner) {
    if (!IsMember(node)) return -1;
    return InsertAfter(list, Predecessor(static_cast<SNode*>(node)), cloner);
}

int32_t SList::Append(IList* list, ICloner* cloner) { return InsertAfter(list, mTail, cloner); }
int32_t SList::Prepend(IList* list, ICloner* cloner) { return InsertAfter(list, nullptr, cloner); }

int32_t SList::InsertBefore(const void* data, IListNode* node, ICloner* cloner) {
    if (!IsMember(node)) return -1;
    SNode* fresh = NewNode(data, cloner);
    if (!fresh) return -1;
    Link(fresh, Predecessor(static_cast<SNode*>(node)));
    return 0;
}

int32_t SList::InsertAfter(const void* data, IListNode* node, ICloner* cloner) {
    if (!IsMember(node)) return -1;
    SNode* fresh = NewNode(data, cloner);
    if (!fresh) return -1;
    Link(fresh, static_cast<SNode*>(node));
    return 0;
}

int32_t SList::InsertAt(const void* data, uint32_t index, ICloner* cloner) {
    if (index > mLength) return -1;
    SNode* fresh = NewNode(data, cloner);
    if (!fresh) return -1;
    Link(fresh, index ? static_cast<SNode*>(GetNode(index - 1)) : nullptr);
    return 0;
}

int32_t SList::InsertAt(IList* list, uint32_t index, ICloner* cloner) {
    if (index > mLength) return -1;
    return InsertAfter(list, index ? GetNode(index - 1) : nullptr, cloner);
}

int32_t SList::InsertSorted(const void* data, IComparator* comparator, ICloner* cloner) {
    if (!comparator) return -1;
    SNode* fresh = NewNode(data, cloner);
    if (!fresh) return -1;
    // Before the first node the new element sorts below: equal elements keep arrival order.
    SNode* after = nullptr;
    for (SNode* n = mHead; n && comparator->Compare(fresh->GetDataPtr(), n->GetDataPtr()) != -1; n = n->mNext)
        after = n;
    Link(fresh, after);
    return 0;
}

int32_t SList::Merge(IList* list, IComparator* comparator, ICloner* cloner) {
    if (!list || list == this || !comparator) return -1;
    for (IListNode* n = list->GetHead(); n; n = n->GetNext())
        if (InsertSorted(n->GetDataPtr(), comparator, cloner) != 0) return -1;
    return 0;
}

int32_t SList::Remove(IListNode* node, IDestructor* destructor) {
    if (!node || !mHead) return -1;
    auto* target = static_cast<SNode*>(node);
    SNode* before = nullptr;
    if (target != mHead) {
        before = Predecessor(target);
        if (!before) return -1;
    }
    (before ? before->mNext : mHead) = target->mNext;
    if (mTail == target) mTail = before;
    --mLength;
    if (destructor) destructor->Destroy(target->GetDataPtr());
    target->~SNode();
    Use(mAllocator)->Free(target, 0);
    return 0;
}

int32_t SList::Remove(const void* data, IComparator* comparator, IDestructor* destructor) {
    IListNode* node = FindNode(data, comparator);
    return node ? Remove(node, destructor) : -1;
}

int32_t SList::Clear(IDestructor* destructor) {
    while (mHead) Remove(mHead, destructor);
    return 0;
}

int32_t SList::Reverse() {
    SNode* previous = nullptr;
    mTail = mHead;
    for (SNode* n = mHead; n;) {
        SNode* next = n->mNext;
        n->mNext = previous;
        previous = n;
        n = next;
    }
    mHead = previous;
    return 0;
}

int32_t SList::Sort(ISorter* sorter, IComparator* comparator) {
    if (!sorter || !comparator) return -1;
    if (mLength < 2) return 0;
    auto** items = static_cast<void**>(Use(mAllocator)->Alloc(sizeof(void*) * mLength, "SList::Sort", 0, 8));
    if (!items) return -1;
    uint32_t i = 0;
    for (SNode* n = mHead; n; n = n->mNext) items[i++] = n;
    NodeComparator nodes(comparator);
    sorter->Sort(items, mLength, &nodes);
    for (i = 0; i + 1 < mLength; ++i) static_cast<SNode*>(items[i])->mNext = static_cast<SNode*>(items[i + 1]);
    mHead = static_cast<SNode*>(items[0]);
    mTail = static_cast<SNode*>(items[mLength - 1]);
    mTail->mNext = nullptr;
    Use(mAllocator)->Free(items, 0);
    return 0;
}

int32_t SList::Permute(const uint32_t* order) {
    if (!order) return -1;
    if (mLength == 0) return 0;
    auto** slots = static_cast<SNode**>(Use(mAllocator)->Alloc(sizeof(SNode*) * mLength, "SList::Permute", 0, 8));
    if (!slots) return -1;
    for (uint32_t i = 0; i < mLength; ++i) slots[i] = nullptr;
    uint32_t i = 0;
    for (SNode* n = mHead; n; n = n->mNext, ++i) {
        if (order[i] >= mLength || slots[order[i]]) {
            Use(mAllocator)->Free(slots, 0);
            return -1;  // the list is unchanged
        }
        slots[order[i]] = n;
    }
    for (i = 0; i + 1 < mLength; ++i) slots[i]->mNext = slots[i + 1];
    mHead = slots[0];
    mTail = slots[mLength - 1];
    mTail->mNext = nullptr;
    Use(mAllocator)->Free(slots, 0);
    return 0;
}

}  // namespace zt
