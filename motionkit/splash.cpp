#include "motionkit/splash.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "motionkit/heapmm.h"

namespace lm {

const char* splash::versionText = "1.1.207-r45639";

namespace {

constexpr int kFrameColumns = 10;
constexpr int kTextColumns = 50;

void printChars(RuRode::printFunction print, const char* text, int count) {
    for (int i = 0; i < count; ++i) print("%c", text[i]);
}

void printSpaces(RuRode::printFunction print, int count) {
    for (int i = 0; i < count; ++i) print("%c", ' ');
}

const char* versionOrUnset() { return splash::versionText[0] ? splash::versionText : "[VERSION NOT SET]"; }

}  // namespace

const char* splash::productLine() { return "RidaZezi Motion Recognition Kit"; }
const char* splash::noticeLine() { return "(c) RidaZezi. All rights reserved."; }

void splash::print(const char* label, const char* frame, RuRode::printFunction print) {
    if (!print) return;
    const char* texts[3] = {productLine(), label ? label : "", noticeLine()};
    const char* edge = frame ? frame : "";
    const int edgeLength = std::min(int(std::strlen(edge)), kFrameColumns);
    print("%c", '\n');
    for (const char* text : texts) {
        printSpaces(print, kFrameColumns - edgeLength);
        printChars(print, edge, edgeLength);
        const int length = int(std::strlen(text));
        const int left = length < kTextColumns ? (kTextColumns - length) / 2 : 0;
        const int right = length < kTextColumns ? kTextColumns - length - left : 0;
        printSpaces(print, left);
        printChars(print, text, length);
        printSpaces(print, right);
        printChars(print, edge, edgeLength);
        printSpaces(print, kFrameColumns - edgeLength);
        print("%c", '\n');
    }
    print("%c", '\n');
}

const char* splash::getLibraryVersionString() {
    static char line[160];
    std::snprintf(line, sizeof line, "RidaZezi libLM %s, %s %s", versionOrUnset(), productLine(), noticeLine());
    return line;
}

const char* splash::getlmMakerVersionString() {
    static char line[160];
    std::snprintf(line, sizeof line, "RidaZezi lmMaker %s, %s %s", versionOrUnset(), productLine(), noticeLine());
    return line;
}

scoresCache* scoresCache::singleton = nullptr;

uint32_t scoresCache::hashFunc(int32_t a, int32_t b) {
    return uint32_t(a) * 2654435761u ^ (uint32_t(b) + 0x9e3779b9u + (uint32_t(a) << 6) + (uint32_t(a) >> 2));
}

scoresCache::~scoresCache() {
    for (uint32_t i = 0; i < mBucketCount; ++i) {
        for (node* n = mBuckets[i]; n;) {
            node* next = n->next;
            RuRode::kitDelete(n);
            n = next;
        }
    }
    RuRode::kitDeleteArray(mBuckets);
}

void scoresCache::rehash(uint32_t buckets) {
    node** fresh = RuRode::kitNewArray<node*>(buckets);
    if (!fresh) return;
    for (uint32_t i = 0; i < buckets; ++i) fresh[i] = nullptr;
    for (uint32_t i = 0; i < mBucketCount; ++i) {
        for (node* n = mBuckets[i]; n;) {
            node* next = n->next;
            node*& head = fresh[hashFunc(n->a, n->b) % buckets];
            n->next = head;
            head = n;
            n = next;
        }
    }
    RuRode::kitDeleteArray(mBuckets);
    mBuckets = fresh;
    mBucketCount = buckets;
}

void scoresCache::insert(int32_t a, int32_t b, float value) {
    if (float* existing = const_cast<float*>(find(a, b))) {
        *existing = value;
        return;
    }
    if (mBucketCount == 0) rehash(1);
    else if (float(mSize + 1) > maxLoadFactor * float(mBucketCount)) rehash(uint32_t(float(mBucketCount) * growthFactor));
    if (mBucketCount == 0) return;
    node* n = RuRode::kitNew<node>();
    if (!n) return;
    node*& head = mBuckets[hashFunc(a, b) % mBucketCount];
    *n = node{a, b, value, head};
    head = n;
    ++mSize;
}

const float* scoresCache::find(int32_t a, int32_t b) const {
    if (mBucketCount == 0) return nullptr;
    for (node* n = mBuckets[hashFunc(a, b) % mBucketCount]; n; n = n->next)
        if (n->a == a && n->b == b) return &n->value;
    return nullptr;
}

}  // namespace lm
