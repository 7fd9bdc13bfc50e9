#pragma once
// Movies in the AVI form of RIFF, under the same contract as the chunked parser: the stream
// calls the parse function once per installed filter; the header part up to the movi list's
// type is delivered as one chunk (so it must fit in the stream's buffer), then each stream data
// chunk as its 8-byte header and its padded payload; the idx1 chunk's header ends the request.

#include <cstdint>

#include "zt/movie/ContainerParser.h"

namespace zt::movie {

class ContainerParser_AVI {
public:
    static int32_t DiscoverFormat(const uint8_t* first8);  // 0 for data that begins with RIFF, 1 otherwise
    static zt::core::filesys::ParseReturnValue ParseFunction(void* data, uint32_t available, int32_t requestId,
                                                             void* streamerContext,
                                                             zt::core::filesys::StreamFilterFunction filter,
                                                             void* filterContext, uint32_t* consumed);
    // Filters: called as (FilterContext*, bytes at the position).
    static bool HeaderFilterFunc(void* context, ...);
    static bool VideoFilterFunc(void* context, ...);
    static bool AudioFilterFunc(void* context, ...);
    static bool NULLFilterFunc(void* context, ...);
    static bool NeedToBufferMoreData(StreamerContext& ctx, uint32_t available);
};

}  // namespace zt::movie
