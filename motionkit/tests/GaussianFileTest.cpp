// Gaussian classifier files: both policies written, read, checked and classifying; the stored
// form laid out by hand; the revision of the cluster diameters; owned entries; and every
// inconsistency the check after a load refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/motionClassifierGroup.h"
#include "motionkit/segmenter.h"
#include "motionkit/tests/GaussianSupport.h"
#include "motionkit/tests/LmcSupport.h"
#include "tools/lmc/LmcBytes.h"
#include "tools/lmc/LmcWriter.h"

namespace {

using corvalo::tools::lmc::ArrayDesc;
using corvalo::tools::lmc::GaussianDesc;
using corvalo::tools::lmc::LmcBytes;
using corvalo::tools::lmc::ReadLmc;
using corvalo::tools::lmc::WriteLmc;
using kittest::AddArrayOnX;
using kittest::AddClasses;
using kittest::MotionOnX;
using Bytes = std::vector<uint8_t>;

class GaussianFile : public kittest::LmcTest {};

// Class "up" rises on x, class "down" falls; one array each.
template <class C> C* TwoClasses() {
    auto* c = RuRode::kitNew<C>();
    AddClasses(*c, {"up", "down"});
    AddArrayOnX(*c, 0, {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}, 0.6f);
    AddArrayOnX(*c, 1, {2.0f, 1.5f, 1.0f, 0.5f, 0.0f}, 0.6f);
    c->allowRejectionByValidScores = true;
    c->meanClusterDiameter.entries[1] = 0.4f;
    c->meanClusterDiameter.entries[0] = 0.3f;
    return c;
}

lm::gaussianXMotionClassifier* AsGaussian(RuRode::persistent* root) {
    if (!root) return nullptr;
    EXPECT_TRUE(root->_r1_()->isKindOf(lm::gaussianXMotionClassifier::getR2())) << root->getTypeName();
    return static_cast<lm::gaussianXMotionClassifier*>(root);
}

// Synthetic motions and the class each should get.
void ExpectClassifies(const lm::gaussianXMotionClassifier& c, const char* name) {
    const struct {
        std::initializer_list<float> xs;
        int16_t expected;
    } table[] = {
        {{0.0f, 0.6f, 1.1f, 1.4f, 2.1f}, 0},
        {{0.0f, 0.3f, 0.6f, 0.9f, 1.2f, 1.5f, 1.8f, 2.0f}, 0},  // slower
        {{2.0f, 1.4f, 0.9f, 0.6f, 0.0f}, 1},
        {{5.0f, 5.0f, 5.0f, 5.0f}, lmUndeterminedClass},  // nothing accepts it
    };
    for (const auto& row : table) {
        lm::motion* m = MotionOnX(row.xs);
        EXPECT_EQ(c.classifyMotion(*m), row.expected) << name << " " << *row.xs.begin();
        RuRode::kitDelete(m);
    }
}

template <class C> void RoundTrip(const char* name, const char* typeName) {
    C* original = TwoClasses<C>();
    ExpectClassifies(*original, name);
    Bytes first = WriteLmc(original);
    RuRode::kitDelete(original);
    ASSERT_FALSE(first.empty()) << name;
    std::string messages;
    lm::gaussianXMotionClassifier* loaded = AsGaussian(ReadLmc(first, &messages));
    ASSERT_NE(loaded, nullptr) << name << messages;
    EXPECT_STREQ(loaded->getTypeName(), typeName);
    EXPECT_TRUE(loaded->validate()) << name;
    ASSERT_EQ(loaded->arrayCount(), 2u);
    EXPECT_EQ(loaded->arrayClass(0), 0);
    EXPECT_EQ(loaded->arrayClass(1), 1);
    EXPECT_TRUE(loaded->allowRejectionByValidScores);
    EXPECT_EQ(loaded->nonUserArrayCount, 2);
    EXPECT_EQ(loaded->meanClusterDiameter.entries.size(), 2u);
    EXPECT_TRUE(loaded->getIsTunable());
    ExpectClassifies(*loaded, name);
    Bytes second = WriteLmc(loaded);
    EXPECT_EQ(second, first) << name;
    RuRode::kitDelete(loaded);
}

TEST_F(GaussianFile, BothPoliciesClassifyAfterARoundTrip) {
    RoundTrip<lm::valueGaussianClassifier>("value", "gaussianXMotionClassifierImpl<scoreByValue>");
    RoundTrip<lm::fancyGaussianClassifier>("fancy", "gaussianXMotionClassifierImpl<fancyGaussianScore>");
}

TEST_F(GaussianFile, TheTablesAreStoredNotRecomputed) {
    auto* c = TwoClasses<lm::fancyGaussianClassifier>();
    c->arrayPointTables.items[0]->at(2, 0) = -0.5f;  // unlike what the samples would give
    Bytes file = WriteLmc(c);
    RuRode::kitDelete(c);
    auto* loaded = static_cast<lm::fancyGaussianClassifier*>(AsGaussian(ReadLmc(file)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->arrayPointTables.items[0]->at(2, 0), -0.5f);
    EXPECT_EQ(loaded->arrayPointTables.items[0]->at(3, 0), 0.5f);
    RuRode::kitDelete(loaded);
}

// The form of TwoClasses laid out field by field (trend tables of the value policy are zero).
GaussianDesc TwoClassDesc() {
    GaussianDesc d;
    d.classNames = {"up", "down"};
    ArrayDesc up;
    up.classId = 0;
    up.validScore = up.scaledValidScore = 0.6f;
    up.processed = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1.5f, 0, 0}, {2, 0, 0}};
    ArrayDesc down = up;
    down.classId = 1;
    down.processed = {{2, 0, 0}, {1.5f, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}};
    d.arrays = {up, down};
    d.allowRejection = true;
    d.meanClusterDiameter = {{0, 0.3f}, {1, 0.4f}};
    return d;
}

Bytes ByHand(const GaussianDesc& d, uint32_t revision = 45639) {
    LmcBytes b = kittest::KitEnvelope(revision);
    b.gaussianClassifier(d);
    return b.Finish();
}

TEST_F(GaussianFile, ReadsTheStoredFormLaidOutByHand) {
    auto* c = TwoClasses<lm::valueGaussianClassifier>();
    // The layout writes one empty list of user arrays and of summaries per class.
    c->userArrays.items.resize(2);
    c->classSummaries.items.resize(2);
    Bytes kit = WriteLmc(c);
    RuRode::kitDelete(c);
    Bytes hand = ByHand(TwoClassDesc());
    // The kit's null references carry type indexes of their own, which readers skip.
    EXPECT_EQ(hand.size(), kit.size());
    std::string messages;
    lm::gaussianXMotionClassifier* loaded = AsGaussian(ReadLmc(hand, &messages));
    ASSERT_NE(loaded, nullptr) << messages;
    EXPECT_TRUE(loaded->validate());
    EXPECT_EQ(loaded->classCount(), 2);
    EXPECT_EQ(loaded->meanClusterDiameter.entries.at(1), 0.4f);
    ExpectClassifies(*loaded, "by hand");
    RuRode::kitDelete(loaded);
}

TEST_F(GaussianFile, ClusterDiametersAreStoredFromTheirRevision) {
    for (uint32_t revision : {39945u, 39946u}) {
        auto* c = TwoClasses<lm::valueGaussianClassifier>();
        Bytes file = WriteLmc(c, revision);
        RuRode::kitDelete(c);
        lm::gaussianXMotionClassifier* loaded = AsGaussian(ReadLmc(file));
        ASSERT_NE(loaded, nullptr) << revision;
        EXPECT_EQ(loaded->meanClusterDiameter.entries.size(), revision >= 39946 ? 2u : 0u) << revision;
        EXPECT_TRUE(loaded->validate());
        RuRode::kitDelete(loaded);
        // The layout by hand agrees.
        loaded = AsGaussian(ReadLmc(ByHand(TwoClassDesc(), revision)));
        ASSERT_NE(loaded, nullptr) << revision;
        EXPECT_EQ(loaded->meanClusterDiameter.entries.size(), revision >= 39946 ? 2u : 0u) << revision;
        RuRode::kitDelete(loaded);
    }
}

TEST_F(GaussianFile, AnArrayListedTwiceFailsTheLoad) {
    GaussianDesc d = TwoClassDesc();
    d.lastArrayRepeatsFirst = true;
    EXPECT_EQ(ReadLmc(ByHand(d)), nullptr);
}

TEST_F(GaussianFile, ASegmenterServesItsOwnGaussianClassifier) {
    auto* c = TwoClasses<lm::valueGaussianClassifier>();
    auto* seg = RuRode::kitNew<lm::segmenter>();
    seg->declareClassifier(c);
    c->baseSeg = seg;
    Bytes file = WriteLmc(c);
    RuRode::kitDelete(c);
    lm::gaussianXMotionClassifier* loaded = AsGaussian(ReadLmc(file));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->baseSeg, nullptr);
    EXPECT_EQ(loaded->baseSeg->mc, loaded);
    EXPECT_EQ(lm::getBaseSegmenterFromClassifier(loaded), loaded->baseSeg);
    EXPECT_TRUE(loaded->getDoIntermediate());
    RuRode::kitDelete(loaded);
}

TEST_F(GaussianFile, APairRoundTripsWithItsMembers) {
    auto* pair = RuRode::kitNew<lm::gaussianXMotionClassifierPair>();
    pair->setAndAdopt(TwoClasses<lm::fancyGaussianClassifier>(), 0);
    pair->setAndAdopt(TwoClasses<lm::valueGaussianClassifier>(), 1);
    Bytes first = WriteLmc(pair);
    RuRode::kitDelete(pair);
    std::string messages;
    RuRode::persistent* root = ReadLmc(first, &messages);
    ASSERT_NE(root, nullptr) << messages;
    ASSERT_TRUE(root->_r1_()->isKindOf(lm::gaussianXMotionClassifierPair::getR2()));
    auto* loaded = static_cast<lm::gaussianXMotionClassifierPair*>(root);
    EXPECT_TRUE(loaded->validate());
    ASSERT_NE(lm::classifierToGaussianClassifier(loaded), nullptr);
    EXPECT_STREQ(loaded->member(0)->getTypeName(), "gaussianXMotionClassifierImpl<fancyGaussianScore>");
    ExpectClassifies(*lm::classifierToGaussianClassifier(loaded), "pair");
    lm::motion* m = MotionOnX({2.0f, 1.5f, 1.0f, 0.5f, 0.0f});
    EXPECT_EQ(loaded->classifyMotion(*m), 1);
    RuRode::kitDelete(m);
    EXPECT_EQ(WriteLmc(loaded), first);
    RuRode::kitDelete(loaded);
}

// Inconsistencies the check after a load refuses, in files laid out by hand.
TEST_F(GaussianFile, TheCheckRefusesInconsistentLayouts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::function<void(GaussianDesc&)> damage;
    } table[] = {
        {"intact", [](GaussianDesc&) {}},
        {"class id past the classes", [](GaussianDesc& d) { d.arrays[1].classId = 2; }},
        {"negative class id", [](GaussianDesc& d) { d.arrays[0].classId = -1; }},
        {"fewer class ids", [](GaussianDesc& d) { d.overrideClassIDs = true, d.classIDs = {0}; }},
        {"more class ids", [](GaussianDesc& d) { d.overrideClassIDs = true, d.classIDs = {0, 1, 1}; }},
        {"table of too few rows",
         [](GaussianDesc& d) { d.arrays[0].table = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; }},
        {"trained count negative", [](GaussianDesc& d) { d.nonUserArrayCount = -2; }},
        {"trained count past the arrays", [](GaussianDesc& d) { d.nonUserArrayCount = 3; }},
        {"user lists for one class", [](GaussianDesc& d) { d.userArrays = {{}}; }},
        {"user array among the trained", [](GaussianDesc& d) { d.userArrays = {{0}, {}}; }},
        {"user array past the arrays", [](GaussianDesc& d) { d.nonUserArrayCount = 1, d.userArrays = {{}, {2}}; }},
        {"user array listed twice", [](GaussianDesc& d) { d.nonUserArrayCount = 1, d.userArrays = {{1}, {1}}; }},
        {"array without samples", [](GaussianDesc& d) { d.arrays[1].processed.clear(); }},
        {"negative threshold", [](GaussianDesc& d) { d.arrays[0].validScore = -0.1f; }},
        {"scaled threshold not a number", [nan](GaussianDesc& d) { d.arrays[1].scaledValidScore = nan; }},
        {"infinite threshold", [inf](GaussianDesc& d) { d.arrays[0].scaledValidScore = inf; }},
        {"no classes", [](GaussianDesc& d) { d.classNames.clear(), d.arrays.clear(); }},
    };
    for (const auto& row : table) {
        GaussianDesc d = TwoClassDesc();
        row.damage(d);
        std::string messages;
        lm::gaussianXMotionClassifier* loaded = AsGaussian(ReadLmc(ByHand(d), &messages));
        ASSERT_NE(loaded, nullptr) << row.name << messages;  // the archive itself holds
        EXPECT_EQ(loaded->validate(), std::string(row.name) == "intact") << row.name;
        RuRode::kitDelete(loaded);
    }
    // A valid user array passes.
    GaussianDesc d = TwoClassDesc();
    d.nonUserArrayCount = 1;
    d.userArrays = {{}, {1}};
    lm::gaussianXMotionClassifier* loaded = AsGaussian(ReadLmc(ByHand(d)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->validate());
    RuRode::kitDelete(loaded);
}

// Lists of another length than the arrays, which only a damaged writer makes.
TEST_F(GaussianFile, TheCheckRefusesListsOfAnotherLength) {
    const struct {
        const char* name;
        std::function<void(lm::fancyGaussianClassifier&)> damage;
    } table[] = {
        {"valid scores short", [](lm::fancyGaussianClassifier& c) { c.arrayValidScores.items.pop_back(); }},
        {"scaled scores long", [](lm::fancyGaussianClassifier& c) { c.scaledArrayValidScores.items.push_back(1.0f); }},
        {"a table missing",
         [](lm::fancyGaussianClassifier& c) {
             RuRode::kitDelete(c.arrayPointTables.items.back());
             c.arrayPointTables.items.pop_back();
         }},
        {"a table of other rows",
         [](lm::fancyGaussianClassifier& c) {
             c.arrayPointTables.items[0]->setRowColCount(4, 3);
             c.arrayPointTables.items[0]->set(0.0f);
         }},
        {"a table of two columns",
         [](lm::fancyGaussianClassifier& c) {
             c.arrayPointTables.items[1]->setRowColCount(5, 2);
             c.arrayPointTables.items[1]->set(0.0f);
         }},
        {"a null table",
         [](lm::fancyGaussianClassifier& c) {
             RuRode::kitDelete(c.arrayPointTables.items[1]);
             c.arrayPointTables.items[1] = nullptr;
         }},
        {"a null array",
         [](lm::fancyGaussianClassifier& c) {
             RuRode::kitDelete(c.arrays.items[0]);
             c.arrays.items[0] = nullptr;
         }},
    };
    for (const auto& row : table) {
        auto* c = TwoClasses<lm::fancyGaussianClassifier>();
        row.damage(*c);
        EXPECT_FALSE(c->validate()) << row.name;
        Bytes file = WriteLmc(c);
        RuRode::kitDelete(c);
        ASSERT_FALSE(file.empty()) << row.name;
        lm::gaussianXMotionClassifier* loaded = AsGaussian(ReadLmc(file));
        ASSERT_NE(loaded, nullptr) << row.name;
        EXPECT_FALSE(loaded->validate()) << row.name;
        RuRode::kitDelete(loaded);
    }
}

}  // namespace
