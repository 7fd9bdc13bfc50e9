#pragma once
// A "Skater" playback data over one database built in memory by our abin writer, for the
// animation tests of the skater library.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "tools/abin/AbinWriter.h"
#include "tools/abin/AbinXml.h"

namespace skater_test {

namespace abin = corvalo::tools::abin;

inline abin::Attribute Float(const std::string& name, float v) {
    abin::Attribute a;
    a.name = name, a.type = 0, a.value = {v};
    return a;
}

inline abin::Clip Clip(const std::string& name, float seconds, std::vector<abin::Attribute> attributes) {
    abin::Clip c;
    c.name = name, c.fps = 30.0f, c.frames = seconds * 30.0f + 1.0f, c.loops = true;  // length (frames - 1) / fps
    c.attributes = std::move(attributes);
    return c;
}

// A rig of `bones` bones in a chain, one part over all of them.
inline abin::Hierarchy Chain(int bones) {
    abin::Hierarchy h;
    for (int i = 0; i < bones; ++i) {
        h.parents.push_back(i - 1);
        h.boneNames.push_back("bone" + std::to_string(i));
    }
    h.parts = {{"Body", uint32_t(bones), 0, true}};
    return h;
}

struct Fixture {
    // The rig (two bones unless `bones` says otherwise), then what `fill` adds.
    explicit Fixture(const std::function<void(abin::AbinWriter&)>& fill, int bones = 2)
        : db(&dbs), playback(&pdm, Util::FastString<36>("Skater"), 0) {
        abin::AbinWriter w;
        w.SetName("Skater");
        w.Add(Chain(bones));
        fill(w);
        Load(w.Build());
    }
    explicit Fixture(const std::string& description) : db(&dbs), playback(&pdm, Util::FastString<36>("Skater"), 0) {
        abin::AbinWriter w;
        std::string error;
        described = abin::ReadDescription(description, w, error);
        if (described) Load(w.Build());
        else this->error = error;
    }
    void Load(const std::vector<uint8_t>& bytes) {
        block.resize(bytes.size() / 16 + 1);
        std::memcpy(block.data(), bytes.data(), bytes.size());
        ok = db.SetDBContent(block.data(), uint32_t(bytes.size()), Zadivo::E_DONT_DELETE);
        playback.mDBList = {&db};
        playback.mHir = ok ? db.GetHierarchy() : nullptr;
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    struct alignas(16) Line {
        uint8_t b[16];
    };
    std::vector<Line> block;
    Zadivo::DataBaseManager dbs;
    Zadivo::DataBase db;
    Zadivo::PlaybackDataManager pdm;
    mutable Zadivo::PlaybackData playback;
    bool ok = false, described = true;
    std::string error;
};

}  // namespace skater_test
