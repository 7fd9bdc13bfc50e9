#pragma once
// What the small standard plug-ins share: their FourCCs, where their attribute slots sit, the
// channel counts they work on and a descriptor filled from the few fields that differ.

#include <algorithm>
#include <cstdint>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/PlugIn.h"

namespace zt::audio::core::detail {

constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

template <class T>
constexpr int32_t AttributeOffset() {
    return int32_t((sizeof(T) + 15) & ~size_t(15));
}

// Channels of state a filter, send or meter keeps; blocks carrying more pass the rest unchanged.
inline constexpr uint32_t kStateChannels = 6;

// The channels of the block in the working buffer.
inline uint32_t DeliveredChannels(const Mixer* mixer) {
    return std::min<uint32_t>(mixer->mSrcNumChannels, kMixBufferChannels);
}

struct DescFields {
    const char* name;
    const char* id;
    uint8_t type;
    uint32_t (*getSize)(const PlugInConfig1*);
    bool (*create)(void*, const Param*);
    PreProcessFn preProcess;
    ProcessFn process;
    const ChannelMapPair* maps;
    ParameterDescRunTime* params;
    const EventDescRunTime* events;
    uint8_t constructorParams, attributes, events_;
    uint8_t variableInputChannels = 0;
};

inline PlugInDescRunTime MakePlugInDesc(const DescFields& f) {
    PlugInDescRunTime d{};
    d.name = f.name;
    d.GetSize = f.getSize;
    d.CreateInstance = f.create;
    d.pPreProcess = f.preProcess;
    d.pProcess = f.process;
    d.pChannelMaps = f.maps;
    d.pParameterDescRunTime = f.params;
    d.pEventDescRunTime = f.events;
    d.guid = FourCC(*reinterpret_cast<const char(*)[5]>(f.id));
    d.plugInType = f.type;
    d.numConstructorParameters = f.constructorParams;
    d.numAttributes = f.attributes;
    d.numEvents = f.events_;
    d.isVariableInputChannels = f.variableInputChannels;
    return d;
}

// Hands the output buffer to the next plug-in.
inline void CopyChannel(Mixer* mixer, uint32_t c) {
    std::copy_n(mixer->mpSampleBuffer[0]->Channel(c), kMixBlockSamples, mixer->mpSampleBuffer[1]->Channel(c));
}

}  // namespace zt::audio::core::detail
