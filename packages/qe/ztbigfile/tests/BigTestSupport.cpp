#include "BigTestSupport.h"

#include <gtest/gtest.h>

#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "ztfilesystem/FileSystem.h"

namespace bigtest {

using namespace zt::core::filesys;

namespace {

class ManagerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Manager::DestroyInstance(); }
};
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ManagerEnvironment);

}  // namespace

void* RecordingAllocator::Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int offset) {
    void* block = GetDefaultAllocator()->Alloc(size, name, flags, align, offset);
    std::lock_guard<std::mutex> lk(mLock);
    Block b{size, name ? name : "", flags, align};
    if (block) mLive[block] = b;
    mHistory.push_back(b);
    return block;
}

void RecordingAllocator::Free(void* block, size_t size) {
    if (!block) return;
    {
        std::lock_guard<std::mutex> lk(mLock);
        mLive.erase(block);
    }
    GetDefaultAllocator()->Free(block, size);
}

size_t RecordingAllocator::LiveCount() {
    std::lock_guard<std::mutex> lk(mLock);
    return mLive.size();
}

std::vector<RecordingAllocator::Block> RecordingAllocator::Live() {
    std::lock_guard<std::mutex> lk(mLock);
    std::vector<Block> out;
    for (auto& [p, b] : mLive) out.push_back(b);
    return out;
}

size_t RecordingAllocator::Mark() {
    std::lock_guard<std::mutex> lk(mLock);
    return mHistory.size();
}

std::vector<RecordingAllocator::Block> RecordingAllocator::AllocatedSince(size_t mark) {
    std::lock_guard<std::mutex> lk(mLock);
    return {mHistory.begin() + std::ptrdiff_t(mark), mHistory.end()};
}

RecordingAllocator& Memory() {
    static RecordingAllocator* a = new RecordingAllocator;
    return *a;
}

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = uint8_t(x);
    }
    return out;
}

std::vector<uint8_t> Text(size_t n) {
    std::string s;
    for (int i = 0; s.size() < n; ++i) s += "grind " + std::to_string(i % 53) + (i % 7 ? " kickflip " : "\n");
    s.resize(n);
    return {s.begin(), s.end()};
}

std::vector<uint8_t> Build(const corvalo::tools::big::Options& options,
                           const std::vector<corvalo::tools::big::Member>& members) {
    std::string error;
    auto archive = corvalo::tools::big::Build(options, members, &error);
    EXPECT_TRUE(archive.has_value()) << error;
    return archive ? archive->bytes : std::vector<uint8_t>{};
}

zt::core::BigHandler& Handler() {
    static zt::core::BigHandler* handler = [] {
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "bigdisc").string());
        DVDInit();
        Options options;
        options.mMaxSearchLocations = 6;
        options.mMaxSearchPathLength = 256;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        Manager* m = Manager::CreateInstance(options);
        auto* h = new zt::core::BigHandler(&Memory());
        m->RegisterDevice(h, 1);
        m->AddSearchLocation("big:", 0);
        return h;
    }();
    return *handler;
}

}  // namespace bigtest
