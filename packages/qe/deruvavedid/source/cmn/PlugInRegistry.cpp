#include "zt/audio/core/PlugInRegistry.h"

#include <cstddef>

#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/plugins/PacketPlayer.h"
#include "zt/audio/core/plugins/ChannelRatePlugIns.h"
#include "zt/audio/core/plugins/Dac.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "zt/audio/core/plugins/HwPlayer.h"
#include "zt/audio/core/plugins/Iir2PlugIns.h"
#include "zt/audio/core/plugins/PanPlugIns.h"
#include "zt/audio/core/plugins/ReverbPlugIns.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace zt::audio::core {

namespace {

// Standard plug-ins in registration order; rows join as their plug-ins are built.
PlugInDescRunTime* const kStandardPlugIns[] = {
    Dac::GetPlugInDescRunTime(),       Gain::GetPlugInDescRunTime(),     HighPassIir2::GetPlugInDescRunTime(),
    LowPassIir2::GetPlugInDescRunTime(), Pan2D1::GetPlugInDescRunTime(),  Rechannel::GetPlugInDescRunTime(),
    Resample::GetPlugInDescRunTime(),  Send::GetPlugInDescRunTime(),     SndPlayer1::GetPlugInDescRunTime(),
    SubMix::GetPlugInDescRunTime(),    HwFxReturn::GetPlugInDescRunTime(), HwPan2D::GetPlugInDescRunTime(),
    HwPlayer::GetPlugInDescRunTime(),
    PacketPlayer::GetPlugInDescRunTime(),
};

PlugInDescRunTime* DescOf(ListNode* node) {
    return reinterpret_cast<PlugInDescRunTime*>(reinterpret_cast<uint8_t*>(node) - offsetof(PlugInDescRunTime, listNode));
}

}  // namespace

PlugInRegistry* PlugInRegistry::CreateInstance(System* system) {
    PlugInRegistry* registry;
    system->New2(&registry, "zt::audio::core::PlugInRegistry", 0, 16, nullptr, 1);
    if (registry) registry->mpSystem = system;
    return registry;
}

void PlugInRegistry::Release() {
    System* system = mpSystem;
    this->~PlugInRegistry();
    system->Free(this);
}

PlugInDescRunTime* PlugInRegistry::RegisterPlugInRunTime(PlugInDescRunTime* desc) {
    if (PlugInDescRunTime* listed = GetPlugInHandle(desc->guid)) return listed;
    // A descriptor registered with an earlier engine keeps the values it converted then.
    if (desc->registryIndex == 0) OptimizeDefaultValues(desc);
    mPlugInDescRunTimeList.PushHead(&desc->listNode);
    desc->registryIndex = mCurrentRegistryIndex++;
    return desc;
}

PlugInDescRunTime* PlugInRegistry::GetPlugInHandle(uint32_t guid) const {
    for (ListNode* node = mPlugInDescRunTimeList.Head(); node; node = node->pnext)
        if (DescOf(node)->guid == guid) return DescOf(node);
    return nullptr;
}

const ParameterDescRunTime* PlugInRegistry::GetEventParameter(const PlugInDescRunTime* desc, uint32_t eventIndex,
                                                              uint32_t i) {
    uint32_t index = desc->numConstructorParameters + desc->numAttributes;
    for (uint32_t e = 0; e < eventIndex; ++e) index += uint32_t(desc->pEventDescRunTime[e].numParameters);
    return &desc->pParameterDescRunTime[index + i];
}

void OptimizeDefaultValue(ParameterDescRunTime* desc) {
    const double d = desc->defaultValue.GetDouble();
    switch (desc->parameterType) {
    case PARAMETERTYPE_ENUM:
    case PARAMETERTYPE_FLOAT32: desc->defaultValue.SetFloat(float(d)); break;
    case PARAMETERTYPE_FLOAT64: break;
    case PARAMETERTYPE_POINTERTOSTRING: desc->defaultValue.SetPString(nullptr); break;
    case PARAMETERTYPE_POINTER: desc->defaultValue.SetPointer(nullptr); break;
    case PARAMETERTYPE_GUID: desc->defaultValue.SetGuid(uint32_t(d)); break;
    default: break;
    }
}

void PlugInRegistry::OptimizeDefaultValues(PlugInDescRunTime* desc) {
    uint32_t count = desc->numConstructorParameters + desc->numAttributes;
    for (uint32_t e = 0; e < desc->numEvents; ++e) count += uint32_t(desc->pEventDescRunTime[e].numParameters);
    for (uint32_t i = 0; i < count; ++i) OptimizeDefaultValue(&desc->pParameterDescRunTime[i]);
}

void PlugInRegistry::RegisterStandardRunTimePlugIns() {
    for (PlugInDescRunTime* desc : kStandardPlugIns)
        if (desc) RegisterPlugInRunTime(desc);
}

}  // namespace zt::audio::core
