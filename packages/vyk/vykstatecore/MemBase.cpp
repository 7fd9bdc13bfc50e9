#include "vykstatecore/MemBase.h"

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace StateGraph {

namespace {
// Graphs are built on the loading thread before anything else runs them, so this needs no lock.
Qe::Allocator::ICoreAllocator* gAllocator = nullptr;

}  // namespace

Qe::Allocator::ICoreAllocator* GetStateGraphAllocator() {
    if (gAllocator) return gAllocator;
    return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_StateGraph);
}

void* StateGraphAlloc(size_t size, const char* name, unsigned int alignment) {
    Qe::Allocator::ICoreAllocator* a = GetStateGraphAllocator();
    return a ? a->Alloc(size, name, 0, alignment, 0) : nullptr;
}

void StateGraphFree(void* block) {
    if (!block) return;
    if (Qe::Allocator::ICoreAllocator* a = GetStateGraphAllocator()) a->Free(block, 0);
}

void SetStateGraphAllocator(Qe::Allocator::ICoreAllocator* allocator) { gAllocator = allocator; }

}  // namespace StateGraph

#include <cstring>

namespace StateGraph {

void OwnedText::Assign(const char* first, const char* second) {
    const size_t a = first ? std::strlen(first) : 0;
    const size_t b = second ? std::strlen(second) + 1 : 0;
    char* text = static_cast<char*>(StateGraphAlloc(a + b + 1, "unknown", 1));
    if (text) {
        if (a) std::memcpy(text, first, a);
        if (b) {
            text[a] = '.';
            std::memcpy(text + a + 1, second, b - 1);
        }
        text[a + b] = '\0';
    }
    StateGraphFree(mText);
    mText = text;
}

}  // namespace StateGraph
