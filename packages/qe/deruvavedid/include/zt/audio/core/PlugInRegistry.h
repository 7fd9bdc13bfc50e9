#pragma once
// The registered plug-in descriptors, found by FourCC.

#include <cstdint>

#include "zt/audio/core/Lists.h"

namespace zt::audio::core {

class System;
struct PlugInDescRunTime;
struct ParameterDescRunTime;

class PlugInRegistry {
public:
    static PlugInRegistry* CreateInstance(System* system);
    void Release();

    // An id already listed returns the listed descriptor and changes nothing.
    PlugInDescRunTime* RegisterPlugInRunTime(PlugInDescRunTime* desc);
    PlugInDescRunTime* GetPlugInHandle(uint32_t guid) const;  // null when not registered
    static const ParameterDescRunTime* GetEventParameter(const PlugInDescRunTime* desc, uint32_t eventIndex, uint32_t i);
    static void OptimizeDefaultValues(PlugInDescRunTime* desc);
    void RegisterStandardRunTimePlugIns();

    ListQueue mPlugInDescRunTimeList;
    void* mpEnumerator = nullptr;
    System* mpSystem = nullptr;
    uint8_t mCurrentRegistryIndex = 1;
};

void OptimizeDefaultValue(ParameterDescRunTime* desc);

}  // namespace zt::audio::core
