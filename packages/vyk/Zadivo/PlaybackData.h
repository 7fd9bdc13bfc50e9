#pragma once
// What one kind of character animates with: its hierarchy, the databases it searches front to
// back, its pose command system and fetch system, registered under a name and an index.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "ZadivoFormat/DataBase.h"

namespace AnimCmdSys {
class AnimCommandSystem;
}

namespace Zadivo {

class FetchSys;
class PlaybackDataManager;

class PlaybackData {
public:
    PlaybackData(PlaybackDataManager* manager, const Util::FastString<36>& name, int32_t index);
    ~PlaybackData();
    PlaybackData(const PlaybackData&) = delete;
    PlaybackData& operator=(const PlaybackData&) = delete;

    // The first database in the list whose build of the tree succeeds gives it.
    Animation* GetAnimTree(AnimPool& pool, const Util::FastString<36>& name, const ConstructionMap* map) const;
    DataHeaderSt* GetPose(const Util::FastString<36>& name) const;
    const PhysicsParamData_* GetPhysicsParam(const Util::FastString<36>& name) const;
    // The same, with the bytes of the chunk readable from the returned address (0 with null).
    const PhysicsParamData_* GetPhysicsParam(const Util::FastString<36>& name, uint32_t& readable) const;

    const Util::FastString<36>& GetName() const { return mName; }
    int32_t GetIndex() const { return mIndex; }

    Util::FastString<36> mName;
    PlaybackDataManager* mPBDM = nullptr;
    std::vector<DataBase*> mDBList;  // searched front to back; owned elsewhere
    AnimCmdSys::AnimCommandSystem* mACS = nullptr;
    FetchSys* mFetchSys = nullptr;
    const HierarchyData* mHir = nullptr;

private:
    friend class PlaybackDataManager;
    int32_t mIndex;  // the key it was registered under, so it unregisters that one
};

class PlaybackDataManager {
public:
    using Key = std::pair<Util::FastString<36>, int32_t>;

    PlaybackDataManager() = default;
    PlaybackDataManager(const PlaybackDataManager&) = delete;
    PlaybackDataManager& operator=(const PlaybackDataManager&) = delete;

    void AddPlayBackData(PlaybackData* data, int32_t index);
    void RemovePlayBackData(PlaybackData* data, int32_t index);
    PlaybackData* GetPlaybackData(const Util::FastString<36>& name, int32_t index);
    const PlaybackData* GetPlaybackData(const Util::FastString<36>& name, int32_t index) const;
    // Destroys every registered object (they must have been made with new) and empties the map.
    void DeleteAll();

private:
    struct Less {
        bool operator()(const Key& a, const Key& b) const {
            if (a.first != b.first) return a.first < b.first;
            return a.second < b.second;
        }
    };
    std::map<Key, PlaybackData*, Less> mPlaybackDatas;
};

}  // namespace Zadivo
