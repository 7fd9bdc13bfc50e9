#pragma once
// Engine memory is described before it is taken: a ResourceDescriptor gives a size and an
// alignment for each of four memory kinds, and a Resource holds one block per kind. Block 0 is
// main memory and holds the objects; blocks 1 to 3 hold payloads that need other kinds of
// memory, 1 and 3 being the disposable ones.

#include <bit>
#include <cstdint>

namespace zt {

inline constexpr int kNumResourceBlocks = 4;

// `value` rounded up to a multiple of `alignment` (a power of two); 0 and 1 mean no alignment.
constexpr uint32_t SizeAlign(uint32_t value, uint32_t alignment) {
    if (alignment <= 1) return value;
    return (value + alignment - 1) & ~(alignment - 1);
}

// The same for an address; works for any pointer type, const or not.
template <typename T> T* MemAlign(T* pointer, uint32_t alignment) {
    if (alignment <= 1) return pointer;
    const uintptr_t a = alignment;
    return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(pointer) + a - 1) & ~(a - 1));
}

struct BaseResourceDescriptor {
    uint32_t m_size = 0;       // bytes
    uint32_t m_alignment = 1;  // a power of two; 1 = none

    constexpr BaseResourceDescriptor() = default;
    constexpr BaseResourceDescriptor(uint32_t size, uint32_t alignment) : m_size(size), m_alignment(alignment) {}

    // Rounds the size up to the other's alignment and keeps the larger alignment.
    constexpr void Align(const BaseResourceDescriptor& other) {
        m_size = SizeAlign(m_size, other.m_alignment);
        if (other.m_alignment > m_alignment) m_alignment = other.m_alignment;
    }
    constexpr bool operator==(const BaseResourceDescriptor&) const = default;
};

template <int Block> struct BaseResourceDescriptorType : BaseResourceDescriptor {
    using BaseResourceDescriptor::BaseResourceDescriptor;
};

template <int N> struct BaseResourceDescriptors {
    BaseResourceDescriptor m_baseResourceDescriptors[N];

    // Appends each of the other's blocks after this one's, at the other block's alignment.
    constexpr BaseResourceDescriptors& operator+=(const BaseResourceDescriptors& other) {
        for (int i = 0; i < N; ++i) {
            m_baseResourceDescriptors[i].Align(other.m_baseResourceDescriptors[i]);
            m_baseResourceDescriptors[i].m_size += other.m_baseResourceDescriptors[i].m_size;
        }
        return *this;
    }
    constexpr const BaseResourceDescriptor& GetBaseResourceDescriptor(int index) const {
        return m_baseResourceDescriptors[index];
    }
    // Descriptors are stored big-endian in files; on a little-endian host the eight words swap.
    void EndianSwap() {
        if constexpr (std::endian::native == std::endian::little) {
            for (BaseResourceDescriptor& d : m_baseResourceDescriptors) {
                d.m_size = __builtin_bswap32(d.m_size);
                d.m_alignment = __builtin_bswap32(d.m_alignment);
            }
        }
    }
    constexpr bool operator==(const BaseResourceDescriptors&) const = default;
};

struct ResourceDescriptor : BaseResourceDescriptors<kNumResourceBlocks> {
    constexpr ResourceDescriptor() = default;
    constexpr ResourceDescriptor(const BaseResourceDescriptorType<0>& block0) {
        m_baseResourceDescriptors[0] = block0;
    }
    constexpr ResourceDescriptor(uint32_t size, uint32_t alignment) {
        m_baseResourceDescriptors[0] = BaseResourceDescriptor(size, alignment);
    }
    constexpr uint32_t GetSize() const { return m_baseResourceDescriptors[0].m_size; }
    constexpr uint32_t GetAlignment() const { return m_baseResourceDescriptors[0].m_alignment; }
};

template <int N> struct BaseResources {
    void* m_baseResources[N] = {};  // null = not allocated

    explicit operator bool() const {
        for (void* p : m_baseResources)
            if (p) return true;
        return false;
    }
};

struct Resource : BaseResources<kNumResourceBlocks> {
    Resource() = default;
    explicit Resource(void* block0) { m_baseResources[0] = block0; }
};

struct TargetResource {
    void* m_baseResources[kNumResourceBlocks] = {};

    Resource ToResource() const {
        Resource r;
        for (int i = 0; i < kNumResourceBlocks; ++i) r.m_baseResources[i] = m_baseResources[i];
        return r;
    }
    void FromResource(const Resource& r) {
        for (int i = 0; i < kNumResourceBlocks; ++i) m_baseResources[i] = r.m_baseResources[i];
    }
};

}  // namespace zt
