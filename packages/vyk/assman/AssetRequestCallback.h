#pragma once

#include "assman/AssetID.h"

namespace assman {

// What a requester of an asset load or unload is told when the request ends.
class cAssetRequestCallback {
public:
    virtual ~cAssetRequestCallback() = default;
    virtual void OnComplete(cAssetID id) = 0;            // the request has finished
    virtual void OnFail(cAssetID) {}                     // the request failed; nothing by default
};

} // namespace assman
