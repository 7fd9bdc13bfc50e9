#pragma once
// Between the retrace and the frame dump's writer threads.

#include <cstdint>
#include <string>

namespace platform::vi::detail {

// Copies the 4:2:2 frame (null: a black one) and has a writer thread encode it to `path`. Waits,
// in a host wait, while every writer is behind and the queue is full. The file names `retrace`
// and carries the note.
void QueueFrame(std::string path, const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride, uint32_t gamma,
                uint32_t retrace, const std::string& note);

}  // namespace platform::vi::detail
