#pragma once
// The version record every archive carries: the revision of the kit that wrote it and an
// optional metadata object, which the record owns.

#include <cstdint>

#include "motionkit/persistent.h"

namespace RuRode {

class version : public persistable<version> {
public:
    version();
    ~version() override;
    version(const version&) = delete;
    version& operator=(const version&) = delete;

    void persist(archive& ar) override;  // "versionID", then "metaData"
    static const char* getTypeNameStatic() { return "version"; }

    uint32_t versionID;
    persistent* metaData = nullptr;

    static uint32_t runtimeVersion;  // the running kit's revision; 0 until the kit opens
};

}  // namespace RuRode
