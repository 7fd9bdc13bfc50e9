#pragma once
// A saved replay is the frame store's own content written as a stream of blocks: the version,
// the range of frame numbers, then the tracker's part. The caller hands in one block at a time.

#include <cstdint>

namespace DataSystem {
class DataMan;
}

namespace DataSystem::Serialization {

class Serializer {
public:
    Serializer(DataMan* dataMan, uint32_t startFrame, uint32_t endFrame);
    ~Serializer();
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    // -> bytes written into the block; 0 once everything was written, and 0 with nothing written
    // when the block is shorter than the 12 bytes of version and range.
    int32_t Serialize(uint8_t* block, int32_t capacity);
    bool HasFailed() const;  // a frame fitted no block: the stream is incomplete

    struct Implementation;

private:
    Implementation* mImpl;
};

class Deserializer {
public:
    explicit Deserializer(DataMan* dataMan);  // restoring is not allowed while it exists
    ~Deserializer();  // an unfinished read leaves the store empty
    Deserializer(const Deserializer&) = delete;
    Deserializer& operator=(const Deserializer&) = delete;

    int32_t Deserialize(const uint8_t* block, int32_t length);  // bytes consumed
    bool IsFinished() const;  // every frame of the replay is in the store
    // True once a stream was refused (unknown version, or data that does not fit the store);
    // after the header was read the store is left empty.
    bool HasFailed() const;
    const char* GetError() const;

    struct Implementation;

private:
    Implementation* mImpl;
};

}  // namespace DataSystem::Serialization
