#include "tools/cli/ToolDisc.h"

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "ztfilesystem/FileSystem.h"

namespace corvalo::tools {

bool OpenToolDisc(const char* root) {
    static bool open = false;
    platform::dvd::SetDiscRoot(root);
    if (open) return true;
    dizov::XAllocator::Instance();
    DVDInit();
    zt::core::filesys::Options options;
    options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    zt::core::filesys::Manager::CreateInstance(options);
    open = dizov::FileLoaderHolder::Create(dizov::kMemCategory_System) != nullptr;
    return open;
}

}  // namespace corvalo::tools
