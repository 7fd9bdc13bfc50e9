#pragma once
// The recording back end: one line of text per decoded command or state change, so a test can
// compare what a frame sent to the processor with an expected log.
//
//   BP BLENDMODE blend=1 logic=0 ...    a pixel/texture register, field by field
//   CP VCD_LO pnmtx=0 pos=1 ...         a command-processor register
//   XF VIEWPORT 320 -240 ...            transform registers or matrix rows (floats where they are floats)
//   DRAW QUADS fmt=0 count=4            a primitive, followed by one "  v..." line per vertex
//   CALL size=64, INVALIDATE_VTX, ERROR ...

#include <mutex>
#include <string>
#include <vector>

#include "platform/gx/GpDecoder.h"

namespace platform::gx {

class GpRecorder final : public IGpBackend {
public:
    void OnCp(uint8_t reg, uint32_t value, const GpState& state) override;
    void OnXf(uint16_t addr, std::span<const uint32_t> values, const GpState& state) override;
    void OnBp(uint8_t reg, uint32_t value, const GpState& state) override;
    void OnCallList(uint32_t size) override;
    void OnInvalidateVtxCache() override;
    void OnDraw(uint8_t primitive, uint8_t fmt, uint16_t count, std::span<const uint8_t> vertices,
                const GpState& state) override;
    void OnError(const char* what, uint32_t value) override;

    std::vector<std::string> Take();  // the lines so far; the log starts empty again
    void Clear();

private:
    void Add(std::string line);

    std::mutex mLock;
    std::vector<std::string> mLines;  // mLock
};

// The text of one register write, as the recorder prints it.
std::string FormatBp(uint8_t reg, uint32_t value);
std::string FormatCp(uint8_t reg, uint32_t value);

}  // namespace platform::gx
