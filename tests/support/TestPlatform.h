#pragma once
// What every test binary shares: the platform brought up once (console memory, virtual clock,
// interrupt thread), a temporary disc folder for fixture files, and assertion capture.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace corvalo::test {

// The temporary disc folder of this test binary; removed when the binary ends.
const std::filesystem::path& DiscPath();

// Writes a fixture file below the disc folder (creating its folders); returns its full path.
std::filesystem::path WriteDiscFile(std::string_view relativePath, std::span<const uint8_t> bytes);
std::filesystem::path WriteDiscFile(std::string_view relativePath, std::string_view text);

// Copies every file of the host folder `from` (not its sub-folders) to `relativeFolder` below the
// disc folder.
void CopyHostFilesToDisc(const std::filesystem::path& from, std::string_view relativeFolder);

// Waits for `done()`, calling `pass()` between looks (a platform wait, so that the virtual clock
// moves on); false when it is still not done after `limit` of host time. The limit only keeps a
// broken run from hanging: host work a loaded machine runs slowly finishes within it, where a
// bound in passes or in console time would run out.
template <typename Done, typename Pass>
bool WaitUntil(Done done, Pass pass, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        pass();
    }
    return true;
}

// Reads a whole host file; empty when it cannot be read.
std::string ReadHostFile(const std::filesystem::path& path);

// While one of these lives, assertions are counted instead of failing the test.
class ExpectAssertions {
public:
    ExpectAssertions();
    ~ExpectAssertions();
    ExpectAssertions(const ExpectAssertions&) = delete;
    ExpectAssertions& operator=(const ExpectAssertions&) = delete;
    int count() const;
    const std::string& lastMessage() const;
};

}  // namespace corvalo::test
