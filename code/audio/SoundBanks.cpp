#include "code/audio/SoundBanks.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "audiocore/AudioCore.h"
#include "dizov/FileLoader.h"
#include "ztcore/ConsoleAddress.h"

namespace Dulk {

const InterfaceId kId_Start_up_Play_ctl_Fe{"Start_up_Play_ctl_Fe", 0x31EF, 0x747E};
ClassHandle gClass_Start_up_Play_ctl_FeHandle;

Result CacheHandlesCORVALO_FE() { return ClassHandle::Set(&gClass_Start_up_Play_ctl_FeHandle, kId_Start_up_Play_ctl_Fe); }
Result CacheHandlesInGameSFX() { return RESULT_OK; }

Class_Start_up_Play_ctl_Fe* Class_Start_up_Play_ctl_Fe::Create() {
    void* memory = System::Alloc(sizeof(Class_Start_up_Play_ctl_Fe));
    if (!memory) return nullptr;
    auto* object = new (memory) Class_Start_up_Play_ctl_Fe();
    if (Class::CreateInstance(&gClass_Start_up_Play_ctl_FeHandle, object->mData, &object->mpClass) < 0) {
        // A file subscribed after the handles were cached still binds.
        ClassHandle::Set(&gClass_Start_up_Play_ctl_FeHandle, kId_Start_up_Play_ctl_Fe);
        Class::CreateInstance(&gClass_Start_up_Play_ctl_FeHandle, object->mData, &object->mpClass);
    }
    return object;
}

void Class_Start_up_Play_ctl_Fe::Destroy(Class_Start_up_Play_ctl_Fe* object) {
    if (!object) return;
    if (object->mpClass) Class::Release(object->mpClass);
    object->~Class_Start_up_Play_ctl_Fe();
    System::Free(object);
}

}  // namespace Dulk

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
