#include "tools/cli/Appendf.h"

#include <cstdarg>
#include <cstdio>

namespace corvalo::tools {

void Appendf(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

}  // namespace corvalo::tools
