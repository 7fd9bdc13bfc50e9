#include "motionkit/checksumSerializer.h"

#include <cstring>

#include "motionkit/cleanupObject.h"
#include "motionkit/consoleBinaryFormatters.h"
#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/serialIPC.h"
#include "motionkit/stlAllocator.h"
#include "motionkit/version.h"

namespace RuRode {

namespace {

consoleList<kitString>* warnedList = nullptr;

consoleList<kitString>* warnedNames() {
    static cleanupPointer<consoleList<kitString>> name_warnedList(warnedList);
    name_warnedList.ref();
    if (!warnedList) warnedList = kitNew<consoleList<kitString>>();
    return warnedList;
}

int32_t littleEndianInt32(const char* bytes) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

}  // namespace

uint32_t ikChecksum(const int8_t* data, uint32_t count) {
    uint32_t sum = 2;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t next = i + 1 == count ? 0 : i + 1;
        sum += (i + 1) * uint32_t(int32_t(data[i])) + (i + 2) * uint32_t(int32_t(data[next]));
    }
    if (sum < 2) sum += 2;
    return sum;
}

bufferWithChecksumSerializer::bufferWithChecksumSerializer(uint32_t minimumVersion)
    : mMinimumVersion(minimumVersion) {}

bufferWithChecksumSerializer::~bufferWithChecksumSerializer() { kitDeleteArray(mWorkBuffer); }

void bufferWithChecksumSerializer::reset() {
    kitDeleteArray(mWorkBuffer);
    mWorkBuffer = nullptr;
    serialSize = -2;
    checksum = -1;
}

void bufferWithChecksumSerializer::persistData(archive& ar, persistent*& root) { ar.persistOwnedPointer("p", root); }

void bufferWithChecksumSerializer::persistVersionData(archive& ar) { ar.persistVersion(); }

bool bufferWithChecksumSerializer::validateVersionCompatibility(archive& ar) {
    uint32_t fileVersion = ar.getVersion().versionID;
    uint32_t runtime = version::runtimeVersion;
    if (fileVersion == runtime) return true;
    bool compatible = !(mMinimumVersion == 0 || mMinimumVersion > fileVersion);
    const char* key = mObjectName ? mObjectName : "";
    consoleList<kitString>* names = warnedNames();
    bool warned = false;
    if (names)
        for (const kitString& name : *names) warned = warned || name == key;
    if (!warned) {
        if (mObjectName)
            consoleExceptionUtil::ignoref("%s runtime library version is: r%u but the %s object being loaded is version: r%u.\n",
                                          mLibraryName, runtime, mObjectName, fileVersion);
        else
            consoleExceptionUtil::ignoref("%s runtime library version is: r%u but the object being loaded is version: r%u.\n",
                                          mLibraryName, runtime, fileVersion);
        consoleExceptionUtil::ignoref("This warning won't be repeated.\n");
        if (names) names->push_back(kitString(key));
    }
    return compatible;
}

void bufferWithChecksumSerializer::persist(archive& ar, persistent*& root) {
    const char* what = mObjectName ? mObjectName : "buffer";
    ar.persist("serialSize", serialSize);
    if (ar.isReading()) {
        if (ar.failed()) return;
        if (serialSize > mBufSize) {
            consoleExceptionUtil::ignoref("Error loading %s. Buffer size mismatch. Buffer size=%d, but expected size=%d.\n",
                                          what, mBufSize, serialSize);
            ar.fail();
            return;
        }
        if (serialSize < kHeaderSize) {
            consoleExceptionUtil::ignoref("Error loading %s. Buffer header reported expected data size = %d bytes.\n",
                                          what, serialSize);
            ar.fail();
            return;
        }
    }
    ar.persist("checksum", checksum);
    if (ar.isReading()) {
        if (ar.failed()) return;
        uint32_t sum = ikChecksum(reinterpret_cast<const int8_t*>(mBuffer) + kHeaderSize, uint32_t(serialSize - kHeaderSize));
        if (sum != uint32_t(checksum)) {
            consoleExceptionUtil::ignoref("Data load error. Buffer data is corrupted (invalid checksum).\n");
            ar.fail();
            return;
        }
    }
    persistVersionData(ar);
    if (ar.isReading()) {
        if (ar.failed()) return;
        if (!validateVersionCompatibility(ar) && mMinimumVersion != 0) {
            consoleExceptionUtil::ignoref("Unserialize failed due to version incompatability.\n");
            root = nullptr;
            ar.fail();
            return;
        }
    }
    persistData(ar, root);
}

persistent* bufferWithChecksumSerializer::unserialize(const void* buffer, int32_t size, uint32_t minimumVersion) {
    if (!buffer || size < kHeaderSize) return nullptr;
    mBuffer = static_cast<const char*>(buffer);
    mBufSize = size;
    mMinimumVersion = minimumVersion;
    // Only the checksummed bytes are parsed: the channel ends at the size the header gives
    // when that size is one the header checks accept (else they refuse it first).
    int32_t declared = littleEndianInt32(mBuffer);
    uint32_t channelSize = declared >= kHeaderSize && declared <= size ? uint32_t(declared) : uint32_t(size);
    persistent* root = nullptr;
    {
        aptr<serialIPC> channel(kitNew<consoleMemorySerialIPC>(buffer, channelSize));
        auto* ar = channel ? kitNew<consoleBinaryArchive>(channel, false) : nullptr;
        if (ar) {
            persist(*ar, root);
            inspectLoad(*ar);
            bool ok = ar->finish();
            ar->close();
            if (!ok) {
                kitDelete(root);
                root = nullptr;
            }
            kitDelete(ar);
        }
    }
    mBuffer = nullptr;
    mBufSize = 0;
    mObjectName = nullptr;
    return root;
}

}  // namespace RuRode
