#pragma once
// The patch controller runtime: registered ".ptc" images, patch instances made from them, and the
// controller types (voice, snapshot) that drive each instance. An instance is one block: the
// Patch, its parameter storage (big-endian, as in the image), then per controller record an 8-byte
// word naming the controller type followed by that controller's instance; a zero word ends it.
// Not locked: instances are made, updated and released from one thread at a time.

#include <cstdint>

#include "audiocore/ztaudiocontroller/PatchBinary.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace zt::audio::controller {

class Patch;
class System;

struct ControllerDescriptor {
    const char* name;
    uint32_t (*pGetSizeFn)(const void* data);                              // bytes of one instance
    void (*pResolveFn)(System* system, PatchHeaderBinary* header, void* data);  // once per image
    int32_t (*pCreateInstanceFn)(Patch* patch, void* data, void* instance);
    int32_t (*pConstructFn)(Patch* patch, void* instance);
    const char* (*pGetNameFn)(const void* instance);
    uint32_t (*pUpdateFn)(Patch* patch, void* instance);  // the instance's bytes
    void (*pReleaseFn)(Patch* patch, void* instance);
    uint32_t guid;
    // Whether `size` bytes of record data hold a well-formed record that fits its image; run before
    // anything is resolved, so a refused image is left as it was.
    bool (*pCheckFn)(const PatchHeaderBinary* header, const void* data, uint32_t size);
};

enum Result : int32_t {
    kResultOk = 0,
    kResultNoMemory = -1,
    kResultNotFound = -2,
    kResultWrongType = -3,
    kResultMalformed = -4,  // an image refused at registration; nothing in it was written
    kResultFull = -5,
};

// An instance of a registered patch: its parameters and controllers.
class Patch {
public:
    int32_t Construct();  // every controller made live (voices built), in record order
    void Update();        // every controller's update, in record order
    void Release();       // controllers released, the block returned to the allocator
    void* GetController(uint32_t guid, const char* name) const;  // first match, or null
    int32_t GetParameterHandle(const char* name, uint8_t type, ParameterHandle* handle) const;

    // Typed accessors; a handle that failed to resolve (size 0) drops writes and reads 0, and
    // values wider than the handle's size are not copied.
    float GetFloat(ParameterHandle h) const;
    double GetDouble(ParameterHandle h) const;
    int32_t GetInt(ParameterHandle h) const;
    uint32_t GetPointer(ParameterHandle h) const;  // a console address
    void GetString(ParameterHandle h, char (&out)[kNameSize]) const;
    void SetFloat(ParameterHandle h, float value);
    void SetDouble(ParameterHandle h, double value);
    void SetInt(ParameterHandle h, int32_t value);
    void SetPointer(ParameterHandle h, uint32_t consoleAddress);
    void SetString(ParameterHandle h, const char* text);
    void GetGenericParameter(ParameterHandle h, void* out) const;  // storageSize bytes
    void SetGenericParameter(ParameterHandle h, const void* in);

    Patch* mpNext = nullptr;  // mPatchInstances
    Patch* mpPrev = nullptr;
    System* mpSystem = nullptr;
    PatchHeaderBinary* mpPatchHeaderBinary = nullptr;
    PatchControllerBinary* mpPatchControllerBinary = nullptr;  // the image's first record
    uint8_t* mpController = nullptr;  // the first controller word
    InterfaceHeaderBinary* mpInterfaceHeaderBinary = nullptr;
    uint8_t* mpInterfaceStorage = nullptr;
    uint8_t* mpGlobalInterfaceStorage = nullptr;
    uint32_t mBlockSize = 0;

private:
    uint8_t* At(ParameterHandle h, uint32_t bytes) const;  // null when the handle holds fewer bytes
};

class System {
public:
    static constexpr uint32_t kMaxControllerTypes = 9;  // slot 0 means "none"
    static constexpr uint32_t kMaxResolvedImages = 64;
    using RegistrationCallback = void (*)(const char* patchName, void* userData);

    int32_t Initialize(Qe::Allocator::ICoreAllocator* allocator);
    // 0, or kResultFull past nine types; a type already registered keeps its slot (0).
    int32_t RegisterController(const ControllerDescriptor& descriptor);
    // Checks the whole image against its size, resolves it once, links it. kResultMalformed for
    // an image outside console memory, short, inconsistent, or naming a controller or plug-in
    // nobody registered.
    int32_t RegisterPatch(void* image, uint32_t size);
    void UnregisterPatch(void* image);
    PatchHeaderBinary* GetPatchAssetHandle(const char* name) const;
    int32_t CreatePatch(const char* name, Patch** out);
    int32_t GetParameterHandle(const PatchHeaderBinary* header, const char* name, uint8_t type, ParameterHandle* handle) const;
    const ControllerDescriptor* GetDescriptor(uint32_t index) const;  // 1-based; null outside
    void SetGlobalPatch(Patch* patch) { mpGlobalPatch = patch; }
    void SetRegistrationCallback(RegistrationCallback fn, void* userData) {
        mpPatchRegistrationCallback = fn, mpPatchRegistrationCallbackUserData = userData;
    }
    Patch* GetFirstInstance() const { return mPatchInstances; }

    Qe::Allocator::ICoreAllocator* mpAllocator = nullptr;
    ControllerDescriptor mControllerDescriptor[kMaxControllerTypes + 1] = {};
    PatchHeaderBinary* mPatchRegistry = nullptr;  // linked through the images' headers
    Patch* mPatchInstances = nullptr;
    float mElapsedTime = -1.0f;  // seconds since the previous update; the patches' owner sets it
    Patch* mpGlobalPatch = nullptr;
    RegistrationCallback mpPatchRegistrationCallback = nullptr;
    void* mpPatchRegistrationCallbackUserData = nullptr;
    uint8_t mNumControllersRegistered = 0;

private:
    bool Check(const PatchHeaderBinary* header, uint32_t size) const;
    bool WasResolved(const void* image) const;
    const void* mResolved[kMaxResolvedImages] = {};
    uint32_t mNumResolved = 0;
};

// The interface block of an image, and its parameters and default storage.
InterfaceHeaderBinary* GetInterface(const PatchHeaderBinary* header);
InterfaceParameterBinary* GetInterfaceParameters(const PatchHeaderBinary* header);
uint8_t* GetDefaultStorage(const PatchHeaderBinary* header);
// Whether a fixed name field holds its terminator.
bool IsTerminated(const char* field, uint32_t size);

}  // namespace zt::audio::controller
