#include "audiocore/ztaudiocontroller/System.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "ztcore/ConsoleAddress.h"

namespace zt::audio::controller {

namespace {

constexpr uint32_t kHeaderSize = sizeof(PatchHeaderBinary);
constexpr uint32_t kWordSize = 8;  // a controller word: the type's index, kept 8-aligned

constexpr uint32_t Align8(uint64_t n) { return uint32_t((n + 7) & ~uint64_t(7)); }

// Bytes of a value of each type; strings take up to their field.
constexpr uint8_t kTypeSizes[kNumTypes] = {4, 8, 4, kNameSize, 4};

const char* StubGetName(const void*) { return ""; }
int32_t StubConstruct(Patch*, void*) { return 0; }
void StubRelease(Patch*, void*) {}

// A big-endian value at p (unaligned); null reads 0 and drops the write.
template <class T>
T LoadAt(const uint8_t* p) {
    be<T> v = T(0);
    if (p) std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T>
void StoreAt(uint8_t* p, T value) {
    const be<T> v = value;
    if (p) std::memcpy(p, &v, sizeof(T));
}

uint32_t LoadIndex(const uint8_t* word) { return LoadAt<uint32_t>(word); }

void StoreIndex(uint8_t* word, uint32_t index) {
    StoreAt(word, index);
    std::memset(word + 4, 0, 4);
}

PatchControllerBinary* FirstRecord(const PatchHeaderBinary* header) {
    auto* base = reinterpret_cast<uint8_t*>(const_cast<PatchHeaderBinary*>(header));
    return reinterpret_cast<PatchControllerBinary*>(base + kHeaderSize + header->interfaceSize);
}

PatchControllerBinary* NextRecord(PatchControllerBinary* record) {
    return reinterpret_cast<PatchControllerBinary*>(reinterpret_cast<uint8_t*>(record) + record->size);
}

int32_t FindParameter(const PatchHeaderBinary* header, const char* name, uint8_t type, ParameterHandle* handle) {
    const InterfaceHeaderBinary* block = GetInterface(header);
    if (!block) return kResultNotFound;
    const InterfaceParameterBinary* params = GetInterfaceParameters(header);
    for (uint32_t i = 0; i < block->numParameters; ++i) {
        if (std::strncmp(params[i].name, name, kNameSize) != 0) continue;
        if (params[i].type != type) return kResultWrongType;
        handle->storageOffset = params[i].storageOffset;
        handle->storageSize = params[i].typeSize;
        return kResultOk;
    }
    return kResultNotFound;
}

}  // namespace

bool IsTerminated(const char* field, uint32_t size) { return std::memchr(field, 0, size) != nullptr; }

InterfaceHeaderBinary* GetInterface(const PatchHeaderBinary* header) {
    if (header->interfaceSize < sizeof(InterfaceHeaderBinary)) return nullptr;
    auto* base = reinterpret_cast<uint8_t*>(const_cast<PatchHeaderBinary*>(header));
    return reinterpret_cast<InterfaceHeaderBinary*>(base + kHeaderSize);
}

InterfaceParameterBinary* GetInterfaceParameters(const PatchHeaderBinary* header) {
    return reinterpret_cast<InterfaceParameterBinary*>(reinterpret_cast<uint8_t*>(GetInterface(header)) + 4);
}

uint8_t* GetDefaultStorage(const PatchHeaderBinary* header) {
    InterfaceHeaderBinary* block = GetInterface(header);
    return reinterpret_cast<uint8_t*>(block) + 4 + sizeof(InterfaceParameterBinary) * block->numParameters;
}

int32_t System::Initialize(Qe::Allocator::ICoreAllocator* allocator) {
    mpAllocator = allocator;
    return kResultOk;
}

int32_t System::RegisterController(const ControllerDescriptor& descriptor) {
    for (uint32_t i = 1; i <= mNumControllersRegistered; ++i)
        if (mControllerDescriptor[i].guid == descriptor.guid) return kResultOk;
    if (mNumControllersRegistered >= kMaxControllerTypes) return kResultFull;
    ControllerDescriptor& d = mControllerDescriptor[++mNumControllersRegistered];
    d = descriptor;
    if (!d.pGetNameFn) d.pGetNameFn = &StubGetName;
    if (!d.pConstructFn) d.pConstructFn = &StubConstruct;
    if (!d.pReleaseFn) d.pReleaseFn = &StubRelease;
    return kResultOk;
}

const ControllerDescriptor* System::GetDescriptor(uint32_t index) const {
    return index >= 1 && index <= mNumControllersRegistered ? &mControllerDescriptor[index] : nullptr;
}

bool System::WasResolved(const void* image) const {
    return std::find(mResolved, mResolved + mNumResolved, image) != mResolved + mNumResolved;
}

// Every size, count and offset in 64-bit sums against the image's bytes, before anything is written.
bool System::Check(const PatchHeaderBinary* header, uint32_t size) const {
    if (size < kHeaderSize || header->resolved != 0 || !IsTerminated(header->name, kNameSize)) return false;
    // The controller records are read in place: they must start on a word, as the image must.
    if (reinterpret_cast<uintptr_t>(header) % 4 != 0 || header->interfaceSize % 4 != 0) return false;
    const uint64_t interfaceEnd = uint64_t(kHeaderSize) + header->interfaceSize;
    if (interfaceEnd > size) return false;
    if (const InterfaceHeaderBinary* block = GetInterface(header)) {
        const uint64_t needed = 4 + uint64_t(sizeof(InterfaceParameterBinary)) * block->numParameters + block->parameterStorageSize;
        if (needed > header->interfaceSize) return false;
        const InterfaceParameterBinary* params = GetInterfaceParameters(header);
        for (uint32_t i = 0; i < block->numParameters; ++i) {
            const InterfaceParameterBinary& p = params[i];
            if (p.type >= kNumTypes || !IsTerminated(p.name, kNameSize)) return false;
            const uint32_t bytes = p.type == kTypePointer ? 4 : p.typeSize;
            if (bytes == 0 || bytes > kTypeSizes[p.type] || (p.type != kTypeString && bytes != kTypeSizes[p.type])) return false;
            if (uint64_t(p.storageOffset) + bytes > block->parameterStorageSize) return false;
        }
    } else if (header->interfaceSize != 0) {
        return false;
    }
    const auto* base = reinterpret_cast<const uint8_t*>(header);
    uint64_t at = interfaceEnd;
    for (;;) {
        if (at + 4 > size) return false;
        const auto* record = reinterpret_cast<const PatchControllerBinary*>(base + at);
        if (record->guid == 0) return true;
        if (at + sizeof(PatchControllerBinary) > size || record->size < sizeof(PatchControllerBinary) ||
            at + record->size > size || record->size % 4 != 0)
            return false;
        const ControllerDescriptor* type = nullptr;
        for (uint32_t i = 1; i <= mNumControllersRegistered; ++i)
            if (mControllerDescriptor[i].guid == record->guid) type = &mControllerDescriptor[i];
        if (!type) return false;  // a record no type could ever run
        if (type->pCheckFn && !type->pCheckFn(header, record + 1, record->size - uint32_t(sizeof(PatchControllerBinary))))
            return false;
        at += record->size;
    }
}

int32_t System::RegisterPatch(void* image, uint32_t size) {
    auto* header = static_cast<PatchHeaderBinary*>(image);
    // The registry links images through console addresses.
    if (!header || !zt::core::IsInConsoleMemory(image, size)) return kResultMalformed;
    const bool again = header->resolved == 1 && WasResolved(image);
    if (!again) {
        if (mNumResolved >= kMaxResolvedImages) return kResultFull;
        if (!Check(header, size)) return kResultMalformed;
        if (InterfaceHeaderBinary* block = GetInterface(header)) {
            InterfaceParameterBinary* params = GetInterfaceParameters(header);
            for (uint32_t i = 0; i < block->numParameters; ++i)
                if (params[i].type == kTypePointer) params[i].typeSize = 4;
        }
        for (PatchControllerBinary* r = FirstRecord(header); r->guid != 0; r = NextRecord(r)) {
            uint32_t index = 0;
            for (uint32_t i = 1; i <= mNumControllersRegistered; ++i)
                if (mControllerDescriptor[i].guid == r->guid) index = i;
            r->guid = index;
            if (mControllerDescriptor[index].pResolveFn) mControllerDescriptor[index].pResolveFn(this, header, r + 1);
        }
        header->resolved = 1;
        mResolved[mNumResolved++] = image;
    }
    // Linked once: a second registration of a linked image must not close the list into a loop.
    PatchHeaderBinary* last = nullptr;
    bool linked = false;
    for (PatchHeaderBinary* p = mPatchRegistry; p; p = p->next.get()) {
        if (p == header) linked = true;
        last = p;
    }
    if (!linked) {
        header->next = nullptr;
        if (last) last->next = header;
        else mPatchRegistry = header;
    }
    if (mpPatchRegistrationCallback) mpPatchRegistrationCallback(header->name, mpPatchRegistrationCallbackUserData);
    return kResultOk;
}

void System::UnregisterPatch(void* image) {
    auto* header = static_cast<PatchHeaderBinary*>(image);
    PatchHeaderBinary* previous = nullptr;
    for (PatchHeaderBinary* p = mPatchRegistry; p; previous = p, p = p->next.get()) {
        if (p != header) continue;
        if (previous) previous->next = p->next.get();
        else mPatchRegistry = p->next.get();
        p->next = nullptr;
        break;
    }
    // The memory may be reused for another image, which must then be checked again.
    auto* end = std::remove(mResolved, mResolved + mNumResolved, static_cast<const void*>(image));
    mNumResolved = uint32_t(end - mResolved);
}

PatchHeaderBinary* System::GetPatchAssetHandle(const char* name) const {
    for (PatchHeaderBinary* p = mPatchRegistry; p; p = p->next.get())
        if (std::strncmp(p->name, name, kNameSize) == 0) return p;
    return nullptr;
}

int32_t System::GetParameterHandle(const PatchHeaderBinary* header, const char* name, uint8_t type,
                                   ParameterHandle* handle) const {
    // A failed handle holds no bytes: writes through it are dropped and reads give 0.
    handle->storageOffset = 0;
    handle->storageSize = 0;
    handle->isGlobal = 0;
    const int32_t local = FindParameter(header, name, type, handle);
    if (local != kResultNotFound || !mpGlobalPatch) return local;
    const int32_t global = FindParameter(mpGlobalPatch->mpPatchHeaderBinary, name, type, handle);
    if (global == kResultOk) handle->isGlobal = 1;
    return global;
}

int32_t System::CreatePatch(const char* name, Patch** out) {
    *out = nullptr;
    PatchHeaderBinary* header = GetPatchAssetHandle(name);
    if (!header) return kResultNotFound;
    const InterfaceHeaderBinary* block = GetInterface(header);
    const uint32_t storageSize = block ? uint32_t(block->parameterStorageSize) : 0u;
    uint64_t size = Align8(sizeof(Patch)) + Align8(storageSize);
    for (PatchControllerBinary* r = FirstRecord(header); r->guid != 0; r = NextRecord(r))
        size += kWordSize + Align8(mControllerDescriptor[r->guid].pGetSizeFn(r + 1));
    size += kWordSize;
    if (!mpAllocator || size > UINT32_MAX) return kResultNoMemory;
    void* memory = mpAllocator->Alloc(size_t(size), header->name, 0, 16, 0);
    if (!memory) return kResultNoMemory;
    std::memset(memory, 0, size_t(size));
    auto* patch = new (memory) Patch();
    auto* bytes = static_cast<uint8_t*>(memory);
    patch->mpSystem = this;
    patch->mBlockSize = uint32_t(size);
    patch->mpInterfaceHeaderBinary = GetInterface(header);
    patch->mpInterfaceStorage = bytes + Align8(sizeof(Patch));
    if (storageSize) std::memcpy(patch->mpInterfaceStorage, GetDefaultStorage(header), storageSize);
    patch->mpGlobalInterfaceStorage = mpGlobalPatch ? mpGlobalPatch->mpInterfaceStorage : nullptr;
    patch->mpPatchHeaderBinary = header;
    patch->mpPatchControllerBinary = FirstRecord(header);
    patch->mpController = patch->mpInterfaceStorage + Align8(storageSize);
    uint8_t* word = patch->mpController;
    for (PatchControllerBinary* r = FirstRecord(header); r->guid != 0; r = NextRecord(r)) {
        const ControllerDescriptor& type = mControllerDescriptor[r->guid];
        StoreIndex(word, r->guid);
        type.pCreateInstanceFn(patch, r + 1, word + kWordSize);
        word += kWordSize + Align8(type.pGetSizeFn(r + 1));
    }
    StoreIndex(word, 0);
    patch->mpNext = mPatchInstances;
    if (mPatchInstances) mPatchInstances->mpPrev = patch;
    mPatchInstances = patch;
    *out = patch;
    return kResultOk;
}

// Calls fn(type, record data, instance) for each controller of the patch, in record order.
template <class Fn>
void ForEachController(const Patch* patch, Fn&& fn) {
    uint8_t* word = patch->mpController;
    for (PatchControllerBinary* r = patch->mpPatchControllerBinary; r->guid != 0; r = NextRecord(r)) {
        const ControllerDescriptor& type = *patch->mpSystem->GetDescriptor(r->guid);
        fn(type, r + 1, word + kWordSize);
        word += kWordSize + Align8(type.pGetSizeFn(r + 1));
    }
}

int32_t Patch::Construct() {
    int32_t result = kResultOk;
    ForEachController(this, [&](const ControllerDescriptor& type, void*, void* instance) {
        if (type.pConstructFn(this, instance) != 0) result = kResultNoMemory;
    });
    return result;
}

void Patch::Update() {
    for (uint8_t* word = mpController; uint32_t index = LoadIndex(word);) {
        const ControllerDescriptor* type = mpSystem->GetDescriptor(index);
        word += kWordSize + Align8(type->pUpdateFn ? type->pUpdateFn(this, word + kWordSize) : 0);
    }
}

void Patch::Release() {
    System* system = mpSystem;
    if (mpPrev) mpPrev->mpNext = mpNext;
    else system->mPatchInstances = mpNext;
    if (mpNext) mpNext->mpPrev = mpPrev;
    ForEachController(this, [&](const ControllerDescriptor& type, void*, void* instance) { type.pReleaseFn(this, instance); });
    const uint32_t size = mBlockSize;
    this->~Patch();
    system->mpAllocator->Free(this, size);
}

void* Patch::GetController(uint32_t guid, const char* name) const {
    void* found = nullptr;
    ForEachController(this, [&](const ControllerDescriptor& type, void*, void* instance) {
        if (!found && type.guid == guid && std::strncmp(type.pGetNameFn(instance), name, kNameSize) == 0) found = instance;
    });
    return found;
}

int32_t Patch::GetParameterHandle(const char* name, uint8_t type, ParameterHandle* handle) const {
    return mpSystem->GetParameterHandle(mpPatchHeaderBinary, name, type, handle);
}

uint8_t* Patch::At(ParameterHandle h, uint32_t bytes) const {
    uint8_t* storage = h.isGlobal ? mpGlobalInterfaceStorage : mpInterfaceStorage;
    if (!storage || h.storageSize < bytes) return nullptr;
    return storage + h.storageOffset;
}

float Patch::GetFloat(ParameterHandle h) const { return LoadAt<float>(At(h, 4)); }
double Patch::GetDouble(ParameterHandle h) const { return LoadAt<double>(At(h, 8)); }
int32_t Patch::GetInt(ParameterHandle h) const { return LoadAt<int32_t>(At(h, 4)); }
uint32_t Patch::GetPointer(ParameterHandle h) const { return LoadAt<uint32_t>(At(h, 4)); }

void Patch::GetString(ParameterHandle h, char (&out)[kNameSize]) const {
    std::memset(out, 0, kNameSize);
    if (const uint8_t* p = At(h, 1)) std::memcpy(out, p, std::min<uint32_t>(h.storageSize, kNameSize - 1));
}

void Patch::SetFloat(ParameterHandle h, float value) { StoreAt(At(h, 4), value); }
void Patch::SetDouble(ParameterHandle h, double value) { StoreAt(At(h, 8), value); }
void Patch::SetInt(ParameterHandle h, int32_t value) { StoreAt(At(h, 4), value); }
void Patch::SetPointer(ParameterHandle h, uint32_t consoleAddress) { StoreAt(At(h, 4), consoleAddress); }

void Patch::SetString(ParameterHandle h, const char* text) {
    uint8_t* p = At(h, 1);
    if (!p) return;
    // Cut to the field and always terminated.
    const size_t n = std::min<size_t>(std::strlen(text), h.storageSize - 1u);
    std::memset(p, 0, h.storageSize);
    std::memcpy(p, text, n);
}

void Patch::GetGenericParameter(ParameterHandle h, void* out) const {
    if (const uint8_t* p = At(h, 1)) std::memcpy(out, p, h.storageSize);
}

void Patch::SetGenericParameter(ParameterHandle h, const void* in) {
    if (uint8_t* p = At(h, 1)) std::memcpy(p, in, h.storageSize);
}

}  // namespace zt::audio::controller
