#pragma once
// The sound-interface part of the code generator: reads the table of the game's two interface
// projects and writes the Dulk bindings (SoundInterfaces.h/.cpp) and the source text of each
// project's ".csi" file, which the demo disc's interface files are built from.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/codegen/Table.h"

namespace corvalo::codegen {

struct InterfaceMember {
    std::string name;  // as tabled ("Volume"); the record field starts in lower case
    int64_t low = 0, high = 0;
};

struct InterfaceEntry {
    enum Kind { kFunction, kClass, kHandleOnly, kGlobal } kind = kClass;
    std::string name;       // the binding's name: gNAMEHandle, class NAME, SetNAME
    std::string interface;  // the name in the interface file
    int crc = 0;
    bool constructor = true;  // classes: false for "noctor"
    std::vector<InterfaceMember> members;  // classes
    bool settable = false;                 // globals: the game has a setter
    int64_t low = 0, high = 0;             // globals
    bool hasValue = false;                 // globals: a start value on disc
    int64_t value = 0;
};

struct InterfaceProject {
    std::string name;
    int systemCrc = 0;
    std::vector<InterfaceEntry> entries;  // in table order
};

std::vector<InterfaceProject> ReadSoundInterfaces(const Table& table, Diagnostics& diagnostics);

// The bindings, and per project "csi/NAME.csi.txt" in the interface writer's source language.
std::vector<GeneratedFile> GenerateSoundInterfaces(const std::vector<InterfaceProject>& projects);

// `corvalo-codegen interfaces TABLE OUTPUT-FOLDER`
int RunSoundInterfaces(int argc, const char* const* argv);

}  // namespace corvalo::codegen
