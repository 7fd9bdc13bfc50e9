#pragma once
// The kit's own envelope serializer and the readable header it puts in every file it writes.

#include "motionkit/checksumSerializer.h"
#include "motionkit/persistent.h"
#include "motionkit/stlAllocator.h"

namespace lm {

// Three texts a reader of the raw bytes can recognise; loading never interprets them.
class readableHeader : public RuRode::persistable<readableHeader> {
public:
    readableHeader() = default;
    explicit readableHeader(const char* path);  // the kit's banner texts and the given path

    void persist(RuRode::archive& ar) override;  // "copyrightInfo", "path", "version"
    static const char* getTypeNameStatic() { return "readableHeader"; }

    // Writing: a new header for `path` becomes the archive version's metadata.
    static void archiveVersionData(RuRode::archive& ar, const char* path);

    static const char* copyrightBanner();
    static const char* versionBanner();

    RuRode::kitString copyrightInfo;
    RuRode::kitString path;
    RuRode::kitString version;
};

class serial : public RuRode::bufferWithChecksumSerializer {
public:
    explicit serial(uint32_t minimumVersion = 0);
    void persistVersionData(RuRode::archive& ar) override;
};

}  // namespace lm
