#pragma once
// The Wii Remote library's high layer: samples of each channel, buffered at the controllers'
// report rate (200 a second), with button edges, acceleration, pointer and extension data
// worked out.

#include <cstdint>

#include "platform/pad/WPAD.h"

inline constexpr uint32_t KPAD_MAX_READ_BUFS = 16;  // samples kept per channel between reads

struct KPADVec2D {
    float x, y;
};
struct KPADVec3D {
    float x, y, z;
};

// Nunchuk data of a sample.
struct KPADFreestyleStatus {
    KPADVec2D stick;   // -1..1 each axis
    KPADVec3D acc;     // g
    float acc_value;   // |acc|
    float acc_speed;   // change of acc_value since the previous sample
};

// Classic Controller data of a sample.
struct KPADClassicStatus {
    uint32_t hold, trig, release;
    KPADVec2D lstick, rstick;
    float ltrigger, rtrigger;
};

// One sample of a channel.
struct KPADStatus {
    uint32_t hold;     // buttons down
    uint32_t trig;     // buttons that went down since the previous sample
    uint32_t release;  // buttons that went up since the previous sample
    KPADVec3D acc;     // g
    float acc_value;   // |acc|
    float acc_speed;   // change of acc_value since the previous sample
    KPADVec2D pos;     // pointer, -1..1 from the screen's centre (x right, y down)
    KPADVec2D vec;     // change of pos since the previous valid pointer sample
    float speed;       // |vec|
    KPADVec2D horizon;   // the Remote's roll seen by the pointer, (1, 0) when level
    KPADVec2D hori_vec;  // change of horizon
    float hori_speed;    // |hori_vec|
    float dist;        // distance to the sensor bar, metres
    float dist_vec;    // change of dist
    float dist_speed;  // |dist_vec|
    uint8_t dev_type;      // a WPAD_DEV_ value
    int8_t wpad_err;       // a WPAD_ERR_ value
    int8_t dpd_valid_fg;   // pointer: 0 not seen, 1 one point, 2 both points
    uint8_t data_format;   // a WPAD_FMT_ value
    union {
        KPADFreestyleStatus fs;
        KPADClassicStatus cl;
    } ex_status;
};

void KPADInit();   // starts the library (WPADGetStatus reports ready) and the sampling
void KPADReset();  // forgets unread samples and the smoothing history

// Copies up to `length` unread samples of `chan`, newest first, and returns how many. Samples
// beyond `length` are dropped, but the edges they saw are kept in the oldest sample returned, so
// a read never loses a press or a release.
int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t length);

// Smoothing of each value: a change within `playRadius` is ignored, a larger one is followed by
// `sensitivity` (0..1) of the part beyond the radius. (0, 1) passes values through unchanged.
void KPADSetPosParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetHoriParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetDistParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetAccParam(int32_t chan, float playRadius, float sensitivity);
// Held buttons show again in `trig` after `delaySec`, then every `pulseSec`; 0 delay turns it off.
void KPADSetBtnRepeat(int32_t chan, float delaySec, float pulseSec);

void KPADEnableDPD(int32_t chan);   // pointer on, in the mode the data format calls for
void KPADDisableDPD(int32_t chan);  // pointer off
