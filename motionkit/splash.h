#pragma once
// The kit's start-up banner and its version texts, and the global score cache the kit makes at
// open (nothing fills or reads it yet; it is kept so that opening and closing match the kit's
// lifecycle of statics).

#include <cstdint>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/stlAllocator.h"

namespace lm {

class splash {
public:
    // "\n", three framed lines (product, label, notice), "\n"; one character per call of `print`.
    static void print(const char* label, const char* frame, RuRode::printFunction print);
    static const char* getLibraryVersionString();
    static const char* getlmMakerVersionString();
    static int32_t getLibrarySrcRevisionInt() { return 45639; }

    static const char* productLine();
    static const char* noticeLine();
    // The version text the lines are built with; empty gives "[VERSION NOT SET]".
    static const char* versionText;
};

// A hash map from a pair of 32-bit integers to a float, on the kit heap.
class scoresCache {
public:
    scoresCache() = default;
    ~scoresCache();
    scoresCache(const scoresCache&) = delete;
    scoresCache& operator=(const scoresCache&) = delete;

    static uint32_t hashFunc(int32_t a, int32_t b);
    void insert(int32_t a, int32_t b, float value);  // replaces an existing value
    const float* find(int32_t a, int32_t b) const;   // null when absent
    uint32_t size() const { return mSize; }
    uint32_t bucketCount() const { return mBucketCount; }

    float maxLoadFactor = 2.0f;
    float growthFactor = 4.0f;

    static scoresCache* singleton;

private:
    struct node {
        int32_t a;
        int32_t b;
        float value;
        node* next;
    };
    void rehash(uint32_t buckets);

    node** mBuckets = nullptr;
    uint32_t mBucketCount = 0;
    uint32_t mSize = 0;
};

}  // namespace lm
