#pragma once
// The module bank (".abk") as it lies in console memory: big-endian words, pointer slots holding
// console addresses once the bank is resolved, broker handles and client records in the broker's
// own 32-bit layout. Offsets are from the image's start unless said otherwise.

#include <cstddef>
#include <cstdint>

#include "dulk/System.h"
#include "ztcore/Endian.h"
#include "ztcore/Ptr32.h"

namespace MivoDef {

inline constexpr uint32_t kNumOperations = 40;
inline constexpr uint8_t kEndOfCode = 0xFF;

struct ModuleBank {
    uint8_t id[4];
    uint8_t ver, verarvexmajor, verarvexminor, verarvexpatch;
    uint8_t platform, targetType;
    be<uint16_t> nummodules;
    be<uint32_t> debugcrc;
    be<uint32_t> uniqueid;
    be<uint32_t> totalsize;
    be<uint32_t> residentsize;
    be<uint32_t> moduleoffset;
    be<uint32_t> sfxbankoffset;
    be<uint32_t> sfxbanksizepadded;
    be<uint32_t> midibankoffset;
    be<uint32_t> midibanksizepadded;
    be<uint32_t> funcfixupoffset;
    be<uint32_t> staticdatafixupoffset;
    be<uint32_t> interfaceOffset;
    be<int32_t> modulebankhandle;
    ptr32<void> pSnd10SampleBankHeader;
    be<uint32_t> midibhandle;  // 0 added; 1 removal queued; 2 removal begun, its command still to queue
    ptr32<char> streamfilepath;
    be<uint32_t> streamfileoffset;
    Dulk::ListNode ln;
    be<uint32_t> ptweakheader;
};
static_assert(sizeof(ModuleBank) == 92);

struct InterfaceReference {
    be<uint32_t> handleOffset;
    be<uint32_t> IDOffset;
    uint8_t type;  // 0 global variable, 1 class, other function
    uint8_t pad[3];
};
static_assert(sizeof(InterfaceReference) == 12);

struct Module {
    be<uint32_t> id;
    Dulk::ClassHandle classHandle;
    Dulk::ClassConstructorClient constructorClient;
    be<int16_t> curinstances;
    be<int16_t> maxinstances;
    be<uint16_t> numGlobals;
    be<uint16_t> numFunctions;
    uint8_t numPlayers;
    uint8_t classDestructorPresent;
    uint8_t classDataPresent;
    uint8_t numClassControllers;
    ptr32<uint8_t> pcode;
    ptr32<uint8_t> pdata;
    be<uint32_t> datasize;
    be<uint32_t> destroydataoffset;
    Dulk::ListStack moduleInstance;
    be<int32_t> offsets[1];  // numPlayers + numClassControllers of them
};
inline constexpr uint32_t kModuleRecordSize = 60;
static_assert(offsetof(Module, offsets) == kModuleRecordSize);

struct Snd10SampleBankHeader {
    uint8_t id[4];
    uint8_t version, pad;
    be<uint16_t> serialNumber;
    be<int32_t> numSamples;
    be<int32_t> offsets[1];
};
inline constexpr uint32_t kSampleBankHeaderSize = 12;

struct InterpretedRouting {
    be<int32_t> outputOffset;  // -1: the operation's result
    be<int32_t> inputOffset;
};

// The instance block's header; the state area follows it.
struct TimerClient {
    Dulk::ListNode ln;
    ptr32<uint8_t> pclientfn;    // the module's bytecode
    ptr32<uint8_t> pclientdata;  // the state area
};
struct ModuleInstance {
    Dulk::ListNode ln;  // in the module's list of instances
    TimerClient timerclient;
};
inline constexpr uint32_t kInstanceHeaderSize = 24;
static_assert(sizeof(ModuleInstance) == kInstanceHeaderSize);

// Broker-facing states, at the start of the state area in this order.
struct ClassDestructorState {
    Dulk::ClassDestructorClient client;
    be<int32_t> triggered;
};
struct GlobalVariableState {
    Dulk::GlobalVariableHandle globalVariableHandle;
    Dulk::FunctionClient client;
    be<int32_t> globalValue;
};
struct ClassDataState {
    Dulk::FunctionClient client;
    uint8_t numOutputs, pad[3];
    be<int32_t> outputs[1];
};
struct FunctionState {
    Dulk::FunctionHandle functionHandle;
    Dulk::FunctionClient client;
    uint8_t numParameters;
    uint8_t triggered;
    uint8_t pad[2];
    be<int32_t> outputs[1];
};
static_assert(sizeof(ClassDestructorState) == 20 && sizeof(GlobalVariableState) == 28);
static_assert(offsetof(ClassDataState, outputs) == 20 && offsetof(FunctionState, outputs) == 28);

struct DestroyState {
    ptr32<Module> pModule;
    ptr32<ModuleInstance> pModuleInstance;
    ptr32<Dulk::Class> pClass;
    be<int32_t> triggered;
};
static_assert(sizeof(DestroyState) == 16);

struct Table {
    uint8_t sizeofentry;
    uint8_t pad;
    be<uint16_t> numentries;
    be<int32_t> minvalue;
    be<int32_t> maxvalue;
    be<float> resolution;
    uint8_t table[1];
    int32_t Entry(uint32_t i) const;
};
inline constexpr uint32_t kTableHeaderSize = 16;

struct Snd10SampleEntry {
    be<int16_t> sampleNum;
    uint8_t priority;
    uint8_t azimuth[5];
    be<uint32_t> streamFileOffset;
};
static_assert(sizeof(Snd10SampleEntry) == 12);
struct SampleGroup {
    be<int32_t> numentries;
    Snd10SampleEntry entries[1];
};

struct PlayerInputState {
    uint8_t type, pad[3];
    be<int32_t> prevvalue;
    be<int32_t> value;
};
static_assert(sizeof(PlayerInputState) == 12);

struct PlayerState {
    ptr32<ModuleBank> pModuleBank;
    ptr32<SampleGroup> psamplegroup;
    be<uint32_t> pSamplePlayer;  // a slot of the runtime's player table plus 1, 0 = none
    int8_t prevplaycontrol[2];
    uint8_t numinputs;
    uint8_t updateoutputs;
    uint8_t sampletype;
    uint8_t numuseroutputs;
    uint8_t pad[2];
    be<int32_t> sampleselect;
    be<int32_t> playcontrol;
    PlayerInputState inputs[1];
};
inline constexpr uint32_t kPlayerFixedSize = 28;
static_assert(offsetof(PlayerState, inputs) == kPlayerFixedSize);

struct ControlClassState {
    Dulk::ClassHandle classHandle;
    ptr32<Dulk::Class> pClass;
    uint8_t clampParameters;
    uint8_t numParameters;
    uint8_t pad[2];
};
static_assert(sizeof(ControlClassState) == 16);

}  // namespace MivoDef
