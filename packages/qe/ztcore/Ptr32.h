#pragma once
// A 32-bit pointer slot of loaded data: holds a big-endian console address (0 for null), exactly
// as the console stored a pointer, and turns it into a host pointer on access.

#include <type_traits>

#include "ztcore/ConsoleAddress.h"
#include "ztcore/Endian.h"

namespace zt::core {

template <typename T> class ptr32 {
public:
    ptr32() = default;
    ptr32(T* p) { set(p); }
    ptr32& operator=(T* p) {
        set(p);
        return *this;
    }

    T* get() const { return static_cast<T*>(FromConsoleAddress(mAddress)); }
    void set(T* p) { mAddress = ToConsoleAddress(p); }
    uint32_t address() const { return mAddress; }        // what the slot holds
    void setAddress(uint32_t address) { mAddress = address; }  // for fix-up code

    T* operator->() const { return get(); }
    template <typename U = T>
        requires(!std::is_void_v<U>)
    U& operator*() const {
        return *get();
    }
    explicit operator bool() const { return mAddress != 0; }

private:
    be<uint32_t> mAddress;
};

static_assert(sizeof(ptr32<int>) == 4 && alignof(ptr32<int>) == 4);

}  // namespace zt::core

using zt::core::ptr32;
