#include "tests/support/TestDisc.h"

#include <filesystem>
#include <string>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "ztfilesystem/FileSystem.h"

namespace corvalo::test {

bool MountTestDisc(std::string_view folder, bool withLoader) {
    const std::filesystem::path root = DiscPath() / std::filesystem::path(folder);
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    platform::dvd::SetDiscRoot(root.string());
    DVDInit();
    zt::core::filesys::Options options;
    options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    // The first mount of the binary also takes the disc down at its end, so that a binary that
    // mounts without registering TestDiscEnvironment leaves nothing behind.
    static const bool registered = [] {
        ::testing::AddGlobalTestEnvironment(new TestDiscEnvironment);
        return true;
    }();
    (void)registered;
    zt::core::filesys::Manager::CreateInstance(options);
    return !withLoader || dizov::FileLoaderHolder::Create(dizov::kMemCategory_System) != nullptr;
}

void UnmountTestDisc() {
    dizov::FileLoaderHolder::Destroy();
    zt::core::filesys::Manager::DestroyInstance();
}

}  // namespace corvalo::test
