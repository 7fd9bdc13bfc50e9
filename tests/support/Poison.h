#pragma once
// Marking bytes a test must never touch: under AddressSanitizer a read or write there stops the
// test at once; built without it, these do nothing (tests then check guard bytes themselves).

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define CORVALO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVALO_TEST_ASAN 1
#endif
#endif
#if CORVALO_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace corvalo::test {

inline void Poison(const void* at, size_t size) {
#if CORVALO_TEST_ASAN
    ASAN_POISON_MEMORY_REGION(at, size);
#else
    (void)at, (void)size;
#endif
}

inline void Unpoison(const void* at, size_t size) {
#if CORVALO_TEST_ASAN
    ASAN_UNPOISON_MEMORY_REGION(at, size);
#else
    (void)at, (void)size;
#endif
}

}  // namespace corvalo::test
