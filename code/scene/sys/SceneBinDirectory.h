#pragma once
// The scene directory: "data/scene/scene.bin" loaded whole at boot and read in place. A 16-byte
// header (two identifiers, the scene and character counts), then the scene records of 104 bytes,
// then the character records of 148 bytes, all big-endian with no padding between sections.
//
// Unlike the console's reader, the image is checked before any of it is used: the records must
// lie inside the file, every scene's characters inside the character records, every type at most
// 21, every text field terminated and every database path inside the data folder. A file that
// breaks a rule is refused whole (reported once) and the directory stays empty, answering every
// query as for a scene it does not hold. Two records of one hash: the first in the file wins.

#include <cstdint>
#include <vector>

#include "code/scene/sys/SceneTypes.h"
#include "vykrecipes/CharacterCategory.h"
#include "ztcore/Endian.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Vyk::Scene {

using zt::core::be;

struct SceneBinFileHeader_t {
    be<uint32_t> fileIDA;
    be<uint32_t> fileIDB;
    be<uint32_t> numScenes;
    be<uint32_t> numSceneInfos;
};
static_assert(sizeof(SceneBinFileHeader_t) == 16);

struct SceneBinProperties_t {
    be<uint32_t> mNameHash;
    uint8_t mType;
    uint8_t mIsInGame;
    uint8_t mIsReplayOn;
    uint8_t mCameraTrack;
    be<float> mLocationX, mLocationY, mLocationZ;
    be<float> mOrientationX, mOrientationY, mOrientationZ;
    be<float> mLength;
    be<uint16_t> mNumSceneInfoCharacters;
    be<uint16_t> mPosSceneInfoStart;
    char mName[64];
};
static_assert(sizeof(SceneBinProperties_t) == 104);

struct SceneBinCharacterInfo_t {
    char mName[32];
    char mCategory[16];
    char mStartAnimDB[64];
    char mStartAnimName[36];
};
static_assert(sizeof(SceneBinCharacterInfo_t) == 148);

class IAddLoader {
public:
    virtual ~IAddLoader() = default;
    virtual void AddSceneCharacterLoader(uint32_t sceneHash, const char* schemaName, Character::Category category) = 0;
    virtual void AddSceneCharacterAnimLoader(uint32_t sceneHash, const char* animDBName) = 0;
};

class IEntity;

class IAddEntities {
public:
    virtual ~IAddEntities() = default;
    virtual void AddEntity(IEntity* entity) = 0;
};

// Makes the entity of one character record (the character manager); null when it cannot.
class ICharacterInstancer {
public:
    virtual ~ICharacterInstancer() = default;
    virtual IEntity* InstanceCharacter(uint32_t sceneHash, const char* schemaName, const char* animDBName,
                                       const char* animName) = 0;
};

class ISceneDirectory {
public:
    virtual ~ISceneDirectory() = default;
    virtual uint32_t GetSceneCount() const = 0;
    virtual uint32_t GetSceneHashFromIndex(uint32_t index) const = 0;
    virtual uint32_t ConvertStringToSceneHash(const char* name) const = 0;
    virtual bool IsSceneHashValid(uint32_t hash) const = 0;
    virtual bool IsSceneSkippable(uint32_t hash) const = 0;
    virtual bool IsSceneControllingReplay(uint32_t hash) const = 0;
    virtual bool IsSceneNonVisIndicator(uint32_t hash) const = 0;
    virtual bool IsSceneWithCharacters(uint32_t hash) const = 0;
    virtual void GetSceneName(uint32_t hash, char* buffer, uint32_t size) const = 0;
    virtual eSceneType GetSceneType(uint32_t hash) const = 0;
    virtual void GetSceneTypeName(eSceneType type, char* buffer, uint32_t size) const = 0;
    virtual int32_t GetSceneCameraTrack(uint32_t hash) const = 0;
    virtual void DumpScene(uint32_t hash) const = 0;
};

class SceneBinDirectory : public ISceneDirectory {
public:
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kPropertiesSize = 104;
    static constexpr uint32_t kCharacterInfoSize = 148;

    SceneBinDirectory();  // loads data/scene/scene.bin through the file loader
    // For tools and tests: a directory over `image` (the caller keeps it alive). Refused like a file.
    SceneBinDirectory(const void* image, uint32_t size);
    ~SceneBinDirectory() override;
    SceneBinDirectory(const SceneBinDirectory&) = delete;
    SceneBinDirectory& operator=(const SceneBinDirectory&) = delete;

    uint32_t GetSceneCount() const override;
    uint32_t GetSceneHashFromIndex(uint32_t index) const override;  // 0 past the end
    uint32_t ConvertStringToSceneHash(const char* name) const override { return SceneNameHash(name); }
    bool IsSceneHashValid(uint32_t hash) const override { return GetSceneProperties(hash) != nullptr; }
    bool IsSceneSkippable(uint32_t hash) const override;
    bool IsSceneControllingReplay(uint32_t hash) const override;
    bool IsSceneNonVisIndicator(uint32_t hash) const override;
    bool IsSceneWithCharacters(uint32_t hash) const override;
    // Always terminated, unlike the console's: at most size - 1 characters.
    void GetSceneName(uint32_t hash, char* buffer, uint32_t size) const override;
    eSceneType GetSceneType(uint32_t hash) const override;
    void GetSceneTypeName(eSceneType type, char* buffer, uint32_t size) const override;
    int32_t GetSceneCameraTrack(uint32_t hash) const override;
    void DumpScene(uint32_t hash) const override { DumpSceneProperties(GetSceneProperties(hash)); }

    uint32_t GetSceneInfoCount() const;
    const SceneBinCharacterInfo_t* GetSceneCharacterInfoFromIndex(uint32_t index) const;  // null past the end
    const char* GetSceneNamePtr(uint32_t hash) const;
    const SceneBinProperties_t* GetSceneProperties(uint32_t hash) const;
    void DumpSceneProperties(const SceneBinProperties_t*) const {}
    void AddLoaders(uint32_t hash, IAddLoader& loader) const;
    void AddEntities(uint32_t hash, IAddEntities& scene, ICharacterInstancer& characters) const;

    static const char* GetTypeName(eSceneType type);  // "Invalid Type" outside 0-21
    // "%s%s" of the two parts with every backslash made a forward slash, cut to `size` - 1.
    static void BuildConsolePath(char* out, uint32_t size, const char* prefix, const char* path);
    // Null when the image passes every rule, else why it is refused.
    static const char* Check(const void* image, uint32_t size);

    bool Init();  // Purge, then load the disc file; false when there is none or it is refused
    void Purge();

private:
    bool Adopt(const uint8_t* image, uint32_t size);

    const uint8_t* mBuffer = nullptr;
    uint32_t mBufferSize = 0;
    bool mOwned = false;
    uint32_t mHeaderSize = kHeaderSize;
    uint32_t mScenePropertiesSize = 0;
    uint32_t mSceneInfoSize = 0;
    // (hash, record index) sorted by hash, the file's order kept among equal hashes.
    std::vector<std::pair<uint32_t, uint32_t>> mPropertiesMap;
};

}  // namespace Vyk::Scene
