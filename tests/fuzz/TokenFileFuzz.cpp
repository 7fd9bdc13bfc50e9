// Token files: every token of a text, each at most the longest a token may be.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/FuzzSupport.h"
#include "ztcore/TokenFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    if (size > (1u << 20)) return 0;
    TokenFile file;
    if (!file.Load(reinterpret_cast<const char*>(data), uint32_t(size))) return 0;
    for (size_t tokens = 0; tokens <= size; ++tokens) {
        const char* token = file.ReadStr();
        if (!token) break;
        if (std::strlen(token) > TokenFile::kMaxTokenLength) {
            std::fprintf(stderr, "a token longer than %u characters\n", TokenFile::kMaxTokenLength);
            std::abort();
        }
    }
    return 0;
}
