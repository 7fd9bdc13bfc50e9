#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "zt/SList.h"
#include "zt/movie/EventLogger.h"
#include "zt/movie/VideoRenderableManager.h"

namespace {

using zt::SList;

struct Item {
    int32_t key;
    int32_t tag;  // arrival order
};

class ByKey : public zt::IComparator {
public:
    int32_t Compare(const void* a, const void* b) override {
        const int32_t x = static_cast<const Item*>(a)->key, y = static_cast<const Item*>(b)->key;
        return x < y ? -1 : x == y ? 0 : 1;
    }
};

class CountingAllocator : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 8, 0); }
    void* Alloc(size_t size, const char*, unsigned, unsigned, unsigned) override {
        if (refuse) return nullptr;
        ++live;
        return std::malloc(size);
    }
    void Free(void* block, size_t) override {
        --live;
        std::free(block);
    }
    int live = 0;
    bool refuse = false;
};

std::vector<Item> Items(SList& l) {
    std::vector<Item> out;
    for (zt::IListNode* n = l.GetHead(); n; n = n->GetNext()) out.push_back(*static_cast<Item*>(n->GetDataPtr()));
    return out;
}
std::string Keys(SList& l) {
    std::string s;
    for (const Item& i : Items(l)) s += std::to_string(i.key) + (i.tag ? "." + std::to_string(i.tag) : "") + " ";
    return s;
}
void Fill(SList& l, std::initializer_list<int32_t> keys) {
    for (int32_t k : keys) {
        const Item i{k, 0};
        ASSERT_EQ(l.Append(&i, nullptr), 0);
    }
}

TEST(SList, InsertSortedKeepsEqualElementsInArrivalOrder) {
    CountingAllocator a;
    {
        SList l(&a, sizeof(Item));
        ByKey by;
        const Item items[] = {{5, 1}, {3, 2}, {5, 3}, {1, 4}, {3, 5}, {5, 6}};
        for (const Item& i : items) ASSERT_EQ(l.InsertSorted(&i, &by, nullptr), 0);
        EXPECT_EQ(Keys(l), "1.4 3.2 3.5 5.1 5.3 5.6 ");
        EXPECT_EQ(l.GetTail(), l.GetNode(5));
        EXPECT_EQ(l.InsertSorted(&items[0], nullptr, nullptr), -1) << "no comparator";
        EXPECT_EQ(a.live, 6);
    }
    EXPECT_EQ(a.live, 0) << "the destructor clears the list";
}

TEST(SList, InsertAtAndTheNodeFormsMeetTheirBounds) {
    SList l(nullptr, sizeof(Item));
    Fill(l, {1, 2, 3});
    const Item nine{9, 0}, zero{0, 0}, four{4, 0};
    EXPECT_EQ(l.InsertAt(&nine, 4, nullptr), -1) << "past the end";
    EXPECT_EQ(l.GetLength(), 3u);
    EXPECT_EQ(l.InsertAt(&four, 3, nullptr), 0) << "at the end appends";
    EXPECT_EQ(l.InsertAt(&zero, 0, nullptr), 0);
    EXPECT_EQ(Keys(l), "0 1 2 3 4 ");
    EXPECT_EQ(static_cast<Item*>(l.GetTail()->GetDataPtr())->key, 4);
    EXPECT_EQ(l.GetNode(5), nullptr);

    SList stranger(nullptr, sizeof(Item));
    Fill(stranger, {7});
    EXPECT_EQ(l.InsertBefore(&nine, stranger.GetHead(), nullptr), -1) << "a node of another list";
    EXPECT_EQ(l.InsertAfter(&nine, nullptr, nullptr), -1);
    EXPECT_EQ(l.InsertBefore(&nine, l.GetHead(), nullptr), 0);
    EXPECT_EQ(l.InsertAfter(&nine, l.GetTail(), nullptr), 0);
    EXPECT_EQ(Keys(l), "9 0 1 2 3 4 9 ");
    EXPECT_EQ(l.Remove(stranger.GetHead(), nullptr), -1);
    EXPECT_EQ(l.Remove(&nine, nullptr, nullptr), 0) << "the first equal element, byte-wise";
    EXPECT_EQ(l.Remove(l.GetTail(), nullptr), 0);
    EXPECT_EQ(Keys(l), "0 1 2 3 4 ");
    EXPECT_EQ(static_cast<Item*>(l.GetTail()->GetDataPtr())->key, 4) << "the tail follows a removal";
}

TEST(SList, ListFormsCopyEveryElementInOrder) {
    SList l(nullptr, sizeof(Item)), other(nullptr, sizeof(Item));
    Fill(l, {1, 2});
    Fill(other, {7, 8});
    EXPECT_EQ(l.Append(&other, nullptr), 0);
    EXPECT_EQ(l.Prepend(&other, nullptr), 0);
    EXPECT_EQ(l.InsertAt(&other, 3, nullptr), 0);
    EXPECT_EQ(l.InsertAfter(&other, l.GetNode(0), nullptr), 0);
    EXPECT_EQ(Keys(l), "7 7 8 8 1 7 8 2 7 8 ");
    EXPECT_EQ(l.Append(&l, nullptr), -1) << "a list into itself";
    ByKey by;
    SList sorted(nullptr, sizeof(Item));
    Fill(sorted, {0, 5, 9});
    EXPECT_EQ(sorted.Merge(&other, &by, nullptr), 0);
    EXPECT_EQ(Keys(sorted), "0 5 7 8 9 ");
}

TEST(SList, PermuteRelinksOrRefusesAndKeepsTheList) {
    struct Case {
        std::vector<uint32_t> order;
        int32_t result;
        const char* keys;
    } cases[] = {
        {{2, 0, 1, 3}, 0, "20 30 10 40 "},
        {{3, 2, 1, 0}, 0, "40 30 20 10 "},
        {{0, 1, 1, 3}, -1, "10 20 30 40 "},  // a position used twice
        {{0, 1, 2, 4}, -1, "10 20 30 40 "},  // out of range
    };
    for (const Case& c : cases) {
        SList l(nullptr, sizeof(Item));
        Fill(l, {10, 20, 30, 40});
        EXPECT_EQ(l.Permute(c.order.data()), c.result);
        EXPECT_EQ(Keys(l), c.keys);
        EXPECT_EQ(l.GetNode(3), l.GetTail());
        EXPECT_EQ(l.GetTail()->GetNext(), nullptr);
    }
}

TEST(SList, SortReverseClearAndFailedAllocations) {
    CountingAllocator a;
    SList l(&a, sizeof(Item));
    ByKey by;
    zt::InsertionSorter sorter;
    const Item items[] = {{4, 1}, {2, 2}, {4, 3}, {1, 4}};
    for (const Item& i : items) l.Append(&i, nullptr);
    EXPECT_EQ(l.Sort(&sorter, &by), 0);
    EXPECT_EQ(Keys(l), "1.4 2.2 4.1 4.3 ");
    EXPECT_EQ(l.Reverse(), 0);
    EXPECT_EQ(Keys(l), "4.3 4.1 2.2 1.4 ");
    EXPECT_EQ(static_cast<Item*>(l.GetTail()->GetDataPtr())->key, 1);
    a.refuse = true;
    EXPECT_EQ(l.Append(&items[0], nullptr), -1);
    SList other(nullptr, sizeof(Item));
    Fill(other, {5, 6});
    EXPECT_EQ(l.Append(&other, nullptr), -1);
    EXPECT_EQ(l.GetLength(), 4u) << "nothing half-added";
    a.refuse = false;
    struct Counter : zt::IDestructor {
        int n = 0;
        void Destroy(void*) override { ++n; }
    } destroyed;
    EXPECT_EQ(l.Clear(&destroyed), 0);
    EXPECT_EQ(destroyed.n, 4);
    EXPECT_EQ(l.GetHead(), nullptr);
    EXPECT_EQ(l.GetTail(), nullptr);
    EXPECT_EQ(a.live, 0);
}

TEST(VideoRenderable, DataBufferSizesForEveryFormatAndCount) {
    using namespace zt::movie;
    struct Case {
        ColorSpaceFormat format;
        uint32_t buffers;
        uint32_t sizes[3];
    } cases[] = {
        {COLORSPACEFORMAT_YV12, 1, {115200, 0, 0}},        {COLORSPACEFORMAT_YV12, 3, {76800, 19200, 19200}},
        {COLORSPACEFORMAT_YV12_TILED, 1, {115200, 0, 0}},  {COLORSPACEFORMAT_YV12_TILED, 2, {76800, 19200, 19200}},
        {COLORSPACEFORMAT_RGB24, 1, {230400, 0, 0}},       {COLORSPACEFORMAT_RGB24, 3, {7, 7, 7}},
        {COLORSPACEFORMAT_ARGB32, 1, {307200, 0, 0}},      {COLORSPACEFORMAT_ARGB32, 2, {7, 7, 7}},
        {COLORSPACEFORMAT_INVALID, 1, {7, 7, 7}},          {ColorSpaceFormat(9), 3, {7, 7, 7}},
    };
    for (const Case& c : cases) {
        uint32_t sizes[3] = {7, 7, 7};
        VideoRenderable::GetDataBufSizes(320, 240, c.format, c.buffers, sizes);
        EXPECT_EQ(std::vector<uint32_t>(sizes, sizes + 3), std::vector<uint32_t>(c.sizes, c.sizes + 3))
            << "format " << c.format << ", " << c.buffers << " buffers";
    }
    VideoRenderable r;
    EXPECT_EQ(r.mMagicNumber, 0x37047734u);
    EXPECT_EQ(r.mFormat, COLORSPACEFORMAT_INVALID);
    r.~VideoRenderable();
    EXPECT_EQ(r.mMagicNumber, 0u);
    new (&r) VideoRenderable;
}

TEST(VideoRenderableManager, FourListsAndEqualFramesInArrivalOrder) {
    using namespace zt::movie;
    VideoRenderableManager m(nullptr);
    VideoRenderable r[5];
    const int32_t frames[5] = {4, 2, 4, 1, 2};
    for (int i = 0; i < 5; ++i) {
        r[i].mFrameNumber = frames[i];
        ASSERT_EQ(m.AddFilledSortedRenderable(&r[i]), 0);
    }
    const VideoRenderable* order[5] = {&r[3], &r[1], &r[4], &r[0], &r[2]};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(m.RetrieveQueuedFilledRenderable(i), order[i]) << i;
    EXPECT_EQ(m.RetrieveQueuedFilledRenderable(5), nullptr);
    EXPECT_EQ(m.RetrieveFilledRenderable(), &r[3]);
    EXPECT_EQ(m.RemoveFilledRenderable(), &r[3]);
    EXPECT_EQ(m.GetNumberFilledRenderables(), 4u);

    EXPECT_EQ(m.RemoveEmptyRenderable(), nullptr);
    m.AddEmptyRenderable(&r[0]);
    m.AddEmptyRenderable(&r[1]);
    EXPECT_EQ(m.GetNumberEmptyRenderables(), 2u);
    EXPECT_EQ(m.RemoveEmptyRenderable(), &r[0]) << "empty renderables leave from the head";

    m.AddSentToDecoderRenderable(&r[2]);
    m.AddSentToDecoderRenderable(&r[3]);
    EXPECT_EQ(m.RetrieveSentToDecoderRenderable(1), &r[3]);
    EXPECT_EQ(m.RemoveSentToDecoderRenderable(2), nullptr);
    EXPECT_EQ(m.RemoveSentToDecoderRenderable(1), &r[3]);
    EXPECT_EQ(m.GetNumberSentToDecoderRenderables(), 1u);

    EXPECT_EQ(m.RetrieveSentToRendererRenderable(), nullptr);
    m.AddSentToRendererRenderable(&r[4]);
    EXPECT_EQ(m.RetrieveSentToRendererRenderable(), &r[4]);
    EXPECT_EQ(m.RemoveSentToRendererRenderable(), &r[4]);
    EXPECT_EQ(m.GetNumberSentToRendererRenderables(), 0u);
}

TEST(EventLogger, DurationsAndTheDumpInItsOrder) {
    using zt::movie::Event;
    using zt::movie::EventLogger;
    Event decode{-1, "decode"}, mark{-1, "mark"}, unused{-1, "unused"};
    std::string dump;
    {
        EventLogger log(nullptr, 3, 2);
        ASSERT_TRUE(log.Ok());
        log.LogStart(&decode, 1);
        log.LogStart(&decode, 2);
        log.LogStop(&decode, 1);
        log.LogStop(&decode, 2);
        EXPECT_TRUE(log.RegisterEvent(&mark));
        EXPECT_FALSE(log.RegisterEvent(&unused)) << "two events at most";
        log.LogStart(&decode, 3);
        log.LogStart(&decode, 4);  // the entry array is full
        EXPECT_EQ(log.GetEntryCount(), 3u);
        EXPECT_EQ(decode.mType, 0);
        EXPECT_EQ(mark.mType, 1);
        EXPECT_GE(log.GetEntry(0).timeStop, log.GetEntry(0).timeStart);
        EXPECT_TRUE(log.GetEntry(0).isDurationEvent);
        log.DumpTo([](void* c, const char* t, uint32_t n) { static_cast<std::string*>(c)->append(t, n); }, &dump);
    }
    EXPECT_EQ(decode.mType, -1) << "the destructor returns the tags";
    EXPECT_EQ(mark.mType, -1);
    const std::string dashes(73, '-');
    EXPECT_EQ(dump.find(dashes + "\nEventTag 0 is a duration event\n,decode \nNumberEvents:     3"), 0u) << dump;
    EXPECT_NE(dump.find("EventTag 1 is not a duration event \n"), std::string::npos);
    const size_t title = dump.find("EVENT LOGGER DUMP ----------------------------------Time (ms): \n<");
    const size_t full = dump.find("**Entries log capacity reached.  Increase number of entries**EVENT LOGGER DUMP");
    EXPECT_NE(title, std::string::npos);
    EXPECT_GT(full, title);
    EXPECT_NE(dump.find(": decode1\n"), std::string::npos);
    EXPECT_NE(dump.find(dashes + ",decode \n0001, "), std::string::npos);
    EXPECT_NE(dump.find(dashes + ",mark \n" + dashes), std::string::npos) << "a tag without entries";
}

}  // namespace

// The filled list as frame numbers with 'd' for a dropped frame, and what the numbers become.
TEST(VideoRenderableManager, DroppedFramesPassTheirNumbersToTheFrameBefore) {
    using namespace zt::movie;
    struct Case {
        std::vector<std::pair<int32_t, bool>> filled;  // (frame, dropped), in frame order
        std::vector<int32_t> want;
    } cases[] = {
        {{{5, false}, {6, false}, {7, false}}, {5, 6, 7}},                // nothing dropped
        {{{5, false}, {6, true}, {7, false}}, {6, 6, 7}},                 // one in the middle
        {{{5, false}, {6, true}, {7, true}}, {7, 7, 7}},                  // a chain at the end
        {{{5, true}, {6, false}}, {5, 6}},                                // the head has nobody before it
        {{{2, false}, {3, true}, {4, false}, {5, true}}, {3, 3, 5, 5}},   // two runs
        {{}, {}},
    };
    for (const Case& c : cases) {
        VideoRenderableManager m(nullptr);
        std::vector<VideoRenderable> r(c.filled.size());
        for (size_t i = 0; i < r.size(); ++i) {
            r[i].mFrameNumber = c.filled[i].first;
            r[i].mDropFrameFlag = c.filled[i].second;
            ASSERT_EQ(m.AddFilledSortedRenderable(&r[i]), 0);
        }
        m.PassDroppedFrameNumbers();
        m.PassDroppedFrameNumbers();  // again, as each rendered frame does: nothing more changes
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(m.RetrieveQueuedFilledRenderable(uint32_t(i)), &r[i]) << "the order stays";
            EXPECT_EQ(r[i].mFrameNumber, c.want[i]) << "case of " << r.size() << ", element " << i;
        }
        while (m.RemoveFilledRenderable()) {}
    }
}
