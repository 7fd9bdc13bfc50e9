#include "scaffold/UCOM.h"

#include <gtest/gtest.h>

#include "scaffold/AnimUtils.h"
#include "tests/support/CountingAllocator.h"

namespace {

class IWheels : public UCOM::IUnknown {
public:
    explicit IWheels(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IWheels"; }
};

class IDeck : public UCOM::IUnknown {
public:
    explicit IDeck(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IDeck"; }
};

// An interface that is not the first base of its class.
class Board : public UCOM::Object, public IWheels, public IDeck {
public:
    Board() : IWheels(this), IDeck(this) {}
};

TEST(UCOM, InterfacesAreFoundByNameFunctionInEitherOrder) {
    Board board;
    UCOM::Object* entity = &board;
    EXPECT_EQ(UCOM::QueryInterface<IWheels>(entity), static_cast<IWheels*>(&board));
    EXPECT_EQ(UCOM::QueryInterface<IDeck>(entity), static_cast<IDeck*>(&board));

    UCOM::Object reversed;
    IDeck deck(&reversed);
    IWheels wheels(&reversed);
    EXPECT_EQ(UCOM::QueryInterface<IWheels>(&reversed), &wheels);
    EXPECT_EQ(UCOM::QueryInterface<IDeck>(static_cast<const UCOM::Object*>(&reversed)), &deck);
}

TEST(UCOM, MissingInterfacesAndNullEntitiesGiveNull) {
    UCOM::Object empty;
    EXPECT_EQ(UCOM::QueryInterface<IWheels>(&empty), nullptr);
    EXPECT_EQ(UCOM::QueryInterface<IWheels>(static_cast<UCOM::Object*>(nullptr)), nullptr);
    EXPECT_EQ(UCOM::QueryInterface<IWheels>(static_cast<const UCOM::Object*>(nullptr)), nullptr);
}

TEST(UCOM, ADestroyedInterfaceIsNoLongerFound) {
    UCOM::Object entity;
    auto* wheels = new IWheels(&entity);
    IDeck deck(&entity);
    delete wheels;
    EXPECT_EQ(UCOM::QueryInterface<IWheels>(&entity), nullptr);
    EXPECT_EQ(UCOM::QueryInterface<IDeck>(&entity), &deck);
    EXPECT_EQ(entity._mInterfaces.Size(), 1u);
}

TEST(UCOM, ListsStaySortedAsTheyGrowAndFindTheFirstOfAHandle) {
    corvalo::test::CountingAllocator counting;
    corvalo::test::ScopedDefaultAllocator scope(&counting);
    {
        UCOM::Object::_IList list(1);
        IWheels w1(nullptr), w2(nullptr);
        IDeck d(nullptr);
        EXPECT_TRUE(list.Add(&IWheels::_IName, &w1));
        EXPECT_TRUE(list.Add(&IDeck::_IName, &d));
        EXPECT_TRUE(list.Add(&IWheels::_IName, &w2));  // after w1
        EXPECT_EQ(list.Size(), 3u);
        EXPECT_EQ(list.Find(&IWheels::_IName), &w1);
        EXPECT_EQ(list.Find(&IDeck::_IName), &d);
        list.Remove(&w1);
        EXPECT_EQ(list.Find(&IWheels::_IName), &w2);

        counting.mbRefuse = true;
        IWheels w3(nullptr);
        EXPECT_TRUE(list.Add(&IWheels::_IName, &w3));  // room for four after the removal
        EXPECT_TRUE(list.Add(&IDeck::_IName, &d));
        EXPECT_FALSE(list.Add(&IWheels::_IName, &w1));
        EXPECT_EQ(list.Size(), 4u);
        counting.mbRefuse = false;
    }
    EXPECT_EQ(counting.mAllocs, counting.mFrees);
}

class FixedAnimInfo : public Anim::IAnimInfo {
public:
    explicit FixedAnimInfo(UCOM::Object* owner) : Anim::IAnimInfo(owner) {}
    float GetNumberTagOverride(const char* tag, float value) const override {
        return tag[0] == 'x' ? value * 2.0f : value + 1.0f;
    }
};

TEST(AnimUtils, TagOverridesComeFromTheEntitysAnimationInformation) {
    UCOM::Object plain;
    EXPECT_EQ(Vyk::AnimUtils::ResolveAnimNumberTagOverride(&plain, 3.0f, "xTag"), 3.0f);
    EXPECT_EQ(Vyk::AnimUtils::ResolveAnimNumberTagOverride(nullptr, 3.0f, "xTag"), 3.0f);

    UCOM::Object animated;
    FixedAnimInfo info(&animated);
    EXPECT_EQ(Vyk::AnimUtils::ResolveAnimNumberTagOverride(&animated, 3.0f, "xTag"), 6.0f);
    EXPECT_EQ(Vyk::AnimUtils::ResolveAnimNumberTagOverride(&animated, 3.0f, "yTag"), 4.0f);
    EXPECT_EQ(Vyk::AnimUtils::ResolveAnimNumberTagOverride(&animated, 3.0f, ""), 3.0f);
    EXPECT_EQ(Vyk::AnimUtils::ResolveAnimNumberTagOverride(&animated, 3.0f, nullptr), 3.0f);
}

}  // namespace
