#pragma once
// Class summaries: the motions of one class of a motion set fall into groups of motions made
// the same way; each group is summarised by its magnitude and length ranges, orientation and
// impulse. `createSummary` builds the groups from per-motion records and a distance table.

#include <cstdint>

#include "motionkit/archive.h"
#include "motionkit/persistContainers.h"
#include "motionkit/persistent.h"
#include "motionkit/stlAllocator.h"

// The plain record of one group summary; the builder also describes each motion with one.
struct lmGroupSummary {
    float maxGMag;
    float minGMag;
    float maxGLen;
    float minGLen;
    int32_t initOrient;
    int32_t initImpulse;
    int32_t numMembers;
};

namespace lm {

class motionSet;

class groupSummary : public RuRode::persistable<groupSummary> {
public:
    groupSummary() = default;
    explicit groupSummary(const lmGroupSummary& record);
    void persist(RuRode::archive& ar) override;
    static const char* getTypeNameStatic() { return "groupSummary"; }

    float maxGMag = 0.0f;
    float minGMag = 0.0f;
    float maxGLen = 0.0f;
    float minGLen = 0.0f;
    int32_t initOrient = -1;
    int32_t initImpulse = -1;
    int32_t numMembers = 0;
};

class gsGroups : public RuRode::persistable<gsGroups> {
public:
    void persist(RuRode::archive& ar) override;  // "gl"
    static const char* getTypeNameStatic() { return "gsGroups"; }
    RuRode::consolePersistList<RuRode::consolePersistList<int32_t>> gl;
};

class summarize : public RuRode::persistable<summarize> {
public:
    summarize() = default;
    ~summarize() override;
    summarize(const summarize&) = delete;
    summarize& operator=(const summarize&) = delete;

    void persist(RuRode::archive& ar) override;
    static const char* getTypeNameStatic() { return "summarize"; }

    void setParent(motionSet* set) { parent = set; }
    // Builds the groups of the class; false (and nothing changed) when the inputs do not cover
    // every motion of the class or there is no parent.
    bool createSummary();
    // A loaded summary must index inside its parent's motions with one entry per group in each list.
    bool isConsistent() const;

    static bool semanticDiffMagnitude(float a, float b);
    static bool semanticDiffTime(float a, float b);
    static bool semanticDiffOrient(int32_t a, int32_t b) { return a != b; }
    static bool semanticDiffImpulse(int32_t a, int32_t b) { return a != b; }

    void walkScoress(const RuRode::consoleList<uint8_t>& assigned, float& differentAverage, float& sameAverage) const;
    void chooseNextGroup(float differentAverage, float sameAverage, RuRode::consoleList<uint8_t>& assigned,
                         RuRode::consolePersistList<int32_t>& group) const;
    void semanticSqueeze();

    RuRode::consolePersistList<int32_t> classGestIndices;
    gsGroups groupMembership;
    RuRode::kitString className;
    RuRode::consolePersistList<int32_t> non0Orient;
    RuRode::consolePersistList<int32_t> non0Motions;
    RuRode::consolePersistList<groupSummary> lgs;
    RuRode::persistent* segmenterFactory = nullptr;  // optional working objects, owned
    RuRode::persistent* segmenter = nullptr;
    motionSet* parent = nullptr;
    RuRode::consoleList<lmGroupSummary> motionRecords;                 // one per motion of the parent
    RuRode::consoleList<RuRode::consoleList<float>> distances;         // row u, column v: d(u, v)

private:
    bool semanticallySame(int32_t u, int32_t v) const;
    float distance(int32_t row, int32_t column) const;
    const char* motionName(int32_t index) const;  // null for a motion without metadata
    void summariseGroup(size_t group);
};

}  // namespace lm
