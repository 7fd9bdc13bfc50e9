#pragma once
// The dynamic mixer's mix maps (".mxb") from a text source, and back to text. The source names
// every object; the writer turns names into object ids, lays out the state table and sections,
// and computes offsets, counts and the number of distinct target sound objects.
//
// Source, one object per line ('#' starts a comment):
//   map ID
//   state INDEX
//   mix NAME input=REF shape=SHAPE swing=N [scale=REF,...]
//   3d NAME input=ctl:SOUND           (the sound controller of this state supplying positions)
//     set cam=N dist=0|1|2 azim=0|1|2 shapes=S,S,S,S doppler=C q0=MIN:MAX q1=.. q2=.. q3=..
//   event NAME type=AR|ASR|ATR|ADSR|LFO trigger=REF [swing=N] [attack=FRAMES[:SHAPE]]
//         [release=FRAMES[:SHAPE]] [sustain=FRAMES] [decay=FRAMES[:SHAPE]] [level=Q15]
//         [gated] [absolute] [retrigger] [scale=REF,...]
//   sub NAME [upper=U] [lower=L] inputs=REF,...
//   master NAME target=obj:SOUND|ctl:SOUND [base=N] inputs=REF,... type=volume|pitch|lowpass|azimuth|level
//     out slot=K [offset=N] [3d=K] [azimuth]
// REF: a name from anywhere in the map, obj:[STATE:]SOUND:SLOT (a sound object's input slot),
// ctl:[STATE:]SOUND:SLOT (a sound controller's), or none. SHAPE: DWN_EQPWR, UP_EQPWR,
// DWN_EQPWR_SQ, UP_EQPWR_SQ, DWN_ONE_MIN_EQPWR, UP_ONE_MIN_EQPWR, DWN_ONE_MIN_EQPWR_SQ,
// UP_ONE_MIN_EQPWR_SQ, DWN_LINEAR, UP_LINEAR. A block without a state is in the line's state.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::audio {

// Writes the map of `source` into `out`; false with a message naming the line otherwise.
bool BuildMxb(const std::string& source, std::vector<uint8_t>& out, std::string& error);

// Lists a map: header, states, every record with its ids decoded. False (with what it reached)
// when the file does not hold what its header says.
bool DumpMxb(const std::vector<uint8_t>& file, std::string& text);

struct MxbSummary {
    int32_t states = 0;  // states present
    int32_t mixCtls = 0, ctl3D = 0, events = 0, subChannels = 0, masterChannels = 0;
};
bool SummariseMxb(const std::vector<uint8_t>& file, MxbSummary& summary);

int RunMxb(int argc, const char* const* argv);

}  // namespace corvalo::tools::audio
