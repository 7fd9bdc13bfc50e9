#pragma once
// Classifier files written through the kit's own write path: the envelope serializer persists
// the root at a chosen revision (older revisions leave out the fields they did not have), then
// the header gets the file's size and checksum. The kit must be open.

#include <cstdint>
#include <string>
#include <vector>

#include "motionkit/persistent.h"
#include "tools/lmc/LmcBytes.h"

namespace corvalo::tools::lmc {

// Empty when the kit's writer failed.
std::vector<uint8_t> WriteLmc(RuRode::persistent* root, uint32_t revision = kCurrentRevision);

// Loads a file as the kit would, with no minimum revision; the refusal's messages collect in
// `messages`. Null when refused.
RuRode::persistent* ReadLmc(const std::vector<uint8_t>& file, std::string* messages = nullptr,
                            std::vector<std::string>* typeTable = nullptr);

}  // namespace corvalo::tools::lmc
