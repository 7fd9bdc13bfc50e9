#pragma once
// Buffered chunk streams: a queue of sources (files, or blocks already in memory) read one after
// another into one ring buffer of the caller's, cut into chunks by a parse callback per source
// and handed to consumers through taps. Filters decide which tap a chunk goes to. The public
// handle of a stream is its first tap; every operation is called on a tap.

#include <cstdint>

#include "thread/Mutex.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/ListSingle.h"

namespace zt::core::filesys {

class Handle;
class Stream;

enum ParseReturnValue : int32_t {
    PARSE_RETURN_MORE_DATA_NEEDED = 0,
    PARSE_RETURN_CHUNK = 1,
    PARSE_RETURN_CHUNK_END_REQ = 2,  // a chunk, and the source ends with it
};

// Interpreted by the parse callback only; the stream passes it through.
using StreamFilterFunction = bool (*)(void* context, ...);
using StreamParseFunction = ParseReturnValue (*)(void* data, uint32_t available, int32_t requestId, void* parseContext,
                                                 StreamFilterFunction filter, void* filterContext, uint32_t* chunkSize);

// Cuts chunks of exactly 2 KiB.
ParseReturnValue stream_default_parser(void* data, uint32_t available, int32_t requestId, void* parseContext,
                                       StreamFilterFunction filter, void* filterContext, uint32_t* chunkSize);

enum RequestState : int32_t {
    REQUESTSTATE_FREE = 0,
    REQUESTSTATE_PENDING = 1,
    REQUESTSTATE_EXECUTING = 2,
    REQUESTSTATE_COMPLETED = 3,
    REQUESTSTATE_CANCELLED = 4,
};
enum ReadType : int32_t { FILEREAD = 0, MEMREAD = 1 };
enum ChunkStatus : int32_t { GETTABLE = 0, RECEIVED = 1, RELEASED = 2 };

inline constexpr uint32_t kStreamId = 0x5354524D;  // "STRM"
inline constexpr int32_t kMaxStreamRequests = 256;  // the request id's low byte
inline constexpr uint32_t kStreamRequestDropTail = 2;  // request flag: drop unparsed bytes at the end
inline constexpr uint32_t kStreamDefaultChunkSize = 0x800;

struct RequestStruct {
    int32_t id;
    RequestState state;
    RequestStruct* prev;
    RequestStruct* next;
    ReadType type;
    char fname[256];
    Handle* fhandle;
    const uint8_t* address;
    int64_t parm;  // start position of a file; size of a memory block
    uint8_t* datastart;
    bool endoffile;
    StreamParseFunction parsefunc;
    void* parsecontext;
    int32_t gettable;
    uint32_t flags;
};

struct ChunkInfo {
    int32_t reqId;
    uint32_t size;
    uint8_t* pData;
};

struct ChunkStruct : detail::ListNodeS {
    ChunkInfo ci;
    ChunkStatus status;
    int32_t tapnum;
};

struct FilterStruct : detail::ListNodeS {
    StreamFilterFunction func;
    void* context;
    int32_t tapnum;
};

struct TapStruct : detail::ListNodeS {
    Stream* stream;
    int32_t tapnum;
    int32_t gettable;
    ChunkStruct* gettablechunk;

    TapStruct* CreateTap();
    void SetFilter(int32_t tapNumber, StreamFilterFunction func, void* context);
    // Request ids, or 0 when no request record is free (or the name is too long).
    int32_t QueueFile(const char* name, int64_t start, StreamParseFunction parse = nullptr, void* context = nullptr,
                      uint32_t requestFlags = 0);
    int32_t QueueFile(Handle* handle, int64_t start, StreamParseFunction parse = nullptr, void* context = nullptr,
                      uint32_t requestFlags = 0);
    int32_t QueueMem(const void* address, int64_t size, StreamParseFunction parse = nullptr, void* context = nullptr);
    void CancelRequest(int32_t requestId);
    void Kill();
    void Destroy();  // the stream and all its taps; on the consumer's thread, never a device's
    ChunkInfo* GetChunk();
    void ReleaseChunk(ChunkInfo* chunk);
    void SetGreedyLevel(int32_t bytes);
    void SetGreedyState();
    void SetNonGreedyState();
    int32_t Gettable();
    int32_t Gettable(int32_t requestId);
    int32_t GetState();
    bool IsEndOfStream();
    int32_t TapNum() const { return tapnum; }
    RequestState GetRequestState(int32_t requestId);
    int32_t TapRequestId();
    void CloseFileHandle();
};

class Stream {
public:
    // The stream's first tap, or null: no memory, no buffer, a request count outside 1 to 256,
    // or a buffer too small for one read block and the margins the ring keeps.
    static TapStruct* Create(int32_t requestCount, void* buffer, int32_t bufferSize, int32_t readBlockSize,
                             StreamParseFunction parse, void* parseContext, uint32_t requestFlags);
    // The largest chunk a parse callback is sure to be offered whole by a stream of this buffer and
    // read block size (0: the default block), once the consumers release what they hold: the ring
    // keeps margins and reads a block only while a whole block fits.
    static uint32_t LargestChunk(int32_t bufferSize, int32_t readBlockSize);

    uint32_t id;
    uint32_t flags;  // bit 0: the open handle is the caller's; bit 1: parsing is active
    Qe::Thread::Mutex mutex;
    RequestStruct* request;
    int32_t requests;
    detail::ListSingle<FilterStruct> filter;
    detail::ListSingle<TapStruct> tap;
    detail::ListSingle<ChunkStruct> chunk;
    uint8_t* actualbufferstart;
    uint8_t* bufferstart;
    uint8_t* bufferend;
    int32_t state;  // 0 idle, 1 reading, 2 waiting for buffer space
    int32_t prioritylow = -1000;
    int32_t priorityhigh = 1000;
    int32_t greedylevel = 0;
    bool greedystate = false;
    int32_t bufferusage = 0;
    uint8_t* datastart;
    uint8_t* datatail;
    uint8_t* dataend;
    RequestStruct* firstreq = nullptr;
    RequestStruct* curreq = nullptr;
    RequestStruct* lastreq = nullptr;
    RequestStruct* freereq = nullptr;
    StreamParseFunction parsefunc;
    void* parsecontext;
    char fname[256] = {};
    Handle* fhandle = nullptr;
    int64_t foffset = 0;
    AsyncOp mAsyncOp;
    int64_t readsize = 0;
    int32_t readblocksize;
    uint64_t filesize = 0;
    uint32_t requestflags;
    int32_t startParseThreshold = 0;
    int32_t stopParseThreshold = 0;

private:
    friend struct TapStruct;
    enum class Step { None, StartNext, Fill };
    enum ParseResult { kParseMore = 1, kParseFinished = 2 };

    Stream() = default;
    ~Stream() = default;

    TapStruct* NewTap();
    RequestStruct* LocateRequest(int32_t requestId);
    RequestStruct* TakeRequest();
    bool HoldsChunks(int32_t requestId);
    void FreeRequest(RequestStruct* r);
    int32_t Queue(RequestStruct* r, int32_t priority);
    void Run(Step step, int32_t priority);
    Step StartNextRequest(int32_t& priority);
    Step RestartStream(int32_t& priority);
    Step ReadComplete(uint64_t n, bool ended, uint32_t skip, int32_t& priority);
    int32_t ParseChunks();
    bool AddChunk(RequestStruct* r, int32_t tapNumber, uint32_t size);
    TapStruct* FindTap(int32_t tapNumber);
    ChunkStruct* NextGettable(ChunkStruct* from, int32_t tapNumber);
    void ReleaseUsage(int32_t size);
    int32_t GetStateLocked();
    void CloseOwnFile();
    bool InHeldRange(const uint8_t* p) const;

    static void OpenCallback(AsyncOp* op);
    static void CloseCallback(AsyncOp* op);
    static void FileReadCallback(AsyncOp* op);
};

}  // namespace zt::core::filesys
