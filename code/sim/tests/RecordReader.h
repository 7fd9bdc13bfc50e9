#pragma once
// A restoreable that keeps the bytes of the newest restored record of its provider.

#include <cstdint>
#include <vector>

#include "dataman/Restoreable.h"

namespace simtest {

class RecordReader : public DataSystem::IRestoreable {
public:
    void Restore(const RestoreData& data, float) override {
        bytes.clear();
        if (data.mNumRestoreData > 0 && data.mRestoreDataContainer[0].pdata)
            bytes.assign(data.mRestoreDataContainer[0].pdata,
                         data.mRestoreDataContainer[0].pdata + data.mRestoreDataContainer[0].datasize);
    }
    std::vector<uint8_t> bytes;
};

}  // namespace simtest
