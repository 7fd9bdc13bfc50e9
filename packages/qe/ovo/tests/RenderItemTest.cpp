// Colour transforms, render items and the render-tree root.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "OvoTestSupport.h"
#include "ovo/OvoCXForm.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoRenderItem.h"

namespace {

TEST(OvoCXFormTest, ChannelsSitFromTheTopByte) {
    OvoColorHelper h;
    h.SetValue(0, 0x11);
    h.SetValue(1, 0x22);
    h.SetValue(2, 0x33);
    h.SetValue(3, 0x44);
    EXPECT_EQ(h.mnVal, 0x11223344u);
    EXPECT_EQ(h.GetValue(0), 0x11u);
    EXPECT_EQ(h.GetValue(3), 0x44u);
    h.SetValue(1, 300);
    h.SetValue(2, -5);
    EXPECT_EQ(h.mnVal, 0x11FF0044u);  // clamped, the others kept
    EXPECT_FLOAT_EQ(h.GetValuef(1), 1.0f);
    float out[4];
    h.CopyToFloatArray4(out);
    EXPECT_FLOAT_EQ(out[0], 17.0f / 255.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
}

TEST(OvoCXFormTest, FloatsTruncateAndClamp) {
    struct Case {
        float in;
        uint32_t byte;
    } cases[] = {{1.0f, 255}, {0.5f, 127}, {2.0f, 255}, {-0.25f, 0}, {0.0f, 0}, {1.0f / 255.0f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 255}};
    for (const Case& c : cases) {
        OvoColorHelper h;
        h.mnVal = 0xA5A5A5A5u;
        const float f[4] = {c.in, c.in, c.in, c.in};
        h.CopyFromFloatArray(f);
        EXPECT_EQ(h.mnVal, c.byte * 0x01010101u) << c.in;
    }
}

TEST(OvoCXFormTest, DefaultIsZeroAndCopiesKeepOnNull) {
    OvoCXForm none;
    EXPECT_EQ(none.scale.mnVal, 0u);
    EXPECT_EQ(none.translate.mnVal, 0u);
    EXPECT_FALSE(none.IsIdentity());
    EXPECT_TRUE(gIdentityCXForm.IsIdentity());

    OvoCXForm f(&gIdentityCXForm);
    EXPECT_TRUE(f.IsIdentity());
    f.OvoCXFormCopy(nullptr);
    f.OvoFloatArrayCXFormCopy(nullptr);
    f.OvoUint32CXFormCopy(nullptr);
    EXPECT_TRUE(f.IsIdentity());
    EXPECT_FALSE(OvoCXForm(static_cast<const OvoCXForm*>(nullptr)).IsIdentity());

    const OvoUint32CXForm packed{0x80FF4000u, 0x00102030u};
    f.OvoUint32CXFormCopy(&packed);
    EXPECT_EQ(f.scale.mnVal, 0x80FF4000u);
    EXPECT_EQ(f.translate.mnVal, 0x00102030u);

    OvoFloatArrayCXForm onDisc{};  // big-endian floats as a movie stores them
    const float s[4] = {1.0f, 0.5f, 0.0f, 1.0f}, t[4] = {0.0f, 0.0f, 1.0f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        onDisc.scale[i] = s[i];
        onDisc.translate[i] = t[i];
    }
    OvoCXForm g(&onDisc);
    EXPECT_EQ(g.scale.mnVal, 0xFF7F00FFu);
    EXPECT_EQ(g.translate.mnVal, 0x0000FF3Fu);
}

// Characters with a type and a reference count, as a resolved movie has them.
OvoCharacter Character(uint32_t type) {
    OvoCharacter c{};
    c.eType = type;
    return c;
}

class OvoRenderItemTest : public ovotest::OvoRuntimeTest {};

TEST_F(OvoRenderItemTest, ManagerMakesEachKindAndCountsCharacterReferences) {
    struct Case {
        uint32_t type;
        bool made;
    } cases[] = {{OvoCharacterType_Sprite, true},     {OvoCharacterType_Button, true}, {OvoCharacterType_Text, true},
                 {OvoCharacterType_StaticText, true}, {OvoCharacterType_Shape, true},  {OvoCharacterType_Morph, true},
                 {OvoCharacterType_Animation, true},  {OvoCharacterType_Font, false},  {OvoCharacterType_Sound, false},
                 {OvoCharacterType_Bitmap, false},    {OvoCharacterType_Video, false}, {99, false}};
    const int32_t before = OvoRenderItem::sItemsAllocated;
    for (const Case& c : cases) {
        // Text items read the text character's own fields, so every case gets room for them.
        OvoCharacterText ch{};
        ch.eType = c.type;
        OvoRenderItem* item = Manager_CreateItem(&ch, 7);
        ASSERT_EQ(item != nullptr, c.made) << c.type;
        if (!item) {
            EXPECT_EQ(uint16_t(ch.m_nRef), 0);
            continue;
        }
        EXPECT_EQ(item->GetCharacterType(), c.type);
        EXPECT_EQ(uint16_t(ch.m_nRef), 1);
        EXPECT_EQ(item->mnDepth, -1);
        EXPECT_EQ(item->mnClipDepth, -1);
        EXPECT_TRUE(item->GetIsVisible());
        EXPECT_EQ(item->mnCreatedOnTick, 7);
        EXPECT_EQ(OvoRenderItem::sItemsAllocated, before + 1);
        OvoRenderItem::AddReference(item);
        OvoRenderItem::ReleaseReference(item);
        EXPECT_EQ(uint16_t(ch.m_nRef), 0);
    }
    OvoRenderItem* level = Manager_CreateItem(nullptr, 1);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetCharacterType(), 15u);
    OvoRenderItem::AddReference(level);
    OvoRenderItem::ReleaseReference(level);
    EXPECT_EQ(OvoRenderItem::sItemsAllocated, before);
}

TEST_F(OvoRenderItemTest, MatricesAreLazyAndCopiesOwnTheirData) {
    OvoCharacter ch = Character(OvoCharacterType_Sprite);
    OvoRenderItem* a = Manager_CreateItem(&ch, 1);
    OvoRenderItem::AddReference(a);
    EXPECT_FALSE(a->HasPositionMatrix());
    EXPECT_EQ(&a->GetPositionMatrixConst(), &gIdentityMatrix);
    EXPECT_TRUE(a->GetColorMatrixConst().IsIdentity());
    EXPECT_EQ(a->GetZPosition(), 0.0f);
    a->GetPositionMatrixWritable()->tx = 40;
    a->GetColorMatrixWritable()->translate.SetValue(1, 9);
    a->SetYRotation(30);
    a->mnDepth = 3;
    a->mnClipDepth = 8;
    a->SetIsVisible(false);
    static_cast<OvoRenderItemSprite*>(a)->mnBlendMode = 4;

    OvoRenderItem* moved = a->Clone(2, true);
    OvoRenderItem* fresh = a->Clone(2, false);
    OvoRenderItem::AddReference(moved);
    OvoRenderItem::AddReference(fresh);
    EXPECT_EQ(uint16_t(ch.m_nRef), 3);
    for (OvoRenderItem* c : {moved, fresh}) {
        EXPECT_NE(c->mpPositionMatrix, a->mpPositionMatrix);
        EXPECT_EQ(c->GetPositionMatrixConst().tx, 40);
        EXPECT_EQ(c->GetColorMatrixConst().translate.GetValue(1), 9u);
        EXPECT_EQ(c->GetYRotation(), 30);
        EXPECT_EQ(c->GetCharacterType(), 5u);
        EXPECT_EQ(static_cast<OvoRenderItemSprite*>(c)->mnBlendMode, 4u);
    }
    EXPECT_EQ(moved->mnDepth, 3);
    EXPECT_EQ(moved->mnClipDepth, 8);
    EXPECT_FALSE(moved->GetIsVisible());
    EXPECT_EQ(fresh->mnDepth, -1);
    EXPECT_TRUE(fresh->GetIsVisible());

    // Render data from an item without matrices resets the copies to the identity.
    OvoRenderItem* plain = Manager_CreateItem(&ch, 3);
    OvoRenderItem::AddReference(plain);
    moved->CopyRenderDataFrom(*plain);
    EXPECT_TRUE(moved->HasPositionMatrix());
    EXPECT_EQ(moved->GetPositionMatrixConst(), gIdentityMatrix);
    EXPECT_TRUE(moved->GetColorMatrixConst().IsIdentity());
    EXPECT_EQ(moved->mnClipDepth, -1);
    EXPECT_TRUE(moved->GetIsVisible());
    plain->CopyRenderDataFrom(*a);
    EXPECT_EQ(plain->GetPositionMatrixConst().tx, 40);
    EXPECT_EQ(plain->mnDepth, -1);  // depth is not render data

    for (OvoRenderItem* i : {a, moved, fresh, plain}) OvoRenderItem::ReleaseReference(i);
    EXPECT_EQ(uint16_t(ch.m_nRef), 0);
}

TEST_F(OvoRenderItemTest, ScriptMadeSpriteCopyShowsTheEmptyClip) {
    OvoCharacter own = Character(OvoCharacterType_Sprite), empty = Character(OvoCharacterType_Sprite);
    gpOvoEmptyMovieCharacter = &empty;
    OvoRenderItem* a = Manager_CreateItem(&own, 1);
    OvoRenderItem::AddReference(a);
    a->mbCreatedDynamic = true;
    OvoRenderItem* copy = a->Clone(1, false);
    OvoRenderItem::AddReference(copy);
    EXPECT_EQ(copy->GetCharacter(), &empty);
    EXPECT_TRUE(copy->mbCreatedDynamic);
    EXPECT_EQ(uint16_t(own.m_nRef), 1);
    EXPECT_EQ(uint16_t(empty.m_nRef), 1);
    OvoRenderItem::ReleaseReference(copy);
    OvoRenderItem::ReleaseReference(a);
    gpOvoEmptyMovieCharacter = nullptr;
}

TEST_F(OvoRenderItemTest, VisibilityMasksAndDeletionMark) {
    OvoCharacter ch = Character(OvoCharacterType_Shape);
    OvoRenderItem* item = Manager_CreateItem(&ch, 1);
    OvoRenderItem* mask = Manager_CreateItem(&ch, 1);
    OvoRenderItem::AddReference(item);
    OvoRenderItem::AddReference(mask);

    item->SetIsVisible(false);
    EXPECT_TRUE(item->mbRootNonVisibleItem);
    item->SetIsVisible(true);
    EXPECT_FALSE(item->mbRootNonVisibleItem);
    item->SetIsHiddenByTree(true);
    EXPECT_TRUE(item->GetIsHiddenByTree());
    item->SetIsVisible(false);
    EXPECT_FALSE(item->mbRootNonVisibleItem);  // already hidden by the tree
    item->SetIsHiddenByTree(false);
    EXPECT_FALSE(item->GetIsHiddenByTree());
    item->SetIsVisible(true);

    mask->mbRootNonVisibleItem = true;
    item->SetHasMask(true, mask);
    EXPECT_TRUE(item->GetHasMask());
    EXPECT_EQ(mask->mnReferenceCount, 2);
    EXPECT_FALSE(mask->mbRootNonVisibleItem);
    EXPECT_FALSE(mask->GetIsHiddenByTree());
    item->Manager_SetDeletionMark(true);
    EXPECT_TRUE(item->GetDeletionMark());
    EXPECT_FALSE(item->GetHasMask());
    EXPECT_EQ(mask->mnReferenceCount, 1);
    item->Manager_SetDeletionMark(false);
    EXPECT_FALSE(item->GetDeletionMark());

    item->SetIsVisible(false);  // a hidden item's mask waits for the tree
    item->SetHasMask(true, mask);
    EXPECT_TRUE(mask->mbPendingHiddenByTree);
    item->SetHasMask(true, nullptr);
    EXPECT_FALSE(item->mbHasMask);
    EXPECT_EQ(mask->mnReferenceCount, 1);

    OvoMatrix m;
    m.tx = 5;
    mask->SetIsMask(true, &m);
    ASSERT_NE(mask->GetMaskMatrix(), nullptr);
    EXPECT_EQ(mask->GetMaskMatrix()->tx, 5);
    EXPECT_TRUE(mask->GetIsMask());
    mask->SetIsMask(false, nullptr);
    EXPECT_EQ(mask->GetMaskMatrix(), nullptr);
    EXPECT_FALSE(mask->GetIsMask());

    OvoRenderItem::ReleaseReference(item);
    OvoRenderItem::ReleaseReference(mask);
}

TEST_F(OvoRenderItemTest, RootEntryIsReplacedNotAppended) {
    OvoBCRenderTreeManager manager;
    OvoRenderItem* first = Manager_CreateItem(nullptr, 1);
    OvoRenderItem* second = Manager_CreateItem(nullptr, 2);
    OvoRenderItem::AddReference(first);
    OvoRenderItem::AddReference(second);
    manager.Update_SetRootItem(nullptr);
    EXPECT_EQ(manager.GetRoot(), nullptr);
    manager.Update_SetRootItem(first);
    manager.Update_SetRootItem(first);
    EXPECT_EQ(first->mnReferenceCount, 2);
    manager.Update_SetRootItem(second);
    EXPECT_EQ(manager.GetRoot(), second);
    EXPECT_EQ(manager.mpRootListHead->mpNextRoot, nullptr);
    EXPECT_EQ(first->mnReferenceCount, 1);  // the old root is no longer kept alive
    EXPECT_EQ(second->mnReferenceCount, 2);
    OvoRenderItem::ReleaseReference(first);
    const int32_t live = OvoRenderItem::sItemsAllocated;
    OvoRenderItem::ReleaseReference(second);
    EXPECT_EQ(OvoRenderItem::sItemsAllocated, live);  // the manager still holds it
    manager.Render_Shutdown();
    EXPECT_EQ(OvoRenderItem::sItemsAllocated, live - 1);
    EXPECT_EQ(manager.GetRoot(), nullptr);
}

}  // namespace
