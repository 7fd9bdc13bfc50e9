#include "tools/worlddata/LevelArena.h"

#include <cmath>
#include <cstring>

#include "assman/AssetType.h"
#include "didarez/Didarez.h"
#include "tools/collision/CollisionArenaWriter.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "ztphysics_base/collision/Volume.h"

namespace corvalo::tools::worlddata {

namespace {

void PutBE32(std::vector<uint8_t>& out, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (24 - 8 * i));
}

void PutFloat(std::vector<uint8_t>& out, uint32_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutBE32(out, at, v);
}

}  // namespace

std::vector<uint8_t> BoxVolumeBytes(const std::array<float, 3>& half, const std::array<float, 3>& at) {
    std::vector<uint8_t> v(80, 0);
    const float rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {at[0], at[1], at[2]}};
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 3; ++c) PutFloat(v, 12 * r + 4 * c, rows[r][c]);
    PutBE32(v, 48, 4);  // box
    for (uint32_t c = 0; c < 3; ++c) PutFloat(v, 52 + 4 * c, half[c]);
    PutBE32(v, 76, 1);  // enabled
    return v;
}

LevelArena BuildLevelArena(uint32_t arenaId, const LevelArenaDesc& d) {
    WorldDataWriter w(arenaId);
    for (uint32_t other : d.externalArenas) w.Arena().AddExternalArena(other);
    // Object ids are dictionary indexes, and an "if set" reference reads id 0 as none: a trigger's
    // bounding volume must not be the first object.
    bool triggerVolumes = false;
    for (const LevelArenaDesc::Trigger& t : d.triggers) triggerVolumes = triggerVolumes || t.volume;
    if (triggerVolumes && d.boxes.empty() && d.meshes.empty()) w.Arena().AddUnusedEntry();
    std::vector<uint32_t> volumes, meshVolumes;
    for (const LevelArenaDesc::Box& box : d.boxes)
        volumes.push_back(w.Arena().AddObject(didarez::kCollisionVolumeType, BoxVolumeBytes(box.half, box.at)));
    for (size_t i = 0; i < d.meshes.size(); ++i) {
        std::vector<uint8_t> bytes;
        LevelArena failed;
        if (!collision::ClusteredMeshBytes(d.meshes[i].soup, d.meshes[i].options, bytes, failed.error)) {
            failed.error = "mesh " + std::to_string(i) + ": " + failed.error;
            return failed;
        }
        const uint32_t mesh = w.Arena().AddObject(zt::collision::ZTCOBJECTTYPE_CLUSTEREDMESH, bytes, 16);
        zt::collision::Volume v(zt::collision::VOLUMETYPEAGGREGATE);
        v.surfaceID = d.meshes[i].surface;
        v.aggregateData.agg.setAddress(mesh);
        meshVolumes.push_back(
            w.Arena().AddObject(didarez::kCollisionVolumeType, collision::CollisionArenaWriter::VolumeBytes(v)));
    }

    std::vector<InstanceRecord> instances;
    for (size_t i = 0; i < d.instances.size(); ++i) {
        InstanceRecord r;
        r.guid = d.idBase + LevelArena::kInstances + i;
        r.guidLocal = i + 1;
        r.name = d.instances[i].name;
        if (!d.instances[i].boxes.empty() || !d.instances[i].meshes.empty()) {
            CollisionModelRecord model;
            for (uint32_t box : d.instances[i].boxes) model.meshes.push_back({volumes.at(box), 0});
            for (uint32_t mesh : d.instances[i].meshes) model.meshes.push_back({meshVolumes.at(mesh), 0});
            r.cmodel = w.AddCollisionModel(model);
        }
        instances.push_back(r);
    }
    std::vector<TocEntry> toc;
    if (!instances.empty())
        toc.push_back({"instances", d.idBase + LevelArena::kInstanceList, didarez::ZTOBJECTTYPE_INSTANCEDATA,
                       w.AddInstances(didarez::kAssetType_Instance_Environment, instances)});
    if (!d.locations.empty()) {
        LocationRecord locations;
        for (const LevelArenaDesc::Location& l : d.locations) {
            LocationRecord::Location r;
            r.name = l.name;
            r.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, l.at[0], l.at[1], l.at[2]};
            if (!l.subs.empty()) {
                r.firstSub = int32_t(locations.subs.size());
                r.numSubs = uint32_t(l.subs.size());
            }
            for (const std::array<float, 3>& at : l.subs) {
                LocationRecord::Sub sub;
                sub.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, at[0], at[1], at[2]};
                locations.subs.push_back(sub);
            }
            locations.locations.push_back(r);
        }
        toc.push_back({"locations", d.idBase + LevelArena::kLocationList, didarez::ZTOBJECTTYPE_LOCATIONDESCDATA,
                       w.AddLocations(locations)});
    }
    if (!d.triggers.empty()) {
        std::vector<TriggerRecord> triggers;
        for (size_t i = 0; i < d.triggers.size(); ++i) {
            const LevelArenaDesc::Trigger& t = d.triggers[i];
            TriggerRecord r;
            r.guid = t.guid ? t.guid : 0x7000 + i;
            r.guidLocal = t.guidLocal ? t.guidLocal : d.idBase + LevelArena::kTriggers + i;
            r.name = t.name;
            r.triggerType = t.type;
            r.boxMin = t.min;
            r.boxMax = t.max;
            r.transform[9] = t.origin[0], r.transform[10] = t.origin[1], r.transform[11] = t.origin[2];
            if (t.volume) {
                CollisionModelRecord model;
                model.boundingVolume =
                    w.Arena().AddObject(didarez::kCollisionVolumeType, BoxVolumeBytes(t.box.half, t.box.at));
                r.cmodel = w.AddCollisionModel(model);
            }
            triggers.push_back(r);
        }
        toc.push_back({"triggers", d.idBase + LevelArena::kTriggerList, didarez::ZTOBJECTTYPE_TRIGGERINSTANCEDATA,
                       w.AddTriggers(3, triggers)});
    }
    if (!d.dmos.empty()) {
        std::vector<InstanceRecord> placed;
        std::vector<DMORecord> dmos;
        for (size_t i = 0; i < d.dmos.size(); ++i) {
            const LevelArenaDesc::DMO& m = d.dmos[i];
            const std::array<float, 12> transform{1, 0, 0, 0, 1, 0, 0, 0, 1, m.at[0], m.at[1], m.at[2]};
            InstanceRecord r;
            r.guid = d.idBase + LevelArena::kDMOInstances + i;
            r.guidLocal = i + 1;
            r.name = m.name;
            r.transform = transform;
            if (m.ownInstance && !m.boxes.empty()) {
                CollisionModelRecord model;
                for (uint32_t box : m.boxes) model.meshes.push_back({volumes.at(box), 0});
                r.cmodel = w.AddCollisionModel(model);
            }
            if (m.ownInstance && !m.rails.empty()) {
                SplineRecord splines;
                for (size_t k = 0; k < m.rails.size(); ++k)
                    splines.AddPolyline(LevelArenaDesc::kRailGuid + 0x1000 * (i + 1) + k, k + 1, m.rails[k]);
                const uint32_t set = w.AddSplines(splines);
                EmbeddedRecord embedded;
                for (size_t k = 0; k < m.rails.size(); ++k) embedded.lists[1].push_back({0, w.Element(set, uint32_t(k))});
                r.embedded = w.AddEmbedded(0, embedded);
            }
            if (m.ownInstance) placed.push_back(r);
            DMORecord dmo;
            dmo.guid = d.idBase + LevelArena::kDMOs + i;
            dmo.guidLocal = m.guidLocal ? m.guidLocal : i + 1;
            dmo.guidInstance = m.guidInstance ? m.guidInstance : r.guid;
            dmo.name = m.name;
            dmo.transform = transform;
            dmos.push_back(dmo);
        }
        if (!placed.empty())
            toc.push_back({"dmoinstances", d.idBase + LevelArena::kDMOInstanceList, didarez::ZTOBJECTTYPE_INSTANCEDATA,
                           w.AddInstances(didarez::kAssetType_Instance_DMO, placed)});
        toc.push_back({"dmos", d.idBase + LevelArena::kDMOList, didarez::ZTOBJECTTYPE_DMODATA,
                       w.AddDMOs(didarez::kAssetType_Instance_DMO, dmos)});
    }
    if (!d.rails.empty()) {
        SplineRecord splines;
        for (size_t i = 0; i < d.rails.size(); ++i) splines.AddPolyline(LevelArenaDesc::kRailGuid + i, i + 1, d.rails[i]);
        toc.push_back({"rails", d.idBase + LevelArena::kSplineList, didarez::ZTOBJECTTYPE_SPLINEDATA, w.AddSplines(splines)});
    }
    auto painter = [&](const LevelArenaDesc::PainterLayer& layer, uint64_t id) {
        std::vector<didarez::tWorldPainterQuadTreeData::tNode> nodes(layer.nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            for (int k = 0; k < 4; ++k) nodes[i].m_Children[k] = layer.nodes[i].children[k];
            nodes[i].m_DictionaryLookup = layer.nodes[i].lookup;
        }
        PainterDictionaryRecord dictionary{2, {}};
        for (uint32_t word : layer.words)
            dictionary.slots.push_back({uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)});
        const uint32_t tree = w.AddQuadTree(nodes, layer.centre, layer.half);
        const uint32_t words = w.AddPainterDictionary(dictionary);
        toc.push_back({"layer" + std::to_string(id), id, didarez::ZTOBJECTTYPE_WORLDPAINTERLAYERDATA, w.AddPainterLayer(tree, words, layer.layerGuid)});
    };
    if (d.painterLayer) painter(LevelArenaDesc::PainterLayer{}, d.idBase + LevelArena::kPainterLayer);
    for (size_t i = 0; i < d.painterLayers.size(); ++i) painter(d.painterLayers[i], d.idBase + LevelArena::kPainterLayers + i);
    w.AddTableOfContents(toc, {});
    LevelArena out;
    out.file = w.Write();
    return out;
}

std::vector<LevelArenaDesc::PainterLayer> CameraAreaLayers(float half) {
    std::vector<LevelArenaDesc::PainterLayer> tiles;
    int depth = 1;
    for (float cell = 64.0f; cell > half && depth < 7; cell *= 0.5f) ++depth;
    for (int t = 0; t < 4; ++t) {
        // Children go (x low, z low), (x low, z high), (x high, z low), (x high, z high); the cell
        // at the origin is the tile's high side where the tile lies below 0.
        const bool below[2] = {(t & 2) != 0, (t & 1) != 0};
        const int16_t child = int16_t((below[0] ? 2 : 0) + (below[1] ? 1 : 0));
        LevelArenaDesc::PainterLayer layer;
        layer.layerGuid = kCameraLayerGuid;
        layer.centre = {below[0] ? -64.0f : 64.0f, below[1] ? -64.0f : 64.0f};
        layer.half = {64.0f, 64.0f};
        layer.words = {5, 7};  // "camera_not_allowed", "camera_allowed"
        layer.nodes.assign(1, LevelArenaDesc::PainterNode{});
        int16_t parent = 0;
        for (int level = 0; level < depth; ++level) {
            const int16_t first = int16_t(layer.nodes.size());
            for (int16_t k = 0; k < 4; ++k) layer.nodes[size_t(parent)].children[size_t(k)] = int16_t(first + k);
            layer.nodes.resize(layer.nodes.size() + 4);
            parent = int16_t(first + child);
        }
        layer.nodes[size_t(parent)].lookup = 1;
        tiles.push_back(layer);
    }
    return tiles;
}

std::vector<LevelArenaDesc::PainterLayer> ObjectAreaLayers(const std::array<float, 2>& min, float size) {
    constexpr float kTile = 128.0f;
    int depth = 0;
    for (float cell = kTile; cell > size && depth < 6; cell *= 0.5f) ++depth;
    if (!(size > 0.0f) || std::ldexp(kTile, -depth) != size) return {};
    const std::array<float, 2> tile = {std::floor(min[0] / kTile) * kTile, std::floor(min[1] / kTile) * kTile};
    for (int k = 0; k < 2; ++k)
        if (std::fmod(min[k] - tile[k], size) != 0.0f) return {};  // not a corner of the grid's cells
    LevelArenaDesc::PainterLayer layer;
    layer.layerGuid = kObjectLayerGuid;
    layer.centre = {tile[0] + 0.5f * kTile, tile[1] + 0.5f * kTile};
    layer.half = {0.5f * kTile, 0.5f * kTile};
    layer.words = {6, 8};  // "object_not_allowed", "object_allowed_0"
    layer.nodes.assign(1, LevelArenaDesc::PainterNode{});
    // Down from the tile to the cell: each node splits into (x low, z low), (x low, z high),
    // (x high, z low), (x high, z high), the cell's side taken at every level.
    std::array<float, 2> centre = layer.centre;
    float half = 0.5f * kTile;
    int16_t parent = 0;
    for (int level = 0; level < depth; ++level) {
        const bool high[2] = {min[0] + 0.5f * size > centre[0], min[1] + 0.5f * size > centre[1]};
        const int16_t first = int16_t(layer.nodes.size());
        for (int16_t k = 0; k < 4; ++k) layer.nodes[size_t(parent)].children[size_t(k)] = int16_t(first + k);
        layer.nodes.resize(layer.nodes.size() + 4);
        half *= 0.5f;
        for (int k = 0; k < 2; ++k) centre[k] += high[k] ? half : -half;
        parent = int16_t(first + (high[0] ? 2 : 0) + (high[1] ? 1 : 0));
    }
    layer.nodes[size_t(parent)].lookup = 1;
    return {layer};
}

void AddDemoSignUpRace(LevelArenaDesc& d) {
    d.locations.push_back({"demo_race_start", kDemoRaceSpot});
    for (uint32_t i = 0; i < 5; ++i) {
        LevelArenaDesc::Trigger gate("demo_race_gate_" + std::to_string(i));
        gate.min = {kDemoRaceGateX[i], 0.0f, kDemoRaceZ - 1.0f};
        gate.max = {kDemoRaceGateX[i] + 2.0f, 2.0f, kDemoRaceZ + 1.0f};
        gate.guidLocal = kDemoRaceGate + i;
        d.triggers.push_back(gate);
    }
}

void AddDemoSignUpFilm(LevelArenaDesc& d, const std::array<float, 3>& at) {
    d.locations.push_back({"demo_film_start", at});
    // The camera's frame: a box about the spot, 10 m wide and 17 m deep, short of the kicker, that
    // the skater starts in.
    LevelArenaDesc::Trigger frame("demo_film_frame");
    frame.min = {at[0] - 5.0f, at[1], at[2] - 5.0f};
    frame.max = {at[0] + 5.0f, at[1] + 3.0f, at[2] + 12.0f};
    frame.guidLocal = kDemoFilmFrame;
    d.triggers.push_back(frame);
}

LevelArena BuildHullArena(uint32_t arenaId, const std::string& prop, const std::array<float, 3>& at, uint64_t idBase) {
    LevelArenaDesc d;
    d.idBase = idBase;
    d.boxes = {{{1.0f, 0.5f, 1.0f}, at}};
    d.instances = {{prop, {0}}};
    d.locations = {{prop, {at[0], at[1] + 0.5f, at[2]}}};
    return BuildLevelArena(arenaId, d);
}

LevelArena BuildDemoRaceHull() { return BuildHullArena(0x4C30, "demo_race_kicker", {3.0f, 0.0f, kDemoRaceZ - 4.0f}, 0x4C3000); }

std::vector<uint8_t> BuildSplinePathArena(uint32_t arenaId, uint64_t idBase, uint64_t loopLocal, uint64_t crowdLocal) {
    WorldDataWriter w(arenaId);
    w.AddVersion(1, 0);
    SplineRecord r;
    const int32_t loop = r.AddPolyline(0x51, loopLocal, {{0, 1, 0}, {4, 1, 0}, {4, 1, 4}, {0, 1, 4}, {0, 1, 0}});
    r.AddPolyline(0x52, crowdLocal, {{0, 0, 10}, {6, 0, 10}});
    r.ClosePathRuns();
    const uint32_t typed = w.AddTypedSplines(assman::AssetTypeHashName("TypeSpline_Path"), r);
    EmbeddedRecord e;
    e.lists[3] = {{0, w.Element(typed, uint32_t(loop))}};
    InstanceRecord follower;
    follower.guid = 0x61;
    follower.name = "follower";
    follower.embedded = w.AddEmbedded(1, e);
    follower.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9};
    follower.box = {{-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}};
    const uint32_t instances = w.AddInstances(didarez::kAssetType_Instance_Environment, {follower});
    w.AddTableOfContents({{"paths", idBase + 1, didarez::ZTOBJECTTYPE_TYPEDSPLINEDATA, typed},
                          {"instances", idBase + 2, didarez::ZTOBJECTTYPE_INSTANCEDATA, instances}},
                         {});
    return w.Write();
}

}  // namespace corvalo::tools::worlddata
