#include "tools/lmc/LmcBytes.h"

#include <cstring>

namespace corvalo::tools::lmc {

uint32_t Checksum(const uint8_t* data, size_t size) {
    uint32_t sum = 2;
    for (size_t i = 0; i < size; ++i) {
        int32_t here = int8_t(data[i]);
        int32_t next = int8_t(data[(i + 1) % size]);
        sum += uint32_t(i + 1) * uint32_t(here) + uint32_t(i + 2) * uint32_t(next);
    }
    return sum < 2 ? sum + 2 : sum;
}

void PatchHeader(std::vector<uint8_t>& file) {
    if (file.size() < 8) return;
    uint32_t size = uint32_t(file.size());
    uint32_t sum = Checksum(file.data() + 8, file.size() - 8);
    for (int i = 0; i < 4; ++i) {
        file[size_t(i)] = uint8_t(size >> (8 * i));
        file[size_t(4 + i)] = uint8_t(sum >> (8 * i));
    }
}

LmcBytes& LmcBytes::u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}

LmcBytes& LmcBytes::u16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
    return *this;
}

LmcBytes& LmcBytes::i32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
}

LmcBytes& LmcBytes::f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
}

LmcBytes& LmcBytes::str(const std::string& s) {
    u16(uint16_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
}

LmcBytes& LmcBytes::raw(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

LmcBytes& LmcBytes::envelope(const std::string& copyright, const std::string& path, const std::string& version) {
    i32(0).i32(0).u32(mRevision);
    return newObject("readableHeader").str(copyright).str(path).str(version);
}

LmcBytes& LmcBytes::newObject(const std::string& typeName) {
    auto found = mTypes.find(typeName);
    if (found != mTypes.end()) return newObjectAt(found->second, nullptr);
    uint32_t index = uint32_t(mTypes.size());
    mTypes[typeName] = index;
    return newObjectAt(index, &typeName);
}

LmcBytes& LmcBytes::newObjectAt(uint32_t index, const std::string* name) {
    u8(1).u32(index);
    if (name) str(*name);
    ++mNextId;
    return *this;
}

LmcBytes& LmcBytes::reference(int32_t id, uint32_t typeIndex) { return u8(0).u32(typeIndex).i32(id); }

LmcBytes& LmcBytes::samples(const std::vector<Sample>& list) {
    i32(int32_t(list.size()));
    for (const Sample& s : list) f32(s[0]).f32(s[1]).f32(s[2]);
    return *this;
}

LmcBytes& LmcBytes::ints(const std::vector<int32_t>& list) {
    i32(int32_t(list.size()));
    for (int32_t v : list) i32(v);
    return *this;
}

LmcBytes& LmcBytes::metadataBody(const MetadataDesc& md) {
    str(md.name);
    if (mRevision < 39085) return *this;
    // The property map: integer keys, their values, text keys, their values.
    i32(int32_t(md.ints.size()));
    for (const auto& entry : md.ints) str(entry.first);
    i32(int32_t(md.ints.size()));
    for (const auto& entry : md.ints) i32(entry.second);
    i32(int32_t(md.texts.size()));
    for (const auto& entry : md.texts) str(entry.first);
    i32(int32_t(md.texts.size()));
    for (const auto& entry : md.texts) str(entry.second);
    return *this;
}

LmcBytes& LmcBytes::motionBody(const MotionDesc& m) {
    samples(m.raw).samples(m.processed).ints(m.proc2Raw);
    if (m.hasMetadata) newObject("metadata").metadataBody(m.md);
    else null();
    if (!m.embedded) return *this;
    u32(m.motionStart).u32(m.motionEnd);
    if (mRevision > 38308) {
        i32(int32_t(m.background.size()));
        for (const auto& b : m.background) u32(b[0]).u32(b[1]);
    }
    return *this;
}

LmcBytes& LmcBytes::motion(const MotionDesc& m) { return newObject(m.embedded ? "embeddedMotion" : "motion").motionBody(m); }

LmcBytes& LmcBytes::summaryBody(const SummaryDesc& s) {
    str(s.className).ints(s.classGestIndices);
    i32(int32_t(s.lgs.size()));
    for (const GroupDesc& g : s.lgs)
        f32(g.maxGMag).f32(g.minGMag).f32(g.maxGLen).f32(g.minGLen).i32(g.initOrient).i32(g.initImpulse).i32(g.numMembers);
    ints(s.non0Orient).ints(s.non0Motions);
    i32(int32_t(s.groups.size()));
    for (const auto& group : s.groups) ints(group);
    return *this;
}

LmcBytes& LmcBytes::motionSet(const MotionSetDesc& set) {
    newObject("motionSet").i32(int32_t(set.motions.size()));
    for (const MotionDesc& m : set.motions) motion(m);
    summaryBody(set.raw).summaryBody(set.proc);
    if (set.hasMetadata) newObject("metadata").metadataBody(set.md);
    else null();
    if (mRevision >= 35398) i32(set.controllerType);
    return *this;
}

LmcBytes& LmcBytes::gaussianClassifier(const GaussianDesc& d) {
    newObject("gaussianXMotionClassifierImpl<" + d.policy + ">");
    // The common block: metadata, names, tunable, controller type, no segmenter.
    if (mRevision >= 38041) newObject("metadata").metadataBody(MetadataDesc{});
    newObject("nameMap").i32(int32_t(d.classNames.size()));
    for (const std::string& name : d.classNames) str(name);
    u8(d.tunable ? 1 : 0);
    if (mRevision >= 35352) i32(d.controllerType);
    if (mRevision > 38490) null();

    const int32_t n = int32_t(d.arrays.size());
    const int32_t m = int32_t(d.classNames.size());
    i32(n);
    const int32_t firstArray = mNextId;
    for (int32_t i = 0; i < n; ++i) {
        if (d.lastArrayRepeatsFirst && i == n - 1 && i > 0) {
            reference(firstArray);
            continue;
        }
        MotionDesc motionDesc;
        motionDesc.processed = d.arrays[size_t(i)].processed;
        motionDesc.hasMetadata = false;
        motion(motionDesc);
    }
    i32(n);
    for (const ArrayDesc& a : d.arrays) f32(a.validScore);
    i32(n);
    for (const ArrayDesc& a : d.arrays) f32(a.scaledValidScore);
    i32(m);  // class summaries: none per class
    for (int32_t c = 0; c < m; ++c) i32(0);
    u8(d.allowRejection ? 1 : 0);
    i32(d.nonUserArrayCount == -1 ? n : d.nonUserArrayCount);
    if (d.userArrays.empty()) {
        i32(m);
        for (int32_t c = 0; c < m; ++c) i32(0);
    } else {
        i32(int32_t(d.userArrays.size()));
        for (const auto& list : d.userArrays) ints(list);
    }
    if (mRevision >= 39946) {
        i32(int32_t(d.meanClusterDiameter.size()));
        for (const auto& entry : d.meanClusterDiameter) u16(uint16_t(entry.first));
        i32(int32_t(d.meanClusterDiameter.size()));
        for (const auto& entry : d.meanClusterDiameter) f32(entry.second);
    }
    if (d.overrideClassIDs) {
        i32(int32_t(d.classIDs.size()));
        for (int16_t id : d.classIDs) u16(uint16_t(id));
    } else {
        i32(n);
        for (const ArrayDesc& a : d.arrays) u16(uint16_t(a.classId));
    }
    if (!d.writeTables) return *this;
    i32(n);
    for (const ArrayDesc& a : d.arrays) {
        const bool given = !a.table.empty();
        const size_t rows = given ? a.table.size() : a.processed.size();
        newObject("matrixDynamic<float>").i32(int32_t(rows)).i32(3);
        for (size_t r = 0; r < rows; ++r) {
            const Sample row = given ? a.table[r] : Sample{0.0f, 0.0f, 0.0f};
            f32(row[0]).f32(row[1]).f32(row[2]);
        }
    }
    return *this;
}

std::vector<uint8_t> LmcBytes::Finish() const {
    std::vector<uint8_t> file = bytes;
    PatchHeader(file);
    return file;
}

}  // namespace corvalo::tools::lmc
