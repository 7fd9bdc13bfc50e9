#pragma once
// The voice controller (ACV0): builds one engine voice from a patch's plug-in list, names it,
// connects its sends, and on every update pushes parameters to plug-in attributes and reads
// attributes back. Every engine call is made under the engine's (recursive) system lock.

#include <cstdint>

#include "audiocore/ztaudiocontroller/System.h"

namespace zt::audio::core {
class PlugIn;
struct Param;
struct PlugInConfig1;
class System;
class Voice;
}  // namespace zt::audio::core

namespace zt::audio::controller {

class DeRuvavEdidVoice {
public:
    static constexpr uint32_t kMaxPlugIns = 32;
    static constexpr uint32_t kMaxConstructorSlots = 80;  // shared by all plug-ins of a voice

    static const ControllerDescriptor& GetDescriptor();
    static uint32_t GetSize(const void* data);
    static bool Check(const PatchHeaderBinary* header, const void* data, uint32_t size);
    static void Resolve(System* system, PatchHeaderBinary* header, void* data);
    static int32_t CreateInstance(Patch* patch, void* data, void* instance);
    static int32_t Construct(Patch* patch, void* instance);
    static const char* GetName(const void* instance);
    static uint32_t Update(Patch* patch, void* instance);
    static void Release(Patch* patch, void* instance);

    zt::audio::core::Voice* GetZtVoice() const { return mpZtacVoice; }
    // The engine configuration of each plug-in (channel counts, constructor parameters in `slots`,
    // a first sub-mix's name block in `subMixName`); false when a plug-in is not registered.
    bool FillConfigs(Patch* patch, zt::audio::core::PlugInConfig1* configs, zt::audio::core::Param* slots,
                     zt::audio::core::Param* subMixName) const;
    static constexpr uint32_t kMaxEventParams = 16;

    DeRuvavEdidVoiceHeaderBinary* mpDeRuvavEdidVoiceHeaderBinary = nullptr;
    DeRuvavEdidVoiceParameterMapBinary* mpParameterMapBinaryArray = nullptr;
    zt::audio::core::System* mpZtacSystem = nullptr;
    zt::audio::core::Voice* mpZtacVoice = nullptr;  // null until constructed
    zt::audio::core::PlugIn** mpPlugInPtrs = nullptr;

private:
    void SetPriority(Patch* patch, uint8_t level);
};

}  // namespace zt::audio::controller
