// Ground of every volume kind in the ground pool, loaded from an arena as level and movable-object
// collision is, each the same slab: the queries (a wheel's line test, the placement volume test)
// find all of them, while bodies and wheels land only on clustered meshes, the one ground the
// actor-ground pipeline takes triangles from.
#include <gtest/gtest.h>

#include <string>

#include "QePhysicsWorld/CollisionPipelines.h"
#include "QePhysicsWorld/tests/WorldTestSupport.h"
#include "tools/collision/AggregateWriter.h"
#include "tools/collision/CollisionArenaWriter.h"
#include "tools/collision/LevelWriter.h"
#include "ztphysics_base/tests/AggregateTestSupport.h"

namespace {

using namespace Qe::Physics;
using worldtest::AssemblyMaker;
using zt::collision::Volume;
using zt::physics::Matrix44Affine;

// audio 3, physics 3 (slow), no pattern: a surface no default leaves behind.
constexpr uint16_t kGroundSurface = 0x0183;
constexpr uint32_t kPartSurface = 0x0042;

// Where the slab lies: at the origin, or moved and turned a quarter about y as a movable object is
// placed (the object's transform written into its volume).
const Matrix44Affine kHome = worldtest::At(Vector3(0, 0, 0));
const Matrix44Affine kMoved(Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(20, 1, -5));

// The slab's top face is y = 0 around the origin of its frame, over at least x, z in [-2, 2].
// The box's triangles: 8 corners, 12 triangles wound outwards.
corvalo::tools::collision::TriangleSoup BoxSoup(float hx, float hy, float hz, float cy) {
    corvalo::tools::collision::TriangleSoup s;
    for (int i = 0; i < 8; ++i)
        s.vertices.push_back(Vector3(i & 1 ? hx : -hx, cy + (i & 2 ? hy : -hy), i & 4 ? hz : -hz));
    const uint32_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : faces) {
        s.triangles.push_back({{f[0], f[1], f[2]}, 0, kGroundSurface});
        s.triangles.push_back({{f[0], f[2], f[3]}, 0, kGroundSurface});
    }
    return s;
}

enum class Kind { Sphere, Capsule, Triangle, Box, Cylinder, SimpleArray, KDTreeArray, Procedural, ClusteredMesh };

struct KindCase {
    const char* name;
    Kind kind;
    bool landsOn;  // the actor-ground pipeline makes contacts with it
};
const KindCase kKinds[] = {
    {"sphere", Kind::Sphere, false},
    {"capsule", Kind::Capsule, false},
    {"triangle", Kind::Triangle, false},
    {"box", Kind::Box, false},
    {"cylinder", Kind::Cylinder, false},
    {"simple mapped array of the box", Kind::SimpleArray, false},
    {"KD-tree mapped array of the box", Kind::KDTreeArray, false},
    {"procedural triangles of the box", Kind::Procedural, false},
    {"clustered mesh of the box", Kind::ClusteredMesh, true},
};

// The slab's primitive in its own frame (top face y = 0), with the ground surface.
Volume Primitive(Kind kind) {
    Volume v(zt::collision::VOLUMETYPEBOX);
    switch (kind) {
        case Kind::Sphere:
            v = worldtest::Sphere(50.0f);
            v.SetTransform(worldtest::At(Vector3(0, -50, 0)));
            break;
        case Kind::Capsule:
            v = worldtest::Capsule(5.0f, 2.0f);  // axis along z
            v.SetTransform(worldtest::At(Vector3(0, -5, 0)));
            break;
        case Kind::Triangle: {
            v = Volume(zt::collision::VOLUMETYPETRIANGLE);
            auto& t = static_cast<zt::collision::TriangleVolume&>(v);
            t.SetPoints(Vector3(-4, 0, -4), Vector3(-4, 0, 12), Vector3(12, 0, -4));  // normal +y
            t.SetEdgeCos(-1, -1, -1);
            break;
        }
        case Kind::Cylinder:
            v = Volume(zt::collision::VOLUMETYPECYLINDER);
            v.cylinderData.innerRadius = 3.0f, v.cylinderData.hh = 0.5f;
            v.SetTransform(Matrix44Affine(Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(0, -0.5f, 0)));  // axis y
            break;
        default:
            v = worldtest::Box(2.0f, 0.5f, 2.0f);
            v.SetTransform(worldtest::At(Vector3(0, -0.5f, 0)));
            break;
    }
    v.surfaceID = kGroundSurface;
    return v;
}

// The slab of `kind` placed by `place`, loaded from an arena; null when it did not load.
const Volume* LoadGround(Kind kind, const Matrix44Affine& place) {
    worldtest::OpenArenas();
    using namespace corvalo::tools::collision;
    const Volume box = Primitive(Kind::Box);
    const TriangleSoup soup = BoxSoup(2.0f, 0.5f, 2.0f, -0.5f);
    Volume* v = nullptr;
    auto aggregate = [&](uint32_t type, const std::vector<uint8_t>& bytes) {
        const collisiontest::Loaded l = collisiontest::LoadAggregate(type, bytes);
        v = const_cast<Volume*>(l.volume);
    };
    switch (kind) {
        case Kind::SimpleArray: aggregate(zt::collision::ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, SimpleMappedArrayBytes({box})); break;
        case Kind::KDTreeArray: aggregate(zt::collision::ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, KDTreeMappedArrayBytes({box})); break;
        case Kind::Procedural: aggregate(zt::collision::ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, TriangleKDTreeBytes(soup)); break;
        case Kind::ClusteredMesh: {
            const worldtest::Level l = worldtest::LoadLevelImage(MeshArena(soup, kGroundSurface), 1);
            v = l.ok() ? const_cast<Volume*>(l.volumes[0]) : nullptr;
            break;
        }
        default: {
            CollisionArenaWriter w(0x00C07000u);
            const uint32_t id = w.AddVolume(Primitive(kind));
            const collisiontest::LoadedArena a = collisiontest::LoadArena(w.Write());
            v = a.ok && a.arena ? static_cast<Volume*>(a.arena->IdToObject(id)) : nullptr;
            break;
        }
    }
    if (!v) return nullptr;
    v->surfaceID = kGroundSurface;
    // An aggregate takes the placement; a primitive keeps its shape's own frame under it, and a
    // triangle, whose rows are its corners, has its corners moved.
    if (v->Type() == zt::collision::VOLUMETYPETRIANGLE) {
        auto& t = static_cast<zt::collision::TriangleVolume&>(*v);
        Vector3 p[3];
        t.GetPoints(p[0], p[1], p[2], &place);
        t.SetPoints(p[0], p[1], p[2]);
    } else {
        v->SetTransform(v->Type() == zt::collision::VOLUMETYPEAGGREGATE ? place : v->GetTransform() * place);
    }
    return v;
}

struct Scene {
    SimulationManager manager{zt::GetDefaultAllocator()};
    GroundPool ground{zt::GetDefaultAllocator(), manager};
    ActorPool actors{manager};
    ActorGroundCollisionPipeline pipeline{manager, actors, ground};
    AssemblyMaker maker;

    Scene() { manager.mSimulation->m_Gravity = Vector3(0, -9.8f, 0); }
};

struct Fall {
    float endY = 0.0f;
    uint32_t contacts = 0;
    uint32_t wrongTags = 0;  // contacts not tagged part surface << 16 | ground surface
};

// One actor of one part dropped from 0.3 above the slab's top, stepped as the world steps.
Fall Drop(Scene& s, Volume part, const Vector3& top, int critParts) {
    part.surfaceID = kPartSurface;
    zt::physics::Assembly* a = s.maker.Actor({{part, top + Vector3(0, 0.3f, 0)}});
    Fall f;
    if (!s.actors.InsertAssembly(a, zt::physics::ACTIVE_BODY, critParts)) return f;
    zt::physics::Simulation& sim = *s.manager.mSimulation;
    for (int step = 0; step < 120; ++step) {
        s.pipeline.DoCollision(false, kWorldFeatureFactor, nullptr);
        for (uint32_t i = 0; i < sim.m_CT_Count; ++i, ++f.contacts)
            if (sim.m_CT_Stack[i].mTag != (kPartSurface << 16 | kGroundSurface)) ++f.wrongTags;
        s.manager.Step();
    }
    f.endY = a->m_partList[0].GetTransform().wAxis.y;
    return f;
}

std::string Name(const KindCase& k, bool moved) { return std::string(k.name) + (moved ? ", moved" : ", at home"); }

TEST(GroundKinds, LineAndVolumeTestsFindEveryKindWithItsSurface) {
    for (const KindCase& k : kKinds)
        for (const bool moved : {false, true}) {
            SCOPED_TRACE(Name(k, moved));
            const Matrix44Affine& place = moved ? kMoved : kHome;
            const Volume* v = LoadGround(k.kind, place);
            ASSERT_NE(v, nullptr);
            Scene s;
            ASSERT_TRUE(s.ground.InsertAssembly(s.maker.Ground(v, moved), zt::physics::STATIC_BODY));
            const Vector3 top = zt::math::fpu::TransformPoint(Vector3(0, 0, 0.25f), place);

            // The wheel's line test: 0.2 down from a wheel centre 0.1 above the top.
            zt::collision::VolumeLineSegIntersectResult r{};
            ASSERT_TRUE(s.ground.DoLineTest(top + Vector3(0, 0.1f, 0), top - Vector3(0, 0.1f, 0), r, 0.0f, false));
            EXPECT_EQ(r.v, v);
            EXPECT_NEAR(r.position.y, top.y, 2e-3f);
            EXPECT_NEAR(r.normal.y, 1.0f, 1e-3f);
            ASSERT_NE(r.vRef.volume, nullptr);
            EXPECT_EQ(uint32_t(r.vRef.volume->surfaceID), kGroundSurface);
            EXPECT_EQ(s.ground.DoMovableLineTest(top + Vector3(0, 0.1f, 0), top - Vector3(0, 0.1f, 0), nullptr, 0.0f), moved);

            // A placement test: a ball sunk into the top overlaps, one clear above does not.
            Volume ball = worldtest::Sphere(0.1f);
            ball.SetTransform(worldtest::At(top + Vector3(0, 0.05f, 0)));
            EXPECT_TRUE(s.ground.DoVolumeTest(&ball));
            ball.SetTransform(worldtest::At(top + Vector3(0, 0.5f, 0)));
            EXPECT_FALSE(s.ground.DoVolumeTest(&ball));
        }
}

TEST(GroundKinds, BodiesAndWheelsLandOnlyOnClusteredMeshes) {
    // A falling body (a critical ball) and a board's wheel (a capsule across its axle, in an actor
    // of no critical parts, as the board enters the actor pool).
    const struct {
        const char* name;
        Volume part;
        float rest;  // centre above the top when resting
        int critParts;
    } parts[] = {{"body", worldtest::Sphere(0.1f), 0.1f, 1}, {"wheel", worldtest::Capsule(0.03f, 0.02f), 0.03f, 0}};
    for (const KindCase& k : kKinds)
        for (const bool moved : {false, true})
            for (const auto& p : parts) {
                SCOPED_TRACE(Name(k, moved) + ", " + p.name);
                const Matrix44Affine& place = moved ? kMoved : kHome;
                const Volume* v = LoadGround(k.kind, place);
                ASSERT_NE(v, nullptr);
                Scene s;
                ASSERT_TRUE(s.ground.InsertAssembly(s.maker.Ground(v, moved), zt::physics::STATIC_BODY));
                const Vector3 top = zt::math::fpu::TransformPoint(Vector3(0, 0, 0.25f), place);
                const Fall f = Drop(s, p.part, top, p.critParts);
                if (k.landsOn) {
                    EXPECT_GT(f.contacts, 0u);
                    EXPECT_EQ(f.wrongTags, 0u);
                    EXPECT_NEAR(f.endY, top.y + p.rest, 0.02f) << "rests on the top";
                } else {
                    EXPECT_EQ(f.contacts, 0u);
                    EXPECT_LT(f.endY, top.y - 1.0f) << "falls through";
                }
            }
}

}  // namespace
