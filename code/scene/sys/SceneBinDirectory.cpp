#include "code/scene/sys/SceneBinDirectory.h"

#include <algorithm>
#include <cstring>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/OSReport.h"

namespace Vyk::Scene {

namespace {

constexpr char kSceneNotFound[] = "SceneNotFound";

const char* const smSceneTypeStringTable[SCENE_TYPE_COUNT] = {
    "Invalid Type", "FrontEnd", "Flythrough", "RaceStart", "Highlight", "ChallengeWin",
    "DozozIntroOffer", "DozozIntroAccept", "DozozIntroDecline", "DozozOutroWin", "DozozOutroLose", "SpotIntro",
    "SpotOutro", "ProIntro", "ProChallengeIntro", "ProChallengeOutro", "RightOfPassage", "Story",
    "TutorialIntro", "TutorialOutroSuccess", "TutorialOutroFailure", "ViewMode",
};

Qe::Allocator::ICoreAllocator* SceneImageAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_SystemMEM2) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

template <size_t N> bool SceneFieldTerminated(const char (&field)[N]) { return std::memchr(field, 0, N) != nullptr; }

// A path below the data folder: relative, no drive, no ".." part.
bool ScenePathInsideData(const char* path) {
    if (path[0] == '/' || path[0] == '\\' || std::strchr(path, ':')) return false;
    for (const char* p = path; *p;) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

}  // namespace

void CopySceneText(char* buffer, uint32_t size, const char* text) {
    if (!buffer || size == 0) return;
    const size_t n = text ? std::min<size_t>(std::strlen(text), size - 1) : 0;
    if (n) std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

uint32_t SceneNameHash(const char* name) {
    uint32_t h = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name ? name : ""); *p; ++p) h = h * 33u + *p;
    return h;
}

SceneBinDirectory::SceneBinDirectory() { Init(); }

SceneBinDirectory::SceneBinDirectory(const void* image, uint32_t size) {
    if (const char* why = Check(image, size)) OSReport("Scene: the scene directory is refused: %s\n", why);
    else Adopt(static_cast<const uint8_t*>(image), size);
}

SceneBinDirectory::~SceneBinDirectory() { Purge(); }

const char* SceneBinDirectory::Check(const void* image, uint32_t size) {
    if (!image || size < kHeaderSize) return "the header is cut short";
    if (reinterpret_cast<uintptr_t>(image) % alignof(uint32_t)) return "the image is not aligned";
    const auto* header = static_cast<const SceneBinFileHeader_t*>(image);
    const uint64_t scenes = header->numScenes, infos = header->numSceneInfos;
    if (kHeaderSize + scenes * kPropertiesSize + infos * kCharacterInfoSize > size) return "the records run past the file";
    const auto* records = reinterpret_cast<const SceneBinProperties_t*>(header + 1);
    for (uint64_t i = 0; i < scenes; ++i) {
        const SceneBinProperties_t& r = records[i];
        if (r.mType >= SCENE_TYPE_COUNT) return "a scene's type is above 21";
        if (!SceneFieldTerminated(r.mName)) return "a scene's name is not terminated";
        if (uint64_t(r.mPosSceneInfoStart) + r.mNumSceneInfoCharacters > infos) return "a scene's characters lie past the character records";
    }
    const auto* characters = reinterpret_cast<const SceneBinCharacterInfo_t*>(records + scenes);
    for (uint64_t i = 0; i < infos; ++i) {
        const SceneBinCharacterInfo_t& c = characters[i];
        if (!SceneFieldTerminated(c.mName) || !SceneFieldTerminated(c.mCategory) || !SceneFieldTerminated(c.mStartAnimDB) || !SceneFieldTerminated(c.mStartAnimName))
            return "a character's field is not terminated";
        if (!ScenePathInsideData(c.mStartAnimDB)) return "a character's database lies outside the data folder";
    }
    return nullptr;
}

bool SceneBinDirectory::Init() {
    Purge();
    char path[96];
    BuildConsolePath(path, sizeof(path), "data\\", "scene\\scene.bin");
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    if (!loader) return false;
    uint32_t size = 0;
    void* image = loader->SyncLoad(path, &size, 1, 16, SceneImageAllocator());
    if (!image) return false;
    if (const char* why = Check(image, size)) {
        OSReport("Scene: %s is refused: %s\n", path, why);
        SceneImageAllocator()->Free(image, size);
        return false;
    }
    Adopt(static_cast<const uint8_t*>(image), size);
    mOwned = true;
    return true;
}

bool SceneBinDirectory::Adopt(const uint8_t* image, uint32_t size) {
    mBuffer = image;
    mBufferSize = size;
    mOwned = false;
    const auto* header = reinterpret_cast<const SceneBinFileHeader_t*>(image);
    mHeaderSize = kHeaderSize;
    mScenePropertiesSize = kPropertiesSize * header->numScenes;
    mSceneInfoSize = kCharacterInfoSize * header->numSceneInfos;
    const uint32_t count = header->numScenes;
    const auto* records = reinterpret_cast<const SceneBinProperties_t*>(image + kHeaderSize);
    mPropertiesMap.clear();
    mPropertiesMap.reserve(count);
    for (uint32_t i = 0; i < count; ++i) mPropertiesMap.emplace_back(uint32_t(records[i].mNameHash), i);
    std::stable_sort(mPropertiesMap.begin(), mPropertiesMap.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

void SceneBinDirectory::Purge() {
    mPropertiesMap.clear();
    if (mBuffer && mOwned) SceneImageAllocator()->Free(const_cast<uint8_t*>(mBuffer), mBufferSize);
    mBuffer = nullptr;
    mBufferSize = 0;
    mOwned = false;
    mScenePropertiesSize = mSceneInfoSize = 0;
}

uint32_t SceneBinDirectory::GetSceneCount() const {
    return mBuffer ? uint32_t(reinterpret_cast<const SceneBinFileHeader_t*>(mBuffer)->numScenes) : 0;
}

uint32_t SceneBinDirectory::GetSceneInfoCount() const {
    return mBuffer ? uint32_t(reinterpret_cast<const SceneBinFileHeader_t*>(mBuffer)->numSceneInfos) : 0;
}

uint32_t SceneBinDirectory::GetSceneHashFromIndex(uint32_t index) const {
    if (index >= GetSceneCount()) return 0;
    return reinterpret_cast<const SceneBinProperties_t*>(mBuffer + mHeaderSize)[index].mNameHash;
}

const SceneBinCharacterInfo_t* SceneBinDirectory::GetSceneCharacterInfoFromIndex(uint32_t index) const {
    if (index >= GetSceneInfoCount()) return nullptr;
    return reinterpret_cast<const SceneBinCharacterInfo_t*>(mBuffer + mHeaderSize + mScenePropertiesSize) + index;
}

const SceneBinProperties_t* SceneBinDirectory::GetSceneProperties(uint32_t hash) const {
    const auto it = std::lower_bound(mPropertiesMap.begin(), mPropertiesMap.end(), hash,
                                     [](const auto& entry, uint32_t h) { return entry.first < h; });
    if (it == mPropertiesMap.end() || it->first != hash) return nullptr;
    return reinterpret_cast<const SceneBinProperties_t*>(mBuffer + mHeaderSize) + it->second;
}

bool SceneBinDirectory::IsSceneSkippable(uint32_t hash) const {
    const SceneBinProperties_t* r = GetSceneProperties(hash);
    return r && r->mType != SCENE_TYPE_CHALLENGE_WIN;
}

bool SceneBinDirectory::IsSceneControllingReplay(uint32_t hash) const {
    const SceneBinProperties_t* r = GetSceneProperties(hash);
    return r && r->mIsReplayOn;
}

bool SceneBinDirectory::IsSceneNonVisIndicator(uint32_t hash) const { return GetSceneType(hash) != SCENE_TYPE_FLYTHROUGH; }

bool SceneBinDirectory::IsSceneWithCharacters(uint32_t hash) const {
    const SceneBinProperties_t* r = GetSceneProperties(hash);
    if (!r || r->mIsReplayOn) return false;
    switch (r->mType) {
    case SCENE_TYPE_NONE:
    case SCENE_TYPE_FLYTHROUGH:
    case SCENE_TYPE_CHALLENGE_WIN:
    case SCENE_TYPE_SPOT_OUTRO: return false;
    default: return true;
    }
}

const char* SceneBinDirectory::GetSceneNamePtr(uint32_t hash) const {
    const SceneBinProperties_t* r = GetSceneProperties(hash);
    return r ? r->mName : kSceneNotFound;
}

void SceneBinDirectory::GetSceneName(uint32_t hash, char* buffer, uint32_t size) const {
    CopySceneText(buffer, size, GetSceneNamePtr(hash));
}

eSceneType SceneBinDirectory::GetSceneType(uint32_t hash) const {
    const SceneBinProperties_t* r = GetSceneProperties(hash);
    return r ? eSceneType(r->mType) : SCENE_TYPE_NONE;
}

const char* SceneBinDirectory::GetTypeName(eSceneType type) {
    return type >= 0 && type < SCENE_TYPE_COUNT ? smSceneTypeStringTable[type] : smSceneTypeStringTable[0];
}

void SceneBinDirectory::GetSceneTypeName(eSceneType type, char* buffer, uint32_t size) const {
    CopySceneText(buffer, size, GetTypeName(type));
}

int32_t SceneBinDirectory::GetSceneCameraTrack(uint32_t hash) const {
    const SceneBinProperties_t* r = GetSceneProperties(hash);
    return r ? r->mCameraTrack : 0;
}

void SceneBinDirectory::AddLoaders(uint32_t hash, IAddLoader& loader) const {
    const SceneBinProperties_t* r = GetSceneProperties(hash);
    if (!r) return;
    for (uint32_t i = 0; i < r->mNumSceneInfoCharacters; ++i) {
        const SceneBinCharacterInfo_t* c = GetSceneCharacterInfoFromIndex(r->mPosSceneInfoStart + i);
        loader.AddSceneCharacterLoader(hash, c->mName, Character::GetCategory(c->mCategory));
        loader.AddSceneCharacterAnimLoader(hash, c->mStartAnimDB);
    }
}

void SceneBinDirectory::AddEntities(uint32_t hash, IAddEntities& scene, ICharacterInstancer& characters) const {
    const SceneBinProperties_t* r = GetSceneProperties(hash);
    if (!r) return;
    for (uint32_t i = 0; i < r->mNumSceneInfoCharacters; ++i) {
        const SceneBinCharacterInfo_t* c = GetSceneCharacterInfoFromIndex(r->mPosSceneInfoStart + i);
        if (IEntity* entity = characters.InstanceCharacter(hash, c->mName, c->mStartAnimDB, c->mStartAnimName))
            scene.AddEntity(entity);
    }
}

void SceneBinDirectory::BuildConsolePath(char* out, uint32_t size, const char* prefix, const char* path) {
    if (!out || size == 0) return;
    uint32_t n = 0;
    for (const char* part : {prefix, path})
        for (const char* p = part ? part : ""; *p && n + 1 < size; ++p) out[n++] = *p == '\\' ? '/' : *p;
    out[n] = 0;
}

}  // namespace Vyk::Scene
