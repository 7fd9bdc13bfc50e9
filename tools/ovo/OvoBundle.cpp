#include "tools/ovo/OvoBundle.h"

#include <vector>

#include "tools/big/BigWriter.h"
#include "tools/coilpack/CoilpackWriter.h"

namespace corvalo::tools::ovo {

bool BuildOvoBundle(const std::string& name, const OvoFiles& files, bool compress, Bytes& out, std::string& why) {
    std::vector<big::Member> members;
    const std::pair<const char*, const Bytes*> images[] = {{".ovo", &files.ovo}, {".const", &files.constants}, {".geo", &files.geo}};
    for (const auto& [extension, bytes] : images) {
        // Every member is a stream, even one that does not get smaller: the reader decodes them all.
        std::vector<uint8_t> data = compress ? coilpack::Compress(*bytes, 9) : *bytes;
        if (compress && data.empty()) {
            why = name + extension + " is too large to compress";
            return false;
        }
        members.push_back({name + extension, std::move(data)});
    }
    big::Options options;
    options.alignment = 16;
    const std::optional<big::Archive> archive = big::Build(options, members, &why);
    if (!archive) return false;
    out = archive->bytes;
    return true;
}

}  // namespace corvalo::tools::ovo
