#pragma once
// Byte-order reversal of values the program holds (never of loaded data, which stays in file
// order and converts on access through be<T>). This host is little-endian, so every call swaps.

#include <bit>
#include <cstdint>

#include "ztmath/Quaternion.h"

namespace zt {

inline uint16_t EndianSwap(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t EndianSwap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t EndianSwap(uint64_t v) { return __builtin_bswap64(v); }
inline int16_t EndianSwap(int16_t v) { return static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(v))); }
inline int32_t EndianSwap(int32_t v) { return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v))); }
inline int64_t EndianSwap(int64_t v) { return static_cast<int64_t>(__builtin_bswap64(static_cast<uint64_t>(v))); }
inline float EndianSwap(float v) { return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(v))); }

template <typename T> math::fpu::Vector3Template<T> EndianSwap(const math::fpu::Vector3Template<T>& v) {
    return {EndianSwap(v.x), EndianSwap(v.y), EndianSwap(v.z)};
}
template <typename T> math::fpu::Vector4Template<T> EndianSwap(const math::fpu::Vector4Template<T>& v) {
    return {EndianSwap(v.x), EndianSwap(v.y), EndianSwap(v.z), EndianSwap(v.w)};
}
template <typename T> math::fpu::QuaternionTemplate<T> EndianSwap(const math::fpu::QuaternionTemplate<T>& q) {
    return {EndianSwap(q.x), EndianSwap(q.y), EndianSwap(q.z), EndianSwap(q.w)};
}
template <typename T> math::fpu::Matrix44AffineTemplate<T> EndianSwap(const math::fpu::Matrix44AffineTemplate<T>& m) {
    return {EndianSwap(m.xAxis), EndianSwap(m.yAxis), EndianSwap(m.zAxis), EndianSwap(m.wAxis)};
}
template <typename T> math::fpu::Matrix44Template<T> EndianSwap(const math::fpu::Matrix44Template<T>& m) {
    return {EndianSwap(m.xAxis), EndianSwap(m.yAxis), EndianSwap(m.zAxis), EndianSwap(m.wAxis)};
}

}  // namespace zt
