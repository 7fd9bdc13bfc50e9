#pragma once
// The application's big-file manager: the big-file device with its search location, and room for
// the archives the game may mount later. Nothing is mounted at boot.

#include "dizov/BigFile.h"

namespace Vyk {

class BigFileMan {
public:
    static constexpr int kNumBigFiles = 19;

    BigFileMan();  // creates the big-file device in the BigFile category
    bool HasDevice() const { return mDeviceCreated; }

    dizov::BigFile mBigFiles[kNumBigFiles];

private:
    bool mDeviceCreated = false;
};

}  // namespace Vyk
