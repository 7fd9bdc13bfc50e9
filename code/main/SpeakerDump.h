#pragma once
// --dump-speaker: what the Remotes' speakers play, as a 16-bit stereo 32 kHz WAV file on the
// video's time line (sample n is played n / 32000 s after the first retrace's origin), so a sound
// started in frame f sits near sample f x 32000 / 60 whatever the audio output's own start.

#include <string>

namespace Vyk::SpeakerDump {

// Hands the speakers to the audio output: in a window they are mixed into the device's sound.
// With a path, also writes them to that file until Stop; false when it cannot be written.
bool Start(const std::string& path);
// Completes the file's header and closes it.
void Stop();

}  // namespace Vyk::SpeakerDump
