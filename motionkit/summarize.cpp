#include "motionkit/summarize.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/motion.h"

namespace lm {

namespace {
constexpr const char* kLastName = "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ";
constexpr int32_t kFirstImpulse = 12;
constexpr int32_t kLastImpulse = 14;
}  // namespace

groupSummary::groupSummary(const lmGroupSummary& record)
    : maxGMag(record.maxGMag), minGMag(record.minGMag), maxGLen(record.maxGLen), minGLen(record.minGLen),
      initOrient(record.initOrient), initImpulse(record.initImpulse), numMembers(record.numMembers) {}

void groupSummary::persist(RuRode::archive& ar) {
    ar.persist("maxGMag", maxGMag);
    ar.persist("minGMag", minGMag);
    ar.persist("maxGLen", maxGLen);
    ar.persist("minGLen", minGLen);
    ar.persist("initOrient", initOrient);
    ar.persist("initImpulse", initImpulse);
    ar.persist("numMembers", numMembers);
}

void gsGroups::persist(RuRode::archive& ar) { ar.persist("gl", gl); }

summarize::~summarize() {
    RuRode::kitDelete(segmenter);
    RuRode::kitDelete(segmenterFactory);
}

void summarize::persist(RuRode::archive& ar) {
    ar.persist("className", className);
    ar.persist("classGestIndices", classGestIndices);
    ar.persist("lgs", lgs);
    ar.persist("non0Orient", non0Orient);
    ar.persist("non0Motions", non0Motions);
    parent = nullptr;  // the owner sets it again
    ar.persist("groupMembership", groupMembership);
}

bool summarize::isConsistent() const {
    size_t groups = groupMembership.gl.items.size();
    if (non0Orient.items.size() != groups || non0Motions.items.size() != groups || lgs.items.size() != groups)
        return false;
    size_t motions = parent ? parent->size() : 0;
    auto inside = [motions](int32_t index) { return index >= 0 && size_t(index) < motions; };
    for (int32_t index : classGestIndices.items)
        if (!inside(index)) return false;
    for (const auto& group : groupMembership.gl.items)
        for (int32_t index : group.items)
            if (!inside(index)) return false;
    return true;
}

bool summarize::semanticDiffMagnitude(float a, float b) { return a > 1.5f * b || a < 0.67f * b; }

bool summarize::semanticDiffTime(float a, float b) { return a > 1.5f * b || a < 0.67f * b; }

float summarize::distance(int32_t row, int32_t column) const { return distances[size_t(row)][size_t(column)]; }

const char* summarize::motionName(int32_t index) const {
    const metadata* data = (*parent)[size_t(index)] ? (*parent)[size_t(index)]->getMetadata() : nullptr;
    return data ? data->getName().c_str() : nullptr;
}

bool summarize::semanticallySame(int32_t u, int32_t v) const {
    const lmGroupSummary& a = motionRecords[size_t(u)];
    const lmGroupSummary& b = motionRecords[size_t(v)];
    return !semanticDiffMagnitude(a.maxGMag, b.maxGMag) && !semanticDiffTime(a.maxGLen, b.maxGLen) &&
           !semanticDiffOrient(a.initOrient, b.initOrient) && !semanticDiffImpulse(a.initImpulse, b.initImpulse);
}

void summarize::walkScoress(const RuRode::consoleList<uint8_t>& assigned, float& differentAverage,
                            float& sameAverage) const {
    float differentSum = 0.0f, sameSum = 0.0f;
    int32_t differentCount = 0, sameCount = 0;
    const auto& members = classGestIndices.items;
    for (size_t i = 0; i < members.size(); ++i) {
        if (assigned[size_t(members[i])]) continue;
        for (size_t j = i + 1; j < members.size(); ++j) {
            if (assigned[size_t(members[j])]) continue;
            float d = distance(members[i], members[j]);
            if (semanticallySame(members[i], members[j])) {
                sameSum += d;
                ++sameCount;
            } else {
                differentSum += d;
                ++differentCount;
            }
        }
    }
    differentAverage = differentSum / float(differentCount > 1 ? differentCount : 1);
    sameAverage = sameSum / float(sameCount > 1 ? sameCount : 1);
}

void summarize::chooseNextGroup(float differentAverage, float sameAverage, RuRode::consoleList<uint8_t>& assigned,
                                RuRode::consolePersistList<int32_t>& group) const {
    const auto& members = classGestIndices.items;
    auto takeAll = [&] {
        for (int32_t m : members)
            if (!assigned[size_t(m)]) {
                group.items.push_back(m);
                assigned[size_t(m)] = 1;
            }
    };
    if (differentAverage < 1.05f * sameAverage) return takeAll();
    float bestScore = sameAverage;
    const char* bestName = kLastName;
    int32_t seed = -1;
    for (size_t i = 0; i < members.size(); ++i) {
        int32_t u = members[i];
        if (assigned[size_t(u)]) continue;
        for (size_t j = i + 1; j < members.size(); ++j) {
            int32_t v = members[j];
            if (assigned[size_t(v)] || !semanticallySame(u, v)) continue;
            float d = distance(u, v);
            if (!(d <= bestScore)) continue;
            const char* nameU = motionName(u);
            const char* nameV = motionName(v);
            bool bothNamed = nameU && nameV;
            int32_t candidate = bothNamed && std::strcmp(nameV, nameU) < 0 ? v : u;
            const char* candidateName = candidate == u ? nameU : nameV;
            bool tie = std::fabs(d - bestScore) <= 0.00001f || (std::isinf(d) && std::isinf(bestScore));
            if (bothNamed && tie && std::strcmp(candidateName, bestName) > 0) continue;
            seed = candidate;
            bestScore = d;
            if (candidateName) bestName = candidateName;  // a seed without a name keeps the best name
        }
    }
    if (seed < 0) return takeAll();
    group.items.push_back(seed);
    assigned[size_t(seed)] = 1;
    for (int32_t m : members)
        if (!assigned[size_t(m)] && distance(seed, m) <= sameAverage) {
            group.items.push_back(m);
            assigned[size_t(m)] = 1;
        }
}

void summarize::summariseGroup(size_t g) {
    groupSummary summary;
    summary.maxGMag = 0.0f;
    summary.minGMag = FLT_MAX;
    summary.maxGLen = 0.0f;
    summary.minGLen = FLT_MAX;
    int32_t orient = 0, motions = 0;
    int32_t tu = 0, ta = 0, tb = 0, tc = 0, td = 0, te = 0;
    int32_t impulses[3] = {0, 0, 0};
    const auto& members = groupMembership.gl.items[g].items;
    for (int32_t m : members) {
        const lmGroupSummary& record = motionRecords[size_t(m)];
        if (record.maxGMag > summary.maxGMag) summary.maxGMag = record.maxGMag;
        if (record.maxGMag < summary.minGMag) summary.minGMag = record.maxGMag;
        if (record.maxGLen > summary.maxGLen) summary.maxGLen = record.maxGLen;
        if (record.maxGLen < summary.minGLen) summary.minGLen = record.maxGLen;
        int32_t type = record.initOrient;
        if (type == -1) {
            ++tu;
        } else if (type < -1 || type > 11) {
            RuRode::consoleExceptionUtil::ignoref("Woa.  Ori failed");
        } else {
            int32_t p = type / 4, s = type % 4;
            ta += p == 0 ? 1 : p == 1 ? -1 : 0;
            tb += p == 2 ? 1 : 0;
            td += s == 0 ? 1 : 0;
            tc += s == 1 ? 1 : s == 2 ? -1 : 0;
            te += s == 3 ? 1 : 0;
        }
        if (type != -1) ++orient;
        if (record.initImpulse >= kFirstImpulse && record.initImpulse <= kLastImpulse) {
            ++impulses[record.initImpulse - kFirstImpulse];
            ++motions;
        }
    }
    if (motions != 0) {
        int32_t c12 = impulses[0], c13 = impulses[1], c14 = impulses[2];
        summary.initImpulse = c12 - c13 >= c14 ? 12 : c13 - c12 >= c14 ? 13 : 14;
        bool undetermined = tu > tb && tu > ta && tu > -ta && tu > tc && tu > te && tu > td && tu > -tc;
        if (!undetermined) {
            int32_t p = ta >= 0 ? 0 : 1;
            if (tb > std::abs(ta)) p = 2;
            int32_t s;
            if (te > std::abs(tc) && te > td) s = 3;
            else if (td >= te && td > std::abs(tc)) s = 0;
            else s = tc >= 0 ? 1 : 2;
            summary.initOrient = 4 * p + s;
        }
    }
    non0Orient.items.push_back(orient);
    non0Motions.items.push_back(motions);
    lgs.items.push_back(summary);
}

bool summarize::createSummary() {
    if (!parent) return false;
    size_t motions = parent->size();
    if (motionRecords.size() < motions || distances.size() < motions) return false;
    for (const auto& row : distances)
        if (row.size() < motions) return false;
    for (int32_t m : classGestIndices.items)
        if (m < 0 || size_t(m) >= motions) return false;

    groupMembership.gl.items.clear();
    non0Orient.items.clear();
    non0Motions.items.clear();
    lgs.items.clear();
    RuRode::consoleList<uint8_t> assigned(motions, 0);
    auto anyLeft = [&] {
        for (int32_t m : classGestIndices.items)
            if (!assigned[size_t(m)]) return true;
        return false;
    };
    while (anyLeft()) {
        float differentAverage = 0.0f, sameAverage = 0.0f;
        walkScoress(assigned, differentAverage, sameAverage);
        RuRode::consolePersistList<int32_t> group;
        chooseNextGroup(differentAverage, sameAverage, assigned, group);
        groupMembership.gl.items.push_back(group);
    }
    for (size_t g = 0; g < groupMembership.gl.items.size(); ++g) summariseGroup(g);
    semanticSqueeze();
    for (size_t g = 0; g < groupMembership.gl.items.size(); ++g) {
        lgs.items[g].numMembers = int32_t(groupMembership.gl.items[g].items.size());
        for (int32_t m : groupMembership.gl.items[g].items) {
            motion* member = (*parent)[size_t(m)];
            if (!member) continue;
            auto& ids = member->getGroupIDs();
            bool found = false;
            for (auto& entry : ids)
                if (entry.first == parent) {
                    entry.second = int32_t(g);
                    found = true;
                }
            if (!found) ids.emplace_back(parent, int32_t(g));
        }
    }
    return true;
}

void summarize::semanticSqueeze() {
    auto merges = [](const groupSummary& a, const groupSummary& b) {
        if (semanticDiffMagnitude(a.maxGMag, b.maxGMag) || semanticDiffMagnitude(a.minGMag, b.minGMag) ||
            semanticDiffTime(a.maxGLen, b.maxGLen) || semanticDiffTime(a.minGLen, b.minGLen) ||
            a.initOrient != b.initOrient || a.initImpulse != b.initImpulse)
            return false;
        bool crossedSame = !semanticDiffMagnitude(a.maxGMag, b.minGMag) && !semanticDiffMagnitude(a.minGMag, b.maxGMag) &&
                           !semanticDiffTime(a.maxGLen, b.minGLen) && !semanticDiffTime(a.minGLen, b.maxGLen);
        auto contains = [](const groupSummary& outer, const groupSummary& inner) {
            return outer.maxGMag >= inner.maxGMag && outer.maxGLen >= inner.maxGLen && outer.minGMag <= inner.minGMag &&
                   outer.minGLen <= inner.minGLen;
        };
        return crossedSame || contains(a, b) || contains(b, a);
    };
    bool merged = true;
    while (merged) {
        merged = false;
        size_t groups = lgs.items.size();
        for (size_t a = 0; a < groups && !merged; ++a)
            for (size_t b = a + 1; b < groups && !merged; ++b) {
                groupSummary& ga = lgs.items[a];
                groupSummary& gb = lgs.items[b];
                if (!merges(ga, gb)) continue;
                if (ga.maxGMag > gb.maxGMag) gb.maxGMag = ga.maxGMag;
                if (ga.minGMag < gb.minGMag) gb.minGMag = ga.minGMag;
                if (ga.maxGLen > gb.maxGLen) gb.maxGLen = ga.maxGLen;
                if (ga.minGLen < gb.minGLen) gb.minGLen = ga.minGLen;
                non0Orient.items[b] += non0Orient.items[a];
                non0Motions.items[b] += non0Motions.items[a];
                auto& from = groupMembership.gl.items[a].items;
                auto& to = groupMembership.gl.items[b].items;
                to.insert(to.end(), from.begin(), from.end());
                auto at = [a](auto& list) { list.erase(list.begin() + std::ptrdiff_t(a)); };
                at(lgs.items);
                at(non0Orient.items);
                at(non0Motions.items);
                at(groupMembership.gl.items);
                merged = true;
            }
    }
}

}  // namespace lm
