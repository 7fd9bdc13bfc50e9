#pragma once
// Big-endian field types held as plain bytes (alignment 1), for records that lie in data at
// addresses their widest field does not align to: array elements whose size the data gives, say
// 36 bytes of a record that holds 64-bit keys. Each access converts, as be<T> and ptr32<T> do.

#include <bit>
#include <cstdint>
#include <type_traits>

#include "ztcore/ConsoleAddress.h"
#include "ztcore/Endian.h"

namespace zt::core {

template <typename T> class unaligned_be {
    static_assert(std::is_trivially_copyable_v<T> && (std::is_arithmetic_v<T> || std::is_enum_v<T>));
    using U = typename detail::UIntOfSize<sizeof(T)>::type;
    struct Bytes {
        unsigned char b[sizeof(U)];
    };

public:
    unaligned_be() = default;
    constexpr unaligned_be(T value) { set(value); }
    unaligned_be& operator=(T value) {
        set(value);
        return *this;
    }
    operator T() const { return get(); }

    T get() const { return std::bit_cast<T>(Swapped(raw())); }
    constexpr void set(T value) { mBytes = std::bit_cast<Bytes>(Swapped(std::bit_cast<U>(value))); }
    U raw() const { return std::bit_cast<U>(mBytes); }  // the stored bits, in file order

private:
    static constexpr U Swapped(U u) {
        if constexpr (std::endian::native == std::endian::big) return u;
        else return detail::ByteSwap(u);
    }
    Bytes mBytes;
};

static_assert(sizeof(unaligned_be<uint64_t>) == 8 && alignof(unaligned_be<uint64_t>) == 1);

// A 32-bit pointer slot (a big-endian console address, 0 for null) at any address.
template <typename T> class unaligned_ptr32 {
public:
    unaligned_ptr32() = default;
    unaligned_ptr32(T* p) { set(p); }
    unaligned_ptr32& operator=(T* p) {
        set(p);
        return *this;
    }

    T* get() const { return static_cast<T*>(FromConsoleAddress(mAddress)); }
    void set(T* p) { mAddress = ToConsoleAddress(p); }
    uint32_t address() const { return mAddress; }
    void setAddress(uint32_t address) { mAddress = address; }

    T* operator->() const { return get(); }
    explicit operator bool() const { return mAddress != 0; }

private:
    unaligned_be<uint32_t> mAddress;
};

static_assert(sizeof(unaligned_ptr32<int>) == 4 && alignof(unaligned_ptr32<int>) == 1);

}  // namespace zt::core

using zt::core::unaligned_be;
using zt::core::unaligned_ptr32;
