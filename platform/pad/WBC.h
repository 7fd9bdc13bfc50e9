#pragma once
// The Balance Board's weight library: turns a board report's pressures into kilograms.

#include <cstdint>

#include "platform/pad/WPAD.h"

inline constexpr int32_t WBC_CALIBRATION_NONE = 0;  // no board, or WBCSetupCalibration not called
inline constexpr int32_t WBC_CALIBRATION_BUSY = 1;  // reading the board's factory calibration
inline constexpr int32_t WBC_CALIBRATION_DONE = 2;

inline constexpr double WBC_LOAD_THRESHOLD_KG = 5.0;  // a total above this counts as load

// Reads the connected board's factory calibration; done by the board's next report.
int32_t WBCSetupCalibration();
int32_t WBCGetCalibrationStatus();
// Writes `count` (at most 4) sensor weights in kg, less the zero point. Returns 1 with load on
// the board, 0 without, -1 (weights 0) when the calibration is not done or the report is not a
// good board report.
int32_t WBCRead(const WPADBLStatus* status, double* weights, int32_t count);
// The four sensors' raw pressures with nothing on the board; 0, or -1 when count is not 4 or the
// calibration is not done.
int32_t WBCSetZEROPoint(const double* zeroPressures, int32_t count);
