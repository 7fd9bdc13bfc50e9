#include "StreamTestSupport.h"

#include <filesystem>
#include <set>

#include "assets/ProcessArenaAsset.h"
#include "dizov/FileLoader.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "tools/arena/ArenaWriter.h"
#include "ztfilesystem/FileSystem.h"

namespace assets::test {

namespace {

std::mutex gThreadLock;
std::set<Qe::Thread::ThreadId> gProcessThreads;

assman::cAsset* ProcessTest(assman::cAssetID id, const zt::Resource& resource, void* user) {
    {
        std::lock_guard<std::mutex> lk(gThreadLock);
        gProcessThreads.insert(Qe::Thread::GetThreadId());
    }
    return static_cast<cVykAssetManager*>(user)->AddRegistryAsset(id, kStreamTestType, resource.m_baseResources[0]);
}

zt::Resource UnprocessTest(assman::cAsset* asset, void* user) {
    zt::Resource r;
    r.m_baseResources[0] = static_cast<cVykAssetManager*>(user)->RemRegistryAsset(asset);
    return r;
}

class DiscEnvironment : public ::testing::Environment {
public:
    void TearDown() override { zt::core::filesys::Manager::DestroyInstance(); }
};
[[maybe_unused]] ::testing::Environment* const gDisc = ::testing::AddGlobalTestEnvironment(new DiscEnvironment);

}  // namespace

dizov::FileLoader& StreamDisc() {
    static dizov::FileLoader* loader = [] {
        StartOnce();
        std::filesystem::create_directories(corvalo::test::DiscPath() / "streamdisc");
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "streamdisc").string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager::CreateInstance(options);
        return new dizov::FileLoader;
    }();
    return *loader;
}

std::string PutOnDisc(const std::string& folder, const ws::Output& out) {
    for (const auto& [name, bytes] : out.files) corvalo::test::WriteDiscFile("streamdisc/" + folder + "/" + name, bytes);
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "streamdisc").string());  // the disc's table is rebuilt
    return folder + "/";
}

void RemoveFromDisc(const std::string& gamePath) {
    std::filesystem::remove(corvalo::test::DiscPath() / "streamdisc" / gamePath);
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "streamdisc").string());
}

Bytes Pattern(uint32_t size, uint32_t seed) {
    Bytes b(size);
    for (uint32_t i = 0; i < size; ++i) b[i] = uint8_t(i * 31 + seed * 7 + (i >> 8));
    return b;
}

ws::Asset PlainAsset(uint64_t id, uint32_t size) {
    ws::Asset a;
    a.id = id;
    a.type = kStreamTestType;
    a.data = Pattern(size, uint32_t(id));
    a.descriptor = ws::PlainDescriptor(size, 16);
    return a;
}

ws::Asset ArenaAsset(uint64_t id, uint32_t arenaId, uint32_t payload) {
    corvalo::tools::arena::ArenaWriter w(arenaId);
    w.AddObjectWithPayloads(kRenderTextureType, Pattern(32, arenaId), {Pattern(payload, arenaId + 1), {}, {}});
    ws::Asset a;
    a.id = id;
    a.type = assman::kAssetType_Arena;
    a.data = w.Write();
    a.descriptor = *ws::ArenaDescriptor(a.data);
    return a;
}

// ---- Recorder ----

void Recorder::OnComplete(assman::cAssetID id) {
    std::lock_guard<std::mutex> lk(lock);
    order.push_back(id);
    ++completed;
}

void Recorder::OnFail(assman::cAssetID id) {
    std::lock_guard<std::mutex> lk(lock);
    order.push_back(id);
    ++failed;
}

// ---- Receivers ----

TestSimulation::TestSimulation(Events::Queues::ThreadSafeSinglePortBroadcaster& sim, cVykAssetManager* manager)
    : mManager(manager) {
    mHandles = {sim.AddHandler<cMsgAssetSimRegCollection, TestSimulation, TestSimulation>(this, &TestSimulation::OnReg, 0),
                sim.AddHandler<cMsgAssetSimDRegCollection, TestSimulation, TestSimulation>(this, &TestSimulation::OnDReg, 0),
                sim.AddHandler<cMsgAssetSimCallback, TestSimulation, TestSimulation>(this, &TestSimulation::OnCallback, 0)};
}

TestSimulation::~TestSimulation() {
    for (HHANDLER h : mHandles) Postrel::Handler::Destroy(h);
}

void TestSimulation::OnReg(const cMsgAssetSimRegCollection& m) {
    log.push_back("reg " + std::to_string(uint64_t(m.fCollectionID)));
    if (auto* c = mManager->GetRegistryObject<cCollection>(m.fCollectionID))
        for (auto it = c->Begin(assman::kAssetType_Arena); it.Asset(); it.Next(assman::kAssetType_Arena)) ++arenas[it.Asset()->mAssetID];
}

void TestSimulation::OnDReg(const cMsgAssetSimDRegCollection& m) {
    log.push_back("dreg " + std::to_string(uint64_t(m.fCollectionID)));
    if (auto* c = mManager->GetRegistryObject<cCollection>(m.fCollectionID))
        for (auto it = c->Begin(assman::kAssetType_Arena); it.Asset(); it.Next(assman::kAssetType_Arena))
            if (--arenas[it.Asset()->mAssetID] == 0) arenas.erase(it.Asset()->mAssetID);
}

void TestSimulation::OnCallback(const cMsgAssetSimCallback& m) {
    log.push_back("callback " + std::to_string(uint64_t(m.fAssetID)));
    if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
}

TestPresentation::TestPresentation(Events::Queues::ThreadSafeSinglePortBroadcaster& pres, cVykAssetManager* manager)
    : mPres(pres), mManager(manager) {
    mHandles = {
        pres.AddHandler<cMsgAssetPresCollection, TestPresentation, TestPresentation>(this, &TestPresentation::OnCollection, 0),
        pres.AddHandler<cMsgAssetPresRegCollection, TestPresentation, TestPresentation>(this, &TestPresentation::OnReg, 0),
        pres.AddHandler<cMsgAssetPresDRegCollection, TestPresentation, TestPresentation>(this, &TestPresentation::OnDReg, 0),
        pres.AddHandler<cMsgAssetPresCallback, TestPresentation, TestPresentation>(this, &TestPresentation::OnCallback, 0)};
}

TestPresentation::~TestPresentation() {
    for (HHANDLER h : mHandles) Postrel::Handler::Destroy(h);
}

void TestPresentation::OnCollection(const cMsgAssetPresCollection& m) {
    const uint64_t id = m.fHighID;
    log.push_back(std::string(m.fHighState ? "collection " : "withdraw ") + std::to_string(id) + (m.fDeferred ? " deferred" : ""));
    if (auto* c = mManager->GetRegistryObject<cCollection>(id))
        for (auto it = c->Begin(assman::kAssetType_Arena); it.Asset(); it.Next(assman::kAssetType_Arena)) {
            const uint64_t arena = it.Asset()->mAssetID;
            if (m.fHighState) ++arenas[arena];
            else if (--arenas[arena] == 0) arenas.erase(arena);
        }
    if (m.fHighState) {
        cMsgAssetPresRegCollection own(id);
        mPres.Post(own);
    } else {
        cMsgAssetPresDRegCollection own(id);
        mPres.Post(own);
    }
    cMsgAssetPresCallback done(id, m.fHighCallback);
    mPres.Post(done);
}

void TestPresentation::OnReg(const cMsgAssetPresRegCollection& m) { log.push_back("own reg " + std::to_string(uint64_t(m.fCollectionID))); }
void TestPresentation::OnDReg(const cMsgAssetPresDRegCollection& m) {
    log.push_back("own dreg " + std::to_string(uint64_t(m.fCollectionID)));
}

void TestPresentation::OnCallback(const cMsgAssetPresCallback& m) {
    log.push_back("callback " + std::to_string(uint64_t(m.fAssetID)));
    if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
}

// ---- The fixture ----

void StreamTest::SetUp() {
    StreamDisc();
    GameAssetTest::SetUp();
    manager->RegisterAssetCallbacks(kStreamTestType, ProcessTest, UnprocessTest, manager);
    manager->RegisterAssetCallbacks(
        kRefusedTestType, [](assman::cAssetID, const zt::Resource&, void*) -> assman::cAsset* { return nullptr; },
        [](assman::cAsset*, void*) { return zt::Resource(); }, nullptr);
    {
        std::lock_guard<std::mutex> lk(gThreadLock);
        gProcessThreads.clear();
    }
    baseRegistryCount = registry.Count();
}

void StreamTest::TearDown() {
    streamer.reset();
    GameAssetTest::TearDown();
}

void StreamTest::MakeStreamer(int32_t bufferSize, int32_t readSize) {
    streamer = std::make_unique<assman::cAssetStreamer>(manager, bufferSize, readSize);
}

void StreamTest::Register(const ws::Stream& stream, const std::string& folder) {
    for (const ws::Collection& c : stream.collections) {
        for (const ws::Asset& a : c.assets)
            if (a.inTable && !manager->GetAssetInfo(a.id)) manager->AddAssetInfo(a.id, assman::cAssetInfo(a.type, a.descriptor));
        uint32_t offset = 0;  // the writer appends collections in order
        for (const ws::Collection& before : stream.collections) {
            if (&before == &c) break;
            if (before.file != c.file) continue;
            ws::Output sizes;
            ws::Stream one;
            one.format = stream.format;
            one.collections = {before};
            ws::Write(one, sizes);
            offset += uint32_t(sizes.files[before.file + ".wsf"].size());
        }
        const std::string path = folder + c.file + ".wsf";
        streamer->AddCollection(c.id, path.c_str(), offset, int32_t(c.numAssets.value_or(uint32_t(c.assets.size()))), 0,
                                assman::eStreamFormat(stream.format));
    }
}

bool StreamTest::WaitForCut(int32_t n) {
    for (int i = 0; i < 20000; ++i) {
        const assman::tLoadCollectionRequest* r = streamer->GetActiveRequest();
        if (r && r->mNumAssetsLoaded.load() >= n) return true;
        Qe::Thread::ThreadSleep(1);
    }
    return false;
}

void StreamTest::Collect(int passes) {
    for (int i = 0; i < passes; ++i) manager->Update();
    manager->UpdateArenaRelease();
}

std::set<Qe::Thread::ThreadId> ProcessThreads() {
    std::lock_guard<std::mutex> lk(gThreadLock);
    return gProcessThreads;
}

}  // namespace assets::test
