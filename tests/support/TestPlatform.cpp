#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/os/Host.h"
#include "ztcore/Assert.h"
#include "ztcore/QeAssert.h"

namespace corvalo::test {

namespace {

std::filesystem::path gDisc;
std::atomic<int> gExpecting{0};
std::atomic<int> gCount{0};
std::mutex gMessageLock;
std::string gLastMessage;  // gMessageLock

void TestAssertHandler(const char* expression, const char* file, int line, const char* message) {
    std::ostringstream text;
    text << file << ":" << line << ": assertion " << expression << " " << message;
    {
        std::lock_guard<std::mutex> lk(gMessageLock);
        gLastMessage = text.str();
    }
    if (gExpecting.load() > 0) {
        ++gCount;
        return;
    }
    ADD_FAILURE() << text.str();
}

// The engine libraries' assertion hook, set explicitly so that an application run by a test
// keeps it instead of installing its own, which ignores failures.
bool TestQeAssertionFailure(const char* expression, const char* file, int line, const char*, const char* format,
                            va_list args) {
    char message[256] = "";
    if (format) std::vsnprintf(message, sizeof message, format, args);
    TestAssertHandler(expression, file, line, message);
    return true;
}

class PlatformEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(platform::os::Init({platform::os::ClockMode::Virtual, 0}));
        zt::core::SetAssertHandler(TestAssertHandler);
        Qe::Assert::SetFailureCallback(TestQeAssertionFailure);
        std::string pattern = (std::filesystem::temp_directory_path() / "corvalo-disc-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        gDisc = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        if (!gDisc.empty()) std::filesystem::remove_all(gDisc, ec);
    }
};

}  // namespace

void RegisterPlatformEnvironment() { ::testing::AddGlobalTestEnvironment(new PlatformEnvironment); }

const std::filesystem::path& DiscPath() { return gDisc; }

std::filesystem::path WriteDiscFile(std::string_view relativePath, std::span<const uint8_t> bytes) {
    std::filesystem::path path = gDisc / std::filesystem::path(relativePath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::filesystem::path WriteDiscFile(std::string_view relativePath, std::string_view text) {
    return WriteDiscFile(relativePath, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void CopyHostFilesToDisc(const std::filesystem::path& from, std::string_view relativeFolder) {
    for (const auto& entry : std::filesystem::directory_iterator(from))
        if (entry.is_regular_file())
            WriteDiscFile(std::string(relativeFolder) + "/" + entry.path().filename().string(), ReadHostFile(entry.path()));
}

std::string ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ExpectAssertions::ExpectAssertions() {
    gCount = 0;
    ++gExpecting;
}
ExpectAssertions::~ExpectAssertions() { --gExpecting; }
int ExpectAssertions::count() const { return gCount.load(); }
const std::string& ExpectAssertions::lastMessage() const { return gLastMessage; }

}  // namespace corvalo::test
