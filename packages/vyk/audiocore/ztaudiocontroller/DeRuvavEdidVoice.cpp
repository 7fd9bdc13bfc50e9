#include "audiocore/ztaudiocontroller/DeRuvavEdidVoice.h"

#include <cstring>
#include <new>

#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "ztcore/ConsoleAddress.h"

namespace zt::audio::controller {

namespace core = zt::audio::core;

namespace {

constexpr uint32_t kSubMixGuid = FourCC("Sub0");

struct Locked {
    core::System* system;
    explicit Locked(core::System* s) : system(s) {
        if (system) system->Lock();
    }
    ~Locked() {
        if (system) system->Unlock();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// The parts of a voice record, laid out one after another.
struct Layout {
    DeRuvavEdidVoiceHeaderBinary* header;
    DeRuvavEdidVoicePlugInBinary* plugIns;
    DeRuvavEdidVoiceSendConnectionBinary* sends;
    DeRuvavEdidVoiceParameterMapBinary* map;
    uint32_t priority, channels, inputs, outputs, constructors;  // entries of each kind
    uint32_t Entries() const { return priority + channels + inputs + outputs + constructors; }
};

Layout Lay(const void* data) {
    Layout l{};
    l.header = static_cast<DeRuvavEdidVoiceHeaderBinary*>(const_cast<void*>(data));
    l.plugIns = reinterpret_cast<DeRuvavEdidVoicePlugInBinary*>(l.header + 1);
    l.sends = reinterpret_cast<DeRuvavEdidVoiceSendConnectionBinary*>(l.plugIns + l.header->numPlugIns);
    l.map = reinterpret_cast<DeRuvavEdidVoiceParameterMapBinary*>(l.sends + l.header->numSendConnections);
    l.priority = l.header->priorityUpdate != 0 ? 1 : 0;
    l.channels = l.header->numChannelParameters;
    l.inputs = l.header->numInputParameters;
    l.outputs = l.header->numOutputParameters;
    l.constructors = l.header->numConstructorParameters;
    return l;
}

const core::PlugInDescRunTime* FindPlugIn(uint32_t guid) {
    core::System* system = core::System::spInstance;
    if (!system) return nullptr;
    Locked lock(system);
    core::PlugInRegistry* registry = system->GetPlugInRegistry();
    return registry ? registry->GetPlugInHandle(guid) : nullptr;
}

}  // namespace

const ControllerDescriptor& DeRuvavEdidVoice::GetDescriptor() {
    static const ControllerDescriptor sDescriptor = {"DeRuvavEdid Voice", &GetSize, &Resolve,  &CreateInstance,
                                                     &Construct,          &GetName, &Update,   &Release,
                                                     kVoiceControllerGuid, &Check};
    return sDescriptor;
}

uint32_t DeRuvavEdidVoice::GetSize(const void*) { return sizeof(DeRuvavEdidVoice); }

// Counts, indices and sizes against the record and the registered plug-ins, in 64-bit sums.
bool DeRuvavEdidVoice::Check(const PatchHeaderBinary*, const void* data, uint32_t size) {
    if (size < sizeof(DeRuvavEdidVoiceHeaderBinary)) return false;
    const Layout l = Lay(data);
    const DeRuvavEdidVoiceHeaderBinary& h = *l.header;
    if (!IsTerminated(h.name, kNameSize) || h.numPlugIns == 0 || h.numPlugIns > kMaxPlugIns || h.priorityUpdate > 2) return false;
    const uint64_t needed = sizeof(DeRuvavEdidVoiceHeaderBinary) + uint64_t(sizeof(DeRuvavEdidVoicePlugInBinary)) * h.numPlugIns +
                            uint64_t(sizeof(DeRuvavEdidVoiceSendConnectionBinary)) * h.numSendConnections +
                            uint64_t(sizeof(DeRuvavEdidVoiceParameterMapBinary)) * l.Entries();
    if (needed > size) return false;
    const core::PlugInDescRunTime* descs[kMaxPlugIns];
    uint32_t fromParameter = 0, constructors = 0, slots = 0;
    for (uint32_t i = 0; i < h.numPlugIns; ++i) {
        const DeRuvavEdidVoicePlugInBinary& p = l.plugIns[i];
        descs[i] = FindPlugIn(p.guid);
        if (!descs[i] || p.numConstructorParameters > descs[i]->numConstructorParameters) return false;
        if (p.numOutputChannels == kChannelsFromParameter) ++fromParameter;
        constructors += p.numConstructorParameters;
        // A plug-in with constructor entries takes all its descriptor's slots; a first sub-mix
        // takes the voice's name in a block of its own.
        if (p.numConstructorParameters > 0 && !(i == 0 && p.guid == kSubMixGuid)) slots += descs[i]->numConstructorParameters;
    }
    if (fromParameter != h.numChannelParameters || constructors != h.numConstructorParameters || slots > kMaxConstructorSlots)
        return false;
    for (uint32_t i = 0; i < h.numSendConnections; ++i)
        if (l.sends[i].sendIndex >= h.numPlugIns || !IsTerminated(l.sends[i].subMixName, sizeof l.sends[i].subMixName)) return false;
    uint32_t e = 0;
    for (; e < l.Entries(); ++e) {
        const DeRuvavEdidVoiceParameterMapBinary& m = l.map[e];
        if (!IsTerminated(m.name, kNameSize) || m.type >= kNumTypes) return false;
        const bool attributeEntry = e >= l.priority + l.channels && e < l.priority + l.channels + l.inputs + l.outputs;
        if (attributeEntry && (m.plugInIndex >= h.numPlugIns || m.attribute >= descs[m.plugInIndex]->numAttributes)) return false;
    }
    // Constructor entries: grouped by plug-in in chain order, each index inside its descriptor.
    e = l.priority + l.channels + l.inputs + l.outputs;
    for (uint32_t i = 0; i < h.numPlugIns; ++i)
        for (uint32_t k = 0; k < l.plugIns[i].numConstructorParameters; ++k, ++e)
            if (l.map[e].plugInIndex != i || l.map[e].attribute >= descs[i]->numConstructorParameters) return false;
    return true;
}

void DeRuvavEdidVoice::Resolve(System* system, PatchHeaderBinary* header, void* data) {
    const Layout l = Lay(data);
    for (uint32_t e = 0; e < l.Entries(); ++e)
        system->GetParameterHandle(header, l.map[e].name, l.map[e].type, &l.map[e].parameterHandle);
}

int32_t DeRuvavEdidVoice::CreateInstance(Patch*, void* data, void* instance) {
    auto* self = new (instance) DeRuvavEdidVoice();
    const Layout l = Lay(data);
    self->mpDeRuvavEdidVoiceHeaderBinary = l.header;
    self->mpParameterMapBinaryArray = l.map;
    self->mpZtacSystem = core::System::spInstance;
    return 0;
}

bool DeRuvavEdidVoice::FillConfigs(Patch* patch, core::PlugInConfig1* configs, core::Param* slots, core::Param* subMixName) const {
    const Layout l = Lay(mpDeRuvavEdidVoiceHeaderBinary);
    core::PlugInRegistry* registry = mpZtacSystem->GetPlugInRegistry();
    const DeRuvavEdidVoiceParameterMapBinary* channel = l.map + l.priority;
    const DeRuvavEdidVoiceParameterMapBinary* constructor = l.map + l.priority + l.channels + l.inputs + l.outputs;
    uint32_t nextSlot = 0;
    uint8_t running = kChannelsKeep;  // a first plug-in that keeps the count has none to keep
    for (uint32_t i = 0; i < l.header->numPlugIns; ++i) {
        const DeRuvavEdidVoicePlugInBinary& record = l.plugIns[i];
        core::PlugInConfig1& c = configs[i];
        c.plugInHandle = registry ? registry->GetPlugInHandle(record.guid) : nullptr;
        if (!c.plugInHandle) return false;  // unregistered since the image was checked
        c.pConstructorParams = nullptr;
        if (i == 0 && record.guid == kSubMixGuid) {
            core::InitConstructorParams(mpZtacSystem, c.plugInHandle, subMixName);
            subMixName[0].SetPString(l.header->name);  // sends find the sub-mix by its voice's name
            c.pConstructorParams = subMixName;
            constructor += record.numConstructorParameters;
        } else if (record.numConstructorParameters > 0) {
            core::Param* block = slots + nextSlot;
            nextSlot += c.plugInHandle->numConstructorParameters;
            core::InitConstructorParams(mpZtacSystem, c.plugInHandle, block);
            for (uint32_t k = 0; k < record.numConstructorParameters; ++k, ++constructor) {
                core::Param& slot = block[constructor->attribute];
                switch (constructor->type) {
                    case kTypeFloat: slot.SetFloat(patch->GetFloat(constructor->parameterHandle)); break;
                    case kTypeDouble: slot.SetDouble(patch->GetDouble(constructor->parameterHandle)); break;
                    case kTypePointer: slot.SetPointer(zt::core::FromConsoleAddress(patch->GetPointer(constructor->parameterHandle))); break;
                    default: break;
                }
            }
            c.pConstructorParams = block;
        }
        if (record.numOutputChannels == kChannelsFromParameter) {
            running = uint8_t(patch->GetInt((channel++)->parameterHandle));
        } else if (record.numOutputChannels != kChannelsKeep) {
            running = record.numOutputChannels;
        }
        c.outputChannels = running;
    }
    return true;
}

int32_t DeRuvavEdidVoice::Construct(Patch* patch, void* instance) {
    auto* self = static_cast<DeRuvavEdidVoice*>(instance);
    if (self->mpZtacVoice || !self->mpZtacSystem) return self->mpZtacVoice ? 0 : -1;
    Locked lock(self->mpZtacSystem);
    const Layout l = Lay(self->mpDeRuvavEdidVoiceHeaderBinary);
    core::PlugInConfig1 configs[kMaxPlugIns];
    core::Param slots[kMaxConstructorSlots];
    core::Param subMixName[kMaxEventParams];
    if (!self->FillConfigs(patch, configs, slots, subMixName)) return -1;
    core::Voice* voice = core::Voice::CreateInstanceBody(self->mpZtacSystem, l.header->processingStage, l.header->numPlugIns, configs, false);
    if (!voice) return -1;
    self->mpZtacVoice = voice;
    self->mpPlugInPtrs = voice->mpPlugIns;
    voice->mpName = l.header->name;
    self->SetPriority(patch, 1);
    for (uint32_t s = 0; s < l.header->numSendConnections; ++s) {
        core::PlugIn* send = voice->GetPlugIn(l.sends[s].sendIndex);
        const core::PlugInDescRunTime* desc = send->mpPlugInDescRunTime;
        if (desc->numEvents < 2 || desc->pEventDescRunTime[1].numParameters > int32_t(kMaxEventParams)) continue;
        core::Param params[kMaxEventParams];
        core::InitEventParams(self->mpZtacSystem, desc, 1, params);
        params[0].SetPString(l.sends[s].subMixName);
        send->Event1(1, params);
    }
    return 0;
}

void DeRuvavEdidVoice::SetPriority(Patch* patch, uint8_t level) {
    if (mpDeRuvavEdidVoiceHeaderBinary->priorityUpdate < level || !mpZtacVoice) return;
    mpZtacVoice->SetPriority(patch->GetFloat(mpParameterMapBinaryArray[0].parameterHandle));
}

const char* DeRuvavEdidVoice::GetName(const void* instance) {
    return static_cast<const DeRuvavEdidVoice*>(instance)->mpDeRuvavEdidVoiceHeaderBinary->name;
}

uint32_t DeRuvavEdidVoice::Update(Patch* patch, void* instance) {
    auto* self = static_cast<DeRuvavEdidVoice*>(instance);
    if (!self->mpZtacVoice) return sizeof(DeRuvavEdidVoice);
    Locked lock(self->mpZtacSystem);
    const Layout l = Lay(self->mpDeRuvavEdidVoiceHeaderBinary);
    self->SetPriority(patch, 2);
    const DeRuvavEdidVoiceParameterMapBinary* entry = l.map + l.priority + l.channels;
    for (uint32_t i = 0; i < l.inputs; ++i, ++entry)
        self->mpPlugInPtrs[entry->plugInIndex]->SetAttribute(entry->attribute, patch->GetFloat(entry->parameterHandle));
    for (uint32_t i = 0; i < l.outputs; ++i, ++entry) {
        const core::PlugIn* plugIn = self->mpPlugInPtrs[entry->plugInIndex];
        if (entry->type == kTypeFloat) {
            float value;
            plugIn->GetAttribute(entry->attribute, &value);
            patch->SetFloat(entry->parameterHandle, value);
        } else {
            double value;
            plugIn->GetAttribute(entry->attribute, &value);
            patch->SetDouble(entry->parameterHandle, value);
        }
    }
    return sizeof(DeRuvavEdidVoice);
}

void DeRuvavEdidVoice::Release(Patch*, void* instance) {
    auto* self = static_cast<DeRuvavEdidVoice*>(instance);
    if (!self->mpZtacVoice) return;
    Locked lock(self->mpZtacSystem);
    self->mpZtacVoice->Release();
    self->mpZtacVoice = nullptr;
    self->mpPlugInPtrs = nullptr;
}

}  // namespace zt::audio::controller
