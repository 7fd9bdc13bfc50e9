#include "code/audio/SoundBanks.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "audiocore/AudioCore.h"
#include "dizov/FileLoader.h"
#include "ztcore/ConsoleAddress.h"

namespace Vyk::Audio {

namespace {

void* Load(const char* path, uint32_t* size, Qe::Allocator::ICoreAllocator* allocator) {
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    if (!loader || !allocator) return nullptr;
    void* data = loader->SyncLoad(path, size, 1, 32, allocator);
    if (data && !zt::core::IsInConsoleMemory(data, *size)) {
        allocator->Free(data, 0);
        return nullptr;
    }
    return data;
}

}  // namespace

bool SoundBanks::LoadInterfaceFile(const char* path) {
    Qe::Allocator::ICoreAllocator* allocator = AudioCore::GetAudioAllocator();
    if (mNumInterfaceFiles == kMaxInterfaceFiles) return false;
    uint32_t size = 0;
    void* file = Load(path, &size, allocator);
    if (!file) return false;
    if (Dulk::System::Subscribe(file, size) != Dulk::RESULT_OK) {
        allocator->Free(file, 0);
        return false;
    }
    mInterfaceFiles[mNumInterfaceFiles++] = file;
    return true;
}

}  // namespace Vyk::Audio
