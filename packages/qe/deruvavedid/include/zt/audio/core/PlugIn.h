#pragma once
// Plug-ins: one link of a voice's chain. Each class is described by a static run-time descriptor
// that names it by FourCC and holds its function table and parameter defaults.

#include <cstdint>
#include <new>

#include "zt/audio/core/Lists.h"
#include "zt/audio/core/Param.h"
#include "zt/audio/core/System.h"

namespace zt::audio::core {

class Mixer;
class PlugIn;
class System;
class Voice;
struct PlugInDescRunTime;

enum BufferStatus : int32_t {
    BUFFERSTATUS_UNAVAILABLE = 0,
    BUFFERSTATUS_AVAILABLE = 1,
};

struct PlugInConfig1 {
    const Param* pConstructorParams;  // null: the registered defaults
    const PlugInDescRunTime* plugInHandle;
    uint8_t outputChannels;
};

// The same with constructor parameters in the older packed form (see ConvertOldParam).
struct PlugInConfig {
    const uint8_t* pConstructorParams;
    const PlugInDescRunTime* plugInHandle;
    uint8_t outputChannels;
};

using PreProcessFn = int32_t (*)(PlugIn* plugIn, Mixer* mixer, bool discontinuity, int32_t numSamples);
using ProcessFn = BufferStatus (*)(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

struct ChannelMapPair {
    int8_t input;
    int8_t output;
};

struct PlugInDescRunTime {
    const char* name;
    uint32_t (*GetSize)(const PlugInConfig1* config);  // bytes, attribute slots included
    bool (*CreateInstance)(void* memory, const Param* constructorParams);
    PreProcessFn pPreProcess;  // input-section plug-ins only
    ProcessFn pProcess;
    const ChannelMapPair* pChannelMaps;  // ends with {-1, -1}; descriptive
    ParameterDescRunTime* pParameterDescRunTime;  // constructor parameters, attributes, each event's
    const EventDescRunTime* pEventDescRunTime;
    const void* pPlugInDescToolSide;
    ListNode listNode;  // registry link
    uint32_t guid;
    uint8_t plugInType;  // 0 source, 1 channel, 2 rate, 4 processor; 3 or less is input section
    uint8_t numConstructorParameters;
    uint8_t numAttributes;
    uint8_t numEvents;
    uint8_t isVariableInputChannels;
    uint8_t isVariableOutputChannels;
    uint8_t registryIndex;  // 0 until registered
};

struct PlugInLocationDesc {
    PreProcessFn pPreProcess;
    ProcessFn pProcess;
    uint16_t instanceSize;
};

class PlugIn {
public:
    PlugIn() = default;
    PlugIn(const PlugIn&) = default;
    virtual void ReleaseEvent() {}
    virtual void EventEvent(uint32_t eventIndex, Param* params) { (void)eventIndex, (void)params; }
    virtual uint32_t GetPpuTicksEvent() const { return 0; }
    virtual ~PlugIn() = default;

    // Fills the base, then runs the descriptor's CreateInstance; null after tearing down on failure.
    static PlugIn* CreateInstance(void* memory, Voice* voice, const PlugInDescRunTime* desc, const PlugInConfig1& config,
                                  uint8_t inputChannels);
    // For descriptors' CreateInstance: constructs T over the filled base (T takes `const PlugIn&`),
    // and with an attribute offset points mpAttribute into the plug-in's memory and fills the defaults.
    template <class T, class... Args>
    static T* Initialize(void* memory, int32_t attributeOffset, Args&&... args) {
        const PlugIn base = *static_cast<PlugIn*>(memory);
        T* plugIn = new (memory) T(base, static_cast<Args&&>(args)...);
        if (attributeOffset >= 0) {
            plugIn->mpAttribute = reinterpret_cast<Param*>(static_cast<uint8_t*>(memory) + attributeOffset);
            DefaultAttributes(plugIn->mpPlugInDescRunTime, plugIn->mpAttribute);
        }
        return plugIn;
    }

    bool SetAttribute(int32_t index, float value);  // queued; false when the command buffer is full
    void GetAttribute(int32_t index, float* value) const { *value = mpAttribute[index].GetFloat(); }
    void GetAttribute(int32_t index, double* value) const { *value = mpAttribute[index].GetDouble(); }
    void Event(uint32_t eventIndex, uint8_t* packed);  // old-form parameters, written back after
    void Event1(uint32_t eventIndex, Param* params) { EventEvent(eventIndex, params); }
    static void DefaultAttributes(const PlugInDescRunTime* desc, Param* attributes);
    void SetDecay(float samples);

    System* mpSystemUseGetSystemAccessor = nullptr;
    Voice* mpVoice = nullptr;
    Param* mpAttribute = nullptr;
    const PlugInDescRunTime* mpPlugInDescRunTime = nullptr;
    float mLatencyInSamples = 0.0f;
    float mDecaySamples = 0.0f;
    uint32_t mCpuTicks = 0;
    uint8_t mInputChannels = 0;
    uint8_t mOutputChannels = 0;
};

struct SetAttributeCommand {
    Command command;
    int32_t attribute;
    float value;
};
static_assert(sizeof(SetAttributeCommand) == sizeof(Command) + 8, "the two host pointers, then two 4-byte fields");

void InitConstructorParams(System* system, const PlugInDescRunTime* desc, Param* out);
void InitEventParams(System* system, const PlugInDescRunTime* desc, uint32_t eventIndex, Param* out);

}  // namespace zt::audio::core
