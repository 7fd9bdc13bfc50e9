#pragma once
// Containers bound to a memory category in their type: the container library's allocator over
// the category allocator, and the string, vector and fixed-capacity string built on it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dizov/XAllocator.h"

namespace dizov {

inline constexpr const char* kQestlAllocName = "dizov::qestl_alloc";

// Every instance of one (category, flags) pair is the same allocator: any of them frees what
// another gave. `T` only serves the standard containers' typed allocation.
template <uint32_t Cat, uint32_t Flags, typename T = char> class qestl_allocator {
public:
    using value_type = T;
    template <typename U> struct rebind {
        using other = qestl_allocator<Cat, Flags, U>;
    };

    qestl_allocator() noexcept = default;
    explicit qestl_allocator(const char*) noexcept {}  // the name is not kept
    template <typename U> qestl_allocator(const qestl_allocator<Cat, Flags, U>&) noexcept {}

    // Alignments up to 8 take the plain path; larger ones the aligned one.
    static void* allocate_bytes(size_t n, size_t alignment, size_t offset) {
        if (alignment <= 8) return DIzov_QESTL_Category_Alloc(n, Cat, kQestlAllocName, Flags);
        return DIzov_QESTL_Category_AlignAlloc(n, Cat, alignment, offset, kQestlAllocName, Flags);
    }
    static void deallocate_bytes(void* p, size_t n) { DIzov_QESTL_Category_Free(p, n, Cat); }

    // A failed allocation gives null; the standard containers then see an allocation failure.
    T* allocate(size_t count) { return static_cast<T*>(allocate_bytes(count * sizeof(T), alignof(T), 0)); }
    void deallocate(T* p, size_t count) noexcept { deallocate_bytes(p, count * sizeof(T)); }

    template <typename U> bool operator==(const qestl_allocator<Cat, Flags, U>&) const noexcept { return true; }
};

template <uint32_t Cat, uint32_t Flags>
using xstring = std::basic_string<char, std::char_traits<char>, qestl_allocator<Cat, Flags, char>>;

template <typename T, uint32_t Cat, uint32_t Flags> using xvector = std::vector<T, qestl_allocator<Cat, Flags, T>>;

// A string of at most `N` characters held in place. With `Overflow` set a longer text moves to
// memory of the category; without it every write is cut to `N` characters and the buffer is
// never written past.
template <typename CharT, size_t N, uint32_t Cat, uint32_t Flags, bool Overflow> class xfixed_string {
public:
    using Alloc = qestl_allocator<Cat, Flags, CharT>;

    xfixed_string() { mLocal[0] = CharT(0); }
    xfixed_string(const CharT* text) : xfixed_string() { assign(text); }
    xfixed_string(const CharT* text, size_t n) : xfixed_string() { assign(text, n); }
    xfixed_string(const xfixed_string& other) : xfixed_string() { assign(other.data(), other.size()); }
    ~xfixed_string() { Release(); }
    xfixed_string& operator=(const xfixed_string& other) {
        if (this != &other) assign(other.data(), other.size());
        return *this;
    }
    xfixed_string& operator=(const CharT* text) { return assign(text); }

    xfixed_string& assign(const CharT* text) { return assign(text, Length(text)); }
    xfixed_string& assign(const CharT* text, size_t n) {
        const CharT* own = Data();
        if (text && text >= own && text <= own + mSize) {
            // A part of this string: it moves to the front and fits already.
            n = std::min(n, size_t(own + mSize - text));
            std::char_traits<CharT>::move(Data(), text, n);
            mSize = n;
            Data()[mSize] = CharT(0);
            return *this;
        }
        mSize = 0;
        Data()[0] = CharT(0);
        return append(text, n);
    }
    xfixed_string& append(const CharT* text) { return append(text, Length(text)); }
    xfixed_string& append(const CharT* text, size_t n) {
        if (!text || n == 0) return *this;
        // The text may lie inside this string, whose buffer Reserve may move.
        const CharT* old = Data();
        const bool inside = text >= old && text < old + mSize;
        const size_t at = inside ? size_t(text - old) : 0;
        n = Reserve(mSize + n) - mSize;
        if (inside) text = Data() + at;
        std::char_traits<CharT>::copy(Data() + mSize, text, n);
        mSize += n;
        Data()[mSize] = CharT(0);
        return *this;
    }
    xfixed_string& operator+=(const CharT* text) { return append(text); }
    xfixed_string& operator+=(const xfixed_string& other) { return append(other.data(), other.size()); }
    void push_back(CharT c) { append(&c, 1); }
    void clear() {
        mSize = 0;
        Data()[0] = CharT(0);
    }

    const CharT* c_str() const { return Data(); }
    const CharT* data() const { return Data(); }
    size_t size() const { return mSize; }
    size_t length() const { return mSize; }
    bool empty() const { return mSize == 0; }
    size_t capacity() const { return mHeap ? mHeapCapacity : N; }
    static constexpr size_t max_size() { return Overflow ? size_t(-1) / 2 : N; }
    bool has_overflowed() const { return mHeap != nullptr; }
    CharT operator[](size_t i) const { return Data()[i]; }

    bool operator==(const xfixed_string& o) const { return mSize == o.mSize && std::equal(data(), data() + mSize, o.data()); }
    bool operator==(const CharT* text) const {
        size_t n = Length(text);
        return n == mSize && std::equal(data(), data() + mSize, text);
    }
    bool operator<(const xfixed_string& o) const {
        return std::lexicographical_compare(data(), data() + mSize, o.data(), o.data() + o.mSize);
    }

private:
    static size_t Length(const CharT* text) {
        size_t n = 0;
        if (text)
            while (text[n]) ++n;
        return n;
    }
    CharT* Data() { return mHeap ? mHeap : mLocal; }
    const CharT* Data() const { return mHeap ? mHeap : mLocal; }

    // Room for `wanted` characters: the length the string may now reach.
    size_t Reserve(size_t wanted) {
        if (wanted <= capacity()) return wanted;
        if constexpr (!Overflow) {
            return N;
        } else {
            size_t room = std::max(wanted, capacity() * 2);
            CharT* block = Alloc().allocate(room + 1);
            if (!block) return capacity();  // keep what fits
            std::copy_n(Data(), mSize + 1, block);
            Release();
            mHeap = block;
            mHeapCapacity = room;
            return wanted;
        }
    }
    void Release() {
        if (mHeap) Alloc().deallocate(mHeap, mHeapCapacity + 1);
        mHeap = nullptr;
        mHeapCapacity = 0;
    }

    CharT mLocal[N + 1];
    CharT* mHeap = nullptr;
    size_t mHeapCapacity = 0;
    size_t mSize = 0;
};

}  // namespace dizov
