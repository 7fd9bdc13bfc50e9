#pragma once
// What the two recipe targets share: one character asset manager for the process, and the checks
// run on every recipe a reader accepted.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dizov/XAllocator.h"
#include "scaffold/ByteStream.h"
#include "tests/fuzz/FuzzSupport.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"

namespace corvalo::fuzz::recipe {

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "recipe: %s\n", what);
    std::abort();
}

inline CharacterAssetManager& Manager() {
    static CharacterAssetManager* manager = [] {
        Platform();
        dizov::XAllocator::Instance();
        return new CharacterAssetManager;  // kept for the process, with its thread
    }();
    return *manager;
}

// The packed form of `e`, in a buffer that grows until it holds it.
inline std::vector<uint8_t> Packed(const Character::CharacterEntity& e) {
    for (size_t size = 4096;; size *= 4) {
        std::vector<uint8_t> bytes(size);
        Vyk::ByteStream out;
        out.Attach(static_cast<void*>(bytes.data()), uint32_t(bytes.size()));
        e.Pack(out);
        if (out.GetPos() < bytes.size()) {
            bytes.resize(out.GetPos());
            return bytes;
        }
        if (size > (64u << 20)) Fail("the packed form does not end");
    }
}

// An accepted recipe: its arena paths are bounded and stay below the data folder in both
// content sets, and its packed form reads back into the same packed form.
inline void CheckAccepted(Character::CharacterEntity& e) {
    for (bool fe : {false, true}) {
        Manager().SetIsInFEFunction(fe ? +[] { return true; } : +[] { return false; });
        e.mGeoToLoad.clear(), e.mTexToLoad.clear();
        e.ExtractAssetList();
        for (const auto* list : {&e.mGeoToLoad, &e.mTexToLoad})
            for (const auto& [path, id] : *list) {
                const char* p = path.c_str();
                if (std::strlen(p) > CharacterAssetManager::kMaxPath) Fail("an arena path past the limit");
                if (std::strstr(p, "..") || std::strchr(p, '/') || std::strncmp(p, "data\\", 5) != 0) Fail("an arena path leaves its folder");
            }
    }
    e.mGeoToLoad.clear(), e.mTexToLoad.clear();
    const std::vector<uint8_t> first = Packed(e);
    Character::CharacterEntity again(Manager(), assman::kNullAssetID, Character::CloneType_Undefined);
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(first.data()), uint32_t(first.size()));
    if (!again.Unpack(in, e.mRecipeName.c_str(), e.mAssetID)) Fail("a packed recipe does not read back");
    if (Packed(again) != first) Fail("a packed recipe reads back different");
}

}  // namespace corvalo::fuzz::recipe
