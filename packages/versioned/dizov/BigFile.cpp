#include "dizov/BigFile.h"

#include <new>

#include "TwMalloc/ICoreAllocator.h"

namespace dizov {

zt::core::BigHandler* BigFile::msHandler = nullptr;
zt::core::filesys::Device* BigFile::msDevice = nullptr;
Qe::Allocator::ICoreAllocator* BigFile::msAllocator = nullptr;

bool BigFile::Create(Qe::Allocator::ICoreAllocator* allocator) {
    if (msHandler) return true;
    auto* manager = zt::core::filesys::Manager::GetInstance();
    if (!manager) return false;
    msAllocator = allocator ? allocator : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    // The category allocator's allocator-taking operator new does not exist yet; this is the
    // same request made directly.
    void* memory = msAllocator->Alloc(sizeof(zt::core::BigHandler), "zt::core::BigHandler", Qe::Allocator::MEM_PERM, 16);
    if (!memory) return false;
    auto* handler = new (memory) zt::core::BigHandler(msAllocator);
    zt::core::filesys::Device* device = manager->RegisterDevice(handler, 1);
    if (!device) {
        handler->~BigHandler();
        msAllocator->Free(memory, sizeof(zt::core::BigHandler));
        return false;
    }
    msHandler = handler;
    msDevice = device;
    manager->AddSearchLocation("big:", 0);
    return true;
}

bool BigFile::Mount(const char* path, uint32_t flag) {
    UnMount();
    if (!msHandler) return false;
    mHandle = msHandler->AddArchiveFromFile(path, flag != 0 ? zt::core::BigHandler::kFlagSideHeader : 0);
    return mHandle != nullptr;
}

void BigFile::UnMount() {
    if (!mHandle) return;
    if (msHandler) msHandler->RemoveArchive(mHandle);
    mHandle = nullptr;
}

}  // namespace dizov
