#include "Zadivo/PlaybackData.h"

namespace Zadivo {

PlaybackData::PlaybackData(PlaybackDataManager* manager, const Util::FastString<36>& name, int32_t index)
    : mName(name), mPBDM(manager), mIndex(index) {
    if (manager) manager->AddPlayBackData(this, index);
}

PlaybackData::~PlaybackData() {
    if (mPBDM) mPBDM->RemovePlayBackData(this, mIndex);
}

DataHeaderSt* PlaybackData::GetPose(const Util::FastString<36>& name) const {
    for (DataBase* db : mDBList)
        if (DataHeaderSt* h = db ? db->GetPose(name) : nullptr) return h;
    return nullptr;
}

Animation* PlaybackData::GetAnimTree(AnimPool& pool, const Util::FastString<36>& name, const ConstructionMap* map) const {
    for (DataBase* db : mDBList)
        if (Animation* tree = db ? db->GetAnimTree(pool, name, map) : nullptr) return tree;
    return nullptr;
}

const PhysicsParamData_* PlaybackData::GetPhysicsParam(const Util::FastString<36>& name) const {
    for (DataBase* db : mDBList)
        if (const PhysicsParamData_* p = db ? db->GetPhysicsParam(name) : nullptr) return p;
    return nullptr;
}

const PhysicsParamData_* PlaybackData::GetPhysicsParam(const Util::FastString<36>& name, uint32_t& readable) const {
    readable = 0;
    for (DataBase* db : mDBList)
        if (const PhysicsParamData_* p = db ? db->GetPhysicsParam(name, readable) : nullptr) return p;
    return nullptr;
}

void PlaybackDataManager::AddPlayBackData(PlaybackData* data, int32_t index) {
    data->mIndex = index;
    mPlaybackDatas[{data->mName, index}] = data;
}

void PlaybackDataManager::RemovePlayBackData(PlaybackData* data, int32_t index) {
    auto it = mPlaybackDatas.find({data->mName, index});
    if (it != mPlaybackDatas.end() && it->second == data) mPlaybackDatas.erase(it);
}

PlaybackData* PlaybackDataManager::GetPlaybackData(const Util::FastString<36>& name, int32_t index) {
    auto it = mPlaybackDatas.find({name, index});
    return it == mPlaybackDatas.end() ? nullptr : it->second;
}

const PlaybackData* PlaybackDataManager::GetPlaybackData(const Util::FastString<36>& name, int32_t index) const {
    auto it = mPlaybackDatas.find({name, index});
    return it == mPlaybackDatas.end() ? nullptr : it->second;
}

void PlaybackDataManager::DeleteAll() {
    auto entries = std::move(mPlaybackDatas);
    mPlaybackDatas.clear();
    for (auto& [key, data] : entries) {
        data->mPBDM = nullptr;
        delete data;
    }
}

}  // namespace Zadivo
