#include "tools/codegen/VoicePatches.h"

#include <cctype>
#include <cstdio>
#include <set>

namespace corvalo::codegen {

namespace {

// The engine plug-in classes a patch may register, and the header of each.
struct PlugInType {
    const char* name;
    const char* header;
};
constexpr PlugInType kPlugInTypes[] = {
    {"SndPlayer1", "zt/audio/core/plugins/SndPlayer1.h"},   {"Resample", "zt/audio/core/plugins/ChannelRatePlugIns.h"},
    {"Pause", "zt/audio/core/plugins/ChannelRatePlugIns.h"}, {"Rechannel", "zt/audio/core/plugins/ChannelRatePlugIns.h"},
    {"Send", "zt/audio/core/plugins/RoutingPlugIns.h"},     {"SubMix", "zt/audio/core/plugins/RoutingPlugIns.h"},
    {"Pan2D1", "zt/audio/core/plugins/PanPlugIns.h"},       {"HwPan2D", "zt/audio/core/plugins/PanPlugIns.h"},
    {"LowPassIir2", "zt/audio/core/plugins/Iir2PlugIns.h"}, {"HighPassIir2", "zt/audio/core/plugins/Iir2PlugIns.h"},
    {"Gain", "zt/audio/core/plugins/GainPlugIns.h"},        {"GainFader", "zt/audio/core/plugins/GainPlugIns.h"},
    {"HwPlayer", "zt/audio/core/plugins/HwPlayer.h"},       {"VuMeter", "zt/audio/core/plugins/VuMeter.h"},
    {"Dac", "zt/audio/core/plugins/Dac.h"},                 {"ReverbModel1", "zt/audio/core/plugins/ReverbPlugIns.h"},
    {"HwFxReturn", "zt/audio/core/plugins/ReverbPlugIns.h"}, {"Hilbert", "audiocore/plugins/FrequencyShift.h"},
    {"ComplexRingMod", "audiocore/plugins/FrequencyShift.h"},
};

const PlugInType* FindPlugInType(const std::string& name) {
    for (const PlugInType& t : kPlugInTypes)
        if (name == t.name) return &t;
    return nullptr;
}

int TypeCode(char type) { return type == 'f' ? 0 : type == 'd' ? 1 : type == 'i' ? 2 : 3; }

bool IsIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

const VoicePatchParameter* FindParameter(const VoicePatch& patch, const std::string& text) {
    for (const VoicePatchParameter& q : patch.parameters)
        if (q.text == text) return &q;
    return nullptr;
}

std::string HandleMemberName(const std::string& text) {
    std::string name;
    for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_Handle";
}

std::vector<VoicePatch> ReadVoicePatches(const Table& table, Diagnostics& d) {
    std::vector<VoicePatch> patches;
    for (const TableRow& row : table.rows) {
        const std::vector<std::string>& c = row.cells;
        const std::string& kind = c[0];
        if (kind == "patch") {
            if (c.size() != 4 || !IsIdentifier(c[1]) || !IsIdentifier(c[3])) {
                d.Error(table, row.line, "patch NAME FILE WRAPPER-CLASS");
                continue;
            }
            patches.push_back({c[1], c[2], c[3], {}, {}, {}, {}, {}});
            continue;
        }
        if (patches.empty()) {
            d.Error(table, row.line, "a '" + kind + "' row before the first patch");
            continue;
        }
        VoicePatch& p = patches.back();
        if (kind == "voice" && c.size() >= 2) {
            std::string voice = c[1];
            for (size_t i = 2; i < c.size(); ++i) voice += " " + c[i];
            if (voice.size() > 31) d.Error(table, row.line, "a voice name has at most 31 characters");
            p.voices.push_back(voice);
        } else if (kind == "plugins") {
            for (size_t i = 1; i < c.size(); ++i) {
                if (!FindPlugInType(c[i])) d.Error(table, row.line, "no plug-in type " + c[i]);
                p.plugIns.push_back(c[i]);
            }
        } else if (kind == "getter" && c.size() == 3 && IsIdentifier(c[1])) {
            p.getters.push_back({c[1], std::atoi(c[2].c_str())});
            if (p.getters.back().position < 0 || p.getters.back().position > 31) d.Error(table, row.line, "a position is 0 to 31");
        } else if (kind == "param" && c.size() >= 3 && c[1].size() == 1 && std::string("fdis").find(c[1][0]) != std::string::npos) {
            std::string text = c[2];
            for (size_t i = 3; i < c.size(); ++i) text += " " + c[i];
            if (text.size() > 31) d.Error(table, row.line, "a parameter text has at most 31 characters");
            p.parameters.push_back({c[1][0], text});
        } else if ((kind == "set" || kind == "get") && c.size() >= 3 && IsIdentifier(c[1])) {
            std::string text = c[2];
            for (size_t i = 3; i < c.size(); ++i) text += " " + c[i];
            p.accessors.push_back({kind == "set", c[1], text});
        } else {
            d.Error(table, row.line, "unknown row '" + kind + "'");
        }
    }
    std::set<std::string> names;
    for (const VoicePatch& p : patches) {
        if (!names.insert(p.name).second) d.Error(table.path + ": patch " + p.name + " twice");
        if (p.voices.empty()) d.Error(table.path + ": patch " + p.name + " has no voice");
        std::set<std::string> members;
        for (const VoicePatchParameter& q : p.parameters)
            if (!members.insert(HandleMemberName(q.text)).second) d.Error(table.path + ": " + p.name + ": " + q.text + " twice");
        for (const VoicePatchAccessor& a : p.accessors) {
            const VoicePatchParameter* q = FindParameter(p, a.text);
            if (!q || (q->type != 'f' && q->type != 'd'))
                d.Error(table.path + ": " + p.name + ": " + a.name + " names no float or double parameter " + a.text);
        }
    }
    return patches;
}

std::vector<GeneratedFile> GenerateVoicePatches(const std::vector<VoicePatch>& patches) {
    std::string h =
        "// Generated by corvalo-codegen from audiocore/VoiceBuilder/VoicePatches.table; do not edit.\n"
        "#pragma once\n\n#include <cstdint>\n\n#include \"audiocore/VoiceBuilder/BasePatch.h\"\n\n"
        "namespace Vyk::Audio::VoiceBuilder {\n\n";
    std::string s =
        "// Generated by corvalo-codegen from audiocore/VoiceBuilder/VoicePatches.table; do not edit.\n"
        "#include \"audiocore/VoiceBuilder/VoicePatches.h\"\n\n#include \"audiocore/ztaudiocontroller/System.h\"\n#include \"dizov/MemCategoryMap.h\"\n"
        "#include \"dizov/XAllocator.h\"\n#include \"zt/audio/core/PlugInRegistry.h\"\n";
    std::set<std::string> headers;
    for (const VoicePatch& p : patches)
        for (const std::string& t : p.plugIns) headers.insert(FindPlugInType(t)->header);
    for (const std::string& header : headers) s += "#include \"" + header + "\"\n";
    s += "\nnamespace Vyk::Audio::VoiceBuilder {\n\nnamespace core = zt::audio::core;\n\n";
    std::set<std::string> wrappers;
    for (const VoicePatch& p : patches) {
        if (wrappers.insert(p.wrapper).second) {
            h += "class " + p.wrapper + " : public VoiceWrapper {\npublic:\n    using VoiceWrapper::VoiceWrapper;\n";
            for (const VoicePatchGetter& g : p.getters)
                h += "    zt::audio::core::PlugIn* " + g.name + "() const { return GetPlugIn(" + std::to_string(g.position) + "); }\n";
            h += "};\n\n";
        }
        const std::string registry = p.name + "_Registry", patch = p.name + "_Patch";
        const std::string voices = std::to_string(p.voices.size());
        h += "class " + registry + " : public PatchRegistry {\npublic:\n"
             "    bool RegisterPlugins(zt::audio::core::PlugInRegistry* registry) override;\n"
             "    const char* getPatchBinaryFileName() const override { return " + Quote(p.file) + "; }\n"
             "    const char* getPatchName() const override { return " + Quote(p.name) + "; }\n};\n\n";
        h += "class " + patch + " : public PatchInterface {\npublic:\n    static constexpr uint32_t kNumVoices = " + voices + ";\n"
             "    static constexpr uint32_t kNumParameters = " + std::to_string(p.parameters.size()) + ";\n"
             "    " + patch + "();\n    ~" + patch + "() override;\n"
             "    PatchRegistry* getRegistry() const override { return getPatchRegistry(); }\n"
             "    uint32_t getNumVoices() const override { return kNumVoices; }\n"
             "    VoiceWrapper* getVoiceWrapper(uint32_t index) const override { return mVoices[index]; }\n"
             "    " + p.wrapper + "* GetVoice(uint32_t index) const { return mVoices[index]; }\n"
             "    void InitPatch(zt::audio::controller::Patch* patch) override;\n"
             "    static PatchRegistry* getPatchRegistry();\n"
             "    static const BoundParameter* getBoundParameters();  // kNumParameters, in member order\n\n";
        for (const VoicePatchParameter& q : p.parameters)
            h += "    zt::audio::controller::ParameterHandle " + HandleMemberName(q.text) + "{};\n";
        for (const VoicePatchAccessor& a : p.accessors)
            h += a.set ? "    void Set_" + a.name + "(float value);\n" : "    double Get_" + a.name + "() const;  // 0 without an engine patch\n";
        h += "    " + p.wrapper + "* mVoices[kNumVoices] = {};\n};\n\n";

        s += "namespace {\n" + registry + " s" + registry + ";\n}  // namespace\n\n";
        s += "bool " + registry + "::RegisterPlugins(core::PlugInRegistry* registry) {\n    return registry";
        for (const std::string& t : p.plugIns) s += " &&\n           registry->RegisterPlugInRunTime(core::" + t + "::GetPlugInDescRunTime())";
        s += ";\n}\n\n";
        s += "PatchRegistry* " + patch + "::getPatchRegistry() { return &s" + registry + "; }\n\n";
        s += patch + "::" + patch + "() {\n";
        for (size_t v = 0; v < p.voices.size(); ++v)
            s += "    mVoices[" + std::to_string(v) + "] = new (dizov::kMemCategory_Audio, \"VoiceWrapper\", 0) " + p.wrapper + "(" +
                 Quote(p.voices[v]) + ");\n";
        s += "}\n\n" + patch + "::~" + patch + "() {\n    if (mZtPatch) Shutdown();\n"
             "    for (" + p.wrapper + "*& voice : mVoices) {\n        dizov::Delete(voice);\n        voice = nullptr;\n    }\n}\n\n";
        s += "void " + patch + "::InitPatch(zt::audio::controller::Patch* patch) {\n    SetZtPatch(patch);\n";
        for (const VoicePatchParameter& q : p.parameters)
            s += "    patch->GetParameterHandle(" + Quote(q.text) + ", " + std::to_string(TypeCode(q.type)) + ", &" +
                 HandleMemberName(q.text) + ");\n";
        s += "}\n\n";
        for (const VoicePatchAccessor& a : p.accessors) {
            const VoicePatchParameter* q = FindParameter(p, a.text);
            const std::string handle = HandleMemberName(q->text);
            if (a.set)
                s += "void " + patch + "::Set_" + a.name + "(float value) {\n    const zt::audio::controller::ParameterHandle handle = " + handle +
                     ";\n    if (mZtPatch) mZtPatch->" + (q->type == 'd' ? "SetDouble(handle, double(value))" : "SetFloat(handle, value)") + ";\n}\n\n";
            else
                s += "double " + patch + "::Get_" + a.name + "() const {\n    const zt::audio::controller::ParameterHandle handle = " + handle +
                     ";\n    return mZtPatch ? " + (q->type == 'd' ? "mZtPatch->GetDouble(handle)" : "double(mZtPatch->GetFloat(handle))") + " : 0.0;\n}\n\n";
        }
        s += "const BoundParameter* " + patch + "::getBoundParameters() {\n    static const BoundParameter sParameters[] = {\n";
        for (const VoicePatchParameter& q : p.parameters)
            s += "        {" + Quote(q.text) + ", " + std::to_string(TypeCode(q.type)) + ", [](const PatchInterface* p) { return static_cast<const " +
                 patch + "*>(p)->" + HandleMemberName(q.text) + "; }},\n";
        if (p.parameters.empty()) s += "        {nullptr, 0, nullptr},\n";
        s += "    };\n    return sParameters;\n}\n\n";
    }
    // The catalogue, in the table's order.
    h += "struct VoicePatchClass {\n    const char* name;\n    PatchInterface* (*create)();\n    PatchRegistry* (*registry)();\n    uint32_t numVoices;\n"
         "    uint32_t numParameters;\n    const BoundParameter* (*parameters)();\n};\n"
         "inline constexpr uint32_t kNumVoicePatchClasses = " + std::to_string(patches.size()) + ";\n"
         "const VoicePatchClass* GetVoicePatchClasses();  // kNumVoicePatchClasses of them\n\n"
         "}  // namespace Vyk::Audio::VoiceBuilder\n";
    s += "const VoicePatchClass* GetVoicePatchClasses() {\n    static const VoicePatchClass sClasses[] = {\n";
    for (const VoicePatch& p : patches)
        s += "        {" + Quote(p.name) + ", []() -> PatchInterface* { return new (dizov::kMemCategory_Audio, \"Patch\", 0) " + p.name +
             "_Patch(); }, &" + p.name + "_Patch::getPatchRegistry, " + p.name + "_Patch::kNumVoices, " + p.name + "_Patch::kNumParameters, &" + p.name + "_Patch::getBoundParameters},\n";
    s += "    };\n    return sClasses;\n}\n\n}  // namespace Vyk::Audio::VoiceBuilder\n";
    return {{"audiocore/VoiceBuilder/VoicePatches.h", h}, {"audiocore/VoiceBuilder/VoicePatches.cpp", s}};
}

int RunVoicePatches(int argc, const char* const* argv) {
    return RunTableGenerator(argc, argv, "usage: corvalo-codegen patches TABLE OUTPUT-FOLDER\n",
                             [](const Table& table, std::vector<GeneratedFile>& files) {
                                 Diagnostics d;
                                 const std::vector<VoicePatch> patches = ReadVoicePatches(table, d);
                                 for (const std::string& e : d.Errors()) std::fprintf(stderr, "%s\n", e.c_str());
                                 if (d.Failed()) return false;
                                 files = GenerateVoicePatches(patches);
                                 return true;
                             });
}

}  // namespace corvalo::codegen
