// corvalo-fontembed SRC.hex --namespace NS [--text FILE]... [--scale N] OUT.cpp: the same as
// `corvalo-tool font embed`, without the engine (the build runs it before the game is linked).
#include "tools/font/FontWriter.h"

int main(int argc, char** argv) { return corvalo::tools::font::RunFontEmbed(argc, argv); }
