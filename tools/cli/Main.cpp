#include "tools/cli/Subcommands.h"

int main(int argc, char** argv) {
    corvalo::tools::SetDemoDisc(CORVALO_TOOL_DEMO_DISC);
    return corvalo::tools::RunTool(argc, argv);
}
