#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "StreamTestSupport.h"
#include "tests/support/TestPlatform.h"

namespace assets::test {
namespace {

using assman::eStreamFormat;

constexpr int32_t kLevelBuffer = 0x3968E0;
constexpr int32_t kLevelRead = 0x40000;

class AssetStreamer : public StreamTest {
protected:
    // Writes the stream into its own folder and registers its infos; returns the folder.
    std::string Put(const std::string& folder, const ws::Stream& stream,
                    const std::function<void(ws::Output&)>& damage = {}) {
        ws::Output out;
        ws::Write(stream, out);
        if (damage) damage(out);
        const std::string path = PutOnDisc(folder, out);
        Register(stream, path);
        return path;
    }
    bool Served(const Recorder& r, int n) {
        return UpdateUntil([&] { return r.completed.load() + r.failed.load() >= n; });
    }
    // Unloads, serves the request and runs the collector until all is given back.
    void Unload(assman::cAssetID id) {
        Recorder done;
        streamer->UnloadCollection(id, &done);
        ASSERT_TRUE(Served(done, 1));
        Collect();
    }
};

ws::Stream OneCollection(uint64_t id, const std::string& file, std::vector<ws::Asset> assets, uint32_t format = 0) {
    ws::Stream s;
    s.name = "s";
    s.format = format;
    ws::Collection c;
    c.id = id;
    c.file = file;
    c.assets = std::move(assets);
    s.collections.push_back(std::move(c));
    return s;
}

TEST_F(AssetStreamer, EveryFormatCreatesItsAssetsOnTheDecompressionThread) {
    const struct {
        eStreamFormat format;
        const char* folder;
    } table[] = {{assman::kStreamFormat_Raw, "fmt-raw"},
                 {assman::kStreamFormat_Compressed, "fmt-compressed"},
                 {assman::kStreamFormat_CompressedArena, "fmt-arena"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.folder);
        MakeStreamer(kLevelBuffer, kLevelRead);
        const ws::Stream s = OneCollection(
            100, "data", {PlainAsset(1, 300), PlainAsset(2, 5000), ArenaAsset(3, 0x33, 700), PlainAsset(4, 17)}, row.format);
        const std::string folder = Put(row.folder, s);
        Recorder loaded;
        streamer->LoadCollection(100, &loaded);
        ASSERT_TRUE(Served(loaded, 1));
        ASSERT_EQ(loaded.completed, 1);

        assman::cAsset* record = registry.GetAsset(100);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mAssetType, assman::kAssetType_Collection);
        auto* collection = static_cast<cCollection*>(record->mAssetData);
        ASSERT_EQ(collection->size(), 4u);
        const uint64_t ids[] = {1, 2, 3, 4};
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(uint64_t((*collection)[i]->mAssetID), ids[i]);
        EXPECT_EQ(uint64_t(collection->mSize.GetValue()),
                  std::filesystem::file_size(corvalo::test::DiscPath() / "streamdisc" / folder / "data.wsf"))
            << "the records' strides are summed";
        for (const ws::Asset& a : s.collections[0].assets) {
            if (a.type != kStreamTestType) continue;
            auto* bytes = manager->GetRegistryObject<uint8_t>(a.id);
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(Bytes(bytes, bytes + a.data.size()), a.data) << a.id;
        }
        EXPECT_EQ(manager->GetLoadedCount(3), 1) << "the arena was processed";
        EXPECT_EQ(ProcessThreads(), std::set<Qe::Thread::ThreadId>{streamer->GetDecompressThread()});

        Unload(100);
        EXPECT_EQ(streamer->GetCollectionLoadedCount(100), 0u);
        EXPECT_EQ(registry.GetAsset(100), nullptr);
        for (uint64_t id : ids) EXPECT_EQ(manager->GetLoadedCount(id), 0) << id;
        EXPECT_EQ(registry.Count(), baseRegistryCount);
        streamer.reset();
    }
}

TEST_F(AssetStreamer, EachUpdateHandsOverAtMostSixteenRecordsOrFourMebibytes) {
    const struct {
        int count;
        uint32_t size;
        std::vector<uint32_t> heads;
    } table[] = {
        {40, 64, {16, 32, 40}},
        {8, 0x100000, {4, 8}},
        {6, 0x180000, {3, 6}},  // the third passes the limit: the test comes before each record
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.size);
        MakeStreamer(12 << 20, kLevelRead);
        std::vector<ws::Asset> assets;
        for (int i = 0; i < row.count; ++i) assets.push_back(PlainAsset(row.size + i, row.size));
        Put("per-update-" + std::to_string(row.size), OneCollection(300, "big", std::move(assets)));
        Recorder loaded;
        streamer->LoadCollection(300, &loaded);
        streamer->Update();  // starts the load
        ASSERT_TRUE(WaitForCut(row.count)) << "the whole collection fits the buffer";
        std::vector<uint32_t> heads;
        while (const assman::tLoadCollectionRequest* r = streamer->GetActiveRequest()) {
            streamer->Update();
            if (streamer->GetActiveRequest() == r && (heads.empty() || heads.back() != r->mBlockQueueHead))
                heads.push_back(r->mBlockQueueHead);
            Qe::Thread::ThreadSleep(1);
        }
        EXPECT_EQ(heads, row.heads);
        EXPECT_EQ(loaded.completed, 1);
        Unload(300);
        streamer.reset();
    }
}

TEST_F(AssetStreamer, RecordsSplitAcrossReadsAreCutWhole) {
    for (int32_t read : {16, 40, 100}) {
        SCOPED_TRACE(read);
        MakeStreamer(4096, read);
        std::vector<ws::Asset> assets;
        for (uint32_t i = 0; i < 7; ++i) assets.push_back(PlainAsset(50 + i, 20 + 37 * i));
        const ws::Stream s = OneCollection(400, "split", assets);
        Put("split-" + std::to_string(read), s);
        Recorder loaded;
        streamer->LoadCollection(400, &loaded);
        ASSERT_TRUE(Served(loaded, 1));
        ASSERT_EQ(loaded.completed, 1);
        for (const ws::Asset& a : assets) {
            auto* bytes = manager->GetRegistryObject<uint8_t>(a.id);
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(Bytes(bytes, bytes + a.data.size()), a.data) << a.id;
        }
        Unload(400);
        streamer.reset();
    }
}

TEST_F(AssetStreamer, ALoadedCollectionIsCountedAgainWithoutReading) {
    MakeStreamer(kLevelBuffer, kLevelRead);
    const std::string folder = Put("twice", OneCollection(500, "twice", {PlainAsset(60, 100)}));
    Recorder first, second;
    streamer->LoadCollection(500, &first);
    ASSERT_TRUE(Served(first, 1));
    RemoveFromDisc(folder + "twice.wsf");
    streamer->LoadCollection(500, &second);
    streamer->Update();
    EXPECT_EQ(second.completed, 1) << "served within the update that took it";
    EXPECT_EQ(streamer->GetCollectionLoadedCount(500), 2u);
    Recorder unloaded;
    streamer->UnloadCollection(500, &unloaded);
    streamer->Update();
    EXPECT_EQ(unloaded.completed, 1);
    EXPECT_NE(registry.GetAsset(500), nullptr) << "each load needs its own unload";
    Unload(500);
    EXPECT_EQ(registry.GetAsset(500), nullptr);
    EXPECT_EQ(manager->GetLoadedCount(60), 0);
}

TEST_F(AssetStreamer, AnUnloadCallsBackBeforeTheReferenceGoes) {
    MakeStreamer(kLevelBuffer, kLevelRead);
    Put("callback-first", OneCollection(510, "c", {PlainAsset(61, 10)}));
    Recorder loaded;
    streamer->LoadCollection(510, &loaded);
    ASSERT_TRUE(Served(loaded, 1));
    struct Seen : assman::cAssetRequestCallback {
        assman::cAssetStreamer* s;
        uint32_t count = 99;
        void OnComplete(assman::cAssetID id) override { count = s->GetCollectionLoadedCount(id); }
    } seen;
    seen.s = streamer.get();
    streamer->UnloadCollection(510, &seen);
    streamer->Update();
    EXPECT_EQ(seen.count, 1u);
    EXPECT_EQ(streamer->GetCollectionLoadedCount(510), 0u);
    Collect();
}

TEST_F(AssetStreamer, ReAddedMapInfoReplacesEveryField) {
    MakeStreamer(kLevelBuffer, kLevelRead);
    ASSERT_TRUE(streamer->AddCollection(7, "a/one.wsf", 10, 3, 100, assman::kStreamFormat_Raw));
    ASSERT_TRUE(streamer->AddCollection(7, "b/two.wsf", 0x100000020ull, 4, 200, assman::kStreamFormat_Compressed));
    assman::cCollectionMapInfo info;
    ASSERT_TRUE(streamer->GetCollectionMapInfo(7, &info));
    EXPECT_STREQ(info.mFilename, "b/two.wsf");
    EXPECT_EQ(info.mOffset, 0x100000020ull);
    EXPECT_EQ(info.mNumAssets, 4);
    EXPECT_EQ(info.mSize, 200);
    EXPECT_EQ(info.mFormat, assman::kStreamFormat_Compressed);

    const std::string fits(95, 'p'), tooLong(96, 'p');
    EXPECT_TRUE(streamer->AddCollection(8, fits.c_str(), 0, 1, 1, assman::kStreamFormat_Raw));
    EXPECT_FALSE(streamer->AddCollection(7, tooLong.c_str(), 0, 1, 1, assman::kStreamFormat_Raw));
    EXPECT_FALSE(streamer->GetCollectionMapInfo(7, nullptr)) << "the earlier info is forgotten, not kept";
    streamer->RemCollection(8);
    EXPECT_FALSE(streamer->GetCollectionMapInfo(8, nullptr));
}

TEST_F(AssetStreamer, DestroyingTheStreamerEndsItsThread) {
    MakeStreamer(kLevelBuffer, kLevelRead);
    EXPECT_NE(streamer->GetDecompressThread(), nullptr);
    streamer.reset();  // waiting: returns once the thread has ended
    MakeStreamer(kLevelBuffer, kLevelRead);
    streamer->LoadCollection(1, nullptr);
    streamer->StartDecompress();
    streamer.reset();  // a request never served is dropped
}

// Each broken collection fails on its own: the request after it is served as usual and nothing
// of the broken one stays.
TEST_F(AssetStreamer, ABrokenCollectionFailsAndTheNextIsServed) {
    using Damage = std::function<void(ws::Stream&, ws::Output&)>;
    const auto record = [](std::function<void(ws::Asset&)> f) { return [f](ws::Stream& s, ws::Output&) { f(s.collections[0].assets[1]); }; };
    const auto file = [](std::function<void(Bytes&)> f) { return [f](ws::Stream&, ws::Output& o) { f(o.files["bad.wsf"]); }; };
    const struct {
        const char* name;
        Damage damage;     // before writing (records) or after (files)
        bool afterWrite;
        bool registerInfo;
    } table[] = {
        {"stride below the header", record([](ws::Asset& a) { a.stride = 16; }), false, true},
        {"stride beyond the buffer", record([](ws::Asset& a) { a.stride = 0x7FFFFFF0u; }), false, true},
        {"data past the stride", record([](ws::Asset& a) { a.size = 4096; }), false, true},
        {"raw record shorter than its blocks", record([](ws::Asset& a) { a.size = uint32_t(a.data.size() - 8); }), false, true},
        {"more records than fit", [](ws::Stream& s, ws::Output&) { s.collections[0].numAssets = 1025; }, false, true},
        {"map lists more records than the file", [](ws::Stream& s, ws::Output&) { s.collections[0].numAssets = 4; }, false, true},
        {"missing data file", [](ws::Stream&, ws::Output& o) { o.files.erase("bad.wsf"); }, true, true},
        {"short data file", file([](Bytes& b) { b.resize(b.size() - 40); }), true, true},
        {"file ends inside a header", file([](Bytes& b) { b.resize(b.size() - 1000 + 10); }), true, true},
        {"empty data file", file([](Bytes& b) { b.clear(); }), true, true},
        {"no map info", [](ws::Stream&, ws::Output&) {}, false, false},
    };
    int k = 0;
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        MakeStreamer(0x20000, 0x4000);
        const uint64_t base = 10000 + 100 * uint64_t(k);
        ws::Stream s = OneCollection(base, "bad", {PlainAsset(base + 1, 200), PlainAsset(base + 2, 300), PlainAsset(base + 3, 1000 - 32)});
        ws::Collection good;
        good.id = base + 50;
        good.file = "good";
        good.assets = {PlainAsset(base + 51, 64)};
        s.collections.push_back(good);
        ws::Output out;
        if (!row.afterWrite) row.damage(s, out);
        ws::Write(s, out);
        if (row.afterWrite) row.damage(s, out);
        const std::string folder = PutOnDisc("broken-" + std::to_string(k++), out);
        Register(s, folder);
        if (!row.registerInfo) streamer->RemCollection(base);

        Recorder r;
        streamer->LoadCollection(base, &r);
        streamer->LoadCollection(base + 50, &r);
        ASSERT_TRUE(Served(r, 2));
        EXPECT_EQ(r.order, (std::vector<uint64_t>{base, base + 50}));
        EXPECT_EQ(r.failed, 1);
        EXPECT_EQ(r.completed, 1);
        EXPECT_EQ(streamer->GetCollectionLoadedCount(base), 0u);
        EXPECT_EQ(registry.GetAsset(base), nullptr);
        Unload(base + 50);
        for (uint64_t id : {base + 1, base + 2, base + 3, base + 51}) EXPECT_EQ(manager->GetLoadedCount(id), 0) << id;
        EXPECT_EQ(registry.Count(), baseRegistryCount);
        EXPECT_TRUE(streamer->IsIdle());
        streamer.reset();
    }
}

TEST_F(AssetStreamer, RecordsThatMakeNoAssetAreCountedButNotListed) {
    MakeStreamer(kLevelBuffer, kLevelRead);
    ws::Asset unknown = PlainAsset(72, 40);
    unknown.inTable = false;
    ws::Asset refused = PlainAsset(73, 40);
    refused.type = kRefusedTestType;
    Put("skipped", OneCollection(600, "skip", {PlainAsset(71, 40), unknown, refused, PlainAsset(74, 40)}));
    Recorder loaded;
    streamer->LoadCollection(600, &loaded);
    ASSERT_TRUE(Served(loaded, 1));
    ASSERT_EQ(loaded.completed, 1);
    auto* collection = manager->GetRegistryObject<cCollection>(600);
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->size(), 2u);
    EXPECT_EQ(uint64_t((*collection)[0]->mAssetID), 71u);
    EXPECT_EQ(uint64_t((*collection)[1]->mAssetID), 74u);
    EXPECT_EQ(manager->GetLoadedCount(73), 0);
    Unload(600);
    EXPECT_EQ(registry.Count(), baseRegistryCount);
}

TEST_F(AssetStreamer, AReleaseOfACollectionNotLoadedIsIgnored) {
    MakeStreamer(kLevelBuffer, kLevelRead);
    Recorder r;
    streamer->UnloadCollection(999, &r);
    streamer->Update();
    EXPECT_EQ(r.completed, 1);
    streamer->DownCollectionLoadedCount(999);
    EXPECT_EQ(streamer->UpCollectionLoadedCount(999), nullptr);
    EXPECT_TRUE(streamer->IsIdle());
}

TEST_F(AssetStreamer, NoLoadStartsWhileTheBufferIsLentOut) {
    MakeStreamer(kLevelBuffer, kLevelRead);
    Put("lent", OneCollection(700, "lent", {PlainAsset(80, 100)}));
    streamer->DeInitializeInternal();
    EXPECT_FALSE(streamer->HasStream());
    Recorder r;
    streamer->LoadCollection(700, &r);
    streamer->UnloadCollection(701, &r);
    for (int i = 0; i < 20; ++i) streamer->Update();
    EXPECT_TRUE(r.order.empty()) << "the load waits, and the unload behind it keeps its place";
    streamer->InitializeInternal();
    ASSERT_TRUE(Served(r, 2));
    EXPECT_EQ(r.order, (std::vector<uint64_t>{700, 701}));

    Recorder again;
    streamer->UnloadCollection(700, &again);
    streamer->Update();
    Collect();
    streamer->LoadCollection(700, &again);
    streamer->Update();  // the load is active now
    streamer->DeInitializeInternal();
    EXPECT_TRUE(streamer->HasStream()) << "refused while a collection loads";
    ASSERT_TRUE(Served(again, 2));
    EXPECT_EQ(again.completed, 2);
    Unload(700);
}

}  // namespace
}  // namespace assets::test
