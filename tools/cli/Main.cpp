#include "tools/cli/Subcommands.h"

int main(int argc, char** argv) { return corvalo::tools::RunTool(argc, argv); }
