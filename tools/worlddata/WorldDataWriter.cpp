#include "tools/worlddata/WorldDataWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace corvalo::tools::worlddata {

using namespace didarez;

// ---- ObjectBytes ----

uint32_t ObjectBytes::Append(uint32_t size, uint32_t align) {
    const uint32_t at = (Size() + align - 1) / align * align;
    mBytes.resize(at + size, 0);
    return at;
}
uint32_t ObjectBytes::Text(const std::string& text) {
    const uint32_t at = Append(uint32_t(text.size()) + 1, 1);
    std::memcpy(mBytes.data() + at, text.data(), text.size());
    return at;
}
void ObjectBytes::U16(uint32_t at, uint16_t v) {
    mBytes.at(at) = uint8_t(v >> 8);
    mBytes.at(at + 1) = uint8_t(v);
}
void ObjectBytes::U32(uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) mBytes.at(at + i) = uint8_t(v >> (24 - 8 * i));
}
void ObjectBytes::U64(uint32_t at, uint64_t v) {
    U32(at, uint32_t(v >> 32));
    U32(at + 4, uint32_t(v));
}
void ObjectBytes::F32(uint32_t at, float v) { U32(at, std::bit_cast<uint32_t>(v)); }
void ObjectBytes::Raw(uint32_t at, const void* data, uint32_t size) {
    if (size) std::memcpy(&mBytes.at(at), data, size);
}

namespace {

// Offset of element `i` of an array at `array`, or 0 for -1 (none).
uint32_t At(uint32_t array, uint32_t size, int32_t i) { return i < 0 ? 0u : array + size * uint32_t(i); }
uint32_t TextOrZero(ObjectBytes& o, const std::string& s) { return s.empty() ? 0u : o.Text(s); }

// An m_BBox at `at`: min then max, each with w as 0.
void Box(ObjectBytes& o, uint32_t at, const BoxRecord& b) {
    for (uint32_t k = 0; k < 3; ++k) o.F32(at + 4 * k, b.min[k]), o.F32(at + 16 + 4 * k, b.max[k]);
}

void Header(ObjectBytes& o, std::initializer_list<uint32_t> words) {
    uint32_t at = 0;
    for (uint32_t w : words) o.U32(at, w), at += 4;
}

// An array of records without references, copied as they are, with its count and offset.
template <typename T> uint32_t PlainArray(ObjectBytes& o, uint32_t countAt, uint32_t arrayAt, const std::vector<T>& records, uint32_t align) {
    const uint32_t bytes = uint32_t(sizeof(T) * records.size());
    const uint32_t at = o.Append(bytes, align);
    o.Raw(at, records.data(), bytes);
    o.U32(countAt, uint32_t(records.size()));
    o.U32(arrayAt, at);
    return at;
}

// The placed-object lists {type id, count, strings, records, string list}: `fill` writes record
// `i` at `at` and appends its texts.
template <typename Fill>
void PlacedList(ObjectBytes& o, uint32_t typeId, uint32_t n, uint32_t stride, uint32_t namesPerRecord, Fill fill) {
    const uint32_t array = o.Append(stride * n, 8);
    const uint32_t strings = o.Size();
    for (uint32_t i = 0; i < n; ++i) fill(i, array + stride * i);
    Header(o, {typeId, n, namesPerRecord * n, array, strings});
}

}  // namespace

// ---- WorldDataWriter ----

uint32_t WorldDataWriter::Add(uint32_t type, ObjectBytes& bytes, uint32_t elementArray, uint32_t elementSize) {
    const uint32_t id = mArena.AddObject(type, std::move(bytes.Bytes()), 8);
    if (elementSize) mElements.push_back({id, elementArray, elementSize});
    return id;
}

uint32_t WorldDataWriter::AddBytes(uint32_t type, std::vector<uint8_t> bytes, uint32_t elementArray, uint32_t elementSize) {
    const uint32_t id = mArena.AddObject(type, std::move(bytes), 8);
    if (elementSize) mElements.push_back({id, elementArray, elementSize});
    return id;
}

uint32_t WorldDataWriter::Element(uint32_t object, uint32_t index) {
    for (const Elements& e : mElements)
        if (e.object == object) return mArena.AddSubreference(object, e.array + index * e.size);
    return 0;
}

std::vector<uint8_t> WorldDataWriter::Write(arena::ArenaWriter::Layout* layout) const {
    arena::ArenaWriter::Layout l;
    std::vector<uint8_t> file = mArena.Write(&l);
    auto word = [&](uint32_t at) -> uint32_t {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
    };
    for (const MovedNames& m : mMovedNames) {
        const uint32_t object = l.objectOffsets[m.object];
        for (uint32_t i = 0; i < m.count; ++i) {
            const uint32_t at = object + 8 + 12 * i;
            if (const uint32_t name = word(at))
                for (int k = 0; k < 4; ++k) file[at + k] = uint8_t((mBase + object + name) >> (24 - 8 * k));
        }
    }
    if (layout) *layout = l;
    return file;
}

uint32_t WorldDataWriter::AddTableOfContents(const std::vector<TocEntry>& entries,
                                             const std::vector<std::array<uint32_t, 2>>& typeMap) {
    ObjectBytes o(sizeof(tTableOfContents));
    const uint32_t n = uint32_t(entries.size());
    const uint32_t map = o.Append(8 * uint32_t(typeMap.size()));
    const uint32_t array = o.Append(24 * n, 8);
    const uint32_t names = o.Size();
    o.U32(0, n);
    o.U32(4, array);
    o.U32(8, names);
    o.U32(12, uint32_t(typeMap.size()));
    o.U32(16, map);
    for (uint32_t i = 0; i < typeMap.size(); ++i) {
        o.U32(map + 8 * i, typeMap[i][0]);
        o.U32(map + 8 * i + 4, typeMap[i][1]);
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = array + 24 * i;
        o.U32(at, TextOrZero(o, entries[i].name));
        o.U64(at + 8, entries[i].guid);
        o.U32(at + 16, entries[i].type);
        o.U32(at + 20, entries[i].object);
    }
    return Add(ZTOBJECTTYPE_TABLEOFCONTENTS, o);
}

uint32_t WorldDataWriter::AddDictionary(const std::vector<DictionaryEntry>& entries, uint8_t flags, uint32_t hashSeed,
                                        uint8_t version) {
    // Names stay inside the dictionary; without flag bit 0 the file stores them as addresses as
    // written, known only once the arena is laid out: Write patches them.
    ObjectBytes o(sizeof(Qe::ArenaDictionary) + 12 * uint32_t(entries.size()));
    o.U8(0, version);
    o.U8(1, flags);
    o.U16(2, uint16_t(entries.size()));
    o.U32(4, hashSeed);
    std::vector<uint32_t> names;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const uint32_t at = 8 + 12 * i;
        names.push_back(TextOrZero(o, entries[i].name));
        o.U32(at, names.back());
        o.U32(at + 4, entries[i].type);
        o.U32(at + 8, entries[i].object);
    }
    const uint32_t id = Add(Qe::ArenaDictionary::kType, o);
    if (!(flags & Qe::ArenaDictionary::kFlagNamesFixed)) mMovedNames.push_back({id, uint32_t(entries.size())});
    return id;
}

uint32_t WorldDataWriter::AddVersion(uint32_t version, uint32_t revision) {
    ObjectBytes o(8);
    o.U32(0, version);
    o.U32(4, revision);
    return Add(ZTOBJECTTYPE_VERSIONDATA, o);
}

uint32_t WorldDataWriter::AddStats(const std::vector<int32_t>& stats) {
    ObjectBytes o(8);
    const uint32_t at = o.Append(4 * uint32_t(stats.size()));
    o.U32(0, uint32_t(stats.size()));
    o.U32(4, at);
    for (uint32_t i = 0; i < stats.size(); ++i) o.U32(at + 4 * i, uint32_t(stats[i]));
    return Add(ZTOBJECTTYPE_STATSDATA, o);
}

uint32_t WorldDataWriter::AddLion(uint32_t dummy) {
    ObjectBytes o(4);
    o.U32(0, dummy);
    return Add(ZTOBJECTTYPE_LIONDATA, o);
}

uint32_t WorldDataWriter::AddModel(const ModelRecord& r) {
    ObjectBytes o(sizeof(tRModelData));
    const uint32_t bones = uint32_t(r.boneNames.size()), meshes = uint32_t(r.meshes.size());
    const uint32_t ibp = bones ? o.Append(64 * bones) : 0;
    const uint32_t table = meshes ? o.Append(8 * meshes) : 0;
    const uint32_t nameTable = bones ? o.Append(4 * bones) : 0;
    const uint32_t nameList = bones ? o.Size() : 0;
    for (uint32_t i = 0; i < bones; ++i) o.U32(nameTable + 4 * i, o.Text(r.boneNames[i]));
    for (uint32_t i = 0; i < bones && i < r.inverseBindPoses.size(); ++i)
        for (uint32_t k = 0; k < 16; ++k) o.F32(ibp + 64 * i + 4 * k, r.inverseBindPoses[i][k]);
    for (uint32_t i = 0; i < meshes; ++i) {
        o.U32(table + 8 * i, r.meshes[i].mesh);
        o.U32(table + 8 * i + 4, r.meshes[i].material);
    }
    Box(o, 0, r.box);
    o.U32(32, ibp);
    o.U32(36, table);
    o.U32(40, nameTable);
    o.U32(44, nameList);
    o.U16(48, r.totalBones);
    o.U16(50, uint16_t(meshes));
    o.U16(52, uint16_t(bones));
    return Add(ZTOBJECTTYPE_RENDERMODELDATA, o);
}

uint32_t WorldDataWriter::AddMesh(const MeshRecord& r) {
    ObjectBytes o(sizeof(tRMeshData));
    const uint32_t shapes = uint32_t(r.blendShapes.size());
    const uint32_t draw = o.Append(12);
    const uint32_t table = shapes ? o.Append(16 * shapes, 8) : 0;
    const uint32_t names = shapes ? o.Size() : 0;
    for (uint32_t i = 0; i < 3; ++i) o.U32(draw + 4 * i, r.draw[i]);
    for (uint32_t i = 0; i < shapes; ++i) {
        o.U32(table + 16 * i, r.blendShapes[i].item);
        o.U32(table + 16 * i + 4, o.Text(r.blendShapes[i].name));
        o.U64(table + 16 * i + 8, r.blendShapes[i].hash);
    }
    Box(o, 0, r.box);
    o.U32(32, r.vertexDescriptor);
    o.U32(36, r.meshHelper);
    o.U32(40, r.indexBuffer);
    o.U32(44, r.vertexBuffer);
    o.U32(48, r.numVerts);
    o.U32(52, draw);
    o.U32(56, r.remapTable);
    o.U32(60, r.indexed ? 1 : 0);
    o.U32(64, r.numBoneMats);
    o.U32(68, shapes);
    o.U32(72, table);
    o.U32(76, names);
    return Add(ZTOBJECTTYPE_RENDERMESHDATA, o);
}

uint32_t WorldDataWriter::AddMaterials(const MaterialRecord& r) {
    ObjectBytes o(sizeof(tRMaterialData));
    const uint32_t nm = uint32_t(r.materials.size()), nc = uint32_t(r.channels.size());
    const uint32_t materials = o.Append(12 * nm);
    const uint32_t channels = o.Append(24 * nc, 8);
    const uint32_t strings = o.Size();
    for (uint32_t i = 0; i < nm; ++i) {
        const MaterialRecord::Material& m = r.materials[i];
        o.U32(materials + 12 * i, m.numChannels);
        o.U32(materials + 12 * i + 4, m.flags);
        o.U32(materials + 12 * i + 8, channels + 24 * m.firstChannel);
    }
    for (uint32_t i = 0; i < nc; ++i) {
        const MaterialRecord::Channel& c = r.channels[i];
        const uint32_t at = channels + 24 * i;
        o.U32(at, o.Text(c.shaderInput));
        o.U16(at + 4, c.flags);
        o.U16(at + 6, c.imageChannel);
        if (c.flags & tRMaterial::tChannel::kFlagConstants) {
            for (int k = 0; k < 4; ++k) o.F32(at + 8 + 4 * k, c.constants[k]);
        } else {
            o.U64(at + 8, c.guid);
            o.U32(at + 16, o.Text(c.streamName));
            o.U32(at + 20, c.stream);
        }
    }
    o.U32(0, nm);
    o.U32(4, nc);
    o.U32(8, materials);
    o.U32(12, channels);
    o.U32(16, strings);
    return Add(ZTOBJECTTYPE_RENDERMATERIALDATA, o, materials, 12);
}

uint32_t WorldDataWriter::AddBlendShape(const BlendShapeRecord& r) {
    ObjectBytes o(sizeof(tRBlendShapeData));
    const uint32_t table = o.Append(4 * uint32_t(r.meshes.size()));
    const uint32_t weights = o.Append(4 * uint32_t(r.weights.size()));
    for (uint32_t i = 0; i < r.meshes.size(); ++i) o.U32(table + 4 * i, r.meshes[i]);
    for (uint32_t i = 0; i < r.weights.size(); ++i) o.F32(weights + 4 * i, r.weights[i]);
    o.U32(0, r.vertexDescriptor);
    o.U32(4, r.meshHelper);
    o.U32(8, uint32_t(r.meshes.size()));
    o.U32(12, table);
    o.U32(16, uint32_t(r.weights.size()));
    o.U32(20, weights);
    return Add(ZTOBJECTTYPE_RENDERBLENDSHAPEEDATA, o);
}

uint32_t WorldDataWriter::AddCollisionModel(const CollisionModelRecord& r) {
    ObjectBytes o(sizeof(tCModelData));
    const uint32_t table = o.Append(8 * uint32_t(r.meshes.size()));
    for (uint32_t i = 0; i < r.meshes.size(); ++i) {
        o.U32(table + 8 * i, r.meshes[i].mesh);
        o.U32(table + 8 * i + 4, r.meshes[i].boneName);
    }
    o.U32(0, r.boundingVolume);
    o.U32(4, uint32_t(r.meshes.size()));
    o.U32(8, table);
    return Add(ZTOBJECTTYPE_COLLISIONMODELDATA, o);
}

uint32_t WorldDataWriter::AddCollisionMaterials(const CollisionMaterialRecord& r) {
    ObjectBytes o(sizeof(tCMaterialData));
    const uint32_t na = uint32_t(r.audio.size()), np = uint32_t(r.physics.size()), nm = uint32_t(r.materials.size());
    const uint32_t audio = o.Append(8 * na), physics = o.Append(8 * np), materials = o.Append(12 * nm);
    const uint32_t strings = o.Size();
    for (uint32_t i = 0; i < na; ++i) {
        o.U32(audio + 8 * i, uint32_t(r.audio[i].value));
        o.U32(audio + 8 * i + 4, o.Text(r.audio[i].name));
    }
    for (uint32_t i = 0; i < np; ++i) {
        o.U32(physics + 8 * i, uint32_t(r.physics[i].value));
        o.U32(physics + 8 * i + 4, o.Text(r.physics[i].name));
    }
    for (uint32_t i = 0; i < nm; ++i) {
        o.U32(materials + 12 * i, At(audio, 8, r.materials[i].audio));
        o.U32(materials + 12 * i + 4, At(physics, 8, r.materials[i].physics));
        o.U32(materials + 12 * i + 8, TextOrZero(o, r.materials[i].name));
    }
    Header(o, {na, np, nm, audio, physics, materials, strings});
    return Add(ZTOBJECTTYPE_COLLISIONMATERIALDATA, o);
}

uint32_t WorldDataWriter::AddCollisionBezier(const tCollisionBezier& patch) {
    ObjectBytes o(sizeof patch);
    o.Raw(0, &patch, sizeof patch);
    return Add(ZTOBJECTTYPE_COLLISIONBEZIERDATA, o);
}

uint32_t WorldDataWriter::AddTriMesh(const TriMeshRecord& r) {
    ObjectBytes o(sizeof(tSimpleTriMeshData));
    auto vectors = [&](const std::vector<std::array<float, 3>>& v) {
        const uint32_t at = o.Append(12 * uint32_t(v.size()));
        for (uint32_t i = 0; i < v.size(); ++i)
            for (int k = 0; k < 3; ++k) o.F32(at + 12 * i + 4 * k, v[i][k]);
        return at;
    };
    const uint32_t positions = vectors(r.positions), normals = vectors(r.normals);
    const uint32_t indices = o.Append(4 * uint32_t(r.indices.size()));
    for (uint32_t i = 0; i < r.indices.size(); ++i) o.U32(indices + 4 * i, r.indices[i]);
    Header(o, {uint32_t(r.positions.size()), uint32_t(r.normals.size()), uint32_t(r.indices.size()),
                                positions, normals, indices});
    return Add(ZTOBJECTTYPE_SIMPLETRIMESHDATA, o);
}

uint32_t WorldDataWriter::AddInstances(uint32_t typeId, const std::vector<InstanceRecord>& r) {
    ObjectBytes o(sizeof(tInstanceData));
    PlacedList(o, typeId, uint32_t(r.size()), 144, 4, [&](uint32_t i, uint32_t at) {
        for (uint32_t k = 0; k < 12; ++k) o.F32(at + 4 * k, r[i].transform[k]);
        Box(o, at + 48, r[i].box);
        o.U64(at + 80, r[i].guid);
        o.U64(at + 88, r[i].guidLocal);
        o.U32(at + 112, r[i].rmodel);
        o.U32(at + 116, r[i].cmodel);
        o.U32(at + 120, r[i].embedded);
        o.U32(at + 124, o.Text(r[i].name));
        o.U32(at + 128, o.Text(r[i].description));
        o.U32(at + 132, o.Text(r[i].component));
        o.U32(at + 136, o.Text(r[i].category));
    });
    return Add(ZTOBJECTTYPE_INSTANCEDATA, o);
}

uint32_t WorldDataWriter::AddDMOs(uint32_t typeId, const std::vector<DMORecord>& r) {
    ObjectBytes o(sizeof(tDMOData));
    PlacedList(o, typeId, uint32_t(r.size()), 112, 1, [&](uint32_t i, uint32_t at) {
        for (uint32_t k = 0; k < 12; ++k) o.F32(at + 4 * k, r[i].transform[k]);
        Box(o, at + 48, r[i].box);
        o.U64(at + 80, r[i].guid);
        o.U64(at + 88, r[i].guidLocal);
        o.U64(at + 96, r[i].guidInstance);
        o.U32(at + 104, r[i].instance);
        o.U32(at + 108, o.Text(r[i].name));
    });
    return Add(ZTOBJECTTYPE_DMODATA, o);
}

uint32_t WorldDataWriter::AddEmbedded(uint32_t typeId, const EmbeddedRecord& r) {
    ObjectBytes o(sizeof(tEmbeddedData));
    o.U32(0, typeId);
    for (uint32_t k = 0; k < 5; ++k) {
        const auto& list = r.lists[k];
        const uint32_t at = list.empty() ? 0 : o.Append(8 * uint32_t(list.size()));
        for (uint32_t i = 0; i < list.size(); ++i) {
            o.U32(at + 8 * i, list[i].bone);
            o.U32(at + 8 * i + 4, list[i].element);
        }
        o.U32(4 + 4 * k, uint32_t(list.size()));
        o.U32(24 + 4 * k, at);
    }
    return Add(ZTOBJECTTYPE_EMBEDDEDDATA, o);
}

uint32_t WorldDataWriter::AddHotPoints(const std::vector<tHotPoint>& points) {
    ObjectBytes o(sizeof(tHotPointData));
    const uint32_t at = PlainArray(o, 0, 4, points, 4);
    return Add(ZTOBJECTTYPE_HOTPOINTDATA, o, at, 84);
}

uint32_t WorldDataWriter::AddRollers(const std::vector<RollerRecord>& r) {
    ObjectBytes o(sizeof(tRollerDescData));
    const uint32_t n = uint32_t(r.size());
    const uint32_t array = o.Append(112 * n);
    const uint32_t strings = o.Size();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = array + 112 * i;
        o.U32(at + 96, r[i].rmodel);
        o.U32(at + 100, r[i].cmodel);
        o.U32(at + 104, TextOrZero(o, r[i].name));
        o.U32(at + 108, TextOrZero(o, r[i].description));
    }
    Header(o, {n, 2 * n, array, strings});
    return Add(ZTOBJECTTYPE_ROLLERDESCDATA, o);
}

uint32_t WorldDataWriter::AddMassive(const std::vector<tMassiveData::tEntity>& entities) {
    ObjectBytes o(sizeof(tMassiveData));
    PlainArray(o, 0, 4, entities, 8);
    return Add(ZTOBJECTTYPE_MASSIVEDATA, o);
}

uint32_t WorldDataWriter::AddDepthMap(const DepthMapRecord& r) {
    ObjectBytes o(sizeof(tDepthMapCPUData));
    for (int i = 0; i < 8; ++i) o.F32(4 * i, r.bounds[i]);
    const uint32_t offsets = o.Append(4 * uint32_t(r.offsets.size()));
    for (uint32_t i = 0; i < r.offsets.size(); ++i) o.U32(offsets + 4 * i, r.offsets[i]);
    const uint32_t rle = o.Append(uint32_t(r.rle.size()), 1);
    o.Raw(rle, r.rle.data(), uint32_t(r.rle.size()));
    o.U32(32, uint32_t(r.offsets.size()));
    o.U32(36, offsets);
    o.U32(40, uint32_t(r.rle.size()));
    o.U32(44, rle);
    return Add(ZTOBJECTTYPE_DEPTHMAPDATA, o);
}

uint32_t WorldDataWriter::AddSplineSet(uint32_t type, uint32_t setAt, ObjectBytes& o, const SplineRecord& r) {
    const uint32_t nh = uint32_t(r.headers.size()), ns = uint32_t(r.segments.size());
    const uint32_t headers = o.Append(32 * nh, 8), segments = o.Append(132 * ns);
    for (uint32_t i = 0; i < nh; ++i) {
        const uint32_t at = headers + 32 * i;
        o.U64(at, r.headers[i].guid);
        o.U64(at + 8, r.headers[i].guidLocal);
        o.U32(at + 16, r.headers[i].instance);
        o.U32(at + 20, At(segments, 132, r.headers[i].head));
        o.U32(at + 24, At(segments, 132, r.headers[i].tail));
    }
    for (uint32_t i = 0; i < ns; ++i) {
        const uint32_t at = segments + 132 * i;
        for (uint32_t k = 0; k < 16; ++k) o.F32(at + 4 * k, r.segments[i].basis[k]);
        for (uint32_t k = 0; k < 4; ++k) o.F32(at + 64 + 4 * k, r.segments[i].inverse[k]);
        for (uint32_t k = 0; k < 3; ++k) {
            o.F32(at + 80 + 4 * k, r.segments[i].box.min[k]);
            o.F32(at + 96 + 4 * k, r.segments[i].box.max[k]);
        }
        o.F32(at + 112, r.segments[i].length);
        o.F32(at + 116, r.segments[i].distance);
        o.U32(at + 120, At(headers, 32, r.segments[i].spline));
        o.U32(at + 124, At(segments, 132, r.segments[i].prev));
        o.U32(at + 128, At(segments, 132, r.segments[i].next));
    }
    o.U32(setAt, nh);
    o.U32(setAt + 4, ns);
    o.U32(setAt + 8, headers);
    o.U32(setAt + 12, segments);
    return Add(type, o, headers, 32);
}

SplineRecord::Segment SplineRecord::Straight(const std::array<float, 3>& a, const std::array<float, 3>& b,
                                             int32_t spline) {
    Segment s;
    s.spline = spline;
    float length2 = 0;
    for (uint32_t k = 0; k < 3; ++k) {
        s.basis[8 + k] = b[k] - a[k];
        s.basis[12 + k] = a[k];
        s.box.min[k] = std::min(a[k], b[k]);
        s.box.max[k] = std::max(a[k], b[k]);
        length2 += (b[k] - a[k]) * (b[k] - a[k]);
    }
    s.basis[15] = 1.0f;
    s.length = std::sqrt(length2);
    return s;
}

int32_t SplineRecord::AddPolyline(uint64_t guid, uint64_t guidLocal, const std::vector<std::array<float, 3>>& points) {
    const int32_t h = int32_t(headers.size());
    const int32_t first = int32_t(segments.size());
    float distance = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        Segment s = Straight(points[i - 1], points[i], h);
        s.distance = distance;
        distance += s.length;
        const int32_t index = int32_t(segments.size());
        s.prev = i == 1 ? -1 : index - 1;
        s.next = i + 1 == points.size() ? -1 : index + 1;
        segments.push_back(s);
    }
    const int32_t last = int32_t(segments.size()) - 1;
    headers.push_back({guid, guidLocal, 0, last >= first ? first : -1, last >= first ? last : -1});
    return h;
}

uint32_t WorldDataWriter::AddSplines(const SplineRecord& r) {
    ObjectBytes o(sizeof(tSplineData));
    return AddSplineSet(ZTOBJECTTYPE_SPLINEDATA, 0, o, r);
}

void SplineRecord::ClosePathRuns() {
    if (segments.empty()) return;
    for (Header& h : headers)
        if (h.tail >= 0) h.tail += 1;
    Segment end = segments.back();
    end.spline = end.prev = end.next = -1;
    segments.push_back(end);
}

uint32_t WorldDataWriter::AddTypedSplines(uint32_t typeId, const SplineRecord& r) {
    ObjectBytes o(sizeof(tTypedSplineData));
    o.U32(0, typeId);
    return AddSplineSet(ZTOBJECTTYPE_TYPEDSPLINEDATA, 4, o, r);
}

uint32_t WorldDataWriter::AddWayPoints(const WayPointRecord& r) {
    ObjectBytes o(sizeof(tWayPointData));
    const uint32_t ng = uint32_t(r.groups.size()), np = uint32_t(r.points.size());
    const uint32_t groups = o.Append(96 * ng, 8), points = o.Append(48 * np);
    const uint32_t strings = o.Size();
    for (uint32_t i = 0; i < ng; ++i) {
        const uint32_t at = groups + 96 * i;
        o.U64(at + 48, r.groups[i].guid);
        o.U32(at + 80, r.groups[i].count);
        o.U32(at + 84, At(points, 48, r.groups[i].first));
        o.U32(at + 88, TextOrZero(o, r.groups[i].name));
        o.U32(at + 92, TextOrZero(o, r.groups[i].description));
    }
    for (uint32_t i = 0; i < np; ++i) {
        const uint32_t at = points + 48 * i;
        o.U32(at + 32, r.points[i].id);
        o.U32(at + 36, At(groups, 96, r.points[i].group));
        o.U32(at + 40, TextOrZero(o, r.points[i].name));
        o.U32(at + 44, TextOrZero(o, r.points[i].description));
    }
    Header(o, {ng, np, 0, groups, points, strings});
    return Add(ZTOBJECTTYPE_WAYPOINTDATA, o, points, 48);
}

uint32_t WorldDataWriter::AddNavMesh(const NavMeshRecord& r) {
    ObjectBytes o(sizeof(tNavMeshData));
    tNavMeshData counts;
    counts.m_Params.m_uiSizeInEdges = r.sizeInEdges;
    const uint32_t points = o.Append(12 * r.numPoints);
    const uint32_t edges = o.Append(36 * uint32_t(counts.GetNumEdges()));
    const uint32_t cells = o.Append(36 * uint32_t(counts.GetNumCells()));
    o.U32(20, r.sizeInEdges);
    o.U32(24, points);
    o.U32(28, edges);
    o.U32(32, cells);
    o.U32(36, r.quadTree);
    o.U32(40, r.dictionary);
    return Add(ZTOBJECTTYPE_NAVMESHDATA, o);
}

uint32_t WorldDataWriter::AddRoads(const RoadsRecord& r) {
    ObjectBytes o(sizeof(tRAINData));
    const uint32_t ni = uint32_t(r.intersections.size()), nr = uint32_t(r.roads.size());
    const uint32_t supers = o.Append(64 * r.superRoads, 8);
    const uint32_t intersections = o.Append(608 * ni, 8);
    const uint32_t roads = o.Append(160 * nr, 8);
    auto curve = [&](uint32_t at, const RoadsRecord::Curve& c) {
        o.U32(at + 68, uint32_t(c.arcLengths.size()));
        if (c.arcLengths.empty()) return;
        const uint32_t arcs = o.Append(4 * uint32_t(c.arcLengths.size()));
        for (uint32_t i = 0; i < c.arcLengths.size(); ++i) o.F32(arcs + 4 * i, c.arcLengths[i]);
        o.U32(at + 72, arcs - at);
    };
    auto pin = [&](uint32_t at, const RoadsRecord::Pin& p) {
        o.U32(at + 16, p.lanes);
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const auto& list = p.passages[lane];
            o.U32(at + 20 + 4 * lane, uint32_t(list.size()));
            if (list.empty()) continue;
            const uint32_t indices = o.Append(4 * uint32_t(list.size()));
            for (uint32_t i = 0; i < list.size(); ++i) o.U32(indices + 4 * i, uint32_t(list[i]));
            o.U32(at + 36 + 4 * lane, indices - at);
        }
    };
    for (uint32_t i = 0; i < ni; ++i) {
        const uint32_t at = intersections + 608 * i;
        const auto& x = r.intersections[i];
        const uint32_t np = uint32_t(x.passages.size());
        const uint32_t passages = np ? o.Append(112 * np) : 0;
        o.U32(at + 592, np ? passages - at : 0);
        o.U32(at + 596, np);
        for (uint32_t p = 0; p < np; ++p) curve(passages + 112 * p, x.passages[p]);
        for (uint32_t k = 0; k < 8; ++k) pin(at + 128 + 56 * k, x.pins[k]);
    }
    for (uint32_t i = 0; i < nr; ++i) {
        const uint32_t at = roads + 160 * i;
        const auto& road = r.roads[i];
        const uint32_t ns = uint32_t(road.segments.size());
        const uint32_t segments = ns ? o.Append(224 * ns) : 0;
        o.U32(at + 120, ns);
        o.U32(at + 124, ns ? segments - at : 0);
        for (uint32_t s = 0; s < ns; ++s) curve(segments + 224 * s, road.segments[s]);
        pin(at + 8, road.origin);
        pin(at + 64, road.destination);
    }
    o.U32(32, ni);
    o.U32(36, nr);
    o.U32(40, r.superRoads);
    o.U32(44, ni ? intersections : 0);
    o.U32(48, nr ? roads : 0);
    o.U32(52, r.superRoads ? supers : 0);
    return Add(ZTOBJECTTYPE_RAINDATA, o);
}

uint32_t WorldDataWriter::AddAIPaths(const AIPathsRecord& r) {
    ObjectBytes o(sizeof(tAIPathData));
    const uint32_t n = uint32_t(r.paths.size());
    const uint32_t paths = n ? o.Append(72 * n) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = paths + 72 * i;
        const auto& p = r.paths[i];
        const uint32_t nn = uint32_t(p.nodeHasExtension.size()), ng = uint32_t(p.groupBranches.size());
        const uint32_t nodes = nn ? o.Append(40 * nn) : 0;
        const uint32_t groups = ng ? o.Append(12 * ng) : 0;
        o.U32(at + 16, nn ? nodes - at : 0);
        o.U32(at + 20, nn);
        o.U32(at + 64, ng ? groups - at : 0);
        o.U32(at + 68, ng);
        if (p.extra) o.U32(at + 60, o.Append(56) - at);
        for (uint32_t k = 0; k < nn; ++k)
            if (p.nodeHasExtension[k]) o.U32(nodes + 40 * k + 32, o.Append(56) - (nodes + 40 * k));
        for (uint32_t g = 0; g < ng; ++g) {
            const uint32_t group = groups + 12 * g;
            o.U32(group + 4, p.groupBranches[g]);
            if (p.groupBranches[g]) o.U32(group, o.Append(24 * p.groupBranches[g]) - group);
        }
    }
    o.U32(0, n);
    o.U32(4, paths);
    return Add(ZTOBJECTTYPE_AIPATHDATA, o);
}

uint32_t WorldDataWriter::AddPainterLayer(uint32_t quadTree, uint32_t dictionary, int64_t layerType) {
    ObjectBytes o(sizeof(tWorldPainterLayerData));
    o.U32(0, quadTree);
    o.U32(4, dictionary);
    o.U64(8, uint64_t(layerType));
    return Add(ZTOBJECTTYPE_WORLDPAINTERLAYERDATA, o);
}

uint32_t WorldDataWriter::AddQuadTree(const std::vector<tWorldPainterQuadTreeData::tNode>& nodes,
                                      std::array<float, 2> centre, std::array<float, 2> half) {
    ObjectBytes o(sizeof(tWorldPainterQuadTreeData));
    for (uint32_t k = 0; k < 2; ++k) {
        o.F32(4 * k, centre[k]);
        o.F32(16 + 4 * k, half[k]);
    }
    PlainArray(o, 32, 36, nodes, 2);
    return Add(ZTOBJECTTYPE_WORLDPAINTERQUADTREEDATA, o);
}

uint32_t WorldDataWriter::AddPainterDictionary(const PainterDictionaryRecord& r) {
    ObjectBytes o(sizeof(tWorldPainterDictionaryData));
    const uint32_t n = uint32_t(r.slots.size());
    const uint32_t table = o.Append(8 * n);
    const uint32_t entries = o.Size();
    uint32_t total = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = o.Append(uint32_t(r.slots[i].size()), 1);
        o.Raw(at, r.slots[i].data(), uint32_t(r.slots[i].size()));
        o.U32(table + 8 * i, at);
        o.U32(table + 8 * i + 4, uint32_t(r.slots[i].size()));
        total += uint32_t(r.slots[i].size());
    }
    Header(o, {total, n, uint32_t(r.type), table, entries});
    return Add(ZTOBJECTTYPE_WORLDPAINTERDICTIONARYDATA, o);
}

uint32_t WorldDataWriter::AddTriggers(uint32_t typeId, const std::vector<TriggerRecord>& r) {
    ObjectBytes o(sizeof(tTriggerInstanceData));
    PlacedList(o, typeId, uint32_t(r.size()), 208, 1, [&](uint32_t i, uint32_t at) {
        for (uint32_t k = 0; k < 12; ++k) o.F32(at + 4 * k, r[i].transform[k]);
        for (uint32_t k = 0; k < 3; ++k) o.F32(at + 48 + 4 * k, r[i].boxMin[k]);
        for (uint32_t k = 0; k < 3; ++k) o.F32(at + 64 + 4 * k, r[i].boxMax[k]);
        o.U32(at + 184, r[i].triggerType);
        o.U64(at + 144, r[i].guid);
        o.U64(at + 152, r[i].guidLocal);
        o.U32(at + 188, r[i].cmodel);
        o.U32(at + 192, o.Text(r[i].name));
    });
    return Add(ZTOBJECTTYPE_TRIGGERINSTANCEDATA, o);
}

uint32_t WorldDataWriter::AddLocations(const LocationRecord& r) {
    ObjectBytes o(sizeof(tLocationDescData));
    const uint32_t nl = uint32_t(r.locations.size()), ns = uint32_t(r.subs.size());
    const uint32_t locations = o.Append(112 * nl, 8), subs = o.Append(96 * ns);
    const uint32_t strings = o.Size();
    for (uint32_t i = 0; i < nl; ++i) {
        const uint32_t at = locations + 112 * i;
        for (uint32_t k = 0; k < 12; ++k) o.F32(at + 4 * k, r.locations[i].transform[k]);
        o.U32(at + 80, r.locations[i].numSubs);
        o.U32(at + 84, At(subs, 96, r.locations[i].firstSub));
        o.U32(at + 88, TextOrZero(o, r.locations[i].name));
        o.U32(at + 92, TextOrZero(o, r.locations[i].description));
    }
    for (uint32_t i = 0; i < ns; ++i) {
        for (uint32_t k = 0; k < 12; ++k) o.F32(subs + 96 * i + 4 * k, r.subs[i].transform[k]);
        o.U32(subs + 96 * i + 80, TextOrZero(o, r.subs[i].name));
        o.U32(subs + 96 * i + 84, TextOrZero(o, r.subs[i].description));
    }
    Header(o, {nl, ns, 0, locations, subs, strings});
    return Add(ZTOBJECTTYPE_LOCATIONDESCDATA, o);
}

}  // namespace corvalo::tools::worlddata
