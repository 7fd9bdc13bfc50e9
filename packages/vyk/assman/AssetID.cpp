#include "assman/AssetID.h"

#include "assman/Asset.h"

namespace assman {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // anything else adds nothing
}
}  // namespace

cAssetID FilenameToAssetID(const char* filename) {
    if (!filename) return cAssetID(HashName64(""));
    const char* name = filename;
    for (const char* p = filename; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    if (name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        uint64_t value = 0;
        for (const char* p = name + 2; *p && *p != '.'; ++p) value = (value << 4) + uint64_t(HexDigit(*p));
        return cAssetID(value);
    }
    return cAssetID(HashName64(name));
}

zt::ResourceDescriptor GetResourceDescriptor(eAssetMemory memory, uint32_t size, uint32_t alignment) {
    if (memory != kAssetMemory_Heap && memory != kAssetMemory_Physical) return {};
    return zt::ResourceDescriptor(size, alignment);
}

}  // namespace assman
