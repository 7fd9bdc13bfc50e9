#pragma once
// The entities of play: at most 4, filled by the skater manager as it spawns and destroys
// players. Fixed capacity: a fifth is refused.

#include <array>
#include <cstdint>

namespace Vyk {

class Entity;

class EntityManager {
public:
    static constexpr uint32_t kMaxEntities = 4;

    bool Add(Entity* entity) {
        if (!entity || mCount == kMaxEntities) return false;
        mEntities[mCount++] = entity;
        return true;
    }
    void Remove(Entity* entity) {
        for (uint32_t i = 0; i < mCount; ++i) {
            if (mEntities[i] != entity) continue;
            for (uint32_t j = i + 1; j < mCount; ++j) mEntities[j - 1] = mEntities[j];
            mEntities[--mCount] = nullptr;
            return;
        }
    }
    uint32_t GetCount() const { return mCount; }
    Entity* Get(uint32_t i) const { return i < mCount ? mEntities[i] : nullptr; }

private:
    std::array<Entity*, kMaxEntities> mEntities{};
    uint32_t mCount = 0;
};

}  // namespace Vyk
