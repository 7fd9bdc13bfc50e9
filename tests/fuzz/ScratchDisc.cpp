#include "tests/fuzz/ScratchDisc.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <stdlib.h>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "ztfilesystem/FileSystem.h"

namespace corvalo::fuzz {

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "scratch disc: %s\n", what);
    std::abort();
}

std::filesystem::path gDisc;

}  // namespace

const std::filesystem::path& ScratchDisc(const char* name, const char* folder) {
    static const bool up = [&] {
        std::string pattern = (std::filesystem::temp_directory_path() / ("corvalo-fuzz-" + std::string(name) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) Fail("no disc folder");
        gDisc = pattern;
        std::filesystem::create_directories(gDisc / folder);
        dizov::XAllocator::Instance();
        platform::dvd::SetDiscRoot(gDisc.string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        if (!zt::core::filesys::Manager::CreateInstance(options)) Fail("no file system");
        if (!dizov::FileLoaderHolder::Create(dizov::kMemCategory_System)) Fail("no file loader");
        std::atexit([] {
            dizov::FileLoaderHolder::Destroy();
            zt::core::filesys::Manager::DestroyInstance();
            std::error_code ec;
            std::filesystem::remove_all(gDisc, ec);
        });
        return true;
    }();
    (void)up;
    return gDisc;
}

}  // namespace corvalo::fuzz
