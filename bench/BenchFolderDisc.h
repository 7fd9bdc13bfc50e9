#pragma once
// What benches that read through the game's file loader share: a host folder as the disc, the
// drive, the file-system manager and the loader brought up over it, and taken down again.

#include <filesystem>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "ztfilesystem/FileSystem.h"

namespace corvalo::bench {

inline void MountFolderDisc(const std::filesystem::path& folder) {
    dizov::XAllocator::Instance();
    platform::dvd::SetDiscRoot(folder.string());
    DVDInit();
    zt::core::filesys::Options options;
    options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    zt::core::filesys::Manager::CreateInstance(options);
    dizov::FileLoaderHolder::Create(dizov::kMemCategory_System);
}

inline void UnmountFolderDisc() {
    dizov::FileLoaderHolder::Destroy();
    zt::core::filesys::Manager::DestroyInstance();
}

}  // namespace corvalo::bench
