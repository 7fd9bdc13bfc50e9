#include "tools/scene/SceneTool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "code/scene/sys/SceneBinDirectory.h"
#include "tools/cli/Appendf.h"
#include "tools/cli/BuildDump.h"
#include "tools/cli/HostFiles.h"

namespace corvalo::tools::scene {

namespace {

using Vyk::Scene::SceneBinCharacterInfo_t;
using Vyk::Scene::SceneBinDirectory;
using Vyk::Scene::SceneBinFileHeader_t;
using Vyk::Scene::SceneBinProperties_t;

struct Scene {
    SceneBinProperties_t record{};
    std::vector<SceneBinCharacterInfo_t> characters;
};

template <size_t N> bool PutText(char (&field)[N], const std::string& text, const char* what, std::string& error) {
    if (text.size() >= N) return error = std::string(what) + " \"" + text + "\" is longer than " + std::to_string(N - 1) + " characters", false;
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
    return true;
}

bool ParseFloat(const std::string& text, float& out) {
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && end && *end == 0;
}

bool ParseUnsigned(const std::string& text, uint64_t limit, uint32_t& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || !end || *end || text[0] == '-' || v > limit) return false;
    out = uint32_t(v);
    return true;
}

bool ParseVector(const std::string& text, zt::core::be<float>* x, zt::core::be<float>* y, zt::core::be<float>* z) {
    float v[3];
    std::stringstream in(text);
    std::string part;
    for (int i = 0; i < 3; ++i)
        if (!std::getline(in, part, ',') || !ParseFloat(part, v[i])) return false;
    if (std::getline(in, part, ',')) return false;
    *x = v[0], *y = v[1], *z = v[2];
    return true;
}

bool ParseType(const std::string& text, uint8_t& out) {
    for (int32_t t = 0; t < Vyk::Scene::SCENE_TYPE_COUNT; ++t)
        if (text == SceneBinDirectory::GetTypeName(Vyk::Scene::eSceneType(t))) return out = uint8_t(t), true;
    uint32_t v = 0;
    if (!ParseUnsigned(text, Vyk::Scene::SCENE_TYPE_COUNT - 1, v)) return false;
    out = uint8_t(v);
    return true;
}

bool SceneLine(std::istringstream& words, std::vector<Scene>& scenes, std::string& error) {
    std::string name, word;
    if (!(words >> name)) return error = "a scene without a name", false;
    Scene s;
    SceneBinProperties_t& r = s.record;
    if (!PutText(r.mName, name, "the scene name", error)) return false;
    r.mNameHash = Vyk::Scene::SceneNameHash(name.c_str());
    r.mOrientationZ = -1.0f;
    while (words >> word) {
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
        uint32_t v = 0;
        float f = 0;
        bool ok = true;
        if (key == "type") ok = ParseType(value, r.mType);
        else if (key == "track") ok = ParseUnsigned(value, 255, v), r.mCameraTrack = uint8_t(v);
        else if (key == "replay") ok = ParseUnsigned(value, 1, v), r.mIsReplayOn = uint8_t(v);
        else if (key == "ingame") ok = ParseUnsigned(value, 1, v), r.mIsInGame = uint8_t(v);
        else if (key == "length") ok = ParseFloat(value, f), r.mLength = f;
        else if (key == "hash") ok = ParseUnsigned(value, 0xFFFFFFFFu, v), r.mNameHash = v;
        else if (key == "location") ok = ParseVector(value, &r.mLocationX, &r.mLocationY, &r.mLocationZ);
        else if (key == "orientation") ok = ParseVector(value, &r.mOrientationX, &r.mOrientationY, &r.mOrientationZ);
        else return error = "unknown scene key \"" + key + "\"", false;
        if (!ok) return error = "bad value for " + key + ": \"" + value + "\"", false;
    }
    scenes.push_back(s);
    return true;
}

bool CharacterLine(std::istringstream& words, std::vector<Scene>& scenes, std::string& error) {
    if (scenes.empty()) return error = "a character before any scene", false;
    std::string schema, word;
    if (!(words >> schema)) return error = "a character without a schema", false;
    SceneBinCharacterInfo_t c{};
    if (!PutText(c.mName, schema, "the schema", error)) return false;
    bool db = false, anim = false;
    while (words >> word) {
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (key == "category") {
            if (!PutText(c.mCategory, value, "the category", error)) return false;
        } else if (key == "db") {
            if (!PutText(c.mStartAnimDB, value, "the database", error)) return false;
            db = true;
        } else if (key == "anim") {
            if (!PutText(c.mStartAnimName, value, "the animation", error)) return false;
            anim = true;
        } else return error = "unknown character key \"" + key + "\"", false;
    }
    if (!db || !anim) return error = "character " + schema + " needs db= and anim=", false;
    if (scenes.back().characters.size() >= 0xFFFF) return error = "too many characters in one scene", false;
    scenes.back().characters.push_back(c);
    return true;
}

std::string Vector(float x, float y, float z) {
    std::string s;
    Appendf(s, "%.9g,%.9g,%.9g", x, y, z);
    return s;
}

}  // namespace

bool Build(const std::string& list, std::vector<uint8_t>& out, std::string& error) {
    std::vector<Scene> scenes;
    std::istringstream lines(list);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        bool ok = false;
        if (kind == "scene") ok = SceneLine(words, scenes, error);
        else if (kind == "character") ok = CharacterLine(words, scenes, error);
        else error = "unknown record \"" + kind + "\"";
        if (!ok) return error = "line " + std::to_string(number) + ": " + error, false;
    }
    size_t characters = 0;
    for (Scene& s : scenes) {
        if (characters + s.characters.size() > 0xFFFF) return error = "the character records pass 65535", false;
        s.record.mPosSceneInfoStart = uint16_t(characters);
        s.record.mNumSceneInfoCharacters = uint16_t(s.characters.size());
        characters += s.characters.size();
    }
    SceneBinFileHeader_t header{};
    header.fileIDA = 0x5343454Eu;  // "SCEN"
    header.fileIDB = 1;
    header.numScenes = uint32_t(scenes.size());
    header.numSceneInfos = uint32_t(characters);
    out.clear();
    const auto put = [&out](const void* p, size_t n) { out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
    put(&header, sizeof(header));
    for (const Scene& s : scenes) put(&s.record, sizeof(s.record));
    for (const Scene& s : scenes)
        for (const SceneBinCharacterInfo_t& c : s.characters) put(&c, sizeof(c));
    if (const char* why = SceneBinDirectory::Check(out.data(), uint32_t(out.size()))) return error = why, false;
    return true;
}

bool Dump(const std::vector<uint8_t>& file, std::string& out, std::string& error) {
    // Read through an aligned copy: the directory reads its records in place.
    std::vector<uint32_t> aligned((file.size() + 3) / 4);
    if (!file.empty()) std::memcpy(aligned.data(), file.data(), file.size());
    if (const char* why = SceneBinDirectory::Check(aligned.data(), uint32_t(file.size()))) return error = why, false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(aligned.data());
    const auto* header = reinterpret_cast<const SceneBinFileHeader_t*>(bytes);
    const auto* records = reinterpret_cast<const SceneBinProperties_t*>(header + 1);
    const auto* characters = reinterpret_cast<const SceneBinCharacterInfo_t*>(records + header->numScenes);
    uint32_t next = 0;
    out.clear();
    for (uint32_t i = 0; i < header->numScenes; ++i) {
        const SceneBinProperties_t& r = records[i];
        // The list keeps each scene's characters under it, so they must follow one another.
        if (r.mNumSceneInfoCharacters && r.mPosSceneInfoStart != next)
            return error = "scene " + std::string(r.mName) + " shares or skips character records, which a list cannot hold", false;
        const std::string type = r.mType ? SceneBinDirectory::GetTypeName(Vyk::Scene::eSceneType(r.mType)) : "0";
        Appendf(out, "scene %s type=%s track=%u replay=%u ingame=%u length=%.9g location=%s orientation=%s", r.mName,
                type.c_str(), r.mCameraTrack, r.mIsReplayOn ? 1u : 0u,
                r.mIsInGame ? 1u : 0u, float(r.mLength), Vector(r.mLocationX, r.mLocationY, r.mLocationZ).c_str(),
                Vector(r.mOrientationX, r.mOrientationY, r.mOrientationZ).c_str());
        if (r.mIsReplayOn > 1 || r.mIsInGame > 1) return error = "scene " + std::string(r.mName) + " has a flag other than 0 or 1", false;
        if (r.mNameHash != Vyk::Scene::SceneNameHash(r.mName)) Appendf(out, " hash=%#010x", uint32_t(r.mNameHash));
        out += "\n";
        for (uint32_t c = 0; c < r.mNumSceneInfoCharacters; ++c) {
            const SceneBinCharacterInfo_t& ch = characters[r.mPosSceneInfoStart + c];
            Appendf(out, "  character %s category=%s db=%s anim=%s\n", ch.mName, ch.mCategory, ch.mStartAnimDB, ch.mStartAnimName);
        }
        next = r.mPosSceneInfoStart + r.mNumSceneInfoCharacters;
    }
    if (next != header->numSceneInfos) return error = "character records belong to no scene", false;
    return true;
}

int RunScene(int argc, const char* const* argv) {
    return RunBuildDump({"scene", "usage: corvalo-tool scene build SRC OUT\n       corvalo-tool scene dump FILE\n", Build, Dump}, argc, argv);
}

}  // namespace corvalo::tools::scene
