#include <cstring>

#include "code/wii/be/LogBookBackEnd.h"
#include "scaffold/ByteStream.h"

namespace Vyk::BE {

void MovableBackEnd::DefaultData() {
    for (int32_t& count : moDataValidObjects) count = 0;
}

bool MovableBackEnd::SetLevelData(int32_t level, const MovableObjectData* records, int32_t count) {
    if (level < 0 || level >= kNumLevels || count < 0 || count > kMaxObjects || (count > 0 && !records)) return false;
    for (int32_t i = 0; i < count; ++i) moData[size_t(level)][size_t(i)] = records[i];
    moDataValidObjects[size_t(level)] = count;
    return true;
}

bool MovableBackEnd::LoadData(ByteStream& stream) {
    if (stream.GetRemaining() < kSaveBlockSize) {
        stream.Skip(kSaveBlockSize);  // fails the stream as a short read would
        return false;
    }
    // Decoded whole first, so that a refused block changes nothing.
    static std::array<std::array<MovableObjectData, kMaxObjects>, kNumLevels> data;  // save thread only
    std::array<int32_t, kNumLevels> counts{};
    bool ok = true;
    for (int32_t level = 0; level < kNumLevels; ++level) {
        stream.ReadValue(counts[size_t(level)]);
        if (counts[size_t(level)] < 0 || counts[size_t(level)] > kMaxObjects) ok = false;
        for (MovableObjectData& record : data[size_t(level)]) {
            float m[12];
            stream.ReadValue(record.mGUID);
            for (float& f : m) stream.ReadValue(f);
            std::memcpy(&record.mTransform, m, sizeof m);
        }
    }
    if (!ok || stream.GetError()) return false;
    moData = data;
    moDataValidObjects = counts;
    return true;
}

bool MovableBackEnd::SaveData(ByteStream& stream) const {
    if (stream.GetRemaining() < kSaveBlockSize) {
        stream.Skip(kSaveBlockSize);
        return false;
    }
    for (int32_t level = 0; level < kNumLevels; ++level) {
        const int32_t count = moDataValidObjects[size_t(level)];
        stream.WriteValue(count);
        for (int32_t i = 0; i < kMaxObjects; ++i) {
            const MovableObjectData& record = moData[size_t(level)][size_t(i)];
            float m[12];
            std::memcpy(m, &record.mTransform, sizeof m);
            stream.WriteValue(i < count ? record.mGUID : uint64_t(0));
            for (float f : m) stream.WriteValue(i < count ? f : 0.0f);
        }
    }
    return !stream.GetError();
}

}  // namespace Vyk::BE
