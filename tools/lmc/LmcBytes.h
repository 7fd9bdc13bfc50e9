#pragma once
// Classifier-file bytes laid out one field at a time, without the kit: the envelope header,
// the version record with its readable header, type indexes, new-object and reference records,
// and the stored forms of recorded motions and motion sets at any revision. Damaged forms
// (wrong indexes, short data, bad header values) are written the same way, so checks of the
// reader do not rest on the kit's own writer.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvalo::tools::lmc {

constexpr uint32_t kCurrentRevision = 45639;

// The envelope checksum: signed bytes, weights i+1 and i+2, wrapping, never below 2.
uint32_t Checksum(const uint8_t* data, size_t size);
// Sets bytes 0-3 to the file's size and 4-7 to the checksum of the rest.
void PatchHeader(std::vector<uint8_t>& file);

using Sample = std::array<float, 3>;

struct MetadataDesc {
    std::string name;
    std::map<std::string, int32_t> ints;
    std::map<std::string, std::string> texts;
};

struct MotionDesc {
    std::vector<Sample> raw;
    std::vector<Sample> processed;
    std::vector<int32_t> proc2Raw;
    bool hasMetadata = true;
    MetadataDesc md;
    // Embedded motions only.
    bool embedded = false;
    uint32_t motionStart = 0xFFFFFFFFu;
    uint32_t motionEnd = 0xFFFFFFFFu;
    std::vector<std::array<uint32_t, 2>> background;
};

struct GroupDesc {
    float maxGMag = 0, minGMag = 0, maxGLen = 0, minGLen = 0;
    int32_t initOrient = -1, initImpulse = -1, numMembers = 0;
};

struct SummaryDesc {
    std::string className;
    std::vector<int32_t> classGestIndices;
    std::vector<GroupDesc> lgs;
    std::vector<int32_t> non0Orient;
    std::vector<int32_t> non0Motions;
    std::vector<std::vector<int32_t>> groups;
};

struct MotionSetDesc {
    std::vector<MotionDesc> motions;
    SummaryDesc raw;
    SummaryDesc proc;
    bool hasMetadata = true;
    MetadataDesc md;
    int32_t controllerType = -1;
};

// One template motion of a Gaussian classifier: its class and thresholds, its processed samples,
// and its trend table (empty: L rows of zeros; otherwise written as given, rows x 3).
struct ArrayDesc {
    int16_t classId = 0;
    float validScore = 1.0f;
    float scaledValidScore = 1.0f;
    std::vector<Sample> processed;
    std::vector<Sample> table;
};

// A Gaussian classifier's stored form. Lists that are empty by default follow the arrays and
// classes; the overrides lay out what the kit itself would never write.
struct GaussianDesc {
    std::string policy = "scoreByValue";  // or "fancyGaussianScore"
    std::vector<std::string> classNames;
    bool tunable = true;
    int32_t controllerType = -1;
    std::vector<ArrayDesc> arrays;
    bool allowRejection = false;
    int32_t nonUserArrayCount = -1;               // -1: every array is trained (others as given)
    std::vector<std::vector<int32_t>> userArrays;  // empty: one empty list per class
    std::map<int16_t, float> meanClusterDiameter;
    bool overrideClassIDs = false;
    std::vector<int16_t> classIDs;  // with overrideClassIDs, instead of the arrays' classes
    bool writeTables = true;        // false: the list of tables is left out
    bool lastArrayRepeatsFirst = false;  // the last entry of "arrays" a reference to the first
};

class LmcBytes {
public:
    explicit LmcBytes(uint32_t revision = kCurrentRevision) : mRevision(revision) {}

    LmcBytes& u8(uint8_t v);
    LmcBytes& u16(uint16_t v);
    LmcBytes& i32(int32_t v);
    LmcBytes& u32(uint32_t v) { return i32(int32_t(v)); }
    LmcBytes& f32(float v);
    LmcBytes& str(const std::string& s);
    LmcBytes& raw(const std::vector<uint8_t>& more);

    // The 8 header bytes (patched by Finish), the revision and a readable header with these texts.
    LmcBytes& envelope(const std::string& copyright = "notice\n", const std::string& path = "",
                       const std::string& version = "banner");
    // A new object of this type: its stream index, and the name at the index's first use.
    LmcBytes& newObject(const std::string& typeName);
    // A new object with any index and optional name, for damaged forms.
    LmcBytes& newObjectAt(uint32_t index, const std::string* name);
    LmcBytes& reference(int32_t id, uint32_t typeIndex = 0);
    LmcBytes& null(uint32_t typeIndex = 0) { return reference(-1, typeIndex); }

    LmcBytes& samples(const std::vector<Sample>& list);
    LmcBytes& ints(const std::vector<int32_t>& list);
    LmcBytes& metadataBody(const MetadataDesc& md);
    LmcBytes& motionBody(const MotionDesc& motion);    // the fields after the object's record
    LmcBytes& motion(const MotionDesc& motion);        // the whole pointer record
    LmcBytes& summaryBody(const SummaryDesc& summary);
    LmcBytes& motionSet(const MotionSetDesc& set);
    // "gaussianXMotionClassifierImpl<policy>" with its fields, as the root after the envelope.
    LmcBytes& gaussianClassifier(const GaussianDesc& desc);

    // The bytes with a patched header.
    std::vector<uint8_t> Finish() const;
    int32_t objectsBegun() const { return mNextId; }
    uint32_t revision() const { return mRevision; }

    std::vector<uint8_t> bytes;

private:
    uint32_t mRevision;
    std::map<std::string, uint32_t> mTypes;
    int32_t mNextId = 0;
};

}  // namespace corvalo::tools::lmc
