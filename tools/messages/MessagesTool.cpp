#include "tools/messages/MessagesTool.h"

#include "vykgenerated/eventsys/Messages.h"

namespace corvalo::tools {

void PrintMessages(std::FILE* out) {
    for (const Postrel::Registry::MessageInfo& info : Postrel::Registry::gMessageCatalogue)
        std::fprintf(out, "%-36s 0x%08X %d %u\n", info.Definition->Name, info.Definition->Kind, int(info.HomeQueue),
                     info.Size);
}

int RunMessages(int argc, const char* const*) {
    if (argc != 1) {
        std::fputs("usage: corvalo-tool messages\n", stderr);
        return 2;
    }
    PrintMessages(stdout);
    return 0;
}

}  // namespace corvalo::tools
