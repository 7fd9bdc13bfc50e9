#include "zt/audio/core/plugins/SndPlayer1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SeekTableParser.h"
#include "zt/audio/core/StreamPool.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/HwPlayer.h"
#include "ztfilesystem/Stream.h"

namespace zt::audio::core {

struct SndPlayer1::Request {
    double startTime;  // system seconds; 0 = at once
    Decoder* pDecoder;
    float requestHandle;
    float sampleRate;
    int32_t numSamples;
    int32_t loopStart;  // -1: no loop
    int32_t playerSkipRemaining;
    int32_t decoderSkip;
    int32_t streamSkip;
    int32_t numSamplesFed;
    int32_t position;  // playback position in samples
    const uint8_t* pSampleData;
    const uint8_t* pNextChunk;
    const uint8_t* pLoopStartChunk;
    const uint8_t* pMemoryEnd;  // past the last memory chunk: no memory walk goes beyond
    const void* pSeekData;
    int32_t seekDataBytes;
    uint8_t seekDataVersion;
    uint8_t state;
    uint8_t numChannels;
    uint8_t codec;
    uint8_t playType;
    uint8_t expelMode;
    uint8_t formatVersion;
    bool seekPending;  // the first chunk takes the decoder skip and seek data
    // Streamed play (types 1 and 2)
    double streamFileOffset;  // of the sample's stream in its file
    int32_t loopStartStreamOffset;
    int32_t samplesInMemory;  // play type 2: samples of the memory head
    int32_t numBytesFed;      // stream chunk bytes the decoder holds
    char* pFileName;          // engine copy, kept for loop passes and a header read from the stream
    StreamPool* pStreamPool;
    uint32_t streamPoolId;  // found again by it: a released pool's memory is gone
    StreamDesc* pStreamHandle;
    zt::core::filesys::TapStruct* pRwCoreStream;
    int32_t streamerRequestId;  // the first queued read
    int32_t readIds[4];         // the reads queued last, cancelled when the request goes
    uint8_t nextReadId;
    uint8_t passesToQueue;      // loop passes the stream had no room for yet: queued on later frames
    bool headerRead;            // false until a stream's 'H' chunk has been unpacked
    bool newFeedPending;        // the next chunk restarts the codec (a loop's first chunk)
};

namespace {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

constexpr uint32_t kDecoderGuidLut[SNDPLAYER_CODEC_MAX] = {
    0, 0, FourCC('P', '6', 'B', '0'), FourCC('Q', 'X', 'm', '0'), FourCC('X', 'a', 's', '1'),
    FourCC('Q', 'L', '3', '1'), FourCC('L', '3', '2', 'P'), FourCC('L', '3', '2', 'S'), 0,
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// Most significant bit first, never past `size` bytes.
class BitGetter {
public:
    BitGetter(const uint8_t* bytes, uint32_t size) : mpBytes(bytes), mSize(size) {}
    bool GetBits(uint32_t n, uint32_t* out) {
        if (uint64_t(mBit) + n > uint64_t(mSize) * 8) return false;
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i, ++mBit) v = v << 1 | ((mpBytes[mBit >> 3] >> (7 - (mBit & 7))) & 1);
        *out = v;
        return true;
    }
    uint32_t BytePosition() const { return (mBit + 7) >> 3; }

private:
    const uint8_t* mpBytes;
    uint32_t mSize;
    uint32_t mBit = 0;
};

// The chunk at `chunk` in a format: its whole size, the samples and coded bytes of a data chunk,
// and its type (0 for format-0 chunks). False when fewer than `available` bytes hold it.
struct ChunkView {
    uint32_t size;
    int32_t samples;
    const uint8_t* data;
    uint32_t dataBytes;
    uint8_t type;
    bool last;
};
bool ReadChunk(const uint8_t* chunk, uint32_t available, uint8_t formatVersion, ChunkView* out) {
    if (formatVersion == 0) {
        if (available < 8) return false;
        const uint32_t word = Be32(chunk);
        *out = ChunkView{word & 0x7FFFFFFFu, int32_t(Be32(chunk + 4)), chunk + 8, 0, 0, (word & 0x80000000u) != 0};
    } else {
        if (available < 4) return false;
        *out = ChunkView{Be24(chunk + 1), 0, chunk + 8, 0, chunk[0], chunk[0] == 'E'};
        const bool data = out->type != 'H' && out->type != 'E' && out->type != 'U';
        if (!data) return out->size >= 4 && out->size <= available;
        if (available < 8) return false;
        out->samples = int32_t(Be32(chunk + 4));
    }
    if (out->size < 8 || out->size > available) return false;
    out->dataBytes = out->size - 8;
    return true;
}

constexpr uint32_t kTrusted = 0xFFFFFFFFu;  // headers and chunks a loader checked already

// The end of a sample's memory chunks: after the chunk that completes the `inMemory` samples, or
// after the last chunk. The loader checked the chunks up to that count, so this walk stays inside
// the sample; a memory play is bounded by it, since the play command carries no size. `offset`
// must be where one of those chunks starts (a seek table's choice); null when it is not.
const uint8_t* MemoryChunksEnd(const uint8_t* data, uint8_t formatVersion, int32_t inMemory, uint32_t offset) {
    int64_t samples = 0;
    uint64_t at = 0;
    bool offsetFound = offset == 0;  // the first chunk, or the end when there is none
    while (samples < inMemory) {
        offsetFound |= at == offset;
        ChunkView chunk{};
        if (!ReadChunk(data + at, kTrusted, formatVersion, &chunk)) break;
        if (formatVersion == 0 || (chunk.type != 'H' && chunk.type != 'E' && chunk.type != 'U')) samples += chunk.samples;
        at += chunk.size;
        if (chunk.last) break;
    }
    return offsetFound ? data + at : nullptr;
}

ParameterDescRunTime gParams[28] = {
    {0, PARAMETERTYPE_FLOAT32, Param::Double(1), 1, 255, nullptr},                // requests
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 4194304, nullptr},            // handle
    {1, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 0, nullptr},                  // position
    {1, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 0, nullptr},                  // length
    // event 0: play
    {0, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_POINTERTOSTRING, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_POINTER, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_GUID, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_ENUM, Param::Double(0), 0, 1, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 4194304, nullptr},
    // event 2: request over
    {0, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 4194304, nullptr},
    {1, PARAMETERTYPE_ENUM, Param::Double(0), 0, 1, nullptr},
    // event 3: buffering status
    {0, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 4194304, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 0, nullptr},
    {1, PARAMETERTYPE_ENUM, Param::Double(0), 0, 1, nullptr},
    // event 4: modify start time
    {0, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 4194304, nullptr},
    // event 5: play with seek; the seek table's size (a guid slot) follows the table
    {0, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_POINTERTOSTRING, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_POINTER, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_POINTER, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_GUID, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_GUID, Param::Double(0), 0, 0, nullptr},
    {0, PARAMETERTYPE_ENUM, Param::Double(0), 0, 1, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 4194304, nullptr},
};
const EventDescRunTime kEvents[6] = {{7, nullptr}, {0, nullptr}, {2, nullptr}, {3, nullptr}, {2, nullptr}, {10, nullptr}};
const ChannelMapPair kChannelMaps[] = {{0, -2}, {-1, -1}};

constexpr uint32_t kAttributeOffset = (uint32_t(sizeof(SndPlayer1)) + 15) & ~15u;
uint32_t GetSize(const PlugInConfig1* config) {
    return kAttributeOffset + 3 * uint32_t(sizeof(Param)) + 4u * (config ? config->outputChannels : 0);
}

PlugInDescRunTime MakeDesc() {
    PlugInDescRunTime d{};
    d.name = "SndPlayer1";
    d.GetSize = &GetSize;
    d.CreateInstance = &SndPlayer1::CreateInstance;
    d.pPreProcess = &SndPlayer1::PreProcess;
    d.pProcess = &SndPlayer1::Process;
    d.pChannelMaps = kChannelMaps;
    d.pParameterDescRunTime = gParams;
    d.pEventDescRunTime = kEvents;
    d.guid = FourCC('S', 'n', 'P', '1');
    d.plugInType = 0;
    d.numConstructorParameters = 1;
    d.numAttributes = 3;
    d.numEvents = 6;
    d.isVariableOutputChannels = 1;
    return d;
}
PlugInDescRunTime gDesc = MakeDesc();

struct PlayCommand {
    Command command;
    uint32_t commandSize;  // this record and the name after it, a multiple of 8
    double startTime;
    double streamFileOffset;
    double startPosition;
    const void* pHeader;
    const void* pSeekTable;
    uint32_t seekTableSize;
    uint32_t streamPoolId;
    float requestHandle;
    uint8_t expelMode;
    uint8_t nameRefused;  // too long to carry
    char fileName[8];     // the first bytes of the name; the rest follows the record
};
static_assert(sizeof(PlayCommand) % 8 == 0, "commands keep the buffer 8-aligned");
constexpr uint32_t kMaxFileName = 255;  // the longest name a stream request holds

using zt::core::filesys::ChunkInfo;
using zt::core::filesys::TapStruct;

zt::core::filesys::ParseReturnValue StreamFormat0Parser(void* data, uint32_t available, int32_t, void*,
                                                        zt::core::filesys::StreamFilterFunction, void*, uint32_t* size) {
    return zt::core::filesys::ParseReturnValue(SndPlayer1::Format0ChunkParser(static_cast<uint8_t*>(data), available, size));
}
zt::core::filesys::ParseReturnValue StreamFormat1Parser(void* data, uint32_t available, int32_t, void*,
                                                        zt::core::filesys::StreamFilterFunction, void*, uint32_t* size) {
    return zt::core::filesys::ParseReturnValue(SndPlayer1::Format1ChunkParser(static_cast<uint8_t*>(data), available, size));
}

// A header that a request can play from: the checks of the play handler, also run on a header
// read from the stream.
bool Playable(const SampleHeader& h) {
    return h.formatVersion <= 1 && h.numChannels > 0 && h.sampleRate > 0 && h.playType != 3 && h.numSamples > 0 &&
           (!h.loop || (h.loopStart >= 0 && h.loopStart < h.numSamples)) &&
           (h.playType != 2 || (h.samplesInMemory >= 0 && h.samplesInMemory <= h.numSamples));
}

struct StartTimeCommand {
    Command command;
    double startTime;
    float requestHandle;
};

constexpr const char* kCheckNames[] = {"ok", "truncated header", "unknown format version", "no channels or rate 0",
                                       "play type 3", "codec without a decoder", "chunk outside the data",
                                       "chunk samples differ from the header's count",
                                       "ADPCM data block outside the sample"};

}  // namespace

const char* SampleFileCheckName(SampleFileCheck check) { return kCheckNames[size_t(check)]; }

void SndPlayer1::SetPlayParams(Param* p, const void* header, double startTime, const char* fileName,
                               double streamFileOffset, uint32_t streamPoolId, bool expel) {
    p[0].SetDouble(startTime);
    p[1].SetDouble(streamFileOffset);
    p[2].SetPString(fileName);
    p[3].SetPointer(header);
    p[4].SetGuid(streamPoolId);
    p[5].SetFloat(expel ? 1.0f : 0.0f);
    p[6].SetFloat(0.0f);
}

uint32_t SndPlayer1::DecoderGuidOf(uint8_t codec) { return codec < SNDPLAYER_CODEC_MAX ? kDecoderGuidLut[codec] : 0; }

bool SndPlayer1::UnpackHeader(const void* header, uint32_t size, SampleHeader* out) {
    if (!header) return false;
    const auto* bytes = static_cast<const uint8_t*>(header);
    uint32_t prefix = 0;
    if (size >= 1 && bytes[0] == 'H') prefix = 4;
    if (size < prefix) return false;
    BitGetter bits(bytes + prefix, size - prefix);
    uint32_t v[7];
    const uint32_t widths[7] = {4, 4, 6, 18, 2, 1, 29};
    for (int i = 0; i < 7; ++i)
        if (!bits.GetBits(widths[i], &v[i])) return false;
    *out = SampleHeader{uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2] + 1), uint8_t(v[4]), v[5] != 0, int32_t(v[3]),
                        int32_t(v[6]), -1, 0, 0, 0};
    uint32_t word = 0;
    if (out->loop) {
        if (!bits.GetBits(32, &word)) return false;
        out->loopStart = int32_t(word);
    }
    if (out->playType == 2) {
        if (!bits.GetBits(32, &word)) return false;
        out->samplesInMemory = int32_t(word);
    }
    if (out->loop && (out->playType == 1 || (out->playType == 2 && out->loopStart >= out->samplesInMemory))) {
        if (!bits.GetBits(32, &word)) return false;
        out->loopStartStreamOffset = int32_t(word);
    }
    out->size = prefix + bits.BytePosition();
    return true;
}

void SndPlayer1::GetFileInfo(const void* header, FileInfo* info) {
    SampleHeader h{};
    if (!UnpackHeader(header, kTrusted, &h)) {
        *info = FileInfo{0, 0, 0, SNDPLAYER_CODEC_MAX};
        return;
    }
    *info = FileInfo{h.numChannels, h.sampleRate, h.numSamples, SndPlayerCodec(std::min<uint8_t>(h.codec, SNDPLAYER_CODEC_MAX))};
}

SampleFileCheck ValidateSampleFile(const void* data, uint32_t size) {
    SampleHeader h{};
    if (!SndPlayer1::UnpackHeader(data, size, &h)) return SampleFileCheck::kTruncatedHeader;
    if (h.formatVersion > 1) return SampleFileCheck::kBadFormat;
    if (h.numChannels == 0 || h.sampleRate == 0) return SampleFileCheck::kNoChannels;
    if (h.playType == 3) return SampleFileCheck::kBadPlayType;
    if (h.codec == SNDPLAYER_CODEC_GCADPCM) {
        // Played by the hardware player from memory: its data block must describe only bytes
        // of this sample.
        GcAdpcmLayout layout{};
        const auto* block = static_cast<const uint8_t*>(data) + h.size;
        return ReadGcAdpcmLayout(block, size - h.size, h.numChannels, h.loop, &layout) ? SampleFileCheck::kOk
                                                                                        : SampleFileCheck::kBadAdpcmBlock;
    }
    if (SndPlayer1::DecoderGuidOf(h.codec) == 0) return SampleFileCheck::kNoDecoder;
    if (h.playType == 1) return SampleFileCheck::kOk;  // the data are in the stream
    const int32_t inMemory = h.playType == 0 ? h.numSamples : h.samplesInMemory;
    const auto* at = static_cast<const uint8_t*>(data) + h.size;
    uint32_t left = size - h.size;
    int64_t samples = 0;
    for (;;) {
        if (left == 0) break;
        ChunkView chunk{};
        if (!ReadChunk(at, left, h.formatVersion, &chunk)) return SampleFileCheck::kBadChunk;
        if (h.formatVersion == 0 || (chunk.type != 'H' && chunk.type != 'E' && chunk.type != 'U')) {
            if (chunk.samples <= 0) return SampleFileCheck::kBadChunk;
            samples += chunk.samples;
        }
        at += chunk.size;
        left -= chunk.size;
        if (chunk.last) break;
    }
    if (samples != inMemory) return SampleFileCheck::kCountMismatch;
    return SampleFileCheck::kOk;
}

ParseReturn SndPlayer1::Format0ChunkParser(uint8_t* data, uint32_t available, uint32_t* chunkSize) {
    if (available < 8) return PARSE_RETURN_MORE_DATA_NEEDED;
    const uint32_t word = Be32(data);
    const uint32_t size = word & 0x7FFFFFFFu;
    if (size < 8) {
        // Smaller than its own header: end the stream here rather than walk in place for ever.
        *chunkSize = std::min<uint32_t>(8, available);
        return PARSE_RETURN_CHUNK_END_REQ;
    }
    if (size > available) return PARSE_RETURN_MORE_DATA_NEEDED;
    *chunkSize = size;
    if (word & 0x80000000u) {
        data[0] &= 0x7F;
        return PARSE_RETURN_CHUNK_END_REQ;
    }
    return PARSE_RETURN_CHUNK;
}

ParseReturn SndPlayer1::Format1ChunkParser(uint8_t* data, uint32_t available, uint32_t* chunkSize) {
    if (available < 5) return PARSE_RETURN_MORE_DATA_NEEDED;
    const uint32_t size = Be24(data + 1);
    if (size < 4) {
        *chunkSize = 4;
        return PARSE_RETURN_CHUNK_END_REQ;
    }
    if (size > available) return PARSE_RETURN_MORE_DATA_NEEDED;
    *chunkSize = size;
    return data[0] == 'E' ? PARSE_RETURN_CHUNK_END_REQ : PARSE_RETURN_CHUNK;
}

PlugInDescRunTime* SndPlayer1::GetPlugInDescRunTime() { return &gDesc; }

bool SndPlayer1::CreateInstance(void* memory, const Param* constructorParams) {
    SndPlayer1* player = PlugIn::Initialize<SndPlayer1>(memory, int32_t(kAttributeOffset));
    System* system = player->mpSystemUseGetSystemAccessor;
    const float requested = constructorParams ? constructorParams[0].GetFloat() : 1.0f;
    player->mMaxRequests = uint8_t(std::clamp<long>(std::lround(requested), 1, 255));
    player->mMaxChannels = player->mOutputChannels;
    player->mpDeclick = reinterpret_cast<float*>(static_cast<uint8_t*>(memory) + kAttributeOffset + 3 * sizeof(Param));
    std::fill(player->mpDeclick, player->mpDeclick + player->mMaxChannels, 0.0f);

    const uint32_t head = 16;
    const uint32_t size = head + uint32_t(sizeof(Request)) * player->mMaxRequests;
    player->mpExternal = system->Alloc(size, "SndPlayer1 external buffer", 16, nullptr, 0);
    if (!player->mpExternal) return false;
    std::memset(player->mpExternal, 0, size);
    auto* bytes = static_cast<uint8_t*>(player->mpExternal);
    player->mpRequestHandle = reinterpret_cast<float*>(bytes);
    player->mpNumUnexecutedPlayHandlers = reinterpret_cast<uint32_t*>(bytes + 4);
    player->mpRequests = reinterpret_cast<Request*>(bytes + head);
    for (uint32_t i = 0; i < player->mMaxRequests; ++i) player->mpRequests[i].loopStart = -1;
    player->mCurrentRequestSampleRate = player->mPreviousSampleRate = system->mSampleRate;
    player->mPreviousChannels = player->mOutputChannels;
    if (system->mTimerManager.AddTimer(&player->mTimerHandle, &ZtacTimerClient, player, "SndPlayer",
                                       TIMERSTAGE_BEFOREMIXER, TIMERVISIBILITY_HIDDEN) != 0)
        return false;
    player->mTimerAdded = 1;
    return true;
}

void SndPlayer1::ReleaseEvent() {
    System* system = mpSystemUseGetSystemAccessor;
    if (mpExternal) RemoveAllRequests();
    if (mTimerAdded) system->mTimerManager.RemoveTimer(&mTimerHandle);
    mTimerAdded = 0;
    if (mpExternal) system->Free(mpExternal);
    mpExternal = nullptr;
    mpRequests = nullptr;
}

bool SndPlayer1::IsActive(const Request& r) const {
    return r.state >= REQUESTSTATE_QUEUED && r.state <= REQUESTSTATE_FEEDCOMPLETE;
}

float SndPlayer1::IssuePlay(const Param* p, bool withSeek) {
    float handle = *mpRequestHandle + 1.0f;
    if (handle > kMaxHandle) handle = 1.0f;
    *mpRequestHandle = handle;
    ++*mpNumUnexecutedPlayHandlers;
    const int32_t at = withSeek ? 3 : 2;  // file name, then header
    const char* name = p[at].GetPString();
    const size_t length = name ? std::strlen(name) : 0;
    const bool refused = length > kMaxFileName;
    const uint32_t nameBytes = name && !refused ? uint32_t(length + 1) : 0;
    const uint32_t size = nameBytes <= sizeof(PlayCommand::fileName)
                              ? uint32_t(sizeof(PlayCommand))
                              : uint32_t(sizeof(PlayCommand) + ((nameBytes - sizeof(PlayCommand::fileName) + 7) & ~7u));
    auto* record = static_cast<PlayCommand*>(mpSystemUseGetSystemAccessor->GetCommandSlot(size));
    if (!record) {
        // No room this pass: the play is dropped as a full ring drops it, and reported over.
        --*mpNumUnexecutedPlayHandlers;
        mLastRequestHandleProcessed = handle;
        return handle;
    }
    PlayCommand c{};
    c.command = Command{&PlayHandler, this};
    c.commandSize = size;
    c.nameRefused = refused ? 1 : 0;
    c.startTime = p[0].GetDouble();
    c.streamFileOffset = p[1].GetDouble();
    c.startPosition = withSeek ? p[2].GetDouble() : 0.0;
    c.pHeader = p[at + 1].GetPointer();
    c.pSeekTable = withSeek ? p[at + 2].GetPointer() : nullptr;
    c.seekTableSize = withSeek ? p[at + 3].GetGuid() : 0;
    c.streamPoolId = p[withSeek ? at + 4 : at + 2].GetGuid();
    c.expelMode = uint8_t(std::lround(p[withSeek ? at + 5 : at + 3].GetFloat()) == 1 ? 1 : 0);
    c.requestHandle = handle;
    *record = c;
    if (nameBytes > 0) std::memcpy(record->fileName, name, nameBytes);
    return handle;
}

void SndPlayer1::EventEvent(uint32_t eventIndex, Param* p) {
    System* system = mpSystemUseGetSystemAccessor;
    switch (eventIndex) {
    case 0: p[6].SetFloat(IssuePlay(p, false)); break;
    case 5: p[9].SetFloat(IssuePlay(p, true)); break;
    case 1: {
        auto* record = static_cast<Command*>(system->GetCommandSlot(sizeof(Command)));
        if (record) *record = Command{&StopHandler, this};
        break;
    }
    case 2: {
        const float handle = p[0].GetFloat();
        const float current = mpAttribute[0].GetFloat();
        const bool idle = mpAttribute[2].GetDouble() == 0.0;
        bool over;
        if (handle < current) over = true;
        else if (handle == current) over = idle;
        // A play that ran and failed is over whatever else plays meanwhile.
        else over = handle > mLastRequestHandleSuccessfullyProcessed && handle <= mLastRequestHandleProcessed;
        p[1].SetFloat(over ? 1.0f : 0.0f);
        break;
    }
    case 3: {
        const float handle = p[0].GetFloat();
        float bytes = 0.0f, ready = 0.0f;
        for (uint32_t i = 0; i < mMaxRequests && !mStreamLost.load(); ++i) {
            const Request& r = mpRequests[i];
            if (!IsActive(r) || r.requestHandle != handle) continue;
            TapStruct* tap = r.pRwCoreStream;
            if (!tap) {
                ready = 1.0f;  // memory samples are always ready
                break;
            }
            // Everything the stream holds ready counts, a loop pass's data too. A first read that
            // the stream has forgotten was read and consumed: the request plays by then.
            bytes = float(r.numBytesFed + tap->Gettable());
            const auto first = tap->GetRequestState(r.streamerRequestId);
            const bool ready1 = first == zt::core::filesys::REQUESTSTATE_COMPLETED || tap->GetState() == 2 ||
                                (r.state != REQUESTSTATE_QUEUED && first == zt::core::filesys::REQUESTSTATE_FREE);
            ready = ready1 ? 1.0f : 0.0f;
            break;
        }
        p[1].SetFloat(bytes);
        p[2].SetFloat(ready);
        break;
    }
    case 4: {
        auto* record = static_cast<StartTimeCommand*>(system->GetCommandSlot(sizeof(StartTimeCommand)));
        if (record) *record = StartTimeCommand{{&ModifyStartTimeHandler, this}, p[0].GetDouble(), p[1].GetFloat()};
        break;
    }
    default: break;
    }
}

namespace {
// The header's fields a request keeps (the play type stays that of the play).
void TakeHeader(SndPlayer1::Request& r, const SampleHeader& h) {
    r.sampleRate = float(h.sampleRate);
    r.numSamples = h.numSamples;
    r.loopStart = h.loop ? h.loopStart : -1;
    r.numChannels = h.numChannels;
    r.codec = h.codec;
    r.formatVersion = h.formatVersion;
    r.loopStartStreamOffset = h.loopStartStreamOffset;
}
}  // namespace

bool SndPlayer1::IsSafeStreamName(const char* name) {
    if (!name || !name[0] || std::strlen(name) > kMaxFileName) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    for (const char* at = name; *at; ++at)
        if (uint8_t(*at) < 0x20 || *at == ':' || *at == 0x7F) return false;
    // ".." as a whole path component climbs out of the folder it names.
    for (const char* part = name; *part;) {
        const char* end = part;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.') return false;
        part = *end ? end + 1 : end;
    }
    return true;
}

void SndPlayer1::StreamLostCallback(void* context) { static_cast<SndPlayer1*>(context)->mStreamLost.store(1); }

bool SndPlayer1::QueueRead(Request& r, int32_t fileOffset) {
    const int32_t id = r.pRwCoreStream->QueueFile(r.pFileName, int64_t(r.streamFileOffset) + fileOffset,
                                                  r.formatVersion == 0 ? &StreamFormat0Parser : &StreamFormat1Parser,
                                                  nullptr, zt::core::filesys::kStreamRequestDropTail);
    if (id == 0) return false;
    if (r.streamerRequestId == 0) r.streamerRequestId = id;
    r.readIds[r.nextReadId] = id;
    r.nextReadId = uint8_t((r.nextReadId + 1) % 4);
    return true;
}

uint32_t SndPlayer1::PlayHandler(Command* record) {
    auto* c = reinterpret_cast<PlayCommand*>(record);
    auto* self = static_cast<SndPlayer1*>(c->command.pObject);
    System* system = self->mpSystemUseGetSystemAccessor;
    const uint32_t size = c->commandSize;
    if (*self->mpNumUnexecutedPlayHandlers > 0) --*self->mpNumUnexecutedPlayHandlers;
    self->mLastRequestHandleProcessed = c->requestHandle;
    const uint8_t index = self->mNextFreeRequest;
    Request& r = self->mpRequests[index];
    if (r.state != REQUESTSTATE_FREE) return size;
    const char* name = c->nameRefused ? nullptr : c->fileName;
    const bool named = name && name[0];

    // A request that could never sound ends here and is reported over: a header (or, without
    // one, a name) missing, a format or codec this player cannot decode, no channels or rate.
    SampleHeader h{};
    bool headerRead = UnpackHeader(c->pHeader, kTrusted, &h);
    if (!headerRead && c->pHeader) return size;
    if (!headerRead && c->startPosition > 0.0 && c->pSeekTable) {
        // The seek table may keep the header a stream would bring.
        const auto* kept = static_cast<const uint8_t*>(SeekTableParser::ParseHeaderData(c->pSeekTable, c->seekTableSize));
        const auto* table = static_cast<const uint8_t*>(c->pSeekTable);
        if (kept && kept >= table && kept < table + c->seekTableSize)
            headerRead = UnpackHeader(kept, uint32_t(table + c->seekTableSize - kept), &h);
    }
    if (!headerRead) {
        if (!named || c->nameRefused) return size;
        h = SampleHeader{1, 0xFF, 0, 1, false, 0, 0x7FFFFFFF, -1, 0, 0, 0};
    } else {
        if (!Playable(h)) return size;
        DecoderRegistry* registry = system->GetDecoderRegistry();  // commands hold the lock
        if (!registry || !registry->GetDecoderHandle(DecoderGuidOf(h.codec))) return size;
    }

    Request n{};
    n.requestHandle = c->requestHandle;
    n.startTime = c->startTime;
    n.expelMode = c->expelMode;
    n.streamFileOffset = c->streamFileOffset;
    TakeHeader(n, h);
    n.playType = h.playType;
    n.samplesInMemory = h.playType == 2 ? h.samplesInMemory : 0;
    n.headerRead = headerRead;
    n.pSampleData = c->pHeader ? static_cast<const uint8_t*>(c->pHeader) + h.size : nullptr;

    int32_t offset = int32_t(c->startPosition * double(h.sampleRate));
    if (!(offset > 0 && h.playType != 2 && !h.loop)) offset = 0;
    if (n.numSamples <= offset) return size;
    uint32_t chunkOffset = 0;
    n.seekPending = true;
    if (offset > 0 && c->pSeekTable) {
        SeekTableParser parser;
        if (parser.Parse(c->pSeekTable, c->seekTableSize, offset)) {
            n.decoderSkip = parser.mDecoderSkip;
            n.streamSkip = parser.mStreamSkip;
            // The codec's latency is dropped by the player; without it playback would begin up to
            // the latency early.
            n.playerSkipRemaining = parser.mPlayerSkip;
            chunkOffset = parser.mChunkOffset;
            n.pSeekData = parser.mpSeekData;
            n.seekDataVersion = uint8_t(parser.mSeekDataVersion);
            n.seekDataBytes = parser.mSeekDataSize;
        }
    }
    if (n.pSampleData && n.playType != 1) {
        // A seek table whose chunk is not one of the memory data's can never sound right.
        const int32_t inMemory = n.playType == 0 ? n.numSamples : n.samplesInMemory;
        n.pMemoryEnd = MemoryChunksEnd(n.pSampleData, n.formatVersion, inMemory, n.playType == 0 ? chunkOffset : 0);
        if (!n.pMemoryEnd) return size;
    }
    n.numSamplesFed = n.streamSkip;
    n.position = n.streamSkip + n.decoderSkip;
    if (n.pSampleData) {
        n.pNextChunk = n.pSampleData + chunkOffset;
        n.pLoopStartChunk = n.pSampleData;
    }

    const bool streamed = n.playType == 1 || (n.playType == 2 && n.samplesInMemory < n.numSamples);
    if (streamed) {
        if (!named || !IsSafeStreamName(name)) return size;
        StreamPool* pool = StreamPool::GetInstance(c->streamPoolId);
        const float priority = self->mpVoice ? self->mpVoice->mPriority : 0.0f;
        StreamDesc* stream = pool ? pool->AcquireStream(priority, &StreamLostCallback, self) : nullptr;
        if (!stream) return size;
        n.pStreamPool = pool;
        n.streamPoolId = c->streamPoolId;
        n.pStreamHandle = stream;
        n.pRwCoreStream = stream->pZtCoreStream;
        const size_t length = std::strlen(name);
        n.pFileName = static_cast<char*>(system->Alloc(uint32_t(length + 1), "SndPlayer1 StreamLoopFileName", 4));
        bool queued = n.pFileName != nullptr;
        if (queued) std::memcpy(n.pFileName, name, length + 1);
        const bool loopInHead = n.playType == 2 && n.loopStart >= 0 && n.loopStart < n.samplesInMemory;
        if (queued && !loopInHead) queued = self->QueueRead(n, int32_t(chunkOffset));
        // Two loop passes always wait in the stream: one more is queued each time a pass begins.
        if (queued && n.loopStart >= 0)
            queued = self->QueueRead(n, n.loopStartStreamOffset) && self->QueueRead(n, n.loopStartStreamOffset);
        r = n;
        r.state = REQUESTSTATE_QUEUED;  // so that the removal below undoes what was taken
        if (!queued) {
            r.expelMode = 0;  // a dropped play leaves the voice alone
            self->RemoveRequest(index);
            return size;
        }
    } else {
        if (!n.pSampleData) return size;
        r = n;
    }
    r.state = REQUESTSTATE_QUEUED;
    self->mNextFreeRequest = uint8_t((index + 1) % self->mMaxRequests);
    self->mLastRequestHandleSuccessfullyProcessed = c->requestHandle;
    return size;
}

uint32_t SndPlayer1::StopHandler(Command* record) {
    auto* self = static_cast<SndPlayer1*>(record->pObject);
    self->RemoveAllRequests();
    self->mNumDeclickSamples = kDeclickSamples;
    return sizeof(Command);
}

uint32_t SndPlayer1::ModifyStartTimeHandler(Command* record) {
    auto* c = reinterpret_cast<StartTimeCommand*>(record);
    auto* self = static_cast<SndPlayer1*>(c->command.pObject);
    const double now = self->mpSystemUseGetSystemAccessor->mSystemTime;
    for (uint32_t i = 0; i < self->mMaxRequests; ++i) {
        Request& r = self->mpRequests[i];
        if (!self->IsActive(r) || r.requestHandle != c->requestHandle) continue;
        if (r.startTime > now) r.startTime = c->startTime;
        break;
    }
    return sizeof(StartTimeCommand);
}

void SndPlayer1::RemoveAllRequests() {
    // A stop or a release may come before the timer has seen a loss.
    if (mStreamLost.exchange(0)) ForgetLostStreams();
    for (uint8_t i = 0; i < mMaxRequests; ++i)
        if (mpRequests[i].state != REQUESTSTATE_FREE) RemoveRequest(i);
    mNextFreeRequest = mNextRequestToFree = mCurrentRequest = 0;
    mNextFeedSlotToFill = mNextFeedSlotToFree = 0;
    mCurrentRequestSamplesPlayed = 0;
    mpLoadedDecoder = nullptr;
}

void SndPlayer1::RemoveRequest(uint8_t index) {
    Request& r = mpRequests[index];
    if (r.pDecoder) {
        if (mpLoadedDecoder == r.pDecoder) mpLoadedDecoder = nullptr;
        r.pDecoder->Release();
    }
    for (FeedDesc& slot : mFeedDesc) {
        if (slot.feedState == 0 || slot.requestIndex != index) continue;
        if (slot.pChunkInfo && slot.pRwCoreStream) slot.pRwCoreStream->ReleaseChunk(slot.pChunkInfo);
        slot = FeedDesc{};
    }
    if (r.pRwCoreStream) {
        // The stream may be shared with this player's other requests: only this one's reads go.
        for (int32_t id : r.readIds)
            if (id) r.pRwCoreStream->CancelRequest(id);
    }
    if (r.pStreamPool && r.pStreamHandle) r.pStreamPool->ReleaseStream(r.pStreamHandle);  // commands hold the lock
    if (r.pFileName) mpSystemUseGetSystemAccessor->Free(r.pFileName);
    const bool expel = r.expelMode == 1;
    r = Request{};
    r.loopStart = -1;
    if (expel && mpVoice) mpVoice->ExpelAfterDecay();
}

void SndPlayer1::HandleStreamLoss() {
    ForgetLostStreams();
    RemoveAllRequests();
    mNumDeclickSamples = kDeclickSamples;
}

void SndPlayer1::ForgetLostStreams() {
    // A stream taken by another holder, or one whose pool is going, is not touched again: its
    // chunks and reads are gone with it. Streams of other pools that are still held go back.
    for (uint8_t i = 0; i < mMaxRequests; ++i) {
        Request& r = mpRequests[i];
        if (!r.pStreamHandle) continue;
        StreamPool* pool = StreamPool::GetInstance(r.streamPoolId);
        const bool held = pool == r.pStreamPool && pool->mFlags == 0 && r.pStreamHandle->allocated &&
                          r.pStreamHandle->pStreamLostContext == this;
        if (held) continue;
        for (FeedDesc& slot : mFeedDesc)
            if (slot.feedState != 0 && slot.requestIndex == i) slot.pChunkInfo = nullptr, slot.pRwCoreStream = nullptr;
        r.pStreamPool = nullptr;
        r.pStreamHandle = nullptr;
        r.pRwCoreStream = nullptr;
    }
}

void SndPlayer1::EndRequest(uint8_t index) {
    // Nothing more will come of it: the mixer's walk retires it as done.
    Request& r = mpRequests[index];
    r.numSamples = 0;
}

void SndPlayer1::AdvanceCurrentRequest() {
    mCurrentRequest = uint8_t((mCurrentRequest + 1) % mMaxRequests);
    const Request& next = mpRequests[mCurrentRequest];
    mCurrentRequestHandle = next.requestHandle;
    mCurrentRequestSampleRate = next.sampleRate;
    mCurrentRequestNumSamples = next.numSamples;
    mCurrentRequestSamplesPlayed = 0;
}

void SndPlayer1::FeedCleanup() {
    for (FeedDesc& slot : mFeedDesc) {
        if (slot.feedState != 2) continue;
        if (slot.pChunkInfo && slot.pRwCoreStream) {
            mpRequests[slot.requestIndex].numBytesFed -= int32_t(slot.pChunkInfo->size);
            slot.pRwCoreStream->ReleaseChunk(slot.pChunkInfo);
        }
        slot = FeedDesc{};
    }
    while (mpRequests[mNextRequestToFree].state == REQUESTSTATE_COMPLETE) {
        RemoveRequest(mNextRequestToFree);
        mNextRequestToFree = uint8_t((mNextRequestToFree + 1) % mMaxRequests);
    }
}

const uint8_t* SndPlayer1::NextMemoryChunk(Request& r) {
    // Typed chunks other than data are passed over; an end goes back to the loop's chunk. A walk
    // that meets no data chunk in a few turns gives up.
    if (!r.pNextChunk) return nullptr;
    for (int guard = 0; guard < 4096; ++guard) {
        const uint8_t* at = r.pNextChunk;
        if (!r.pMemoryEnd || at >= r.pMemoryEnd) return nullptr;
        ChunkView chunk{};
        if (!ReadChunk(at, uint32_t(r.pMemoryEnd - at), r.formatVersion, &chunk)) return nullptr;
        if (r.formatVersion == 1 && (chunk.type == 'H' || chunk.type == 'U' || chunk.type == 'E')) {
            r.pNextChunk = chunk.type == 'E' ? r.pLoopStartChunk : at + chunk.size;
            continue;
        }
        return at;
    }
    return nullptr;
}

const uint8_t* SndPlayer1::NextStreamChunk(uint8_t index, ChunkInfo** info) {
    // Stream data are read from disc: every chunk is checked against the bytes it came in. 'E' and
    // 'U' chunks are given back, and so is an 'H' chunk once the header is known.
    Request& r = mpRequests[index];
    *info = nullptr;
    while (ChunkInfo* ci = r.pRwCoreStream->GetChunk()) {
        ChunkView chunk{};
        if (!ReadChunk(ci->pData, ci->size, r.formatVersion, &chunk) || chunk.size != ci->size ||
            (chunk.type != 'H' && chunk.type != 'E' && chunk.type != 'U' && chunk.samples <= 0)) {
            r.pRwCoreStream->ReleaseChunk(ci);
            // Corrupt data: what was fed is all there is.
            if (r.state == REQUESTSTATE_QUEUED) EndRequest(index);
            else r.numSamples = r.numSamplesFed, r.loopStart = -1;
            return nullptr;
        }
        const bool skipped = r.formatVersion == 1 && (chunk.type == 'E' || chunk.type == 'U' || (chunk.type == 'H' && r.headerRead));
        if (skipped) {
            r.pRwCoreStream->ReleaseChunk(ci);
            continue;
        }
        *info = ci;
        return ci->pData;
    }
    return nullptr;
}

void SndPlayer1::StreamRanDry(uint8_t index) {
    // No chunk now. When the stream has nothing left to read either, none will come: a file that
    // was missing gives up the request, one cut short ends it after what was fed.
    Request& r = mpRequests[index];
    if (!r.pRwCoreStream) return;
    const bool firstReadGone = r.state == REQUESTSTATE_QUEUED &&
                               r.pRwCoreStream->GetRequestState(r.streamerRequestId) == zt::core::filesys::REQUESTSTATE_FREE;
    const bool exhausted =
        r.passesToQueue == 0 && r.pRwCoreStream->GetState() == 0 && r.pRwCoreStream->Gettable() == 0;
    if (!firstReadGone && !exhausted) return;
    if (r.state == REQUESTSTATE_QUEUED) {
        EndRequest(index);
        return;
    }
    r.numSamples = r.numSamplesFed;
    r.loopStart = -1;
    r.state = REQUESTSTATE_FEEDCOMPLETE;
}

bool SndPlayer1::ReadsFromMemory(const Request& r) const {
    return !r.pRwCoreStream || (r.playType == 2 && r.numSamplesFed < r.samplesInMemory);
}

bool SndPlayer1::SubmitChunk(uint8_t index, const uint8_t* at, ChunkInfo* info, bool newFeed, bool seek) {
    Request& r = mpRequests[index];
    FeedDesc& slot = mFeedDesc[mNextFeedSlotToFill];
    ChunkView chunk{};
    const uint32_t available = info ? info->size : at && at < r.pMemoryEnd ? uint32_t(r.pMemoryEnd - at) : 0u;
    const bool sound = at && ReadChunk(at, available, r.formatVersion, &chunk) && chunk.samples > 0;
    const int32_t skip = seek ? r.decoderSkip : 0;
    const int32_t fed = sound ? r.pDecoder->Feed(chunk.data, chunk.samples, newFeed ? 0 : 1, skip,
                                                 seek ? r.pSeekData : nullptr, seek ? r.seekDataVersion : 0,
                                                 int32_t(chunk.dataBytes), seek ? r.seekDataBytes : 0)
                              : kFeedRefused;
    if (fed == kFeedRefused) {
        if (info) r.pRwCoreStream->ReleaseChunk(info);
        EndRequest(index);
        return false;
    }
    slot = FeedDesc{at, info, info ? r.pRwCoreStream : nullptr, chunk.samples - skip, 0, 1, index};
    mNextFeedSlotToFill = uint8_t((mNextFeedSlotToFill + 1) % kFeedSlots);
    r.numSamplesFed += chunk.samples;
    if (info) r.numBytesFed += int32_t(info->size);
    else r.pNextChunk = at + chunk.size;
    r.seekPending = false;
    r.newFeedPending = false;
    return true;
}

bool SndPlayer1::FeedNext(uint8_t index, bool newFeed, bool seek) {
    Request& r = mpRequests[index];
    if (mFeedDesc[mNextFeedSlotToFill].feedState != 0) return false;
    newFeed = newFeed || r.newFeedPending;
    if (ReadsFromMemory(r)) {
        const uint8_t* at = NextMemoryChunk(r);
        if (!at && r.state == REQUESTSTATE_FEEDING && r.pNextChunk && r.pNextChunk >= r.pMemoryEnd) {
            // Past the memory's last chunk with samples still to come (a seek table that counts
            // more than the chunks hold): what was fed is all there is.
            r.numSamples = r.numSamplesFed;
            r.loopStart = -1;
            r.state = REQUESTSTATE_FEEDCOMPLETE;
            return false;
        }
        return SubmitChunk(index, at, nullptr, newFeed, seek);
    }
    ChunkInfo* info = nullptr;
    const uint8_t* at = NextStreamChunk(index, &info);
    if (!at) {
        if (r.numSamples == r.numSamplesFed && r.state == REQUESTSTATE_FEEDING) r.state = REQUESTSTATE_FEEDCOMPLETE;
        else StreamRanDry(index);
        return false;
    }
    return SubmitChunk(index, at, info, newFeed, seek);
}

bool SndPlayer1::ReadHeaderChunk(uint8_t index) {
    // A stream played without a header brings it in its first chunk.
    Request& r = mpRequests[index];
    ChunkInfo* info = nullptr;
    if (!NextStreamChunk(index, &info)) {
        StreamRanDry(index);
        return false;
    }
    SampleHeader h{};
    const bool ok = info->pData[0] == 'H' && UnpackHeader(info->pData + 4, info->size - 4, &h) && Playable(h) &&
                    h.playType == 1;
    r.pRwCoreStream->ReleaseChunk(info);
    if (!ok) {
        EndRequest(index);
        return false;
    }
    r.headerRead = true;
    TakeHeader(r, h);
    if (r.loopStart >= 0 && !(QueueRead(r, r.loopStartStreamOffset) && QueueRead(r, r.loopStartStreamOffset))) {
        EndRequest(index);
        return false;
    }
    return true;
}

bool SndPlayer1::StartRequest(uint8_t index) {
    Request& r = mpRequests[index];
    System* system = mpSystemUseGetSystemAccessor;
    if (!r.headerRead && !ReadHeaderChunk(index)) return false;
    if (!r.pDecoder) {
        DecoderRegistry* registry = system->GetDecoderRegistry();
        const DecoderDesc* desc = registry ? registry->GetDecoderHandle(DecoderGuidOf(r.codec)) : nullptr;
        if (!desc) {
            EndRequest(index);  // no decoder will ever come for it
            return false;
        }
        r.pDecoder = DecoderRegistry::DecoderFactory(desc, r.numChannels, kFeedSlots, system);
        if (!r.pDecoder) return false;  // memory: try again next frame
    }
    // The decoder is kept while the first chunk is awaited, so a slow stream costs no new one.
    const bool seek = r.streamSkip != 0 || r.decoderSkip != 0 || r.playerSkipRemaining != 0;
    if (!FeedNext(index, true, seek)) return false;
    r.state = REQUESTSTATE_FEEDING;
    return true;
}

void SndPlayer1::ZtacTimerClient(void* context, float) {
    auto* self = static_cast<SndPlayer1*>(context);
    // Even while the voice is expelled: a lost stream's memory must not be read again.
    if (self->mStreamLost.exchange(0)) self->HandleStreamLoss();
    if (self->mpVoice && self->mpVoice->mState == 2) return;
    self->FeedCleanup();
    const Request& current = self->mpRequests[self->mCurrentRequest];
    if (!self->IsActive(current)) {
        if (*self->mpNumUnexecutedPlayHandlers == 0) self->mCurrentRequestHandle = *self->mpRequestHandle;
        self->mpAttribute[0].SetFloat(self->mCurrentRequestHandle);
        self->mpAttribute[1].SetDouble(0.0);
        self->mpAttribute[2].SetDouble(0.0);
    } else {
        // A stream's header may not be read yet: its length counts at the system's rate until then.
        const double rate = current.sampleRate > 0.0f ? double(current.sampleRate)
                                                      : double(self->mpSystemUseGetSystemAccessor->mSampleRate);
        self->mpAttribute[0].SetFloat(current.requestHandle);
        self->mpAttribute[1].SetDouble(double(current.position) / rate);
        self->mpAttribute[2].SetDouble(double(current.numSamples) / rate);
    }
    for (uint8_t k = 0; k < self->mMaxRequests; ++k) {
        const uint8_t index = uint8_t((self->mCurrentRequest + k) % self->mMaxRequests);
        Request& r = self->mpRequests[index];
        if (!self->IsActive(r)) break;
        if (r.numSamples == 0) continue;
        // A stream's request records come back as its chunks are given back: a pass that found
        // none free is queued as soon as one is.
        while (r.passesToQueue > 0 && self->QueueRead(r, r.loopStartStreamOffset)) --r.passesToQueue;
        while (self->mFeedDesc[self->mNextFeedSlotToFill].feedState == 0) {
            if (r.state == REQUESTSTATE_QUEUED) {
                if (!self->StartRequest(index)) return;
                continue;
            }
            if (r.state != REQUESTSTATE_FEEDING) break;
            bool ok;
            const bool inMemory = r.playType == 0 || (r.playType == 2 && r.loopStart < r.samplesInMemory);
            if (r.loopStart > 0 && r.numSamplesFed == r.loopStart) {
                // The loop begins at this chunk; in memory it is remembered for the passes to come.
                if (inMemory) r.pLoopStartChunk = self->NextMemoryChunk(r);
                ok = self->FeedNext(index, true, false);
            } else if (r.numSamplesFed >= r.numSamples) {
                if (r.loopStart < 0) {
                    r.state = REQUESTSTATE_FEEDCOMPLETE;
                    break;
                }
                // One more pass waits in the stream for each that begins.
                const bool tail = r.pRwCoreStream && (r.playType == 1 || r.samplesInMemory < r.numSamples);
                if (tail && r.passesToQueue < 255) ++r.passesToQueue;
                while (r.passesToQueue > 0 && self->QueueRead(r, r.loopStartStreamOffset)) --r.passesToQueue;
                r.numSamplesFed = r.loopStart;
                if (inMemory) r.pNextChunk = r.pLoopStartChunk;
                r.newFeedPending = true;
                ok = self->FeedNext(index, true, false);
            } else {
                ok = self->FeedNext(index, false, false);
            }
            if (!ok) return;
        }
    }
}

int32_t SndPlayer1::PreProcess(PlugIn* plugIn, Mixer*, bool, int32_t numSamples) {
    static_cast<SndPlayer1*>(plugIn)->mSamplesRequested = uint16_t(std::clamp(numSamples, 0, int32_t(kMixBlockSamples)));
    return numSamples;  // the mixer fills a decaying voice's silent frames with this many
}

BufferStatus SndPlayer1::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<SndPlayer1*>(plugIn);
    const int32_t wanted = self->mSamplesRequested;
    SampleBuffer* out = mixer->mpSampleBuffer[1];
    if (self->mStreamLost.load()) return BUFFERSTATUS_UNAVAILABLE;  // its chunks may be gone already

    if (self->mNumDeclickSamples && self->mDcOffsetsGathered) {
        const int32_t n = std::min<int32_t>(wanted, self->mNumDeclickSamples);
        for (uint32_t c = 0; c < self->mMaxChannels; ++c) {
            const float last = self->mpDeclick[c];
            const float step = last / float(kDeclickSamples);
            float* dst = out->Channel(c);
            for (int32_t i = 0; i < n; ++i)
                dst[i] = step * float(self->mNumDeclickSamples - 1 - i);  // reaches 0 on the last
        }
        self->mNumDeclickSamples = uint8_t(self->mNumDeclickSamples - n);
        if (self->mNumDeclickSamples == 0) self->mDcOffsetsGathered = 0;
        mixer->SwapBuffers();
        mixer->mSrcNumSamples = n;
        mixer->mSrcNumChannels = self->mMaxChannels;
        mixer->mSrcSampleRate = self->mPreviousSampleRate;
        return BUFFERSTATUS_AVAILABLE;
    }
    self->mNumDeclickSamples = 0;

    Request* r = &self->mpRequests[self->mCurrentRequest];
    if (self->IsActive(*r) && r->numSamples == 0) {
        r->state = REQUESTSTATE_COMPLETE;
        self->AdvanceCurrentRequest();
        r = &self->mpRequests[self->mCurrentRequest];
    }
    if (r->state != REQUESTSTATE_FEEDING && r->state != REQUESTSTATE_FEEDCOMPLETE) return BUFFERSTATUS_UNAVAILABLE;
    const uint8_t channels = std::min<uint8_t>(r->numChannels, uint8_t(kMixBufferChannels));
    if (r->sampleRate != self->mPreviousSampleRate || channels != self->mPreviousChannels) {
        self->mPreviousSampleRate = r->sampleRate;
        self->mPreviousChannels = channels;
        mixer->mSrcNumSamples = 0;
        mixer->mSrcNumChannels = channels;
        mixer->mSrcSampleRate = r->sampleRate;
        return BUFFERSTATUS_AVAILABLE;
    }

    FeedDesc& slot = self->mFeedDesc[self->mNextFeedSlotToFree];
    if (slot.feedState == 1 && slot.played == 0 && r->startTime > 0.0) {
        const double rate = mixer->mpMixerExecuteParams ? mixer->mpMixerExecuteParams->outputSampleRate : 32000.0;
        const double ahead = (r->startTime - mixer->mCurrentMixTime) * rate;
        if (ahead >= double(kMixBlockSamples)) return BUFFERSTATUS_UNAVAILABLE;
        const int32_t silence = int32_t(std::lround(ahead * double(mixer->mTotalPitch)));
        if (silence > 0) {
            const int32_t n = std::min(silence, wanted);
            for (uint32_t c = 0; c < channels; ++c) std::fill(out->Channel(c), out->Channel(c) + n, 0.0f);
            mixer->SwapBuffers();
            mixer->mSrcNumSamples = n;
            mixer->mSrcNumChannels = channels;
            mixer->mSrcSampleRate = r->sampleRate;
            return BUFFERSTATUS_AVAILABLE;
        }
        r->startTime = 0.0;
    }
    if (slot.feedState != 1 || !r->pDecoder) return BUFFERSTATUS_UNAVAILABLE;

    Decoder* decoder = r->pDecoder;
    self->mpLoadedDecoder = decoder;
    // The codec's latency: decoded and dropped before anything is heard.
    while (r->playerSkipRemaining > 0 && self->mFeedDesc[self->mNextFeedSlotToFree].feedState == 1) {
        FeedDesc& skipping = self->mFeedDesc[self->mNextFeedSlotToFree];
        const int32_t n = std::min({r->playerSkipRemaining, int32_t(kMixBlockSamples), skipping.samples - skipping.played});
        const int32_t got = n > 0 ? decoder->Decode(out, n) : 0;
        if (got <= 0) break;
        r->playerSkipRemaining -= got;
        r->position += got;
        skipping.played += got;
        if (skipping.played >= skipping.samples) {
            skipping.feedState = 2;
            self->mNextFeedSlotToFree = uint8_t((self->mNextFeedSlotToFree + 1) % kFeedSlots);
        }
    }
    FeedDesc& playing = self->mFeedDesc[self->mNextFeedSlotToFree];
    if (playing.feedState != 1) return BUFFERSTATUS_UNAVAILABLE;
    const int32_t n = std::min(wanted, playing.samples - playing.played);
    const int32_t decoded = n > 0 ? decoder->Decode(out, n) : 0;
    mixer->SwapBuffers();
    mixer->mSrcNumSamples = decoded;
    mixer->mSrcNumChannels = channels;
    mixer->mSrcSampleRate = r->sampleRate;

    r->position += decoded;
    playing.played += decoded;
    self->mCurrentRequestSamplesPlayed += decoded;
    if (decoded < n) self->EndRequest(self->mCurrentRequest);  // the decoder ran dry: nothing more will come
    if (r->position >= r->numSamples) {
        if (r->loopStart < 0) {
            r->state = REQUESTSTATE_COMPLETE;
            self->AdvanceCurrentRequest();
        } else {
            r->position = r->loopStart;
        }
    }
    while (self->mFeedDesc[self->mNextFeedSlotToFree].feedState == 1 &&
           self->mFeedDesc[self->mNextFeedSlotToFree].played >= self->mFeedDesc[self->mNextFeedSlotToFree].samples) {
        self->mFeedDesc[self->mNextFeedSlotToFree].feedState = 2;
        self->mNextFeedSlotToFree = uint8_t((self->mNextFeedSlotToFree + 1) % kFeedSlots);
    }
    if (decoded > 0) {
        const SampleBuffer* heard = mixer->mpSampleBuffer[0];
        for (uint32_t c = 0; c < self->mMaxChannels; ++c)
            self->mpDeclick[c] = c < channels ? heard->Channel(c)[decoded - 1] : 0.0f;
        self->mDcOffsetsGathered = 1;
        return BUFFERSTATUS_AVAILABLE;
    }
    return wanted > 0 ? BUFFERSTATUS_UNAVAILABLE : BUFFERSTATUS_AVAILABLE;
}

}  // namespace zt::audio::core
