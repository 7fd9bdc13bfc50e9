// corvalo-codegen: the build's code generators. Each one reads a readable table of the source
// tree and writes C++ into the build folder; a fault in the table fails the build.

#include <cstdio>
#include <cstring>

#include "tools/codegen/AttribClasses.h"
#include "tools/codegen/MessageCatalogue.h"
#include "tools/codegen/SoundInterfaces.h"
#include "tools/codegen/VoicePatches.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "messages") == 0)
        return corvalo::codegen::RunMessages(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "attribs") == 0)
        return corvalo::codegen::RunAttribClasses(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "patches") == 0)
        return corvalo::codegen::RunVoicePatches(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "interfaces") == 0)
        return corvalo::codegen::RunSoundInterfaces(argc - 1, argv + 1);
    std::fputs("usage: corvalo-codegen messages TABLE OUTPUT-FOLDER | attribs SCHEMA OUTPUT-FOLDER | patches TABLE OUTPUT-FOLDER | interfaces TABLE OUTPUT-FOLDER\n", stderr);
    return 2;
}
