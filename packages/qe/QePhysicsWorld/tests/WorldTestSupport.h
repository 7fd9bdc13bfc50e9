#pragma once
// Scenes for physics-world tests: the writer's level loaded through the arena loader, ground
// assemblies made the way the sim world adds level volumes (one part, static), and actor
// assemblies of primitive parts with mass, joints and drives.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/collision/LevelWriter.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Assembly.h"
#include "ztphysics_base/physics/InertiaUtil.h"
#include "ztphysics_base/tests/CollisionTestSupport.h"

namespace worldtest {

using zt::collision::Volume;
using zt::physics::Matrix44Affine;
using zt::physics::Quaternion;
using zt::physics::Vector3;

inline Matrix44Affine At(const Vector3& p) { return {Quaternion(0, 0, 0, 1), p}; }

struct Level {
    std::vector<const Volume*> volumes;  // floor, ramp, wall (or the one mesh)
    bool ok() const { return !volumes.empty(); }
};

// Where loaded arenas live: console memory from the MEM2 arena, or, once a category allocator has
// taken that arena, blocks of a category (set by such tests).
inline void* (*gConsoleBlock)(uint32_t size) = nullptr;
inline void* ConsoleBlock(uint32_t size) {
    void* p = gConsoleBlock ? gConsoleBlock(size) : collisiontest::ConsoleAlloc(size, 32);
    if (p) std::memset(p, 0, size);
    return p;
}
inline void OpenArenas() {
    using namespace zt::core::arena;
    if (!ztArenaIsOpen()) ztArenaOpen(ConsoleBlock(0x4000), 0x4000, GetDefaultArenaMap());
    zt::collision::Volume::RegisterArenaReadCallbacks();
}

// Volumes are the odd ids; a failed load gives no volumes.
inline Level LoadLevelImage(const std::vector<uint8_t>& image, uint32_t meshes) {
    OpenArenas();
    Level l;
    if (image.empty()) return l;
    const uint32_t capacity = uint32_t(image.size()) + 64;
    const collisiontest::LoadedArena a = collisiontest::LoadArena(image, ConsoleBlock(capacity), capacity);
    if (!a.ok || !a.arena) return l;
    for (uint32_t i = 0; i < meshes; ++i) {
        const auto* v = static_cast<const Volume*>(a.arena->IdToObject(2 * i + 1));
        if (!v) return Level{};
        l.volumes.push_back(v);
    }
    return l;
}
inline Level LoadLevel() { return LoadLevelImage(corvalo::tools::collision::LevelArena(), 3); }

// Owns the blocks of the assemblies it makes (16-aligned, filled with garbage first).
class AssemblyMaker {
public:
    struct PartDesc {
        Volume volume;
        Vector3 position;
        float mass = 1.0f;
    };

    // The sim world's level volume: one static part around the volume, user data cleared (or set,
    // for movable geometry).
    zt::physics::Assembly* Ground(const Volume* v, bool movable = false) {
        using namespace zt::physics;
        AssemblyDefinition* d = Definition(1, 0, 0);
        d->m_partDef[0].m_volume = const_cast<Volume*>(v);
        d->m_partDef[0].m_isStaticBody = 1;
        Assembly* a = Assembly::Initialize(Block(Assembly::GetResourceDescriptor(*d).GetSize()), *d);
        a->m_userData = movable ? this : nullptr;
        a->m_partList[0].SetTransform(At(Vector3(0, 0, 0)));
        return a;
    }

    // Parts chained by joints (part i+1 to part i) and, for the first `drives` pairs, drives.
    zt::physics::Assembly* Actor(const std::vector<PartDesc>& parts, uint32_t joints = 0, uint32_t drives = 0) {
        using namespace zt::physics;
        AssemblyDefinition* d = Definition(uint32_t(parts.size()), joints, drives);
        for (uint32_t i = 0; i < parts.size(); ++i) {
            Volume* v = new (Block(sizeof(Volume))) Volume(parts[i].volume);
            d->m_partDef[i].m_volume = v;
            ComputeMassProperties(d->m_partDef[i], parts[i].mass, 0.0f, nullptr);
        }
        for (uint32_t j = 0; j < joints; ++j) {
            d->m_jointParts[j] = PartPair{int32_t(j % parts.size()), int32_t((j + 1) % parts.size())};
            new (&d->m_jointLimits[j]) JointLimits();
            new (&d->m_jointFrames[j]) JointFrames();
        }
        for (uint32_t k = 0; k < drives; ++k) {
            d->m_driveParts[k] = PartPair{int32_t(k % parts.size()), int32_t((k + 1) % parts.size())};
            new (&d->m_driveDynamics[k]) DriveDynamics();
            new (&d->m_driveFrames[k]) DriveFrames();
        }
        Assembly* a = Assembly::Initialize(Block(Assembly::GetResourceDescriptor(*d).GetSize()), *d);
        for (uint32_t i = 0; i < parts.size(); ++i) a->m_partList[i].SetTransform(At(parts[i].position));
        return a;
    }

    void* Block(uint32_t size) {
        const uint32_t rounded = (size + 255) / 256 * 256;
        void* p = std::aligned_alloc(256, rounded);
        std::memset(p, 0xcd, rounded);
        mBlocks.emplace_back(static_cast<uint8_t*>(p));
        return p;
    }

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    zt::physics::AssemblyDefinition* Definition(uint32_t parts, uint32_t joints, uint32_t drives) {
        using namespace zt::physics;
        return AssemblyDefinition::Initialize(Block(AssemblyDefinition::GetResourceDescriptor(parts, joints, drives).GetSize()),
                                              parts, joints, drives);
    }
    std::vector<std::unique_ptr<uint8_t, FreeDeleter>> mBlocks;
};

inline Volume Sphere(float r) {
    Volume v(zt::collision::VOLUMETYPESPHERE);
    v.radius = r;
    return v;
}
inline Volume Box(float hx, float hy, float hz) {
    Volume v(zt::collision::VOLUMETYPEBOX);
    v.boxData.hx = hx, v.boxData.hy = hy, v.boxData.hz = hz;
    return v;
}
inline Volume Capsule(float r, float hh) {
    Volume v(zt::collision::VOLUMETYPECAPSULE);
    v.radius = r;
    v.capsuleData.hh = hh;
    return v;
}

}  // namespace worldtest
