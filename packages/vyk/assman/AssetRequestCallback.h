#pragma once

#include <atomic>
#include <cstdint>

#include "assman/AssetID.h"

namespace assman {

// What a requester of an asset load or unload is told when the request ends.
class cAssetRequestCallback {
public:
    virtual ~cAssetRequestCallback() = default;
    virtual void OnComplete(cAssetID id) = 0;            // the request has finished
    virtual void OnFail(cAssetID) {}                     // the request failed; nothing by default
};

// What a blocking request waits on. Either outcome ends the wait; the loader never touches the
// callback after calling it, so the waiter may free it as soon as mComplete is set.
class cAssetRequestPollCallback : public cAssetRequestCallback {
public:
    void OnComplete(cAssetID id) override {
        mAssetID = id;
        mComplete.store(1);
    }
    void OnFail(cAssetID id) override {
        mAssetID = id;
        mFailed = 1;
        mComplete.store(1);
    }

    std::atomic<uint8_t> mComplete{0};  // set last, by whichever thread ends the request
    uint8_t mFailed = 0;
    cAssetID mAssetID = kInvalidAssetID;
};

}  // namespace assman
