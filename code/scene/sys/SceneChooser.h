#pragma once
// Turns names other parts send into what the scene system plays: a cutscene name into a scene the
// directory holds (else "TestFlythrough1"), and a trickbook trick name into the animation the
// view-mode character plays (case-sensitive; the first mapping of a name wins).

#include <cstdint>
#include <utility>
#include <vector>

namespace Vyk::Scene {

class ISceneDirectory;

class ISceneChooser {
public:
    virtual ~ISceneChooser() = default;
    virtual uint32_t VerifyScene(const char* name) = 0;
    virtual uint32_t VerifyScene(int32_t index, const char* name) = 0;
};

class SceneChooser : public ISceneChooser {
public:
    static constexpr uint32_t kTrickCount = 102;

    explicit SceneChooser(const ISceneDirectory& directory);

    uint32_t VerifyScene(const char* name) override { return VerifyScene(0, name); }
    uint32_t VerifyScene(int32_t index, const char* name) override;
    const char* ChooseTrick(const char* trickName) const;  // "" for a trick it does not know

    void Init();
    void Purge() {}
    void AddTrickMapping(const char* trickName, const char* animName);
    uint32_t GetTrickCount() const { return uint32_t(mTrickAnimMap.size()); }

private:
    const ISceneDirectory& mDirectory;
    std::vector<std::pair<uint32_t, const char*>> mTrickAnimMap;  // by trick-name hash, sorted
};

}  // namespace Vyk::Scene
