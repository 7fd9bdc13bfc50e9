#include <gtest/gtest.h>

#include "phystypes/ICollidable.h"
#include "phystypes/IPhysical.h"

namespace {

// An actor's collision component, found on the actor by its interface and handed a contact.
class Collidable final : public Vyk::ICollidable {
public:
    using ICollidable::ICollidable;
    void OnEntityCollision(const Vyk::Physics::ContactInfo& contact) override {
        ++calls;
        lastTag = contact.tag;
    }
    int calls = 0;
    uint32_t lastTag = 0;
};

TEST(PhysicsInterfacesTest, CollidableRegistersOnItsActorAndLeavesWithIt) {
    UCOM::Object actor;
    EXPECT_EQ(UCOM::QueryInterface<Vyk::ICollidable>(&actor), nullptr);
    {
        Collidable collidable(&actor);
        Vyk::ICollidable* found = UCOM::QueryInterface<Vyk::ICollidable>(&actor);
        ASSERT_EQ(found, &collidable);
        EXPECT_EQ(UCOM::QueryInterface<Vyk::Physics::IPhysical>(&actor), nullptr) << "another interface";
        Vyk::Physics::ContactInfo contact;
        contact.tag = 7;
        found->OnEntityCollision(contact);
        EXPECT_EQ(collidable.calls, 1);
        EXPECT_EQ(collidable.lastTag, 7u);
    }
    EXPECT_EQ(UCOM::QueryInterface<Vyk::ICollidable>(&actor), nullptr);
    EXPECT_STREQ(Vyk::ICollidable::_IName(), "ICollidable");
    EXPECT_STREQ(Vyk::Physics::IPhysical::_IName(), "IPhysical");
}

}  // namespace
