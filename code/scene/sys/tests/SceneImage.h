#pragma once
// A scene directory built by our writer from a list, kept 4-byte aligned as the directory reads
// it in place.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/scene/SceneTool.h"

namespace scenetest {

struct Image {
    std::vector<uint32_t> words;
    uint32_t size = 0;
    const void* data() const { return words.data(); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
};

inline Image Build(const std::string& list) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(corvalo::tools::scene::Build(list, bytes, error)) << error;
    Image image;
    image.words.resize((bytes.size() + 3) / 4);
    if (!bytes.empty()) std::memcpy(image.words.data(), bytes.data(), bytes.size());
    image.size = uint32_t(bytes.size());
    return image;
}

}  // namespace scenetest
