#include "zt/audio/core/plugins/SndPlayer1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SeekTableParser.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"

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
    const void* pSeekData;
    uint8_t seekDataVersion;
    uint8_t state;
    uint8_t numChannels;
    uint8_t codec;
    uint8_t playType;
    uint8_t expelMode;
    uint8_t formatVersion;
    bool seekPending;  // the first chunk takes the decoder skip and seek data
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
    double startTime;
    double streamFileOffset;
    double startPosition;
    const void* pHeader;
    const void* pSeekTable;
    uint32_t seekTableSize;
    uint32_t streamPoolId;
    float requestHandle;
    uint8_t expelMode;
};
struct StartTimeCommand {
    Command command;
    double startTime;
    float requestHandle;
};

constexpr const char* kCheckNames[] = {"ok", "truncated header", "unknown format version", "no channels or rate 0",
                                       "play type 3", "codec without a decoder", "chunk outside the data",
                                       "chunk samples differ from the header's count"};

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
    auto* record = static_cast<PlayCommand*>(mpSystemUseGetSystemAccessor->GetCommandSlot(sizeof(PlayCommand)));
    if (!record) {
        // No room this pass: the play is dropped as a full ring drops it, and reported over.
        --*mpNumUnexecutedPlayHandlers;
        mLastRequestHandleProcessed = handle;
        return handle;
    }
    PlayCommand c{};
    c.command = Command{&PlayHandler, this};
    c.startTime = p[0].GetDouble();
    c.streamFileOffset = p[1].GetDouble();
    c.startPosition = withSeek ? p[2].GetDouble() : 0.0;
    const int32_t at = withSeek ? 3 : 2;  // file name, then header
    c.pHeader = p[at + 1].GetPointer();
    c.pSeekTable = withSeek ? p[at + 2].GetPointer() : nullptr;
    c.seekTableSize = withSeek ? p[at + 3].GetGuid() : 0;
    c.streamPoolId = p[withSeek ? at + 4 : at + 2].GetGuid();
    c.expelMode = uint8_t(std::lround(p[withSeek ? at + 5 : at + 3].GetFloat()) == 1 ? 1 : 0);
    c.requestHandle = handle;
    *record = c;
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
        for (uint32_t i = 0; i < mMaxRequests; ++i)
            if (IsActive(mpRequests[i]) && mpRequests[i].requestHandle == handle) {
                ready = 1.0f;  // memory samples are always ready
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

uint32_t SndPlayer1::PlayHandler(Command* record) {
    auto* c = reinterpret_cast<PlayCommand*>(record);
    auto* self = static_cast<SndPlayer1*>(c->command.pObject);
    if (*self->mpNumUnexecutedPlayHandlers > 0) --*self->mpNumUnexecutedPlayHandlers;
    self->mLastRequestHandleProcessed = c->requestHandle;
    const uint8_t index = self->mNextFreeRequest;
    Request& r = self->mpRequests[index];
    if (r.state != REQUESTSTATE_FREE) return sizeof(PlayCommand);

    SampleHeader h{};
    // A request that could never sound ends here and is reported over: no header, a format or
    // codec this player cannot decode, no channels or rate, or data only a stream holds.
    if (!UnpackHeader(c->pHeader, kTrusted, &h) || h.formatVersion > 1 || h.numChannels == 0 || h.sampleRate == 0 ||
        h.playType != 0 || h.numSamples <= 0)
        return sizeof(PlayCommand);
    DecoderRegistry* registry = self->mpSystemUseGetSystemAccessor->GetDecoderRegistry();  // commands hold the lock
    if (!registry || !registry->GetDecoderHandle(DecoderGuidOf(h.codec))) return sizeof(PlayCommand);

    r = Request{};
    r.requestHandle = c->requestHandle;
    r.startTime = c->startTime;
    r.expelMode = c->expelMode;
    r.sampleRate = float(h.sampleRate);
    r.numSamples = h.numSamples;
    r.loopStart = h.loop ? h.loopStart : -1;
    r.numChannels = h.numChannels;
    r.codec = h.codec;
    r.playType = h.playType;
    r.formatVersion = h.formatVersion;
    r.pSampleData = static_cast<const uint8_t*>(c->pHeader) + h.size;
    if (h.loop && (r.loopStart < 0 || r.loopStart >= r.numSamples)) return sizeof(PlayCommand);

    int32_t offset = int32_t(c->startPosition * double(h.sampleRate));
    if (!(offset > 0 && h.playType != 2 && !h.loop)) offset = 0;
    if (r.numSamples <= offset) return sizeof(PlayCommand);
    uint32_t chunkOffset = 0;
    r.seekPending = true;
    if (offset > 0 && c->pSeekTable) {
        SeekTableParser parser;
        if (parser.Parse(c->pSeekTable, c->seekTableSize, offset)) {
            r.decoderSkip = parser.mDecoderSkip;
            r.streamSkip = parser.mStreamSkip;
            // The codec's latency is dropped by the player; without it playback would begin up to
            // the latency early.
            r.playerSkipRemaining = parser.mPlayerSkip;
            chunkOffset = parser.mChunkOffset;
            r.pSeekData = parser.mpSeekData;
            r.seekDataVersion = uint8_t(parser.mSeekDataVersion);
        }
    }
    r.numSamplesFed = r.streamSkip;
    r.position = r.streamSkip + r.decoderSkip;
    r.pNextChunk = r.pSampleData + chunkOffset;
    r.pLoopStartChunk = r.pSampleData;
    r.state = REQUESTSTATE_QUEUED;
    self->mNextFreeRequest = uint8_t((index + 1) % self->mMaxRequests);
    self->mLastRequestHandleSuccessfullyProcessed = c->requestHandle;
    return sizeof(PlayCommand);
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
        System* system = mpSystemUseGetSystemAccessor;
        if (mpLoadedDecoder == r.pDecoder) mpLoadedDecoder = nullptr;
        r.pDecoder->Release();
        (void)system;
    }
    for (FeedDesc& slot : mFeedDesc)
        if (slot.feedState != 0 && slot.requestIndex == index) slot = FeedDesc{};
    const bool expel = r.expelMode == 1;
    r = Request{};
    r.loopStart = -1;
    if (expel && mpVoice) mpVoice->ExpelAfterDecay();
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
    for (FeedDesc& slot : mFeedDesc)
        if (slot.feedState == 2) slot = FeedDesc{};
    while (mpRequests[mNextRequestToFree].state == REQUESTSTATE_COMPLETE) {
        RemoveRequest(mNextRequestToFree);
        mNextRequestToFree = uint8_t((mNextRequestToFree + 1) % mMaxRequests);
    }
}

const uint8_t* SndPlayer1::NextMemoryChunk(Request& r) {
    // Typed chunks other than data are passed over; an end goes back to the loop's chunk. A walk
    // that meets no data chunk in a few turns gives up.
    for (int guard = 0; guard < 4096; ++guard) {
        const uint8_t* at = r.pNextChunk;
        ChunkView chunk{};
        if (!ReadChunk(at, kTrusted, r.formatVersion, &chunk)) return nullptr;
        if (r.formatVersion == 1 && (chunk.type == 'H' || chunk.type == 'U' || chunk.type == 'E')) {
            r.pNextChunk = chunk.type == 'E' ? r.pLoopStartChunk : at + chunk.size;
            continue;
        }
        return at;
    }
    return nullptr;
}

bool SndPlayer1::SubmitChunk(uint8_t index, const uint8_t* at, bool newFeed, bool seek) {
    Request& r = mpRequests[index];
    FeedDesc& slot = mFeedDesc[mNextFeedSlotToFill];
    if (slot.feedState != 0) return false;
    ChunkView chunk{};
    if (!at || !ReadChunk(at, kTrusted, r.formatVersion, &chunk) || chunk.samples <= 0) {
        EndRequest(index);
        return false;
    }
    const int32_t skip = seek ? r.decoderSkip : 0;
    const int32_t fed = r.pDecoder->Feed(chunk.data, chunk.samples, newFeed ? 0 : 1, skip, seek ? r.pSeekData : nullptr,
                                         seek ? r.seekDataVersion : 0, int32_t(chunk.dataBytes));
    if (fed == kFeedRefused) {
        EndRequest(index);
        return false;
    }
    slot = FeedDesc{at, chunk.samples - skip, 0, 1, index};
    mNextFeedSlotToFill = uint8_t((mNextFeedSlotToFill + 1) % kFeedSlots);
    r.numSamplesFed += chunk.samples;
    r.pNextChunk = at + chunk.size;
    r.seekPending = false;
    return true;
}

bool SndPlayer1::FeedNext(uint8_t index, bool newFeed, bool seek) {
    Request& r = mpRequests[index];
    return SubmitChunk(index, NextMemoryChunk(r), newFeed, seek);
}

bool SndPlayer1::StartRequest(uint8_t index) {
    Request& r = mpRequests[index];
    System* system = mpSystemUseGetSystemAccessor;
    DecoderRegistry* registry = system->GetDecoderRegistry();
    const DecoderDesc* desc = registry ? registry->GetDecoderHandle(DecoderGuidOf(r.codec)) : nullptr;
    if (!desc) {
        EndRequest(index);  // no decoder will ever come for it
        return false;
    }
    r.pDecoder = DecoderRegistry::DecoderFactory(desc, r.numChannels, kFeedSlots, system);
    if (!r.pDecoder) return false;  // memory: try again next frame
    const bool seek = r.streamSkip != 0 || r.decoderSkip != 0 || r.playerSkipRemaining != 0;
    if (!FeedNext(index, true, seek)) return false;
    r.state = REQUESTSTATE_FEEDING;
    return true;
}

void SndPlayer1::ZtacTimerClient(void* context, float) {
    auto* self = static_cast<SndPlayer1*>(context);
    if (self->mpVoice && self->mpVoice->mState == 2) return;
    self->FeedCleanup();
    const Request& current = self->mpRequests[self->mCurrentRequest];
    if (!self->IsActive(current)) {
        if (*self->mpNumUnexecutedPlayHandlers == 0) self->mCurrentRequestHandle = *self->mpRequestHandle;
        self->mpAttribute[0].SetFloat(self->mCurrentRequestHandle);
        self->mpAttribute[1].SetDouble(0.0);
        self->mpAttribute[2].SetDouble(0.0);
    } else {
        self->mpAttribute[0].SetFloat(current.requestHandle);
        self->mpAttribute[1].SetDouble(double(current.position) / double(current.sampleRate));
        self->mpAttribute[2].SetDouble(double(current.numSamples) / double(current.sampleRate));
    }
    for (uint8_t k = 0; k < self->mMaxRequests; ++k) {
        const uint8_t index = uint8_t((self->mCurrentRequest + k) % self->mMaxRequests);
        Request& r = self->mpRequests[index];
        if (!self->IsActive(r)) break;
        if (r.numSamples == 0) continue;
        while (self->mFeedDesc[self->mNextFeedSlotToFill].feedState == 0) {
            if (r.state == REQUESTSTATE_QUEUED) {
                if (!self->StartRequest(index)) return;
                continue;
            }
            if (r.state != REQUESTSTATE_FEEDING) break;
            bool ok;
            if (r.loopStart >= 0 && r.numSamplesFed == r.loopStart && r.loopStart > 0) {
                r.pLoopStartChunk = self->NextMemoryChunk(r);  // the loop begins at this chunk
                ok = self->FeedNext(index, true, false);
            } else if (r.numSamplesFed >= r.numSamples) {
                if (r.loopStart < 0) {
                    r.state = REQUESTSTATE_FEEDCOMPLETE;
                    break;
                }
                r.numSamplesFed = r.loopStart;
                r.pNextChunk = r.pLoopStartChunk;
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
