#include "zt/audio/core/PlugIn.h"

#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"

namespace zt::audio::core {

PlugIn* PlugIn::CreateInstance(void* memory, Voice* voice, const PlugInDescRunTime* desc, const PlugInConfig1& config,
                               uint8_t inputChannels) {
    auto* base = new (memory) PlugIn();
    base->mpVoice = voice;
    base->mpPlugInDescRunTime = desc;
    base->mpSystemUseGetSystemAccessor = System::spInstance;
    base->mInputChannels = inputChannels;
    base->mOutputChannels = config.outputChannels;
    if (!desc->CreateInstance(memory, config.pConstructorParams)) {
        auto* plugIn = static_cast<PlugIn*>(memory);
        plugIn->ReleaseEvent();
        plugIn->~PlugIn();
        return nullptr;
    }
    return static_cast<PlugIn*>(memory);
}

namespace {

uint32_t SetAttributeHandler(Command* record) {
    auto* command = reinterpret_cast<SetAttributeCommand*>(record);
    static_cast<PlugIn*>(command->command.pObject)->mpAttribute[command->attribute].SetFloat(command->value);
    return sizeof(SetAttributeCommand);
}

}  // namespace

bool PlugIn::SetAttribute(int32_t index, float value) {
    auto* command = static_cast<SetAttributeCommand*>(mpSystemUseGetSystemAccessor->GetCommandSlot(sizeof(SetAttributeCommand)));
    if (!command) return false;
    *command = SetAttributeCommand{{&SetAttributeHandler, this}, index, value};
    return true;
}

void PlugIn::Event(uint32_t eventIndex, uint8_t* packed) {
    if (!packed) {
        Event1(eventIndex, nullptr);
        return;
    }
    const PlugInDescRunTime* desc = mpPlugInDescRunTime;
    const int32_t count = desc->pEventDescRunTime[eventIndex].numParameters;
    Param slots[256];
    const uint8_t* in = packed;
    for (int32_t i = 0; i < count && i < 256; ++i)
        ConvertOldParam(mpSystemUseGetSystemAccessor, PlugInRegistry::GetEventParameter(desc, eventIndex, uint32_t(i)), in,
                        &slots[i]);
    Event1(eventIndex, slots);
    uint8_t* out = packed;
    for (int32_t i = 0; i < count && i < 256; ++i)
        WriteOldParam(PlugInRegistry::GetEventParameter(desc, eventIndex, uint32_t(i)), out, slots[i]);
}

void PlugIn::DefaultAttributes(const PlugInDescRunTime* desc, Param* attributes) {
    InitParams(desc->numAttributes, desc->pParameterDescRunTime + desc->numConstructorParameters, attributes);
}

void PlugIn::SetDecay(float samples) {
    mpVoice->mDecaySamples += samples - mDecaySamples;
    mDecaySamples = samples;
}

void InitConstructorParams(System*, const PlugInDescRunTime* desc, Param* out) {
    InitParams(desc->numConstructorParameters, desc->pParameterDescRunTime, out);
}

void InitEventParams(System*, const PlugInDescRunTime* desc, uint32_t eventIndex, Param* out) {
    const int32_t count = desc->pEventDescRunTime[eventIndex].numParameters;
    if (count > 0) InitParams(count, PlugInRegistry::GetEventParameter(desc, eventIndex, 0), out);
}

}  // namespace zt::audio::core
