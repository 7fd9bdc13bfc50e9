#pragma once
// The keeper of each challenge's saved script variables, outside the Lua heap, so that they
// survive heap resets: one block per challenge collection key, freed only when cleared or when
// the manager goes.

#include <array>
#include <cstdint>

namespace ChallengeRuntime {

struct tActivityStateBlockHeader {
    uint64_t Key;
    uint32_t Size;  // bytes asked for by the last allocation
    uint32_t Pad;
};
static_assert(sizeof(tActivityStateBlockHeader) == 16);

class IActivityStateAllocator {
public:
    virtual ~IActivityStateAllocator() = default;
    // The data of the key's block, at least `size` bytes; null when memory or the table ran out.
    virtual void* AllocActivityStateBlock(uint64_t key, uint32_t size, bool clear) = 0;
    // The data of the key's block and, when asked, its recorded size; null when there is none.
    virtual void* GetActivityStateBlock(uint64_t key, uint32_t* size = nullptr) = 0;
    virtual void ClearActivityStateBlock(uint64_t key) = 0;
};

inline constexpr uint32_t kMaxActivityStateBlocks = 256;

class cActivityStateManager : public IActivityStateAllocator {
public:
    cActivityStateManager() = default;
    ~cActivityStateManager() override;  // frees every block
    cActivityStateManager(const cActivityStateManager&) = delete;
    cActivityStateManager& operator=(const cActivityStateManager&) = delete;

    // A block at least `size` big keeps its contents (the clear flag is not applied); a smaller
    // one is replaced by a fresh block, zero-filled only when `clear`.
    void* AllocActivityStateBlock(uint64_t key, uint32_t size, bool clear) override;
    void* GetActivityStateBlock(uint64_t key, uint32_t* size = nullptr) override;
    void ClearActivityStateBlock(uint64_t key) override;

    uint32_t GetNumBlocks() const { return mCount; }
    static uint32_t BlockBytesFor(uint32_t size);  // header plus data, rounded up to 16

private:
    struct Entry {
        uint64_t key;
        tActivityStateBlockHeader* block;
    };
    Entry* Find(uint64_t key);

    std::array<Entry, kMaxActivityStateBlocks> mEntries{};  // sorted by key
    uint32_t mCount = 0;
};

}  // namespace ChallengeRuntime
