#pragma once
// The log book (slot 9) and movable-object (slot 12) back ends. Their records and saved blocks
// come with the career; until then the log book only holds its slot and the movable-object
// module counts the commits of the objects' layout.

#include <array>
#include <cstdint>

#include "code/sim/movableobjects/MovableObjectData.h"
#include "code/wii/be/IBackEndModule.h"

namespace Vyk {
class ByteStream;
}

namespace Vyk::BE {

class LogBookBackend : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_LogBook;

    LogBookBackend() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}
};

class MovableBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Movable;
    static constexpr int32_t kNumLevels = 21;
    static constexpr int32_t kMaxObjects = 32;  // the movable-object manager's maximum
    static constexpr uint32_t kRecordBytes = 56;
    static constexpr uint32_t kSaveBlockSize = kNumLevels * (4 + kMaxObjects * kRecordBytes);

    MovableBackEnd() : IBackEndModule(kSlot) {}
    void Init() override { DefaultData(); }
    void Purge() override {}

    // Per level, the count of valid records and the records (id, then the transform's twelve
    // floats), big-endian; the records past the count are filler. Each moves the whole block or
    // nothing; a count outside 0-32 is refused.
    bool LoadData(ByteStream& stream);
    bool SaveData(ByteStream& stream) const;
    void DefaultData();  // every level empty
    // Level `level`'s saved places; false (nothing kept) for a bad level or count.
    bool SetLevelData(int32_t level, const MovableObjectData* records, int32_t count);
    int32_t GetValidObjects(int32_t level) const { return level >= 0 && level < kNumLevels ? moDataValidObjects[size_t(level)] : 0; }
    const MovableObjectData* GetLevelData(int32_t level) const {
        return level >= 0 && level < kNumLevels ? moData[size_t(level)].data() : nullptr;
    }

    // Keeps the current layout of the movable objects for saving.
    void CommitMOData() { ++mCommits; }
    uint32_t GetCommits() const { return mCommits; }

private:
    uint32_t mCommits = 0;  // main thread
    std::array<std::array<MovableObjectData, kMaxObjects>, kNumLevels> moData{};
    std::array<int32_t, kNumLevels> moDataValidObjects{};
};

}  // namespace Vyk::BE
