#pragma once
// How a cutscene chooses its playback speed and track, passed by value to the presentation.

#include <cstdint>

namespace Vyk {

enum eNISPlaybackSpeedModes : int32_t {
    NIS_PLAYBACK_SPEED_MODE_AUTO = 0,
    NIS_PLAYBACK_SPEED_MODE_SELECT = 1,
    NIS_PLAYBACK_SPEED_MODE_RANDOM = 2,
};

enum eNISPlaybackTrackModes : int32_t {
    NIS_PLAYBACK_TRACK_MODE_AUTO = 0,
    NIS_PLAYBACK_TRACK_MODE_SELECT = 1,
    NIS_PLAYBACK_TRACK_MODE_RANDOM = 2,
};

struct NISPlaybackOverrides_t {
    eNISPlaybackSpeedModes randomPlaybackSpeedMode;
    float randomPlaybackSpeedHigh;
    float randomPlaybackSpeedLow;
    eNISPlaybackTrackModes randomPlaybackTrackMode;
    int32_t randomPlaybackTrackHigh;
    int32_t randomPlaybackTrackLow;
};
static_assert(sizeof(NISPlaybackOverrides_t) == 24);

}  // namespace Vyk
