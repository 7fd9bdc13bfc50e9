// Recorded motions and motion sets in classifier files: the kit's bytes against the layout built
// by hand, the revision gates in both directions, resampling of old data, motion numbers, who
// owns what a load creates, and damaged files of every kind.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "motionkit/lmInterface.h"
#include "motionkit/lmSerial.h"
#include "motionkit/motion.h"
#include "motionkit/tests/LmcSupport.h"
#include "tools/lmc/LmcBytes.h"
#include "tools/lmc/LmcWriter.h"

namespace {

using namespace RuRode;
using corvalo::tools::lmc::GroupDesc;
using corvalo::tools::lmc::LmcBytes;
using corvalo::tools::lmc::MotionDesc;
using corvalo::tools::lmc::MotionSetDesc;
using corvalo::tools::lmc::PatchHeader;
using corvalo::tools::lmc::ReadLmc;
using corvalo::tools::lmc::SummaryDesc;
using corvalo::tools::lmc::WriteLmc;
using kittest::MotionDescWith;
using kittest::MotionFrom;
using Bytes = std::vector<uint8_t>;

SummaryDesc SummaryOver(const char* name, std::vector<int32_t> members) {
    SummaryDesc s;
    s.className = name;
    s.classGestIndices = members;
    s.lgs = {GroupDesc{2.0f, 1.0f, 30.0f, 20.0f, 5, 12, int32_t(members.size())}};
    s.non0Orient = {int32_t(members.size())};
    s.non0Motions = {1};
    s.groups = {members};
    return s;
}

MotionSetDesc SetDesc(int32_t controllerType) {
    MotionSetDesc set;
    set.motions = {MotionDescWith(6, "kick"), MotionDescWith(9, "heel", true)};
    set.raw = SummaryOver("raw", {0, 1});
    set.proc = SummaryOver("proc", {1});
    set.md.name = "session";
    set.controllerType = controllerType;
    return set;
}

void FillSummary(lm::summarize& s, const SummaryDesc& desc) {
    s.className = desc.className.c_str();
    s.classGestIndices.items.assign(desc.classGestIndices.begin(), desc.classGestIndices.end());
    for (const GroupDesc& g : desc.lgs)
        s.lgs.items.push_back(lm::groupSummary(lmGroupSummary{g.maxGMag, g.minGMag, g.maxGLen, g.minGLen, g.initOrient,
                                                              g.initImpulse, g.numMembers}));
    s.non0Orient.items.assign(desc.non0Orient.begin(), desc.non0Orient.end());
    s.non0Motions.items.assign(desc.non0Motions.begin(), desc.non0Motions.end());
    for (const auto& group : desc.groups) {
        consolePersistList<int32_t> members;
        members.items.assign(group.begin(), group.end());
        s.groupMembership.gl.items.push_back(members);
    }
}

// The kit set of a description; its motions are the caller's (deleted by `DeleteSet`).
lm::motionSet* SetFrom(const MotionSetDesc& desc) {
    auto* set = kitNew<lm::motionSet>();
    for (const MotionDesc& m : desc.motions) set->push_back(MotionFrom(m));
    FillSummary(set->gsRawSummary, desc.raw);
    FillSummary(set->gsProcSummary, desc.proc);
    set->md = kitNew<lm::metadata>(desc.md.name.c_str());
    set->controllerType = desc.controllerType;
    return set;
}

void DeleteSet(lm::motionSet* set) {
    for (lm::motion* m : set->items) kitDelete(m);
    kitDelete(set);
}

void ExpectMotionIs(const lm::motion& m, const MotionDesc& desc) {
    ASSERT_EQ(m.graw.size(), desc.raw.size());
    for (size_t i = 0; i < desc.raw.size(); ++i) {
        EXPECT_EQ(m.graw.items[i].accX, desc.raw[i][0]);
        EXPECT_EQ(m.graw.items[i].accZ, desc.raw[i][2]);
    }
    ASSERT_EQ(m.gproc.size(), desc.processed.size());
    for (size_t i = 0; i < desc.processed.size(); ++i) EXPECT_EQ(m.gproc.items[i].accY, desc.processed[i][1]);
    EXPECT_EQ(std::vector<int32_t>(m.proc2RawMap.items.begin(), m.proc2RawMap.items.end()), desc.proc2Raw);
    ASSERT_EQ(m.getMetadata() != nullptr, desc.hasMetadata);
    if (desc.hasMetadata) { EXPECT_EQ(m.getMetadata()->getName(), desc.md.name.c_str()); }
}

class LmcMotions : public kittest::LmcTest {
protected:
    template <class T> T* Read(const Bytes& file) {
        persistent* root = ReadLmc(file);
        if (root && !root->_r1_()->isKindOf(T::getR2())) {
            ADD_FAILURE() << "root is a " << root->getTypeName();
            kitDelete(root);
            return nullptr;
        }
        return static_cast<T*>(root);
    }
};

TEST_F(LmcMotions, MotionsRoundTripAndTheKitsBytesAreTheLayout) {
    for (bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "plain");
        MotionDesc desc = MotionDescWith(12, "kickflip", embedded);
        lm::motion* m = MotionFrom(desc);
        Bytes file = WriteLmc(m);
        kitDelete(m);
        LmcBytes layout = kittest::KitEnvelope(45639);
        layout.motion(desc);
        EXPECT_EQ(file, layout.Finish());

        auto* back = Read<lm::motion>(file);
        ASSERT_NE(back, nullptr);
        ExpectMotionIs(*back, desc);
        EXPECT_EQ(back->md->pm.intProperties.entries[kitString("take")], 3);
        EXPECT_EQ(back->md->pm.stringProperties.entries[kitString("who")], "tester");
        if (embedded) {
            auto* e = static_cast<lm::embeddedMotion*>(back);
            EXPECT_EQ(e->motionStart, 2u);
            EXPECT_EQ(e->motionEnd, 11u);
            ASSERT_EQ(e->backgroundMotions.items.size(), 2u);
            EXPECT_EQ(e->backgroundMotions.items[1].startIndex, 5u);
            EXPECT_EQ(e->backgroundMotions.items[1].stopIndex, 9u);
        }
        EXPECT_EQ(printed, "");
        kitDelete(back);
    }
}

TEST_F(LmcMotions, MotionSetsRoundTripAndOwnWhatTheirLoadMade) {
    MotionSetDesc desc = SetDesc(2);
    lm::motionSet* set = SetFrom(desc);
    Bytes file = WriteLmc(set);
    DeleteSet(set);
    LmcBytes layout = kittest::KitEnvelope(45639);
    layout.motionSet(desc);
    EXPECT_EQ(file, layout.Finish());

    // The fixture checks every block comes back: deleting the set frees its loaded motions.
    auto* back = Read<lm::motionSet>(file);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->size(), 2u);
    ExpectMotionIs(*(*back)[0], desc.motions[0]);
    ExpectMotionIs(*(*back)[1], desc.motions[1]);
    EXPECT_TRUE((*back)[1]->_r1_()->isKindOf(lm::embeddedMotion::getR2()));
    EXPECT_EQ(back->controllerType, 2);
    EXPECT_EQ((*back)[0]->controllerType, 2);
    EXPECT_EQ((*back)[1]->controllerType, 2);
    EXPECT_EQ(back->gsRawSummary.parent, back);
    EXPECT_EQ(back->gsProcSummary.parent, back);
    EXPECT_EQ(back->gsRawSummary.className, "raw");
    ASSERT_EQ(back->gsProcSummary.lgs.items.size(), 1u);
    EXPECT_EQ(back->gsProcSummary.lgs.items[0].initImpulse, 12);
    EXPECT_EQ(back->gsProcSummary.lgs.items[0].maxGLen, 30.0f);
    ASSERT_NE(back->md, nullptr);
    EXPECT_EQ(back->md->getName(), "session");
    // Erasing an entry the load made does not leak it.
    back->erase(0);
    EXPECT_EQ(back->size(), 1u);
    // A motion the caller adds stays the caller's.
    lm::motion mine("mine", 1);
    back->push_back(&mine);
    kitDelete(back);
    EXPECT_EQ(mine.getMetadata()->getName(), "mine");
}

TEST_F(LmcMotions, ASummaryThatDoesNotFitItsSetIsRefused) {
    struct Case {
        const char* what;
        void (*damage)(MotionSetDesc&);
    } cases[] = {
        {"member outside the motions", [](MotionSetDesc& d) { d.raw.groups[0].push_back(2); }},
        {"negative class index", [](MotionSetDesc& d) { d.proc.classGestIndices = {-1}; }},
        {"class index outside", [](MotionSetDesc& d) { d.proc.classGestIndices = {0, 5}; }},
        {"one group summary short", [](MotionSetDesc& d) { d.raw.lgs.clear(); }},
        {"an orientation count too many", [](MotionSetDesc& d) { d.proc.non0Orient.push_back(1); }},
        {"an impulse count short", [](MotionSetDesc& d) { d.proc.non0Motions.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MotionSetDesc desc = SetDesc(0);
        c.damage(desc);
        LmcBytes layout;
        layout.envelope().motionSet(desc);
        EXPECT_EQ(ReadLmc(layout.Finish()), nullptr);
    }
    LmcBytes sound;
    sound.envelope().motionSet(SetDesc(0));
    persistent* root = ReadLmc(sound.Finish());
    EXPECT_NE(root, nullptr);
    kitDelete(root);
}

TEST_F(LmcMotions, RevisionGatesInBothDirections) {
    struct Gate {
        uint32_t revision;
        int32_t setControllerType;  // what the loaded set and its motions hold
        bool background;            // embedded motions keep their background list
        bool properties;            // metadata keeps its property map
    } gates[] = {
        {35397, -1, false, false}, {35398, 2, false, false}, {38308, 2, false, false},
        {38309, 2, true, false},   {39084, 2, true, false},  {39085, 2, true, true},
    };
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.revision);
        MotionSetDesc desc = SetDesc(2);
        LmcBytes layout(g.revision);
        layout.envelope(lm::readableHeader::copyrightBanner(), "", lm::readableHeader::versionBanner());
        layout.motionSet(desc);
        Bytes file = layout.Finish();

        // The kit's writer lays out the same older revision.
        lm::motionSet* set = SetFrom(desc);
        EXPECT_EQ(WriteLmc(set, g.revision), file);
        DeleteSet(set);

        auto* back = Read<lm::motionSet>(file);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->controllerType, g.setControllerType);
        for (lm::motion* m : back->items) EXPECT_EQ(m->controllerType, g.setControllerType);
        auto* e = static_cast<lm::embeddedMotion*>((*back)[1]);
        EXPECT_EQ(e->backgroundMotions.items.size(), g.background ? 2u : 0u);
        EXPECT_EQ(e->motionStart, 2u);
        ASSERT_NE(back->md, nullptr);
        EXPECT_EQ(back->md->getName(), "session");
        EXPECT_EQ(back->md->pm.intProperties.entries.size(), 0u);  // the set's record has none
        EXPECT_EQ(e->md->pm.intProperties.entries.size(), g.properties ? 1u : 0u);
        kitDelete(back);
    }
}

TEST_F(LmcMotions, OldProcessedSamplesAreRedoneWhenTheMotionHasARecord) {
    for (uint32_t revision : {38000u, 38001u}) {
        SCOPED_TRACE(revision);
        MotionSetDesc desc = SetDesc(0);
        desc.motions.push_back(MotionDescWith(30, ""));  // no record: left as stored
        desc.motions[0].md.name = "";                    // a record with no name
        LmcBytes layout(revision);
        layout.envelope().motionSet(desc);
        printed.clear();
        auto* back = Read<lm::motionSet>(layout.Finish());
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->size(), 3u);
        if (revision == 38000) {
            EXPECT_EQ(printed,
                      "Warning: Converting motion with name '<unknown>' to RidaZezi Pro data format.\n"
                      "Warning: Converting motion with name 'heel' to RidaZezi Pro data format.\n");
            for (int i = 0; i < 2; ++i) {
                lm::motion fresh(nullptr, -1);
                fresh.graw = (*back)[size_t(i)]->graw;
                fresh.reSample();
                EXPECT_EQ((*back)[size_t(i)]->gproc.size(), fresh.gproc.size());
                EXPECT_EQ((*back)[size_t(i)]->proc2RawMap.items, fresh.proc2RawMap.items);
                EXPECT_NE((*back)[size_t(i)]->gproc.items[0].accX, 9.0f);
            }
        } else {
            EXPECT_EQ(printed, "");
            ExpectMotionIs(*(*back)[0], desc.motions[0]);
            ExpectMotionIs(*(*back)[1], desc.motions[1]);
        }
        ExpectMotionIs(*(*back)[2], desc.motions[2]);
        kitDelete(back);
    }
}

TEST_F(LmcMotions, ResamplingTakesTheFirst2500RawSamples) {
    lm::motion longOne(nullptr, -1);
    lm::motion firstPart(nullptr, -1);
    std::mt19937 random(59);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    for (int i = 0; i < 3000; ++i) {
        lmAccState s{value(random), value(random), value(random)};
        longOne.graw.push_back(s);
        if (i < 2500) firstPart.graw.push_back(s);
    }
    longOne.reSample();
    firstPart.reSample();
    EXPECT_EQ(longOne.graw.size(), 3000u);
    ASSERT_GT(longOne.gproc.size(), 10u);
    EXPECT_EQ(longOne.proc2RawMap.items, firstPart.proc2RawMap.items);
    EXPECT_EQ(longOne.gproc.size(), firstPart.gproc.size());
    EXPECT_LT(longOne.proc2RawMap.items.back(), 2500);
    // Each processed sample is the mean of the raw run it closes.
    int32_t start = 0;
    for (size_t p = 1; p < longOne.proc2RawMap.items.size(); ++p) {
        int32_t last = longOne.proc2RawMap.items[p];
        start = longOne.proc2RawMap.items[p - 1] + 1;
        float sum = 0.0f;
        for (int32_t r = start; r <= last; ++r) sum += longOne.graw.items[size_t(r)].accX;
        EXPECT_NEAR(longOne.gproc.items[p].accX, sum / float(last - start + 1), 1e-4f);
    }

    lm::motion tiny(nullptr, -1);
    for (int i = 0; i < 4; ++i) tiny.graw.push_back(lmAccState{1.0f, 2.0f, 3.0f});
    tiny.gproc.push_back(lmAccState{9.0f, 9.0f, 9.0f});
    tiny.proc2RawMap.items.push_back(3);
    tiny.reSample();
    EXPECT_TRUE(tiny.gproc.items.empty());
    EXPECT_TRUE(tiny.proc2RawMap.items.empty());
    EXPECT_EQ(tiny.graw.size(), 4u);
}

TEST_F(LmcMotions, MotionNumbersAndCopies) {
    lm::motion first("a", 1);
    lm::motion second(int16_t(2));
    EXPECT_EQ(second.motionID, first.motionID + 1);
    EXPECT_EQ(second.getMetadata(), nullptr);
    EXPECT_EQ(second.classLabel, 2);
    EXPECT_EQ(first.controllerType, -1);

    first.md->pm.intProperties.entries[kitString("k")] = 1;
    first.graw.push_back(lmAccState{1.0f, 2.0f, 3.0f});
    lm::motion kept(first, true);
    EXPECT_EQ(kept.motionID, first.motionID);
    ASSERT_NE(kept.getMetadata(), nullptr);
    EXPECT_NE(kept.getMetadata(), first.getMetadata());
    EXPECT_EQ(kept.getMetadata()->getName(), "a");
    EXPECT_TRUE(kept.getMetadata()->pm.intProperties.entries.empty());
    EXPECT_EQ(kept.graw.size(), 1u);
    lm::motion renumbered(first, false);
    EXPECT_NE(renumbered.motionID, first.motionID);

    uint32_t before = second.motionID;
    second = first;
    EXPECT_NE(second.motionID, before);
    EXPECT_NE(second.motionID, first.motionID);
    EXPECT_EQ(second.classLabel, 1);
    EXPECT_EQ(second.getMetadata()->getName(), "a");
    lm::motion& alias = second;
    second = alias;  // self-assignment changes nothing
    EXPECT_EQ(second.getMetadata()->getName(), "a");

    lm::motion::copyData(renumbered, second);
    EXPECT_NE(renumbered.motionID, second.motionID);

    uint32_t savedCounter = lm::motion::counter;
    lm::motion::counter = 0xFFFFFFFFu;
    sunk.clear();
    EXPECT_EQ(lm::motion::allocateMotionID(), 0xFFFFFFFFu);
    EXPECT_EQ(sunk, "Motion ID overflow.\n");
    EXPECT_EQ(lm::motion::allocateMotionID(), 0u);
    lm::motion::counter = savedCounter;

    lm::embeddedMotion e("", -1);
    EXPECT_FALSE(e.rawMotionStartIsSet());
    EXPECT_FALSE(e.rawMotionEndIsSet());
    e.setRawMotionStart(0);
    EXPECT_TRUE(e.rawMotionStartIsSet());
    EXPECT_FALSE(e.rawMotionEndIsSet());
}

// Every truncation and many byte flips of motion and motion-set files, each re-checksummed so
// the parser itself meets the damage: the load gives null or a whole object, reads nothing
// outside its buffer (the sanitizer build checks), and leaks nothing (the fixture checks).
TEST_F(LmcMotions, DamagedFilesGiveNullOrAWholeObject) {
    MotionSetDesc desc = SetDesc(1);
    desc.motions.push_back(MotionDescWith(3, "third", true));
    LmcBytes setBytes;
    setBytes.envelope().motionSet(desc);
    LmcBytes motionBytes;
    motionBytes.envelope().motion(MotionDescWith(5, "alone", true));
    std::mt19937 random(1259);
    for (const Bytes& file : {setBytes.Finish(), motionBytes.Finish()}) {
        for (size_t length = 8; length < file.size(); ++length) {
            Bytes cut(file.begin(), file.begin() + long(length));
            PatchHeader(cut);
            persistent* root = ReadLmc(cut);
            EXPECT_EQ(root, nullptr) << "cut at " << length;
            kitDelete(root);
        }
        for (int flip = 0; flip < 3000; ++flip) {
            Bytes damaged = file;
            int changes = 1 + int(random() % 3);
            for (int c = 0; c < changes; ++c) {
                size_t at = 8 + random() % (damaged.size() - 8);
                damaged[at] = uint8_t(random() % 4 == 0 ? 0xFF : damaged[at] ^ (1u << (random() % 8)));
            }
            PatchHeader(damaged);
            persistent* root = ReadLmc(damaged);
            if (root) {
                // A whole object: it can be written again.
                EXPECT_FALSE(WriteLmc(root).empty());
                kitDelete(root);
            }
        }
    }
}

}  // namespace
