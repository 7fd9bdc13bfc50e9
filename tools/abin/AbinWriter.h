#pragma once
// Writes ".abin" animation databases (big-endian chunk chains) from plain descriptions, for
// fixtures and seeds. Chunks are laid out in the order they are added, each padded to 16 bytes,
// and the chain ends with an empty header. Part bodies are opaque bytes (their codecs are
// written elsewhere).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvalo::tools::abin {

struct Part {
    uint32_t hierarchyPart = 0;  // bits 1-5 of the part's first word
    std::vector<uint8_t> body;   // after the first word
    uint32_t nbBones = 0;        // bits 6-11 hold nbBones - 1 when non-zero
};

struct Attribute {
    std::string name;
    float begin = -1.0f, end = 0.0f;
    uint8_t type = 0;           // 0 float, 1 vector, 2 none, 3 contact
    std::vector<float> value;   // 1 or 4 floats; for contact the in-contact value
    std::string contactBone;
};

struct BlendPosePart {
    std::string stream, mirroredStream;
    std::vector<std::pair<int16_t, uint16_t>> keys;  // time x 8191, reference frame
};

struct Clip {
    std::string name;
    uint32_t codec = 0;  // the chunk's codec name word (kCodecRD, kCodecVBR)
    float trajTrans[3] = {0.0f, 0.0f, 0.0f};         // trajectory motion over one play
    float trajQuat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fps = 30.0f, frames = 10.0f, baseSpeed = 1.0f;
    bool loops = false, channelWeights = false;
    std::vector<Part> parts;
    std::vector<Attribute> attributes;
    std::vector<BlendPosePart> blendPoseParts;
};

struct Pose {
    std::string name;
    std::vector<Part> parts;
    uint32_t codec = 0;  // the chunk's codec name word: a database decodes every chunk with one codec
};

struct HierarchyPart {
    std::string name;
    uint32_t nbBones = 0, firstBone = 0;
    bool animated = true;
};

struct Hierarchy {
    std::string name = "Skeleton";
    bool hasTrajectory = true;
    std::vector<int32_t> parents, mirrors;  // mirrors empty: every bone its own partner
    std::vector<HierarchyPart> parts;
    std::vector<std::string> boneNames;     // missing names are empty
};

struct PhysicsBone {
    std::string name;
    float mass = 1.0f, twist = 0.0f, swing = 0.0f;
    // Quaternions are (x, y, z, w); the fourth word of size and position is written as given.
    float parentOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float jointOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float size[4] = {0.1f, 0.1f, 0.1f, 0.0f};
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct PhysicsParams {
    std::string name;
    std::vector<PhysicsBone> bones;
};

enum class NodeKind : uint32_t { BlendSpace = 6, PhaseBlend = 7, Switch = 8, Sequence = 9 };

// One simplex of a blend space: D + 1 vertices (animation indexes), a height factor and a face
// normal (D + 1 floats) per face, and per vertex a row of coordinates (the last one 1).
struct BlendVolume {
    std::vector<uint32_t> anims;
    std::vector<float> heights;
    std::vector<std::vector<float>> normals;
    std::vector<std::vector<float>> rows;
};

struct BlendVolumeSet {
    std::string name;
    std::vector<std::string> dimensions;  // settable attributes giving the coordinates
    std::vector<BlendVolume> volumes;
};

struct Node {
    NodeKind kind = NodeKind::Sequence;
    std::string name;
    std::vector<std::string> children;  // animations of a blend space
    std::vector<std::string> values;    // a switch's value per child
    std::string key;                    // switch key or phase-blend attribute
    bool looping = false;
};

// One chunk as written, for tests that build broken files.
struct RawChunk {
    uint32_t type = 0;
    std::string name;
    std::vector<uint8_t> payload;
    uint32_t sizeOverride = 0;  // non-zero: written as mSize instead of the real size
    uint32_t codec = 0;         // mCodecCompactName
};

class AbinWriter {
public:
    void SetName(std::string name) { mName = std::move(name), mHasHeader = true; }
    void NoFileHeader() { mHasHeader = false; }

    void Add(const Clip& c);
    void Add(const Pose& p);
    void Add(const Hierarchy& h);
    void Add(const PhysicsParams& p);
    void Add(const Node& n) { Add(n, {}); }
    void Add(const Node& n, const std::vector<BlendVolumeSet>& volumeSets);  // sets: blend spaces only
    void Add(const RawChunk& c) { mChunks.push_back(c); }

    std::vector<uint8_t> Build() const;

    // Payload builders, so tests can change one field of a valid payload.
    static std::vector<uint8_t> ClipPayload(const Clip& c);
    static std::vector<uint8_t> HierarchyPayload(const Hierarchy& h);
    static std::vector<uint8_t> PhysicsPayload(const PhysicsParams& p);

private:
    std::string mName = "Anim";
    bool mHasHeader = true;
    std::vector<RawChunk> mChunks;
};

// The 24-byte packed form of a name of up to 36 characters, big-endian.
void PutName36(std::vector<uint8_t>& out, const std::string& name);
void PutName30(std::vector<uint8_t>& out, const std::string& name);

}  // namespace corvalo::tools::abin
