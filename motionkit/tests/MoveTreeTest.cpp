// Move trees and their graph nodes: the stored fields in both formats, a record that lacks a
// field, deep copies, and the composed type names.

#include <gtest/gtest.h>

#include <string>

#include "motionkit/lmAnimTree.h"
#include "motionkit/lmInterface.h"
#include "motionkit/tests/KitTestSupport.h"

namespace {

using kittest::Format;

class MoveTree : public kittest::KitTest, public ::testing::WithParamInterface<Format> {};

TEST_P(MoveTree, ADefaultTreeRoundTrips) {
    lm::lmAnimTree tree;
    EXPECT_EQ(tree.classificationAccuracy, 1.0f);
    const std::vector<uint8_t> bytes = kittest::Save(GetParam(), &tree);
    ASSERT_FALSE(bytes.empty());
    RuRode::persistent* root = kittest::Load(GetParam(), bytes);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->_r1_()->isKindOf(lm::lmAnimTree::getR2()));
    auto* back = static_cast<lm::lmAnimTree*>(root);
    EXPECT_EQ(back->classificationAccuracy, 1.0f);
    EXPECT_TRUE(back->tree.items.empty());
    EXPECT_TRUE(back->timeLine.items.empty());
    EXPECT_TRUE(back->classNames.items.empty());
    EXPECT_TRUE(back->confThresholds.items.empty());
    RuRode::kitDelete(root);
}

TEST_P(MoveTree, AFilledTreeRoundTrips) {
    lm::lmAnimTree tree;
    tree.tree.items.resize(2);
    tree.tree.items[0].items.resize(1);
    tree.tree.items[0].items[0].items = {{1, 0.25f}, {3, 0.75f}};
    tree.tree.items[1].items.resize(2);
    tree.tree.items[1].items[1].items = {{0, 1.0f}};
    tree.timeLine.items = {0.0f, 0.5f, 1.0f};
    tree.classificationAccuracy = 0.875f;
    tree.classNames.items = {"flip", "spin"};
    tree.confThresholds.items.resize(1);
    tree.confThresholds.items[0].items = {0.1f, 0.9f};
    RuRode::persistent* root = kittest::Load(GetParam(), kittest::Save(GetParam(), &tree));
    ASSERT_NE(root, nullptr);
    auto* back = static_cast<lm::lmAnimTree*>(root);
    ASSERT_EQ(back->tree.items.size(), 2u);
    ASSERT_EQ(back->tree.items[0].items.size(), 1u);
    ASSERT_EQ(back->tree.items[0].items[0].items.size(), 2u);
    EXPECT_EQ(back->tree.items[0].items[0].items[1].first, 3);
    EXPECT_EQ(back->tree.items[0].items[0].items[1].second, 0.75f);
    ASSERT_EQ(back->tree.items[1].items.size(), 2u);
    EXPECT_TRUE(back->tree.items[1].items[0].items.empty());
    EXPECT_EQ(back->tree.items[1].items[1].items[0].second, 1.0f);
    EXPECT_EQ(back->timeLine.items, tree.timeLine.items);
    EXPECT_EQ(back->classificationAccuracy, 0.875f);
    ASSERT_EQ(back->classNames.items.size(), 2u);
    EXPECT_EQ(back->classNames.items[1], "spin");
    EXPECT_EQ(back->confThresholds.items[0].items, tree.confThresholds.items[0].items);
    RuRode::kitDelete(root);
}

TEST_P(MoveTree, ANodeKeepsItsStoredFields) {
    lm::lmAnimGraphNode node;
    node.contained.items = {4, 5};
    node.parents.items = {0};
    node.myIndex = 7;
    node.isFirstTimeLeaf = true;
    node.flag = true;
    node.children.resize(1);
    RuRode::persistent* root = kittest::Load(GetParam(), kittest::Save(GetParam(), &node));
    ASSERT_NE(root, nullptr);
    auto* back = static_cast<lm::lmAnimGraphNode*>(root);
    EXPECT_EQ(back->contained.items, node.contained.items);
    EXPECT_EQ(back->parents.items, node.parents.items);
    EXPECT_EQ(back->myIndex, 7);
    EXPECT_TRUE(back->isFirstTimeLeaf);
    EXPECT_FALSE(back->flag) << "not stored";
    EXPECT_TRUE(back->children.empty()) << "not stored";
    RuRode::kitDelete(root);
}

INSTANTIATE_TEST_SUITE_P(Formats, MoveTree, ::testing::Values(Format::Binary, Format::Block),
                         [](const auto& info) { return std::string(kittest::FormatName(info.param)); });

class MoveTreeNode : public kittest::KitTest {};

// Our formats store no field names, so a record cannot leave a field out; what a reader keeps
// for a field it does not meet is what the descriptor's new object holds.
TEST_F(MoveTreeNode, ANodeMadeByItsDescriptorHasNoIndex) {
    const RuRode::typeTraitsBase* descriptor = RuRode::typeManager::getTypeTraits("lmAnimGraphNode");
    ASSERT_NE(descriptor, nullptr);
    auto* node = static_cast<lm::lmAnimGraphNode*>(descriptor->createNew());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->myIndex, -1);
    EXPECT_FALSE(node->isFirstTimeLeaf);
    EXPECT_TRUE(node->contained.items.empty());
    descriptor->deleteVoid(node);
}

TEST_F(MoveTreeNode, CopiesAreDeepAndIndependent) {
    lm::lmAnimGraphNode source;
    source.myIndex = 1;
    source.children.resize(2);
    source.children[1].children.resize(1);
    source.children[1].children[0].myIndex = 42;
    source.children[1].children[0].contained.items = {9};
    lm::lmAnimGraphNode copy(source);
    copy.children[1].children[0].myIndex = 43;
    copy.children[1].children[0].contained.items.push_back(10);
    EXPECT_EQ(source.children[1].children[0].myIndex, 42);
    EXPECT_EQ(source.children[1].children[0].contained.items.size(), 1u);
    lm::lmAnimGraphNode assigned;
    assigned = copy;
    copy.children.clear();
    ASSERT_EQ(assigned.children.size(), 2u);
    EXPECT_EQ(assigned.children[1].children[0].myIndex, 43);
    lm::lmAnimTree tree;
    tree.classNames.items = {"a"};
    lm::lmAnimTree treeCopy = tree;
    treeCopy.classNames.items[0] = "b";
    EXPECT_EQ(tree.classNames.items[0], "a");
}

TEST_F(MoveTreeNode, ListTypeNamesNest) {
    using pairs = RuRode::consolePersistList<RuRode::consolePersistList<lm::confusionPair>>;
    EXPECT_STREQ(pairs::getTypeNameStatic(), "consolePersistList<consolePersistList<persistPair<int32:float>>>");
    EXPECT_STREQ(lm::lmAnimTree::getTypeNameStatic(), "lmAnimTree");
    EXPECT_STREQ(RuRode::consolePersistList<lm::lmAnimGraphNode>::getTypeNameStatic(),
                 "consolePersistList<lmAnimGraphNode>");
    // Reopened, the descriptors are made again and a tree reads as before.
    lmClose();
    lmOpenMemoryCallback(&kittest::CountingAlloc, &kittest::CountingFree);
    EXPECT_STREQ(pairs::getTypeNameStatic(), "consolePersistList<consolePersistList<persistPair<int32:float>>>");
    lm::lmAnimTree tree;
    tree.timeLine.items = {0.5f};
    RuRode::persistent* root = kittest::Load(Format::Binary, kittest::Save(Format::Binary, &tree));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(static_cast<lm::lmAnimTree*>(root)->timeLine.items, tree.timeLine.items);
    RuRode::kitDelete(root);
}

}  // namespace
