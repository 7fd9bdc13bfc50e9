#include "ztfilesystem/Stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "thread/ThreadTypes.h"
#include "ztfilesystem/FileSystem.h"

namespace zt::core::filesys {

namespace {

std::atomic<uint32_t> requestidcounter{0};

// The serial part of a new id: grows by 0x100 and never comes out as 0.
uint32_t NextSerial() {
    for (;;) {
        uint32_t serial = requestidcounter.fetch_add(0x100) + 0x100;
        if ((serial & 0xFFFFFF00u) != 0) return serial & 0xFFFFFF00u;
    }
}

// A sixth of the buffer in whole 2 KiB chunks.
int32_t DefaultReadBlockSize(int32_t bufferSize) {
    const int32_t sixth = (bufferSize + 5) / 6;
    return (sixth + int32_t(kStreamDefaultChunkSize) - 1) & ~int32_t(kStreamDefaultChunkSize - 1);
}

uint8_t* RoundUp16(uint8_t* p) { return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15)); }

// Polls a file operation from a consumer's thread: the manager's idle work, then a sleep that
// moves the clock on the main thread.
void WaitFor(AsyncOp& op) {
    while (op.GetStatus(Qe::Thread::kTimeoutImmediate) == OPSTATUS_PENDING) {
        if (Manager* m = Manager::GetInstance()) m->Idle();
        Qe::Thread::ThreadSleep(1);
    }
}

}  // namespace

ParseReturnValue stream_default_parser(void*, uint32_t available, int32_t, void*, StreamFilterFunction, void*,
                                       uint32_t* chunkSize) {
    if (available < kStreamDefaultChunkSize) return PARSE_RETURN_MORE_DATA_NEEDED;
    *chunkSize = kStreamDefaultChunkSize;
    return PARSE_RETURN_CHUNK;
}

// ---------------------------------------------------------------------------------------------
// Creation and records

uint32_t Stream::LargestChunk(int32_t bufferSize, int32_t readBlockSize) {
    if (readBlockSize <= 0) readBlockSize = DefaultReadBlockSize(bufferSize);
    // 16 bytes of margin at the ring's end and up to 15 of alignment at its start.
    const int64_t n = int64_t(bufferSize) - readBlockSize - 32;
    return n > 0 ? uint32_t(n) : 0;
}

TapStruct* Stream::Create(int32_t requestCount, void* buffer, int32_t bufferSize, int32_t readBlockSize,
                          StreamParseFunction parse, void* parseContext, uint32_t requestFlags) {
    if (requestCount < 1 || requestCount > kMaxStreamRequests || !buffer || bufferSize <= 0) return nullptr;
    if (readBlockSize <= 0) readBlockSize = DefaultReadBlockSize(bufferSize);
    // One block must fit beside the ring's margins, or the stream could never read.
    if (int64_t(readBlockSize) + 48 > bufferSize) return nullptr;

    void* memory = Manager::Allocate(sizeof(Stream));
    if (!memory) return nullptr;
    auto* s = new (memory) Stream;
    s->request = static_cast<RequestStruct*>(Manager::Allocate(uint32_t(sizeof(RequestStruct) * requestCount)));
    if (!s->request) {
        s->~Stream();
        Manager::Free(memory);
        return nullptr;
    }
    std::memset(static_cast<void*>(s->request), 0, sizeof(RequestStruct) * requestCount);
    s->requests = requestCount;
    for (int32_t i = requestCount - 1; i >= 0; --i) {
        s->request[i].state = REQUESTSTATE_FREE;
        s->request[i].next = s->freereq;
        s->freereq = &s->request[i];
    }
    s->id = kStreamId;
    s->flags = 0;
    s->actualbufferstart = s->bufferstart = static_cast<uint8_t*>(buffer);
    s->bufferend = s->actualbufferstart + bufferSize;
    s->state = 0;
    s->datastart = s->datatail = s->dataend = s->bufferstart;
    s->parsefunc = parse ? parse : stream_default_parser;
    s->parsecontext = parseContext;
    s->readblocksize = readBlockSize;
    s->requestflags = requestFlags;

    TapStruct* first = s->NewTap();
    void* filterMemory = Manager::Allocate(sizeof(FilterStruct));
    if (!first || !filterMemory) {
        Manager::Free(filterMemory);
        while (TapStruct* t = s->tap.Pop()) Manager::Free(t);
        Manager::Free(s->request);
        s->~Stream();
        Manager::Free(memory);
        return nullptr;
    }
    auto* f = new (filterMemory) FilterStruct{};
    f->func = nullptr;
    f->context = nullptr;
    f->tapnum = 1;
    s->filter.Append(f);
    return first;
}

TapStruct* Stream::NewTap() {
    void* memory = Manager::Allocate(sizeof(TapStruct));
    if (!memory) return nullptr;
    auto* t = new (memory) TapStruct{};
    t->stream = this;
    t->gettable = 0;
    t->gettablechunk = nullptr;
    mutex.Lock();
    t->tapnum = int32_t(tap.Count()) + 1;
    tap.Append(t);
    mutex.Unlock();
    return t;
}

TapStruct* Stream::FindTap(int32_t tapNumber) {
    for (TapStruct* t = tap.Head(); t; t = static_cast<TapStruct*>(t->next))
        if (t->tapnum == tapNumber) return t;
    return tap.Head();  // a filter naming no tap feeds the first, so its chunks are not stranded
}

bool Stream::HoldsChunks(int32_t requestId) {
    for (ChunkStruct* c = chunk.Head(); c; c = static_cast<ChunkStruct*>(c->next))
        if (c->ci.reqId == requestId && c->status != RELEASED) return true;
    return false;
}

RequestStruct* Stream::LocateRequest(int32_t requestId) {
    int32_t index = requestId & 0xFF;
    if (requestId == 0 || index >= requests) return nullptr;
    RequestStruct* r = &request[index];
    if (r->id != requestId || r->state == REQUESTSTATE_FREE) return nullptr;
    return r;
}

RequestStruct* Stream::TakeRequest() {
    // Finished sources are otherwise freed only once a later one has started, so a stream with
    // few records would run out for good: with none free, take back those nothing still holds.
    while (!freereq && firstreq &&
           (firstreq->state == REQUESTSTATE_COMPLETED || firstreq->state == REQUESTSTATE_CANCELLED) &&
           (firstreq != curreq || state == 0) && !HoldsChunks(firstreq->id))
        FreeRequest(firstreq);
    RequestStruct* r = freereq;
    if (!r) return nullptr;
    freereq = r->next;
    int32_t index = int32_t(r - request);
    // Every field is set here, so a record that served another source carries nothing over.
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->id = int32_t(NextSerial() | uint32_t(index));
    r->state = REQUESTSTATE_PENDING;
    r->flags = requestflags;
    return r;
}

void Stream::FreeRequest(RequestStruct* r) {
    if (r->prev) r->prev->next = r->next;
    else firstreq = r->next;
    if (r->next) r->next->prev = r->prev;
    else lastreq = r->prev;
    if (curreq == r) curreq = r->prev;
    r->state = REQUESTSTATE_FREE;
    r->gettable = 0;
    r->prev = nullptr;
    r->next = freereq;
    freereq = r;
}

// ---------------------------------------------------------------------------------------------
// Queuing

int32_t Stream::Queue(RequestStruct* r, int32_t priority) {
    r->prev = lastreq;
    r->next = nullptr;
    if (lastreq) lastreq->next = r;
    else firstreq = r;
    lastreq = r;
    int32_t requestId = r->id;
    bool start = state == 0;
    if (start) state = 1;
    mutex.Unlock();
    if (start) Run(Step::StartNext, priority);
    return requestId;
}

int32_t TapStruct::QueueFile(const char* name, int64_t start, StreamParseFunction parse, void* context,
                             uint32_t requestFlags) {
    Stream* s = stream;
    if (!name || std::strlen(name) >= sizeof(RequestStruct::fname)) return 0;
    s->mutex.Lock();
    RequestStruct* r = s->TakeRequest();
    if (!r) {
        s->mutex.Unlock();
        return 0;
    }
    r->type = FILEREAD;
    std::strcpy(r->fname, name);
    r->parm = start < 0 ? 0 : start;
    r->parsefunc = parse ? parse : s->parsefunc;
    r->parsecontext = context ? context : s->parsecontext;
    if (requestFlags) r->flags = requestFlags;
    return s->Queue(r, s->greedystate ? s->priorityhigh : s->prioritylow);
}

int32_t TapStruct::QueueFile(Handle* handle, int64_t start, StreamParseFunction parse, void* context,
                             uint32_t requestFlags) {
    Stream* s = stream;
    if (!handle) return 0;
    s->mutex.Lock();
    RequestStruct* r = s->TakeRequest();
    if (!r) {
        s->mutex.Unlock();
        return 0;
    }
    r->type = FILEREAD;
    r->fhandle = handle;
    r->parm = start < 0 ? 0 : start;
    r->parsefunc = parse ? parse : s->parsefunc;
    r->parsecontext = context ? context : s->parsecontext;
    if (requestFlags) r->flags = requestFlags;
    return s->Queue(r, s->greedystate ? s->priorityhigh : s->prioritylow);
}

int32_t TapStruct::QueueMem(const void* address, int64_t size, StreamParseFunction parse, void* context) {
    Stream* s = stream;
    if (!address && size > 0) return 0;
    s->mutex.Lock();
    RequestStruct* r = s->TakeRequest();  // gettable 0, the stream's default flags
    if (!r) {
        s->mutex.Unlock();
        return 0;
    }
    r->type = MEMREAD;
    r->address = static_cast<const uint8_t*>(address);
    r->parm = size < 0 ? 0 : size;
    r->parsefunc = parse ? parse : s->parsefunc;
    r->parsecontext = context ? context : s->parsecontext;
    return s->Queue(r, 0);
}

// ---------------------------------------------------------------------------------------------
// Reading

void Stream::Run(Step step, int32_t priority) {
    // Memory sources complete at once; looping instead of recursing keeps long queues off the stack.
    while (step != Step::None) step = step == Step::StartNext ? StartNextRequest(priority) : RestartStream(priority);
}

Stream::Step Stream::StartNextRequest(int32_t& priority) {
    mutex.Lock();
    RequestStruct* r = curreq ? curreq->next : firstreq;
    if (!r) {
        state = 0;
        mutex.Unlock();
        return Step::None;
    }
    curreq = r;
    datatail = RoundUp16(datatail);
    if (chunk.Empty()) datastart = datatail;
    r->datastart = datatail;
    r->state = REQUESTSTATE_EXECUTING;
    dataend = datatail;  // leftovers of the previous source are dropped
    ReadType type = r->type;
    Handle* handle = r->fhandle;
    foffset = type == MEMREAD ? 0 : r->parm;
    bool ownOpen = fhandle && !(flags & 1);
    mutex.Unlock();

    if (type == MEMREAD) {
        filesize = uint64_t(r->parm);
        return Step::Fill;
    }
    if (handle) {
        if (!ownOpen) {
            fhandle = handle;
            fname[0] = '\0';
            flags |= 1;
            filesize = handle->mLength;
            return Step::Fill;
        }
        mAsyncOp.Close(fhandle, CloseCallback, this, priorityhigh);
        return Step::None;
    }
    if (fhandle && !(flags & 1) && std::strcmp(fname, r->fname) == 0) {
        return Step::Fill;  // the same file stays open
    }
    std::strcpy(fname, r->fname);
    if (ownOpen) {
        mAsyncOp.Close(fhandle, CloseCallback, this, priorityhigh);
        return Step::None;
    }
    fhandle = nullptr;  // a caller's handle is let go, never closed
    flags &= ~1u;
    mAsyncOp.Open(fname, 0, OpenCallback, this, priority);
    return Step::None;
}

void Stream::CloseCallback(AsyncOp* op) {
    auto* s = static_cast<Stream*>(op->mContext);
    s->fhandle = nullptr;
    RequestStruct* r = s->curreq;
    if (r && r->fhandle) {
        s->fhandle = r->fhandle;
        s->flags |= 1;
        s->fname[0] = '\0';
        s->filesize = r->fhandle->mLength;
        s->Run(Step::Fill, s->priorityhigh);
        return;
    }
    s->flags &= ~1u;
    s->mAsyncOp.Open(s->fname, 0, OpenCallback, s, s->priorityhigh);
}

void Stream::OpenCallback(AsyncOp* op) {
    auto* s = static_cast<Stream*>(op->mContext);
    Handle* handle = op->mStatus.load() == OPSTATUS_COMPLETE ? op->mFileHandle : nullptr;
    if (!handle) {
        // A file that does not open is dropped; the stream goes on with the next source.
        s->fname[0] = '\0';
        s->fhandle = nullptr;
        s->mutex.Lock();
        if (s->curreq) s->FreeRequest(s->curreq);
        s->mutex.Unlock();
        s->Run(Step::StartNext, s->priorityhigh);
        return;
    }
    s->flags &= ~1u;
    s->fhandle = handle;
    s->filesize = handle->mLength;
    s->Run(Step::Fill, s->priorityhigh);
}

bool Stream::InHeldRange(const uint8_t* p) const {
    if (datastart <= dataend) return p >= datastart && p < dataend;
    return p >= datastart || p < dataend;
}

Stream::Step Stream::RestartStream(int32_t& priority) {
    mutex.Lock();
    RequestStruct* r = curreq;
    if (!r || r->state == REQUESTSTATE_CANCELLED) {
        mutex.Unlock();
        priority = priorityhigh;
        return Step::StartNext;
    }
    // 1. Space of released chunks at the head comes back.
    while (ChunkStruct* c = chunk.Head()) {
        if (c->status != RELEASED) break;
        chunk.Pop();
        Manager::Free(c);
    }
    // With nothing held in chunks, the unparsed bytes are the oldest still needed.
    datastart = chunk.Empty() ? datatail : chunk.Head()->ci.pData;
    // 2. Finished sources whose data has left the buffer give their records back.
    while (firstreq && firstreq != curreq &&
           (firstreq->state == REQUESTSTATE_COMPLETED || firstreq->state == REQUESTSTATE_CANCELLED)) {
        RequestStruct* next = firstreq->next;
        if (!next || next->state == REQUESTSTATE_PENDING || InHeldRange(next->datastart - 1)) break;
        FreeRequest(firstreq);
    }
    // 3. Room for the next read.
    int64_t space;
    if (dataend < datastart) {
        space = datastart - dataend - 17;
    } else {
        space = bufferend - dataend - 16;
        int64_t count = dataend - datatail;
        if (space < readblocksize) {
            bool anyHeld = !chunk.Empty();
            uint8_t* dest = actualbufferstart;
            if (count % 16 != 0 && r->type != MEMREAD) dest += 16 - count % 16;
            // Held chunks must not be overwritten; with none held the move may overlap itself.
            bool fits = anyHeld ? dest + count + 17 <= datastart : dest < datatail;
            if (fits) {
                std::memmove(dest, datatail, size_t(count));
                bufferstart = datatail = dest;
                dataend = dest + count;
                if (!anyHeld) {
                    datastart = datatail;
                    space = bufferend - dataend - 16;
                } else {
                    space = datastart - dataend - 17;
                }
            }
        }
    }
    // 4. No room: wait until a chunk is released.
    if (space < readblocksize) {
        state = 2;
        mutex.Unlock();
        return Step::None;
    }
    // 5. Read.
    uint8_t* dest = dataend;
    mutex.Unlock();
    if (r->type == MEMREAD) {
        int64_t left = r->parm - foffset;
        int64_t n = std::min<int64_t>(space, left < 0 ? 0 : left);
        if (n > 0) std::memcpy(dest, r->address, size_t(n));
        r->address += n;
        readsize = n;
        return ReadComplete(uint64_t(n), foffset + n >= r->parm, 0, priority);
    }
    readsize = readblocksize;
    mAsyncOp.Read(fhandle, dest, uint64_t(foffset & ~int64_t(3)), uint64_t(readblocksize), FileReadCallback, this,
                  priority);
    return Step::None;
}

void Stream::FileReadCallback(AsyncOp* op) {
    auto* s = static_cast<Stream*>(op->mContext);
    uint64_t n = op->mStatus.load() == OPSTATUS_COMPLETE ? op->mTotalBytes : 0;
    int32_t priority = s->priorityhigh;
    Step step = s->ReadComplete(n, n < uint64_t(s->readsize), uint32_t(s->foffset & 3), priority);
    s->Run(step, priority);
}

Stream::Step Stream::ReadComplete(uint64_t n, bool ended, uint32_t skip, int32_t& priority) {
    mutex.Lock();
    RequestStruct* r = curreq;
    uint32_t skipped = uint32_t(std::min<uint64_t>(skip, n));
    foffset += int64_t(n) - skipped;
    dataend += n;
    datatail += skipped;
    if (ended && r) r->endoffile = true;
    mutex.Unlock();

    int32_t parsed = ParseChunks();

    mutex.Lock();
    priority = priorityhigh;
    if (!r || r->state == REQUESTSTATE_CANCELLED) {
        mutex.Unlock();
        return Step::StartNext;
    }
    if (parsed == kParseFinished || ended) {
        r->state = REQUESTSTATE_COMPLETED;
        mutex.Unlock();
        return Step::StartNext;
    }
    mutex.Unlock();
    priority = priorityhigh - 1;
    return Step::Fill;
}

// ---------------------------------------------------------------------------------------------
// Parsing

int32_t Stream::ParseChunks() {
    RequestStruct* r = curreq;
    if (!r) return kParseFinished;
    if (dataend - datatail >= startParseThreshold) flags |= 2;
    for (;;) {
        if (r->state == REQUESTSTATE_CANCELLED) return kParseMore;
        uint32_t available = uint32_t(dataend - datatail);
        if (!(flags & 2)) return r->endoffile ? kParseFinished : kParseMore;
        if (available == 0) return r->endoffile ? kParseFinished : kParseMore;

        int32_t tapNumber = 0;
        uint32_t size = 0;
        ParseReturnValue result = PARSE_RETURN_MORE_DATA_NEEDED;
        for (FilterStruct* f = filter.Head(); f; f = static_cast<FilterStruct*>(f->next)) {
            uint32_t offered = 0;
            result = r->parsefunc(datatail, available, r->id, r->parsecontext, f->func, f->context, &offered);
            // A chunk of nothing would never move the parse on; one larger than offered is cut.
            if (result != PARSE_RETURN_MORE_DATA_NEEDED && (offered > 0 || result == PARSE_RETURN_CHUNK_END_REQ)) {
                size = std::min(offered, available);
                tapNumber = f->tapnum;
                break;
            }
            result = PARSE_RETURN_MORE_DATA_NEEDED;
        }
        if (result == PARSE_RETURN_MORE_DATA_NEEDED) {
            if (!r->endoffile) return kParseMore;
            if ((r->flags & kStreamRequestDropTail) == 0) AddChunk(r, 1, available);
            return kParseFinished;
        }
        if (size > 0 && !AddChunk(r, tapNumber, size)) return kParseMore;
        if (result == PARSE_RETURN_CHUNK_END_REQ) return kParseFinished;
        if (dataend - datatail < stopParseThreshold) {
            flags &= ~2u;
            return kParseMore;
        }
    }
}

bool Stream::AddChunk(RequestStruct* r, int32_t tapNumber, uint32_t size) {
    void* memory = Manager::Allocate(sizeof(ChunkStruct));
    if (!memory) return false;
    auto* c = new (memory) ChunkStruct{};
    mutex.Lock();
    if (r->state == REQUESTSTATE_CANCELLED) {
        mutex.Unlock();
        Manager::Free(c);
        return false;
    }
    TapStruct* t = FindTap(tapNumber);
    c->ci = {r->id, size, datatail};
    c->status = GETTABLE;
    c->tapnum = t->tapnum;
    chunk.Append(c);
    if (!t->gettablechunk) t->gettablechunk = c;
    t->gettable += int32_t(size);
    r->gettable += int32_t(size);
    datatail += size;
    int32_t before = bufferusage;
    bufferusage += int32_t(size);
    if (before < greedylevel && bufferusage >= greedylevel) greedystate = false;
    mutex.Unlock();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Consuming

ChunkStruct* Stream::NextGettable(ChunkStruct* from, int32_t tapNumber) {
    for (ChunkStruct* c = from; c; c = static_cast<ChunkStruct*>(c->next))
        if (c->status == GETTABLE && c->tapnum == tapNumber) return c;
    return nullptr;
}

ChunkInfo* TapStruct::GetChunk() {
    Stream* s = stream;
    s->mutex.Lock();
    ChunkStruct* c = gettablechunk;
    if (!c) {
        s->mutex.Unlock();
        return nullptr;
    }
    c->status = RECEIVED;
    gettable -= int32_t(c->ci.size);
    if (RequestStruct* r = s->LocateRequest(c->ci.reqId)) r->gettable -= int32_t(c->ci.size);
    gettablechunk = gettable > 0 ? s->NextGettable(static_cast<ChunkStruct*>(c->next), tapnum) : nullptr;
    s->mutex.Unlock();
    return &c->ci;
}

void Stream::ReleaseUsage(int32_t size) {
    int32_t before = bufferusage;
    bufferusage -= size;
    if (before >= greedylevel && bufferusage < greedylevel) {
        greedystate = true;
        if (state == 1) mAsyncOp.SetPriority(priorityhigh);
    }
}

void TapStruct::ReleaseChunk(ChunkInfo* info) {
    Stream* s = stream;
    if (!info) return;
    s->mutex.Lock();
    ChunkStruct* c = s->chunk.Head();
    while (c && &c->ci != info) c = static_cast<ChunkStruct*>(c->next);
    if (!c || c->status == RELEASED) {
        s->mutex.Unlock();
        return;  // not a chunk of this stream, or released already
    }
    if (c->status == GETTABLE) {
        // Released without being taken: it leaves its tap's count too.
        TapStruct* t = s->FindTap(c->tapnum);
        t->gettable -= int32_t(c->ci.size);
        if (RequestStruct* r = s->LocateRequest(c->ci.reqId)) r->gettable -= int32_t(c->ci.size);
        c->status = RELEASED;
        if (t->gettablechunk == c) t->gettablechunk = t->gettable > 0 ? s->NextGettable(s->chunk.Head(), t->tapnum) : nullptr;
    }
    c->status = RELEASED;
    s->ReleaseUsage(int32_t(c->ci.size));
    bool resume = s->state == 2;
    if (resume) s->state = 1;
    int32_t priority = s->greedystate ? s->priorityhigh : s->prioritylow;
    s->mutex.Unlock();
    if (resume) s->Run(Stream::Step::Fill, priority);
}

void TapStruct::CancelRequest(int32_t requestId) {
    Stream* s = stream;
    s->mutex.Lock();
    RequestStruct* r = s->LocateRequest(requestId);
    if (!r || r->state == REQUESTSTATE_CANCELLED) {
        s->mutex.Unlock();
        return;
    }
    if (r->state == REQUESTSTATE_PENDING) {
        s->FreeRequest(r);
        s->mutex.Unlock();
        return;
    }
    r->state = REQUESTSTATE_CANCELLED;
    for (ChunkStruct* c = s->chunk.Head(); c; c = static_cast<ChunkStruct*>(c->next)) {
        if (c->ci.reqId != requestId || c->status != GETTABLE) continue;
        c->status = RELEASED;
        s->FindTap(c->tapnum)->gettable -= int32_t(c->ci.size);
        s->ReleaseUsage(int32_t(c->ci.size));
    }
    r->gettable = 0;
    for (TapStruct* t = s->tap.Head(); t; t = static_cast<TapStruct*>(t->next))
        t->gettablechunk = t->gettable > 0 ? s->NextGettable(s->chunk.Head(), t->tapnum) : nullptr;
    // A stream waiting for room may now have it, or was waiting on the source just cancelled.
    bool resume = s->state == 2;
    if (resume) s->state = 1;
    s->mutex.Unlock();
    if (resume) s->Run(Stream::Step::Fill, s->priorityhigh);
}

void TapStruct::Kill() {
    Stream* s = stream;
    s->mutex.Lock();
    if (!s->firstreq) {
        s->mutex.Unlock();
        return;
    }
    while (RequestStruct* r = s->lastreq) {
        if (r->state == REQUESTSTATE_PENDING) {
            s->FreeRequest(r);
        } else if (r->state == REQUESTSTATE_EXECUTING) {
            r->state = REQUESTSTATE_CANCELLED;
            break;
        } else {
            break;
        }
    }
    while (s->firstreq && s->firstreq != s->curreq) s->FreeRequest(s->firstreq);
    if (s->curreq) {
        s->curreq->state = REQUESTSTATE_CANCELLED;
        s->curreq->gettable = 0;
    }
    for (TapStruct* t = s->tap.Head(); t; t = static_cast<TapStruct*>(t->next)) {
        t->gettable = 0;
        t->gettablechunk = nullptr;
    }
    s->bufferusage = 0;
    for (ChunkStruct* c = s->chunk.Head(); c; c = static_cast<ChunkStruct*>(c->next)) c->status = RELEASED;
    if (s->state == 2) s->state = 0;
    s->mutex.Unlock();
}

void Stream::CloseOwnFile() {
    if (!fhandle || (flags & 1)) {
        fhandle = nullptr;
        return;
    }
    AsyncOp op;
    op.Close(fhandle);
    WaitFor(op);
    fhandle = nullptr;
    fname[0] = '\0';
}

void TapStruct::CloseFileHandle() {
    Stream* s = stream;
    if (s->GetStateLocked() != 0) return;  // a read may still use it
    s->CloseOwnFile();
}

void TapStruct::Destroy() {
    Stream* s = stream;
    Kill();
    while (s->GetStateLocked() != 0) {
        if (Manager* m = Manager::GetInstance()) m->Idle();
        Qe::Thread::ThreadSleep(1);
    }
    // The last file operation may still be finishing its callback.
    WaitFor(s->mAsyncOp);
    s->id = 0;
    s->CloseOwnFile();
    while (ChunkStruct* c = s->chunk.Pop()) Manager::Free(c);
    while (FilterStruct* f = s->filter.Pop()) Manager::Free(f);
    while (TapStruct* t = s->tap.Pop()) Manager::Free(t);
    Manager::Free(s->request);
    s->~Stream();
    Manager::Free(s);
}

// ---------------------------------------------------------------------------------------------
// Taps, filters, greed and queries

TapStruct* TapStruct::CreateTap() { return stream->NewTap(); }

void TapStruct::SetFilter(int32_t tapNumber, StreamFilterFunction func, void* context) {
    Stream* s = stream;
    s->mutex.Lock();
    FilterStruct* first = s->filter.Head();
    if (first && !first->func) {
        s->filter.Pop();
        s->filter.Append(first);
    } else {
        void* memory = Manager::Allocate(sizeof(FilterStruct));
        if (!memory) {
            s->mutex.Unlock();
            return;
        }
        first = new (memory) FilterStruct{};
        s->filter.Append(first);
    }
    first->func = func;
    first->context = context;
    first->tapnum = tapNumber;
    s->mutex.Unlock();
}

void TapStruct::SetGreedyLevel(int32_t bytes) { stream->greedylevel = bytes; }

void TapStruct::SetGreedyState() {
    Stream* s = stream;
    s->mutex.Lock();
    s->greedystate = true;
    if (s->state == 1) s->mAsyncOp.SetPriority(s->priorityhigh);
    s->mutex.Unlock();
}

void TapStruct::SetNonGreedyState() { stream->greedystate = false; }

int32_t TapStruct::Gettable() {
    stream->mutex.Lock();
    int32_t n = gettable;
    stream->mutex.Unlock();
    return n;
}

int32_t TapStruct::Gettable(int32_t requestId) {
    stream->mutex.Lock();
    RequestStruct* r = stream->LocateRequest(requestId);
    int32_t n = r ? r->gettable : 0;
    stream->mutex.Unlock();
    return n;
}

int32_t TapStruct::GetState() { return stream->GetStateLocked(); }

bool TapStruct::IsEndOfStream() {
    stream->mutex.Lock();
    bool end = stream->state == 0 && gettable == 0;
    stream->mutex.Unlock();
    return end;
}

RequestState TapStruct::GetRequestState(int32_t requestId) {
    stream->mutex.Lock();
    RequestStruct* r = stream->LocateRequest(requestId);
    RequestState st = r ? r->state : REQUESTSTATE_FREE;
    stream->mutex.Unlock();
    return st;
}

int32_t TapStruct::TapRequestId() {
    stream->mutex.Lock();
    int32_t requestId = gettablechunk ? gettablechunk->ci.reqId : 0;
    stream->mutex.Unlock();
    return requestId;
}

int32_t Stream::GetStateLocked() {
    mutex.Lock();
    int32_t st = state;
    mutex.Unlock();
    return st;
}

}  // namespace zt::core::filesys
