#include "motionkit/lmSerial.h"

#include "motionkit/archive.h"
#include "motionkit/version.h"

namespace lm {

const char* readableHeader::copyrightBanner() {
    return "RidaZezi motion recognition kit, classifier data\n"
           "Written by the Corvalo kit tools; all rights reserved.\n";
}

const char* readableHeader::versionBanner() {
    return "Corvalo kit tools, version 1.1.207-r45639, for RidaZezi; (c) Corvalo";
}

readableHeader::readableHeader(const char* headerPath)
    : copyrightInfo(copyrightBanner()), path(headerPath ? headerPath : ""), version(versionBanner()) {}

void readableHeader::persist(RuRode::archive& ar) {
    ar.persist("copyrightInfo", copyrightInfo);
    ar.persist("path", path);
    ar.persist("version", version);
}

void readableHeader::archiveVersionData(RuRode::archive& ar, const char* headerPath) {
    RuRode::version& record = ar.getVersion();
    RuRode::kitDelete(record.metaData);
    record.metaData = RuRode::kitNew<readableHeader>(headerPath);
}

serial::serial(uint32_t minimumVersion) : bufferWithChecksumSerializer(minimumVersion) { mLibraryName = "RidaZezi"; }

void serial::persistVersionData(RuRode::archive& ar) {
    if (ar.isWriting()) readableHeader::archiveVersionData(ar, "");
    ar.persistVersion();
}

}  // namespace lm
