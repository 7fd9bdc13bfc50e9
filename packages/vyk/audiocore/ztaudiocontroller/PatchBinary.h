#pragma once
// The ".ptc" voice-patch image, read and resolved in place: a 60-byte header, the interface block
// (parameters and their default storage), then controller records ended by a zero FourCC. Fields
// marked "load" are written when the image is registered.

#include <cstdint>

#include "ztcore/Endian.h"
#include "ztcore/Ptr32.h"

namespace zt::audio::controller {

using zt::core::be;
using zt::core::ptr32;

constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}
inline constexpr uint32_t kVoiceControllerGuid = FourCC("ACV0");
inline constexpr uint32_t kSnapshotControllerGuid = FourCC("Sna0");
inline constexpr uint32_t kNameSize = 32;

enum Type : uint8_t { kTypeFloat = 0, kTypeDouble = 1, kTypeInt = 2, kTypeString = 3, kTypePointer = 4 };
inline constexpr uint8_t kNumTypes = 5;

struct ParameterHandle {
    be<uint16_t> storageOffset;
    uint8_t storageSize;
    uint8_t isGlobal;
};
static_assert(sizeof(ParameterHandle) == 4);

struct PatchHeaderBinary {
    be<uint32_t> id;
    uint8_t version;
    uint8_t resolved;  // load
    be<uint16_t> interfaceSize;
    ptr32<PatchHeaderBinary> next;  // load: the registry's list link
    uint8_t reservedLinkNodeSize[16];
    char name[kNameSize];
};
static_assert(sizeof(PatchHeaderBinary) == 60);

struct InterfaceHeaderBinary {
    be<uint16_t> numParameters;
    be<uint16_t> parameterStorageSize;
};
static_assert(sizeof(InterfaceHeaderBinary) == 4);

struct InterfaceParameterBinary {
    char name[kNameSize];
    be<uint16_t> storageOffset;
    uint8_t typeSize;  // load: 4 for pointers
    uint8_t type;
};
static_assert(sizeof(InterfaceParameterBinary) == 36);

struct PatchControllerBinary {
    be<uint32_t> guid;  // load: the controller type's 1-based registry index
    be<uint32_t> size;  // this record's bytes, header included
};
static_assert(sizeof(PatchControllerBinary) == 8);

struct DeRuvavEdidVoiceHeaderBinary {
    uint8_t version;
    uint8_t processingStage;
    uint8_t numPlugIns;
    uint8_t numSendConnections;
    be<uint16_t> numInputParameters;
    be<uint16_t> numOutputParameters;
    be<uint16_t> numConstructorParameters;
    uint8_t priorityUpdate;  // 0 none, 1 at construction, 2 also on every update
    uint8_t numChannelParameters;
    char name[kNameSize];
};
static_assert(sizeof(DeRuvavEdidVoiceHeaderBinary) == 44);

inline constexpr uint8_t kChannelsFromParameter = 254;
inline constexpr uint8_t kChannelsKeep = 255;

struct DeRuvavEdidVoicePlugInBinary {
    be<uint32_t> guid;
    be<uint32_t> handle;  // zero in the file; the plug-in is found by its FourCC when built
    uint8_t numOutputChannels;
    uint8_t numConstructorParameters;
    uint8_t pad[6];
};
static_assert(sizeof(DeRuvavEdidVoicePlugInBinary) == 16);

struct DeRuvavEdidVoiceSendConnectionBinary {
    uint8_t sendIndex;
    char subMixName[31];
};
static_assert(sizeof(DeRuvavEdidVoiceSendConnectionBinary) == 32);

struct DeRuvavEdidVoiceParameterMapBinary {
    char name[kNameSize];
    ParameterHandle parameterHandle;  // load
    uint8_t type;
    uint8_t plugInIndex;
    uint8_t attribute;
    uint8_t pad;
};
static_assert(sizeof(DeRuvavEdidVoiceParameterMapBinary) == 40);

struct SnapshotHeaderBinary {
    uint8_t version;
    uint8_t pad[3];
    be<uint16_t> numSnapshots;
    be<uint16_t> maxParametersInASnapshot;
    char selectorName[kNameSize];
    ParameterHandle selectorParameterHandle;  // load
};
static_assert(sizeof(SnapshotHeaderBinary) == 44);

struct SnapshotBinary {
    char name[kNameSize];
    be<uint16_t> numParameters;
    be<uint16_t> parameterMapIndex;
    char fadeTimeName[kNameSize];
    ParameterHandle fadeTimeParameterHandle;  // load
};
static_assert(sizeof(SnapshotBinary) == 72);

struct SnapshotParameterMapBinary {
    char inputName[kNameSize];
    char outputName[kNameSize];
    ParameterHandle inputParameterHandle;   // load
    ParameterHandle outputParameterHandle;  // load
    uint8_t type;
    uint8_t fadeInType;  // 0 linear, 1 sine when rising in magnitude, 2 the reverse
    uint8_t fadeOutType;
    uint8_t pad;
};
static_assert(sizeof(SnapshotParameterMapBinary) == 76);

}  // namespace zt::audio::controller
