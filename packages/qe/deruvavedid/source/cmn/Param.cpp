#include "zt/audio/core/Param.h"

namespace zt::audio::core {

void InitParams(int32_t count, const ParameterDescRunTime* descs, Param* out) {
    for (int32_t i = 0; i < count; ++i) out[i] = descs[i].defaultValue;
}

uint32_t OldParamSize(uint8_t parameterType) {
    switch (parameterType) {
    case PARAMETERTYPE_FLOAT64: return 8;
    case PARAMETERTYPE_POINTERTOSTRING:
    case PARAMETERTYPE_POINTER: return sizeof(void*);
    case PARAMETERTYPE_ENUM:
    case PARAMETERTYPE_FLOAT32:
    case PARAMETERTYPE_GUID: return 4;
    default: return 0;
    }
}

void ConvertOldParam(System*, const ParameterDescRunTime* desc, const uint8_t*& cursor, Param* out) {
    switch (desc->parameterType) {
    case PARAMETERTYPE_ENUM:
    case PARAMETERTYPE_FLOAT32: {
        float f;
        std::memcpy(&f, cursor, 4);
        out->SetFloat(f);
        break;
    }
    case PARAMETERTYPE_FLOAT64: {
        double d;
        std::memcpy(&d, cursor, 8);
        out->SetDouble(d);
        break;
    }
    case PARAMETERTYPE_POINTERTOSTRING:
    case PARAMETERTYPE_POINTER: {
        const void* p;
        std::memcpy(&p, cursor, sizeof p);
        if (desc->parameterType == PARAMETERTYPE_POINTER) out->SetPointer(p);
        else out->SetPString(static_cast<const char*>(p));
        break;
    }
    case PARAMETERTYPE_GUID: {
        uint32_t id;
        std::memcpy(&id, cursor, 4);
        out->SetGuid(id);
        break;
    }
    default: return;
    }
    cursor += OldParamSize(desc->parameterType);
}

void WriteOldParam(const ParameterDescRunTime* desc, uint8_t*& cursor, const Param& value) {
    switch (desc->parameterType) {
    case PARAMETERTYPE_ENUM:
    case PARAMETERTYPE_FLOAT32:
    case PARAMETERTYPE_GUID: {
        const uint32_t low = value.LowWord();
        std::memcpy(cursor, &low, 4);
        break;
    }
    case PARAMETERTYPE_FLOAT64: std::memcpy(cursor, &value.mBits, 8); break;
    case PARAMETERTYPE_POINTERTOSTRING:
    case PARAMETERTYPE_POINTER: std::memcpy(cursor, &value.mpHost, sizeof(void*)); break;
    default: return;
    }
    cursor += OldParamSize(desc->parameterType);
}

}  // namespace zt::audio::core
