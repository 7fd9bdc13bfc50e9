#pragma once
// A Jungle built as the sim world builds it (physics category, gravity (0, -9.8, 0), 20
// iterations), level volumes added as one-part static assemblies, and a body of primitive parts
// built in physics memory the way derived bodies build theirs.
#include <memory>
#include <vector>

#include "QePhysicsWorld/tests/WorldTestSupport.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physbody/Body.h"
#include "physlowlevel/Jungle.h"

namespace jungletest {

using Vyk::Physics::Body;
using Vyk::Physics::Jungle;
using zt::collision::Volume;
using zt::physics::Vector3;

inline zt::IResourceAllocator* Physics() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics);
}

// The physics category has taken the MEM2 arena: loaded levels live in its blocks.
inline void* PhysicsBlock(uint32_t size) { return Physics()->Alloc(size, "test arena", 0, 32); }
inline const bool kArenasInPhysicsMemory = (worldtest::gConsoleBlock = &PhysicsBlock, true);

inline std::unique_ptr<Jungle> MakeJungle() {
    return std::make_unique<Jungle>(Physics(), Vyk::Physics::sJungleInit{Vector3(0, -9.8f, 0), 20}, false);
}

struct PartSpec {
    Volume volume;
    Vector3 position;
    int shareVolumeWith = -1;  // use the volume of an earlier part
};

class PartsBody : public Body {
public:
    PartsBody(const char* name, const std::vector<PartSpec>& parts) : Body(name) {
        using namespace zt::physics;
        const uint32_t n = uint32_t(parts.size());
        void* dm = Physics()->Alloc(AssemblyDefinition::GetResourceDescriptor(n, 0, 0).GetSize(), "test definition", 0, 16);
        mAssemblyDefinition = AssemblyDefinition::Initialize(dm, n, 0, 0);
        for (uint32_t i = 0; i < n; ++i) {
            Volume* v;
            if (parts[i].shareVolumeWith >= 0) {
                v = mAssemblyDefinition->m_partDef[parts[i].shareVolumeWith].m_volume;
            } else {
                v = new (Physics()->Alloc(sizeof(Volume), "test volume", 0, 16)) Volume(parts[i].volume);
            }
            mAssemblyDefinition->m_partDef[i].m_volume = v;
            ComputeMassProperties(mAssemblyDefinition->m_partDef[i], 1.0f, 0.0f, nullptr);
        }
        void* am = Physics()->Alloc(Assembly::GetResourceDescriptor(*mAssemblyDefinition).GetSize(), "test assembly", 0, 16);
        mAssembly = Assembly::Initialize(am, *mAssemblyDefinition);
        for (uint32_t i = 0; i < n; ++i) mAssembly->m_partList[i].SetTransform(worldtest::At(parts[i].position));
    }
    void GetContacts(const Vyk::Physics::ContactInfoList& list) override {
        ++calls;
        lastSize = list.size();
    }
    // Watches every part with its index as the tag.
    void RegisterParts(Jungle& j) {
        for (uint32_t i = 0; i < mAssembly->m_numParts; ++i) j.RegisterSpyTarget(mAssembly->m_partList[i].m_body, this, i);
    }
    zt::physics::RigidBody* Rigid(uint32_t i) const { return mAssembly->m_partList[i].m_body; }

    int calls = 0;
    uint32_t lastSize = 0;
};

// The level's volumes as the sim world adds them; keeps the assembly blocks.
struct LevelGround {
    worldtest::AssemblyMaker maker;
    worldtest::Level level = worldtest::LoadLevel();
    bool Add(Jungle& j, std::initializer_list<uint32_t> which = {0, 1, 2}) {
        if (!level.ok()) return false;
        for (uint32_t i : which)
            if (!j.mGroundPool.InsertAssembly(maker.Ground(level.volumes[i]), zt::physics::STATIC_BODY)) return false;
        return true;
    }
};

}  // namespace jungletest
