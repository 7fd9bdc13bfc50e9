#pragma once
// What the scene system's parts share: the scene types, the result of a scene operation and the
// name hash every scene is known by.

#include <cstdint>

namespace Vyk::Scene {

enum eSceneType : int32_t {
    SCENE_TYPE_NONE = 0,
    SCENE_TYPE_FRONTEND = 1,
    SCENE_TYPE_FLYTHROUGH = 2,
    SCENE_TYPE_RACE_START = 3,
    SCENE_TYPE_HIGHLIGHT = 4,
    SCENE_TYPE_CHALLENGE_WIN = 5,
    SCENE_TYPE_DOZOZ_INTRO_OFFER = 6,
    SCENE_TYPE_DOZOZ_INTRO_ACCEPT = 7,
    SCENE_TYPE_DOZOZ_INTRO_DECLINE = 8,
    SCENE_TYPE_DOZOZ_OUTRO_WIN = 9,
    SCENE_TYPE_DOZOZ_OUTRO_LOSE = 10,
    SCENE_TYPE_SPOT_INTRO = 11,
    SCENE_TYPE_SPOT_OUTRO = 12,
    SCENE_TYPE_PRO_INTRO = 13,
    SCENE_TYPE_PRO_CHALLENGE_INTRO = 14,
    SCENE_TYPE_PRO_CHALLENGE_OUTRO = 15,
    SCENE_TYPE_RIGHT_OF_PASSAGE = 16,
    SCENE_TYPE_STORY = 17,
    SCENE_TYPE_TUTORIAL_INTRO = 18,
    SCENE_TYPE_TUTORIAL_OUTRO_SUCCESS = 19,
    SCENE_TYPE_TUTORIAL_OUTRO_FAILURE = 20,
    SCENE_TYPE_VIEW_MODE = 21,
    SCENE_TYPE_COUNT = 22,
};

// 0 success, 3 no scene of that handle, 4 busy or refused.
struct SceneError {
    static constexpr int32_t kSuccess = 0;
    static constexpr int32_t kNoScene = 3;
    static constexpr int32_t kBusy = 4;
    int32_t mErrorID = kSuccess;
    bool IsSuccess() const { return mErrorID == kSuccess; }
};

// The scene key: h = 0xFFFFFFFF, then h·33 + each unsigned byte.
uint32_t SceneNameHash(const char* name);

// At most size - 1 characters of `text` into `buffer`, always terminated (nothing for size 0).
void CopySceneText(char* buffer, uint32_t size, const char* text);

}  // namespace Vyk::Scene

namespace Vyk::Scene {

struct SceneVector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Rows in storage order; the fourth row is the translation.
struct SceneMatrix44 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// What a scene animates; scene characters are entities.
class IEntity {
public:
    virtual ~IEntity() = default;
    virtual void Init() = 0;
    virtual void Purge() = 0;
    virtual int32_t GetEntityType() const = 0;
    virtual void SetTime(float seconds) = 0;
    virtual void AddTime(float seconds) = 0;
    virtual const SceneMatrix44& GetSceneTransform() const = 0;
    virtual void SetSceneTransform(const SceneMatrix44& transform) = 0;
    virtual SceneMatrix44 GetObjectTransform() const = 0;
    virtual void SetObjectTransform(const SceneMatrix44& transform) = 0;
    virtual void SwapAnimation(const char* animDBName, const char* animName) = 0;
};

// Told when a scene takes the camera (at its creation) and gives it back (at its purge), with the
// scene's player handle: the camera-take runtime's scene plug-in.
class ISceneNotify {
public:
    virtual ~ISceneNotify() = default;
    virtual void CameraControlConnect(uint32_t handle) = 0;
    virtual void CameraControlDisconnect(uint32_t handle) = 0;
};

}  // namespace Vyk::Scene
