#pragma once
// A database of a two-bone skeleton (part "Body") and whatever `fill` adds, indexed in place.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ZadivoFormat/DataBase.h"
#include "tools/abin/AbinWriter.h"

namespace zadivo_test {

struct LoadedDatabase {
    LoadedDatabase(Zadivo::DataBaseManager& manager, const std::string& name,
                   const std::function<void(corvalo::tools::abin::AbinWriter&)>& fill)
        : db(&manager) {
        corvalo::tools::abin::AbinWriter w;
        w.SetName(name);
        corvalo::tools::abin::Hierarchy h;
        h.parents = {-1, 0};
        h.parts = {{"Body", 2, 0, true}};
        h.boneNames = {"root", "spine"};
        w.Add(h);
        fill(w);
        const std::vector<uint8_t> bytes = w.Build();
        block.resize(bytes.size() / 16 + 1);
        std::memcpy(block.data(), bytes.data(), bytes.size());
        ok = db.SetDBContent(block.data(), uint32_t(bytes.size()), Zadivo::E_DONT_DELETE);
    }
    struct alignas(16) Line {
        uint8_t b[16];
    };
    std::vector<Line> block;
    Zadivo::DataBase db;
    bool ok = false;
};

}  // namespace zadivo_test
