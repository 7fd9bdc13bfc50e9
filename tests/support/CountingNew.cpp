#include "tests/support/CountingNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> gNews{0};
}

namespace corvalo::test {
uint64_t HostAllocations() { return gNews.load(); }
}  // namespace corvalo::test

void* operator new(size_t size) {
    ++gNews;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, std::align_val_t a) {
    ++gNews;
    const size_t al = size_t(a);
    if (void* p = std::aligned_alloc(al, (size + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t a) { return operator new(size, a); }
// The non-throwing forms too: the standard library's temporary buffers use them and free through
// the deletes below, so every allocation must come from this same malloc.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    ++gNews;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    ++gNews;
    const size_t al = size_t(a);
    return std::aligned_alloc(al, (size + al - 1) / al * al);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t& t) noexcept { return operator new(size, a, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
