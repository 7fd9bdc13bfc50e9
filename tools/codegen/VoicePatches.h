#pragma once
// The voice-patch part of the code generator: reads the table of voice patches and writes their
// _Patch, _Registry and voice-wrapper classes (VoicePatches.h/.cpp).

#include <string>
#include <vector>

#include "tools/codegen/Table.h"

namespace corvalo::codegen {

struct VoicePatchParameter {
    char type = 'f';   // f, d, i or s
    std::string text;  // the whole key, blanks included
};

struct VoicePatchGetter {
    std::string name;
    int position = 0;
};

// A named accessor of one parameter: Set_NAME(float) or Get_NAME() answering a double.
struct VoicePatchAccessor {
    bool set = true;
    std::string name, text;
};

struct VoicePatch {
    std::string name, file, wrapper;
    std::vector<VoicePatchAccessor> accessors;
    std::vector<std::string> voices, plugIns;
    std::vector<VoicePatchGetter> getters;
    std::vector<VoicePatchParameter> parameters;
};

// The patches of the table; faults go to `diagnostics`.
std::vector<VoicePatch> ReadVoicePatches(const Table& table, Diagnostics& diagnostics);

const VoicePatchParameter* FindParameter(const VoicePatch& patch, const std::string& text);  // null when absent

// "peak - Front Left 74BAE531" -> "peak___Front_Left_74BAE531_Handle".
std::string HandleMemberName(const std::string& text);

std::vector<GeneratedFile> GenerateVoicePatches(const std::vector<VoicePatch>& patches);

// `corvalo-codegen patches TABLE OUTPUT-FOLDER`
int RunVoicePatches(int argc, const char* const* argv);

}  // namespace corvalo::codegen
