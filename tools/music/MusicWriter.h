#pragma once
// Writers of the music engine's files: music maps ("MVNx" 5.3, from a text of nodes, branches,
// routers, variables, tracks and events with their actions) and stream banks (".mus": a 40-byte
// head, one 28-byte node offset record per sample, the samples' headers on 16-byte boundaries and
// their streamed 16-bit PCM on 128-byte boundaries).
//
// Map text, one item a line ('#' starts a comment; nodes are numbered in order from 0):
//   project P | generate G | version MAJOR MINOR
//   track [stream FILE] [maxaram BYTES] [subbanks N]    the bank's samples join the sample table
//         [subbank FILE PRIORITY [KB [MRAMKB]]]...      a bank track's sub-banks, numbered in order
//         [purge 0|1|2] [maxmram KB]                    (a bank track's maxaram is its budget in KB)
//   sample OFFSET DURATION                              a sample entry of its own
//   node entry|play SAMPLE|repeat N|random|event ID [track T] [part P] [section S] [beats B]
//        [bars N] [notes K] [router R] [controller] [forcesynch] [playbeats] [synch M]
//        [channelset C] [channelbranching]
//     branch MIN MAX NODE|none
//   router FROM>TO ...                                  routers are numbered from 1
//   var NAME VALUE
//   event ID [expiry MS] [priority P] [filtered] [track WORD]
//     branch NODE [section S] [immediate] | wait MS | waitbeat EVERY NOTE OFFSET | callback ID VALUE
//     setval TARGET VALUE | calc TARGET add|sub|mul|div|mod VALUE | post ID | pause WHEN on|off
//     if|while|elseif L always|==|!=|>|<|>=|<= R | else | end | raw TYPE ACT
//     fade|dryfade|sfxfade|pitchfade|stretchfade TO MS [curve C] | loadbank N | unloadbank N
//   Operands: a number, $N (named variable N) or @N (special value N).
// Bank text: `tone HZ SECONDS [AMPLITUDE]` (a sine) or `wav FILE`, one sample a line, mono at
// `rate HZ` (32000 unless set; tones only); `decay SECONDS` makes each later beat (or sample)
// fall exponentially from its start with that time constant (0: none). A bank with `beats N` lines is a sub-bank of a bank
// track: every sample a memory sample cut into the beats last set (one record a beat, `subindex`
// the beat - 1, data after each header); without, a stream bank of streamed samples.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvalo::tools::music {

using FileLoader = std::function<bool(const std::string& name, std::vector<uint8_t>* bytes)>;

// What a map needs of a bank: each sample's data offset (128-byte blocks) and length (ms), and
// the bytes before the first sample's data (the track's header cache).
struct BankLayout {
    std::vector<uint32_t> blocks, milliseconds;
    uint32_t cacheBytes = 0;
    bool subbank = false;            // memory samples, a record per beat
    std::vector<uint32_t> indices;   // sub-banks: each sample's index (milliseconds: all its beats)
};

bool BuildMusicBank(const std::string& text, const FileLoader& load, std::vector<uint8_t>& out, std::string& error);
bool ReadMusicBank(const std::vector<uint8_t>& bytes, BankLayout* layout, std::string* error);
bool BuildMusicMap(const std::string& text, const FileLoader& load, std::vector<uint8_t>& out, std::string& error);
std::string DumpMusicMap(const std::vector<uint8_t>& bytes);
std::string DumpMusicBank(const std::vector<uint8_t>& bytes);

int RunMusic(int argc, const char* const* argv);

}  // namespace corvalo::tools::music
