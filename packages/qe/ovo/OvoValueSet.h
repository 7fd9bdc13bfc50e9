#pragma once
// Fixed-capacity holders of counted values: an unordered set (listeners, buttons, inputs) and a
// stack (the interpreter's with, target, this and created-object stacks). Each stored value
// holds one reference taken by its holder. Both refuse instead of overrunning: a full set or
// stack answers false, an index outside the stack answers null.

#include <cstdint>
#include <cstring>

#include "ovo/ZADUD_PoolManager.h"

template <typename T> class OvoValueSet {
public:
    explicit OvoValueSet(int capacity) {
        if (capacity <= 0 || capacity > 0xFFFF || !gpNonGCPoolManager) return;
        maElements = static_cast<T*>(gpNonGCPoolManager->Allocate(uint32_t(capacity) * sizeof(T)));
        if (!maElements) return;
        mnMaxElements = uint16_t(capacity);
        clear();
    }
    ~OvoValueSet() {
        for (int i = 0, released = 0; i < mnMaxElements && released < mnElements; ++i) {
            if (!maElements[i]) continue;
            maElements[i]->Release();
            ++released;
        }
        if (maElements) gpNonGCPoolManager->Deallocate(maElements, uint32_t(mnMaxElements) * sizeof(T));
    }
    OvoValueSet(const OvoValueSet&) = delete;
    OvoValueSet& operator=(const OvoValueSet&) = delete;

    // The search for a free slot starts at the slot numbered by the new count and wraps.
    bool add(T value) {
        if (!value || mnElements >= mnMaxElements) return false;
        ++mnElements;
        int i = mnElements < mnMaxElements ? mnElements : 0;
        while (maElements[i]) i = i + 1 < mnMaxElements ? i + 1 : 0;
        maElements[i] = value;
        value->AddRef();
        return true;
    }
    bool has(T value) const {
        for (int i = 0; i < mnMaxElements; ++i)
            if (maElements[i] == value) return true;
        return false;
    }
    bool remove(T value) {
        if (mnElements == 0 || !value) return false;
        for (int i = 0; i < mnMaxElements; ++i) {
            if (maElements[i] != value) continue;
            maElements[i] = nullptr;
            --mnElements;
            value->Release();
            return true;
        }
        return false;
    }
    void clear() {  // forgets without releasing
        mnElements = 0;
        if (maElements) std::memset(static_cast<void*>(maElements), 0, size_t(mnMaxElements) * sizeof(T));
    }
    bool full() const { return mnElements >= mnMaxElements; }
    T slot(int i) const { return i >= 0 && i < mnMaxElements ? maElements[i] : nullptr; }

    uint16_t mnElements = 0;
    uint16_t mnMaxElements = 0;
    T* maElements = nullptr;
};

template <typename T> class OvoValuePtrStack {
public:
    OvoValuePtrStack() = default;
    explicit OvoValuePtrStack(int capacity) { init(capacity); }
    ~OvoValuePtrStack() { shutdown(); }
    OvoValuePtrStack(const OvoValuePtrStack&) = delete;
    OvoValuePtrStack& operator=(const OvoValuePtrStack&) = delete;

    bool init(int capacity) {
        shutdown();
        if (capacity <= 0 || !gpNonGCPoolManager) return false;
        m_aElements = static_cast<T**>(gpNonGCPoolManager->Allocate(uint32_t(capacity) * sizeof(T*)));
        if (!m_aElements) return false;
        m_nSize = capacity;
        return true;
    }
    // Frees the array; the values still on it keep the references the stack took.
    void shutdown() {
        if (m_aElements) gpNonGCPoolManager->Deallocate(m_aElements, uint32_t(m_nSize) * sizeof(T*));
        m_aElements = nullptr;
        m_nElements = 0;
        m_nSize = 0;
    }
    bool push(T* value) {
        if (!value || m_nElements >= m_nSize) return false;
        m_aElements[m_nElements++] = value;
        value->AddRef();
        return true;
    }
    bool pop() {
        if (m_nElements <= 0) return false;
        m_aElements[--m_nElements]->Release();
        return true;
    }
    T* at(int i) const { return i >= 0 && i < m_nElements ? m_aElements[m_nElements - 1 - i] : nullptr; }
    // Replaces without touching either count: the caller keeps them right.
    bool SetAt(int i, T* value) {
        if (i < 0 || i >= m_nElements) return false;
        m_aElements[m_nElements - 1 - i] = value;
        return true;
    }
    int size() const { return m_nElements; }

    int32_t m_nElements = 0;
    int32_t m_nSize = 0;
    T** m_aElements = nullptr;
};
