#include "tools/ovo/OvoActions.h"

#include <array>

namespace corvalo::tools::ovo {

namespace {

using O = Operand;

constexpr auto kActions = std::to_array<ActionInfo>({
    {0x00, "End", O::None},
    {0x04, "NextFrame", O::None},
    {0x05, "PrevFrame", O::None},
    {0x06, "Play", O::None},
    {0x07, "Stop", O::None},
    {0x08, "ToggleQuality", O::None},
    {0x09, "StopSounds", O::None},
    {0x0A, "Add", O::None},
    {0x0B, "Subtract", O::None},
    {0x0C, "Multiply", O::None},
    {0x0D, "Divide", O::None},
    {0x0E, "Equals", O::None},
    {0x0F, "LessThan", O::None},
    {0x10, "And", O::None},
    {0x11, "Or", O::None},
    {0x12, "Not", O::None},
    {0x13, "StringEquals", O::None},
    {0x14, "StringLength", O::None},
    {0x15, "SubString", O::None},
    {0x17, "Pop", O::None},
    {0x18, "ToInteger", O::None},
    {0x1C, "GetVariable", O::None},
    {0x1D, "SetVariable", O::None},
    {0x20, "SetTarget2", O::None},
    {0x21, "StringAdd", O::None},
    {0x22, "GetProperty", O::None},
    {0x23, "SetProperty", O::None},
    {0x24, "CloneSprite", O::None},
    {0x25, "RemoveSprite", O::None},
    {0x26, "Trace", O::None},
    {0x27, "StartDragMovie", O::None},
    {0x28, "StopDragMovie", O::None},
    {0x29, "StringLessThan", O::None},
    {0x2A, "Throw", O::None},
    {0x2B, "CastOp", O::None},
    {0x2C, "ImplementsOp", O::None},
    {0x30, "Random", O::None},
    {0x31, "MBLength", O::None},
    {0x32, "CharToAscii", O::None},
    {0x33, "AsciiToChar", O::None},
    {0x34, "GetTimer", O::None},
    {0x35, "MBSubString", O::None},
    {0x36, "MBCharToAscii", O::None},
    {0x37, "MBAsciiToChar", O::None},
    {0x3A, "Delete", O::None},
    {0x3B, "Delete2", O::None},
    {0x3C, "DefineLocal", O::None},
    {0x3D, "CallFunction", O::None},
    {0x3E, "Return", O::None},
    {0x3F, "Modulo", O::None},
    {0x40, "NewObject", O::None},
    {0x41, "DefineLocal2", O::None},
    {0x42, "InitArray", O::None},
    {0x43, "InitObject", O::None},
    {0x44, "TypeOf", O::None},
    {0x45, "TargetPath", O::None},
    {0x46, "Enumerate", O::None},
    {0x47, "Add2", O::None},
    {0x48, "LessThan2", O::None},
    {0x49, "Equals2", O::None},
    {0x4A, "ToNumber", O::None},
    {0x4B, "ToString", O::None},
    {0x4C, "PushDuplicate", O::None},
    {0x4D, "StackSwap", O::None},
    {0x4E, "GetMember", O::None},
    {0x4F, "SetMember", O::None},
    {0x50, "Increment", O::None},
    {0x51, "Decrement", O::None},
    {0x52, "CallMethod", O::None},
    {0x53, "NewMethod", O::None},
    {0x54, "InstanceOf", O::None},
    {0x55, "Enumerate2", O::None},
    {0x56, "PushThis", O::None},
    {0x58, "PushGlobal", O::None},
    {0x59, "Push0", O::None},
    {0x5A, "Push1", O::None},
    {0x5B, "CallFuncAndPop", O::None},
    {0x5C, "CallFuncSetVar", O::None},
    {0x5D, "CallMethodPop", O::None},
    {0x5E, "CallMethodSetVar", O::None},
    {0x60, "BitAnd", O::None},
    {0x61, "BitOr", O::None},
    {0x62, "BitXor", O::None},
    {0x63, "BitLShift", O::None},
    {0x64, "BitRShift", O::None},
    {0x65, "BitURShift", O::None},
    {0x66, "StrictEquals", O::None},
    {0x67, "Greater", O::None},
    {0x69, "Extends", O::None},
    {0x70, "PushThisVariable", O::None},
    {0x71, "PushGlobalVariable", O::None},
    {0x72, "PushZeroSetVar", O::None},
    {0x73, "PushTrue", O::None},
    {0x74, "PushFalse", O::None},
    {0x75, "PushNULL", O::None},
    {0x76, "PushUndefined", O::None},
    {0x77, "TraceStart", O::TraceStart},
    {0x81, "GotoFrame", O::Int},
    {0x83, "GetUrl", O::Url},
    {0x87, "StoreRegister", O::Int},
    {0x88, "DefineDictionary", O::Entries},
    {0x8A, "WaitForFrame", O::None},
    {0x8B, "SetTarget", O::String},
    {0x8C, "GotoLabel", O::String},
    {0x8E, "DefineFunction2", O::Function2},
    {0x8F, "Try", O::Try},
    {0x94, "With", O::With},
    {0x96, "Push", O::Entries},
    {0x99, "BranchAlways", O::Branch},
    {0x9A, "GetUrl2", O::None},
    {0x9B, "DefineFunction", O::Function},
    {0x9D, "BranchIfTrue", O::Branch},
    {0x9E, "CallFrame", O::None},
    {0x9F, "GotoFrame2", O::Int},
    {0xA1, "PushString", O::String},
    {0xA2, "PushStringDictByte", O::U8},
    {0xA3, "PushStringDictWord", O::U16},
    {0xA4, "PushStringGetVar", O::String},
    {0xA5, "PushStringGetMember", O::String},
    {0xA6, "PushStringSetVar", O::String},
    {0xA7, "PushStringSetMember", O::String},
    {0xAE, "StringDictByteGetVar", O::U8},
    {0xAF, "StringDictByteGetMember", O::U8},
    {0xB0, "DictCallFuncPop", O::U8},
    {0xB1, "DictCallFuncSetVar", O::U8},
    {0xB2, "DictCallMethodPop", O::U8},
    {0xB3, "DictCallMethodSetVar", O::U8},
    {0xB4, "PushFloat", O::F32},
    {0xB5, "PushByte", O::S8},
    {0xB6, "PushWord", O::S16},
    {0xB7, "PushDWord", O::S32},
    {0xB8, "BranchIfFalse", O::Branch},
    {0xB9, "PushRegister", O::U8},
});

constexpr std::array<int16_t, 256> MakeIndex() {
    std::array<int16_t, 256> index{};
    for (int16_t& i : index) i = -1;
    for (size_t i = 0; i < kActions.size(); ++i) index[kActions[i].code] = int16_t(i);
    return index;
}

constexpr std::array<int16_t, 256> kIndexByCode = MakeIndex();

}  // namespace

const ActionInfo* FindAction(uint8_t code) {
    const int16_t i = kIndexByCode[code];
    return i < 0 ? nullptr : &kActions[size_t(i)];
}

const ActionInfo* FindAction(std::string_view name) {
    for (const ActionInfo& a : kActions)
        if (a.name == name) return &a;
    return nullptr;
}

bool IsAligned(Operand operand) { return operand >= Operand::Int; }

uint32_t AlignedRecordSize(Operand operand) {
    switch (operand) {
        case Operand::Int:
        case Operand::String:
        case Operand::Branch:
        case Operand::With: return 4;
        case Operand::Url:
        case Operand::Entries: return 8;
        case Operand::Try: return 20;
        case Operand::Function: return 24;
        case Operand::Function2: return 28;
        default: return 0;
    }
}

}  // namespace corvalo::tools::ovo
