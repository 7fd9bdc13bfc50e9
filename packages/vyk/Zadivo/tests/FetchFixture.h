#pragma once
// Databases of keyed clips for the fetch system's tests: a skeleton with named parts, clips
// encoded with the raw or the compressed codec from the same keys, loaded in place.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ZadivoFormat/DataBase.h"
#include "tools/abin/AbinCodecs.h"

namespace zadivo_test {

namespace abin = corvalo::tools::abin;

struct SkeletonPart {
    std::string name;
    uint32_t first, bones;
};

// Keys where every value depends on the frame and the bone, smooth enough for the codec.
inline abin::KeyedPart Keys(uint32_t hierarchyPart, uint32_t first, uint32_t bones, uint32_t frames) {
    abin::KeyedPart p;
    p.hierarchyPart = hierarchyPart, p.firstBone = first, p.nbBones = bones, p.nbFrames = frames;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t b = first; b < first + bones; ++b) {
            abin::KeyBone k;
            const float a = 0.05f * float(f) + 0.3f * float(b);
            const float half = 0.5f * a;
            k.quat[0] = 0.0f, k.quat[1] = std::sin(half), k.quat[2] = 0.0f, k.quat[3] = std::cos(half);
            k.trans[0] = float(f), k.trans[1] = 0.5f * float(b), k.trans[2] = 0.1f * float(f % 3);
            k.scale[2] = 1.0f + 0.01f * float(b);
            p.keys.push_back(k);
        }
    return p;
}

class FetchDatabase {
public:
    FetchDatabase(const std::vector<SkeletonPart>& parts, uint32_t bones, const std::vector<abin::Clip>& clips,
                  const std::vector<abin::Pose>& poses = {})
        : db(&manager) {
        abin::AbinWriter w;
        w.SetName("Gameplay");
        abin::Hierarchy h;
        for (uint32_t b = 0; b < bones; ++b) h.parents.push_back(int32_t(b) - 1);
        for (const SkeletonPart& p : parts) h.parts.push_back({p.name, p.bones, p.first, true});
        w.Add(h);
        for (const abin::Clip& c : clips) w.Add(c);
        for (const abin::Pose& p : poses) w.Add(p);
        const std::vector<uint8_t> bytes = w.Build();
        block.resize(bytes.size() / 16 + 1);
        std::memcpy(block.data(), bytes.data(), bytes.size());
        ok = db.SetDBContent(block.data(), uint32_t(bytes.size()), Zadivo::E_DONT_DELETE);
    }
    // Clip ids: the index in the database's name order in the upper bits, the slot below.
    uint32_t ClipId(const std::string& name) const {
        const Zadivo::DataHeaderSt* h = db.GetClipByName(Util::FastString<36>(name.c_str()));
        return h ? uint32_t(h->mGUID) : 0xFFFFFFFFu;
    }
    uint32_t PoseId(const std::string& name) const {
        const Zadivo::DataHeaderSt* h = db.GetPose(Util::FastString<36>(name.c_str()));
        return h ? uint32_t(h->mGUID) : 0xFFFFFFFFu;
    }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(block.data()); }

    struct alignas(16) Line {
        uint8_t b[16];
    };
    Zadivo::DataBaseManager manager;
    std::vector<Line> block;
    Zadivo::DataBase db;
    bool ok = false;
};

inline abin::Clip KeyedClip(const std::string& name, uint32_t codec, const std::vector<abin::Part>& parts, float frames,
                            float fps = 30.0f) {
    abin::Clip c;
    c.name = name, c.codec = codec, c.frames = frames, c.fps = fps, c.parts = parts;
    return c;
}

}  // namespace zadivo_test
