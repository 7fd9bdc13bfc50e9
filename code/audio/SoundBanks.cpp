#include "code/audio/SoundBanks.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "audiocore/AudioCore.h"
#include "dizov/FileLoader.h"
#include "thread/ThreadTypes.h"
#include "rod9/Mivo.h"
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

Qe::Allocator::ICoreAllocator* sRelocationAllocator = nullptr;
void* sRelocated = nullptr;

// Banks keep only their resident part and samples: the load-time tables stay behind.
void* RelocateBank(void*, uint32_t newSize, uint32_t) {
    sRelocated = sRelocationAllocator ? sRelocationAllocator->Alloc(newSize, "MIVO Bank", 1, 32, 0) : nullptr;
    return sRelocated;
}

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

int32_t SoundBanks::AddBank(const char* path) {
    Qe::Allocator::ICoreAllocator* allocator = AudioCore::GetAudioAllocator();
    Bank* slot = nullptr;
    for (Bank& b : mBanks)
        if (!b.memory && !slot) slot = &b;
    if (!slot || !allocator) return 0;
    uint32_t size = 0;
    void* image = Load(path, &size, allocator);
    if (!image) return 0;
    // The stream file beside the bank: ".abk" becomes ".ast".
    char stream[dizov::kMaxLoadPathLength + 1];
    std::snprintf(stream, sizeof(stream), "%s", path);
    const size_t length = std::strlen(stream);
    if (length > 4 && std::strcmp(stream + length - 4, ".abk") == 0) std::memcpy(stream + length - 4, ".ast", 4);
    sRelocationAllocator = allocator;
    sRelocated = nullptr;
    const int32_t handle = SNDMIVO_addmodulebank(image, size, stream, 0, &RelocateBank);
    allocator->Free(image, 0);
    if (handle <= 0) {
        if (sRelocated) allocator->Free(sRelocated, 0);
        return 0;
    }
    slot->memory = sRelocated;
    slot->handle = handle;
    slot->removing = false;
    return handle;
}

void SoundBanks::RemoveBank(int32_t handle) {
    for (Bank& b : mBanks)
        if (b.memory && b.handle == handle && !b.removing) {
            Rod9::Mivo::BeginRemoveModuleBank(handle);
            b.removing = true;
        }
}

bool SoundBanks::PollRemovals() {
    bool done = true;
    for (Bank& b : mBanks) {
        if (!b.memory || !b.removing) continue;
        // Freed only once the audio thread can no longer reach the bank.
        if (Rod9::Mivo::IsModuleBankRemoved(b.handle) == 1) {
            if (Qe::Allocator::ICoreAllocator* allocator = AudioCore::GetAudioAllocator()) allocator->Free(b.memory, 0);
            b = Bank{};
        } else {
            done = false;
        }
    }
    return done;
}

void SoundBanks::FinishRemovals() {
    // The output thread runs the removal commands every 8 ms; two seconds is far beyond that.
    for (int i = 0; i < 2000 && !PollRemovals(); ++i) Qe::Thread::ThreadSleep(1);
}

uint32_t SoundBanks::NumLoadedBanks() const {
    uint32_t n = 0;
    for (const Bank& b : mBanks) n += b.memory != nullptr;
    return n;
}

}  // namespace Vyk::Audio
