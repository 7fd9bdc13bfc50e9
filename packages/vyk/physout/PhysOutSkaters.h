#pragma once
// What the physics output modules ask of the skaters: how many there are, each by list position,
// the local one, and each skater's simulation flags. The skater manager answers through
// SkaterManagerQueries; tests script their own skaters behind the same few calls.

#include <cstdint>

namespace Vyk {

class Actor;

class IPhysOutSkaters {
public:
    virtual ~IPhysOutSkaters() = default;
    virtual uint32_t GetCount() const = 0;
    virtual Actor* GetActor(uint32_t index) = 0;  // list position; null past the count
    virtual Actor* GetLocal() = 0;                // null when there is none
    virtual uint32_t GetFlags(const Actor& actor) const = 0;
};

class SkaterManager;

// The skater manager's skaters, with each actor's own flags.
class SkaterManagerQueries : public IPhysOutSkaters {
public:
    explicit SkaterManagerQueries(SkaterManager* skaters) : mSkaters(skaters) {}
    uint32_t GetCount() const override;
    Actor* GetActor(uint32_t index) override;
    Actor* GetLocal() override;
    uint32_t GetFlags(const Actor& actor) const override;

private:
    SkaterManager* mSkaters;  // not owned; may be null
};

}  // namespace Vyk
