#include "tools/abin/AbinWriter.h"

#include <algorithm>

#include "tools/abin/AbinBytes.h"
#include "ztcore/FastString.h"

namespace corvalo::tools::abin {

namespace {

using Bytes = std::vector<uint8_t>;
using namespace bytes;

// Part words at `wordsAt`, the parts after them (4-aligned), offsets from the payload's start.
void PutParts(Bytes& b, size_t wordsAt, const std::vector<Part>& parts) {
    for (size_t i = 0; i < parts.size(); ++i) {
        PadTo(b, 4);
        Set32(b, wordsAt + 4 * i, uint32_t(b.size()));
        Put32(b, ((parts[i].hierarchyPart & 31) << 1) |
                     (parts[i].nbBones ? ((parts[i].nbBones - 1) & 63) << 6 : 0u));
        b.insert(b.end(), parts[i].body.begin(), parts[i].body.end());
    }
    PadTo(b, 4);
}

template <int N> void PutName(Bytes& b, const std::string& name) {
    const Util::FastString<N> s(name.c_str());
    for (int i = 0; i < N / 6; ++i) Put32(b, s.Word(i));
}

// A volume set and its volumes, each leading to the next by its size; offsets from its own start.
void PutVolumeSet(Bytes& b, const BlendVolumeSet& set) {
    const size_t start = b.size();
    const uint32_t dims = uint32_t(set.dimensions.size());
    Put32(b, 0);
    PutName<36>(b, set.name);
    Put32(b, dims), Put32(b, 44), Put32(b, uint32_t(set.volumes.size())), Put32(b, 44 + 20 * dims);
    for (const std::string& d : set.dimensions) PutName<30>(b, d);
    for (const BlendVolume& v : set.volumes) {
        const size_t at = b.size();
        const uint32_t coords = v.rows.empty() ? 0 : uint32_t(v.rows[0].size());
        const uint32_t rowsEnd = 20 + 4 * coords * uint32_t(v.rows.size());
        const uint32_t heightsAt = rowsEnd + 4 * uint32_t(v.anims.size());
        const uint32_t normalsAt = heightsAt + 4 * uint32_t(v.heights.size());
        Put32(b, 0), Put32(b, rowsEnd), Put32(b, heightsAt), Put32(b, normalsAt), Put32(b, coords);
        for (const auto& row : v.rows)
            for (float f : row) PutF(b, f);
        for (uint32_t a : v.anims) Put32(b, a);
        for (float h : v.heights) PutF(b, h);
        for (const auto& normal : v.normals)
            for (float f : normal) PutF(b, f);
        while (b.size() - at < 24) Put32(b, 0);
        Set32(b, at, uint32_t(b.size() - at));
    }
    Set32(b, start, uint32_t(b.size() - start));
}

}  // namespace

void PutName36(Bytes& out, const std::string& name) { PutName<36>(out, name); }
void PutName30(Bytes& out, const std::string& name) { PutName<30>(out, name); }

Bytes AbinWriter::ClipPayload(const Clip& c) {
    Bytes b;
    for (float v : c.trajTrans) PutF(b, v);
    PutF(b, 0.0f);
    for (float v : c.trajQuat) PutF(b, v);
    PutF(b, c.fps), PutF(b, c.frames), PutF(b, c.baseSpeed);
    const size_t attrOffsetAt = b.size();
    Put32(b, 0), Put32(b, 0);
    uint32_t bits = uint32_t(c.attributes.size() & 0xFF) | uint32_t((c.parts.size() & 31) << 8) |
                    uint32_t((c.blendPoseParts.size() & 31) << 13);
    if (c.loops) bits |= 1u << 28;
    if (c.channelWeights) bits |= 1u << 29;
    Put32(b, bits);
    const size_t wordsAt = b.size();
    b.resize(b.size() + 4 * c.parts.size());
    PutParts(b, wordsAt, c.parts);
    // Attribute records; the chunk's payload starts 16-aligned, so payload alignment is block alignment.
    PadTo(b, 4);
    Set32(b, attrOffsetAt, uint32_t(b.size()));
    for (const Attribute& a : c.attributes) {
        const size_t start = b.size();
        Put32(b, 0);
        PutF(b, a.begin), PutF(b, a.end);
        PutName30(b, a.name);
        b.push_back(a.type), b.push_back(0), b.push_back(0), b.push_back(0);
        PadTo(b, 16);
        if (a.type == 0 || a.type == 1) {
            for (size_t i = 0; i < (a.type == 0 ? 1u : 4u); ++i) PutF(b, i < a.value.size() ? a.value[i] : 0.0f);
        } else if (a.type == 3) {
            PutName30(b, a.contactBone);
            PutF(b, a.value.empty() ? 0.0f : a.value[0]);
        }
        Set32(b, start, uint32_t(b.size() - start));
    }
    Set32(b, attrOffsetAt + 4, uint32_t(b.size()));
    const size_t table = b.size();
    b.resize(b.size() + 4 * c.blendPoseParts.size());
    for (size_t i = 0; i < c.blendPoseParts.size(); ++i) {
        const BlendPosePart& p = c.blendPoseParts[i];
        Set32(b, table + 4 * i, uint32_t(b.size()));
        PutName36(b, p.stream);
        PutName36(b, p.mirroredStream);
        Put32(b, uint32_t(p.keys.size()));
        for (const auto& k : p.keys) Put16(b, uint16_t(k.first)), Put16(b, k.second);
    }
    return b;
}

Bytes AbinWriter::HierarchyPayload(const Hierarchy& h) {
    Bytes b;
    const uint32_t n = uint32_t(h.parents.size());
    Put16(b, uint16_t(n)), Put16(b, h.hasTrajectory ? 1 : 0);
    Put32(b, uint32_t(h.parts.size()));
    for (int32_t p : h.parents) Put32(b, uint32_t(p));
    for (uint32_t i = 0; i < n; ++i) Put32(b, uint32_t(i < h.mirrors.size() ? h.mirrors[i] : int32_t(i)));
    for (const HierarchyPart& p : h.parts) {
        PutName36(b, p.name);
        Put32(b, p.nbBones), Put32(b, p.firstBone);
        Put16(b, p.animated ? 1 : 0), Put16(b, 0);
    }
    PadTo(b, 4);
    for (uint32_t i = 0; i < n; ++i) PutName30(b, i < h.boneNames.size() ? h.boneNames[i] : std::string());
    return b;
}

void AbinWriter::Add(const Clip& c) { mChunks.push_back({2, c.name, ClipPayload(c), 0, c.codec}); }

void AbinWriter::Add(const Pose& p) {
    Bytes b;
    Put32(b, uint32_t(p.parts.size()));
    b.resize(4 + 4 * p.parts.size());
    PutParts(b, 4, p.parts);
    mChunks.push_back({3, p.name, b, 0, p.codec});
}

void AbinWriter::Add(const Hierarchy& h) { mChunks.push_back({4, h.name, HierarchyPayload(h), 0}); }

Bytes AbinWriter::PhysicsPayload(const PhysicsParams& p) {
    Bytes b;
    Put32(b, uint32_t(p.bones.size())), Put32(b, 0), Put32(b, 0), Put32(b, 0);
    for (const PhysicsBone& bone : p.bones) {
        for (const float* v : {bone.parentOrientation, bone.jointOrientation, bone.size, bone.orientation, bone.position})
            for (int i = 0; i < 4; ++i) PutF(b, v[i]);
        PutF(b, bone.twist), PutF(b, bone.swing), PutF(b, bone.mass);
        PutName30(b, bone.name);
    }
    return b;
}

void AbinWriter::Add(const PhysicsParams& p) { mChunks.push_back({5, p.name, PhysicsPayload(p), 0}); }

void AbinWriter::Add(const Node& n, const std::vector<BlendVolumeSet>& volumeSets) {
    Bytes b;
    const uint32_t count = uint32_t(n.children.size());
    switch (n.kind) {
        case NodeKind::BlendSpace: {
            uint32_t maxDims = 0;
            for (const BlendVolumeSet& set : volumeSets) maxDims = std::max(maxDims, uint32_t(set.dimensions.size()));
            Put32(b, count), Put32(b, 20), Put32(b, uint32_t(volumeSets.size())), Put32(b, 20 + 24 * count);
            Put32(b, maxDims);
            for (const std::string& c : n.children) PutName36(b, c);
            for (const BlendVolumeSet& set : volumeSets) PutVolumeSet(b, set);
            break;
        }
        case NodeKind::PhaseBlend:
            Put32(b, 0), Put32(b, 0), Put32(b, count), Put32(b, 0);
            PutName30(b, n.key);
            for (const std::string& c : n.children) PutName36(b, c);
            break;
        case NodeKind::Switch:
            PutName30(b, n.key);
            Put32(b, 36), Put32(b, 36 + 24 * count), Put32(b, count), Put32(b, 0);
            for (const std::string& c : n.children) PutName36(b, c);
            for (uint32_t i = 0; i < count; ++i) PutName30(b, i < n.values.size() ? n.values[i] : std::string());
            break;
        case NodeKind::Sequence:
            Put16(b, uint16_t(count)), Put16(b, n.looping ? 1 : 0);
            for (const std::string& c : n.children) PutName36(b, c);
            break;
    }
    mChunks.push_back({uint32_t(n.kind), n.name, b, 0});
}

Bytes AbinWriter::Build() const {
    Bytes out;
    auto header = [&](uint32_t size, uint32_t type, const std::string& name, uint32_t codec = 0) {
        Put32(out, size), Put32(out, type), Put32(out, codec), Put32(out, 0);
        PutName36(out, name);
    };
    if (mHasHeader) {
        header(48, 1, mName);
        PadTo(out, 16);
    }
    for (const RawChunk& c : mChunks) {
        const size_t start = out.size();
        header(0, c.type, c.name, c.codec);
        PadTo(out, 16);
        out.insert(out.end(), c.payload.begin(), c.payload.end());
        PadTo(out, 16);
        Set32(out, start, c.sizeOverride ? c.sizeOverride : uint32_t(out.size() - start));
    }
    header(0, 0, std::string());  // ends the chain
    return out;
}

}  // namespace corvalo::tools::abin
