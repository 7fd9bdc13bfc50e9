#pragma once
// Writers of the speech library's blocks: event databases (version 3.21) and bank headers, laid
// out as the library reads them; and whole voice projects (`corvalo-tool speech build DESC
// OUTDIR`): the event database, the header and stream-header archives and one stream file of
// 16-bit PCM at 22050 Hz per bank.

#include <cstdint>
#include <string>
#include <vector>

namespace corvalo::tools::speech {

struct Filter {
    uint32_t values = 0xFFFFFFFFu;  // accepted sample parameter values, one bit each
    uint8_t source = 0;             // 0 none, 1..253 event parameter, 254 posts, 255 reads
    uint8_t constantRule = 0xFF;
    uint8_t slot = 0xFF;            // bit 7: sentence slot; else a global match parameter
};
struct Phrase {
    uint16_t bankID = 0;
    uint8_t bankIDIndex = 0;
    uint8_t bankType = 0;
    std::vector<Filter> filters;
};
struct Sentence {
    uint8_t expWeight = 1;
    uint8_t frequency = 100;
    uint8_t shortRule = 0;
    uint8_t numMatchParms = 0;
    std::vector<uint32_t> contexts;  // one mask per context row of the event
    uint32_t ruleValues = 0, ruleMask = 0;  // rule bits, rule j in bit 31 - j
    uint16_t exactMask = 0;
    std::vector<Phrase> phrases;
    uint32_t extraPhraseCount = 0;  // phrases counted in the bit field without records (faults)
};
struct Rule {
    uint8_t id = 0, parm = 0, kind = 0;
};
struct Event {
    uint16_t id = 0;
    uint16_t expiry = 0;
    uint16_t priority = 0;
    int8_t frequency = 100;
    uint8_t flags = 0;
    uint8_t repeatLimit = 0;
    int8_t numParms = 0;
    std::vector<Rule> rules;
    std::vector<uint8_t> contextRows;  // the parameter index each row tests
    uint32_t exactTypes = 0;
    std::vector<uint16_t> follow;
    std::vector<Sentence> sentences;
};
struct Database {
    uint8_t majorRev = 3, minorRev = 21;
    uint8_t projectID = 0, datID = 0;
    uint16_t filterLength = 0, filterPriority = 0;
    uint8_t numGlobalMatchParms = 0;
    std::vector<Event> events;
    std::vector<std::string> interfaceNames;  // one per event: a sound-interface table when not empty
};
std::vector<uint8_t> WriteDatabase(const Database& db);

struct BankSample {
    uint16_t startBlock = 0;
    std::vector<uint8_t> parms;
};
struct Bank {
    uint16_t type = 0;
    uint32_t subID = 0;
    uint8_t numParms = 0;
    bool cycle = false;
    uint8_t cycleCount = 0;
    uint8_t sampleRepeat = 0;
    uint8_t blockSize = 0;  // blocks of (blockSize + 1) * 256 bytes
    uint16_t bankBlocks = 0;
    uint16_t numSubBanks = 0xFFFF;
    std::vector<BankSample> samples;
    std::vector<uint8_t> arrayBits;  // bit s + k * N: sample s in sub-bank k
};
std::vector<uint8_t> WriteBankHeader(const Bank& bank);

// A project from its description; files named in it are relative to `folder`. The written files
// (name and bytes) in `files`; false with a reason naming the line.
struct ProjectFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
bool BuildProject(const std::string& text, const std::string& folder, std::vector<ProjectFile>* files, std::string* error);
std::string DumpDatabase(const std::vector<uint8_t>& bytes);

int RunSpeech(int argc, const char* const* argv);

}  // namespace corvalo::tools::speech
