#pragma once
// Field types for data read in place: the bytes stay in file order in memory and each access
// converts. be<T> is big-endian (almost every on-disc format), le<T> little-endian.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zt::core {

namespace detail {

template <size_t N> struct UIntOfSize;
template <> struct UIntOfSize<1> { using type = uint8_t; };
template <> struct UIntOfSize<2> { using type = uint16_t; };
template <> struct UIntOfSize<4> { using type = uint32_t; };
template <> struct UIntOfSize<8> { using type = uint64_t; };

template <typename U> constexpr U ByteSwap(U v) {
    if constexpr (sizeof(U) == 1) return v;
    else if constexpr (sizeof(U) == 2) return __builtin_bswap16(v);
    else if constexpr (sizeof(U) == 4) return __builtin_bswap32(v);
    else return __builtin_bswap64(v);
}

// Stores a value of T in a given byte order: plain integers, floats and enumerations.
template <typename T, std::endian Order> class Ordered {
    static_assert(std::is_trivially_copyable_v<T> && (std::is_arithmetic_v<T> || std::is_enum_v<T>));
    using U = typename UIntOfSize<sizeof(T)>::type;

public:
    Ordered() = default;
    constexpr Ordered(T value) { set(value); }
    Ordered& operator=(T value) {
        set(value);
        return *this;
    }
    operator T() const { return get(); }

    T get() const {
        U u = mRaw;
        if constexpr (Order != std::endian::native) u = ByteSwap(u);
        return std::bit_cast<T>(u);
    }
    constexpr void set(T value) {
        U u = std::bit_cast<U>(value);
        if constexpr (Order != std::endian::native) u = ByteSwap(u);
        mRaw = u;
    }
    U raw() const { return mRaw; }  // the stored bits, in file order

private:
    alignas(T) U mRaw;
};

}  // namespace detail

template <typename T> using be = detail::Ordered<T, std::endian::big>;
template <typename T> using le = detail::Ordered<T, std::endian::little>;

}  // namespace zt::core

// Overlay structures name these everywhere; the short names are the house style.
using zt::core::be;
using zt::core::le;
