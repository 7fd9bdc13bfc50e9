#pragma once
// The checksummed buffer envelope of classifier files: an 8-byte header (total size, checksum of
// the rest), the archive's version record, then the root object. One persist operation serves
// both directions; `unserialize` reads a whole buffer in place.

#include <cstdint>

#include "motionkit/archive.h"
#include "motionkit/persistent.h"

namespace RuRode {

// The envelope checksum of `count` bytes, each taken as a signed byte; 2 for no bytes.
uint32_t ikChecksum(const int8_t* data, uint32_t count);

class bufferWithChecksumSerializer {
public:
    static constexpr int32_t kHeaderSize = 8;

    explicit bufferWithChecksumSerializer(uint32_t minimumVersion = 0);
    virtual ~bufferWithChecksumSerializer();
    bufferWithChecksumSerializer(const bufferWithChecksumSerializer&) = delete;
    bufferWithChecksumSerializer& operator=(const bufferWithChecksumSerializer&) = delete;

    virtual void persistData(archive& ar, persistent*& root);  // the root as "p"
    virtual void persistVersionData(archive& ar);              // the version record as "ver"
    virtual bool validateVersionCompatibility(archive& ar);    // reports once per object name

    // Header, version record and root in that order. Reading checks the header against the
    // buffer given to `unserialize`; a refusal leaves `root` as it was.
    void persist(archive& ar, persistent*& root);
    // The root object of the buffer, or null when the buffer is refused or damaged.
    persistent* unserialize(const void* buffer, int32_t size, uint32_t minimumVersion);
    void reset();

    void setObjectName(const char* name) { mObjectName = name; }
    const char* getObjectName() const { return mObjectName; }
    void setMinimumVersion(uint32_t minimumVersion) { mMinimumVersion = minimumVersion; }
    // The two header values: as last read, or to be written.
    int32_t serialSize = -2;
    int32_t checksum = -1;

protected:
    virtual void inspectLoad(archive&) {}  // sees the reading archive before it finishes
    const char* mLibraryName = "RuRode";

private:
    int32_t mBufSize = 0;
    const char* mBuffer = nullptr;
    char* mWorkBuffer = nullptr;
    const char* mObjectName = nullptr;
    uint32_t mMinimumVersion = 0;
};

}  // namespace RuRode
