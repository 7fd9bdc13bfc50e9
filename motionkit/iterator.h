#pragma once
// Element iterators the archive hands to formatters. A contiguous iterator's elements lie
// back to back, so a formatter may move the whole run at once.

#include <cstdint>

#include "motionkit/heapmm.h"

namespace RuRode {

template <class T> class iterator {
public:
    virtual ~iterator() = default;
    virtual bool done() const = 0;
    virtual T& operator*() = 0;
    virtual iterator& operator++() = 0;
    virtual iterator& operator--() = 0;
    virtual int32_t getCount() const = 0;
    virtual bool contiguous() const { return false; }
    virtual iterator* newCopy() const = 0;  // on the kit heap
};

template <class T> class arrayIterator : public iterator<T> {
public:
    arrayIterator(T* first, T* end, int32_t count) : mCurrent(first), mEnd(end), mCount(count) {}
    bool done() const override { return mCurrent == mEnd; }
    T& operator*() override { return *mCurrent; }
    arrayIterator& operator++() override {
        ++mCurrent;
        return *this;
    }
    arrayIterator& operator--() override {
        --mCurrent;
        return *this;
    }
    int32_t getCount() const override { return mCount; }
    bool contiguous() const override { return true; }
    iterator<T>* newCopy() const override { return kitNew<arrayIterator>(mCurrent, mEnd, mCount); }

private:
    T* mCurrent;
    T* mEnd;
    int32_t mCount;
};

}  // namespace RuRode
