#include "ztbigfile/BigHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/os/OSSync.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcodec/CoilpackInPlace.h"
#include "ztcodec/CoilpackInflate.h"
#include "ztcore/ZtHash.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/DvdDriver.h"

namespace zt::core {

using filesys::AsyncOp;
using filesys::DeviceDriver;
using filesys::Handle;
using Qe::Allocator::MEM_PERM;
using Qe::Allocator::MEM_TEMP;

namespace {

constexpr const char* kRecordTag = "BigFileHandler";
constexpr const char* kZBufTag = "zt::core::BigHandler::temp Z buf";
constexpr const char* kFindTag = "BigHandler::FindStruct";
constexpr uint32_t kRecordAlign = 16;  // records hold host pointers and 64-bit counts

// One file request waited for by its callback, so the record is never let go while the device
// thread still touches it.
class BlockingOp {
public:
    BlockingOp() { OSInitSemaphore(&mDone, 0); }
    Handle* Open(const char* path) {
        mOp.Open(path, 0, Done, &mDone);
        OSWaitSemaphore(&mDone);
        return mOp.mStatus.load() == filesys::OPSTATUS_COMPLETE ? mOp.mFileHandle : nullptr;
    }
    void Close(Handle* handle) {
        if (!handle) return;
        mOp.Close(handle, Done, &mDone);
        OSWaitSemaphore(&mDone);
    }
    uint64_t Read(Handle* handle, void* dest, uint64_t position, uint64_t size) {
        mOp.Read(handle, dest, position, size, Done, &mDone);
        OSWaitSemaphore(&mDone);
        return mOp.mTotalBytes;
    }

private:
    static void Done(AsyncOp* op) { OSSignalSemaphore(static_cast<OSSemaphore*>(op->mContext)); }
    AsyncOp mOp;
    OSSemaphore mDone;
};

bool IsSlash(char c) { return c == '/' || c == '\\'; }

// Where a path's file name starts: after its last slash or device colon.
const char* FileNameStart(const char* path) {
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (IsSlash(*p) || *p == ':') start = p + 1;
    return start;
}

// The mounted path after its first ':' (all of it without one).
const char* MountedName(const char* path) {
    const char* colon = std::strchr(path, ':');
    return colon ? colon + 1 : path;
}

}  // namespace

void CleanPath(char* path) {
    for (char* p = path; *p; ++p)
        if (*p == '\\') *p = '/';
    size_t n = std::strlen(path);
    if (n && path[n - 1] == '/') path[n - 1] = '\0';
}

bool SearchStringMatches(const char* pattern, const char* text) {
    if (!pattern || !text) return false;
    if (*text == '\0') return *pattern == '\0';
    return filesys::WildMatch(pattern, text);
}

BigHandler::BigHandler(Qe::Allocator::ICoreAllocator* allocator)
    : DeviceDriver("big:"), mAllocator(allocator ? allocator : Qe::Allocator::ICoreAllocator::GetDefaultAllocator()) {}

BigHandler::~BigHandler() = default;

BigHandler::BigFileStruct* BigHandler::AddArchiveFromFile(const char* path, uint32_t flags) {
    mLastCheck = Big::eCheck::kOk;
    if (!path) return nullptr;
    size_t pathLength = std::strlen(path);
    BlockingOp op;

    Handle* file = nullptr;
    bool fromSide = false;
    if (flags & kFlagSideHeader) {
        // The extension is the file name's: a '.' in a folder name does not count.
        const char* dot = std::strrchr(path, '.');
        if (dot && dot < FileNameStart(path)) dot = nullptr;
        if (dot) {
            char side[filesys::kMaxPathLength + 1];
            size_t stem = size_t(dot - path);
            if (stem + 4 <= filesys::kMaxPathLength) {
                std::memcpy(side, path, stem);
                std::memcpy(side + stem, ".bh", 4);
                file = op.Open(side);
                fromSide = file != nullptr;
            }
        }
    }
    if (!file) file = op.Open(path);
    if (!file) return nullptr;

    uint8_t first[16] = {};
    uint64_t got = op.Read(file, first, 0, sizeof first);
    uint32_t headerSize = Big::GetHeaderSize(first, uint32_t(got));
    uint64_t headerFileSize = filesys::GetSize(file);
    Big::eCheck sizeCheck = Big::eCheck::kOk;
    if (headerSize == 0) sizeCheck = Big::eCheck::kUnknownKind;
    else if (headerSize > headerFileSize) sizeCheck = Big::eCheck::kHeaderPastImage;
    if (sizeCheck != Big::eCheck::kOk) {
        mLastCheck = sizeCheck;
        op.Close(file);
        return nullptr;
    }

    char tag[filesys::kMaxPathLength + 64];
    std::snprintf(tag, sizeof tag, "zt::core::BigHandler::AddArchiveFromFile (%s)", path);
    auto* header = static_cast<uint8_t*>(mAllocator->Alloc(headerSize, tag, MEM_PERM, 4));
    char* name = static_cast<char*>(mAllocator->Alloc(pathLength + 1, tag, MEM_PERM));
    void* memory = mAllocator->Alloc(sizeof(BigFileStruct), kRecordTag, MEM_PERM, kRecordAlign);
    auto fail = [&](Handle* h) -> BigFileStruct* {
        op.Close(h);
        if (header) mAllocator->Free(header, headerSize);
        if (name) mAllocator->Free(name, pathLength + 1);
        if (memory) mAllocator->Free(memory, sizeof(BigFileStruct));
        return nullptr;
    };
    if (!header || !name || !memory) return fail(file);
    // A compact header may be shorter than the first read.
    uint32_t head = uint32_t(std::min<uint64_t>(headerSize, got));
    std::memcpy(header, first, head);
    if (headerSize > head && op.Read(file, header + head, head, headerSize - head) != headerSize - head) {
        mLastCheck = Big::eCheck::kHeaderPastImage;
        return fail(file);
    }
    std::memcpy(name, path, pathLength + 1);

    if (fromSide) {
        op.Close(file);
        file = op.Open(path);
        if (!file) return fail(nullptr);  // a header without its archive is no archive
    }

    Big big;
    big.SetFile(header, nullptr, headerSize);
    mLastCheck = big.Check(filesys::GetSize(file));
    if (mLastCheck != Big::eCheck::kOk) return fail(file);

    auto* archive = new (memory) BigFileStruct{nullptr, file, header, big, name, filesys::GetLocation(file), big.GetType()};
    if (flags & kFlagSearchFirst) {
        archive->next = mBigfileList.head;
        mBigfileList.head = archive;
        if (!mBigfileList.tail) mBigfileList.tail = archive;
    } else {
        if (mBigfileList.tail) mBigfileList.tail->next = archive;
        else mBigfileList.head = archive;
        mBigfileList.tail = archive;
    }
    ++mBigfileList.nNodes;
    return archive;
}

void BigHandler::RemoveArchive(BigFileStruct* archive) {
    if (!archive) return;
    BigFileStruct* before = nullptr;
    BigFileStruct* a = mBigfileList.head;
    while (a && a != archive) {
        before = a;
        a = a->next;
    }
    if (!a) return;  // not one of ours
    mAllocator->Free(archive->header, Big::GetHeaderSize(archive->header, archive->mBig.mSize));
    BlockingOp op;
    op.Close(archive->hFile);
    if (before) before->next = archive->next;
    else mBigfileList.head = archive->next;
    if (mBigfileList.tail == archive) mBigfileList.tail = before;
    --mBigfileList.nNodes;
    mAllocator->Free(archive->name, std::strlen(archive->name) + 1);
    std::memset(static_cast<void*>(archive), 0, sizeof *archive);
    mAllocator->Free(archive, sizeof *archive);
}

void* BigHandler::Open(const char* path, uint32_t mode, Handle** parent) {
    if (!path) return nullptr;
    if (std::strncmp(path, "big:", 4) == 0) path += 4;
    if (IsSlash(*path)) ++path;
    const char* bar = std::strchr(path, '|');
    const char* member = bar ? bar + 1 : path;
    size_t archiveLength = bar ? size_t(bar - path) : 0;
    uint32_t hash = GetDJB2HashBigEndian(member, kDJB2Seed);

    for (BigFileStruct* a = mBigfileList.head; a; a = a->next) {
        if (bar) {
            const char* mounted = MountedName(a->name);
            if (std::strlen(mounted) != archiveLength || std::strncmp(mounted, path, archiveLength) != 0) continue;
        }
        uint64_t offset = 0, length = 0, zLength = 0;
        if (a->headerformat == BFTYPE_HASH16) {
            uint64_t stored;
            int32_t index = 0;
            if (!a->mBig.FindFileByHash(hash, &offset, &length, &stored, &index)) continue;
            zLength = stored == length ? 0 : stored;
        } else {
            uint64_t stored;
            if (!a->mBig.LocateEntry(member, 0, &offset, &stored, nullptr, nullptr)) {
                if (bar) return nullptr;
                continue;
            }
            uint8_t first[16] = {};
            uint64_t got = 0;
            if (stored) {
                BlockingOp op;
                got = op.Read(a->hFile, first, offset, std::min<uint64_t>(sizeof first, stored));
            }
            codec::CoilpackBuf buf;
            uint32_t unpacked = buf.GetDecompressedSize(first, uint32_t(got));
            length = unpacked ? unpacked : stored;
            zLength = unpacked ? stored : 0;
        }
        void* memory = mAllocator->Alloc(sizeof(MemberFileStruct), kRecordTag, MEM_TEMP, kRecordAlign);
        if (!memory) return nullptr;
        auto* m = new (memory) MemberFileStruct{a, OPENFILESIGNATURE, mode, nullptr, nullptr, 0, offset, 0, length, zLength};
        if (parent) *parent = a->hFile;
        return m;
    }
    return nullptr;
}

void BigHandler::DropDecompressor(MemberFileStruct* m) {
    delete m->inf;
    m->inf = nullptr;
    if (m->tmpZbuf) mAllocator->Free(m->tmpZbuf, m->tmpZbufSize);
    m->tmpZbuf = nullptr;
    m->tmpZbufSize = 0;
}

void BigHandler::Close(void* file) {
    auto* m = static_cast<MemberFileStruct*>(file);
    if (!m || m->signature != OPENFILESIGNATURE) return;
    DropDecompressor(m);
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    mAllocator->Free(m, sizeof *m);
}

uint32_t BigHandler::Read(void* file, void* dest, uint32_t size, DeviceDriver* parentDriver, void* parentFile) {
    auto* m = static_cast<MemberFileStruct*>(file);
    if (!m || m->signature != OPENFILESIGNATURE || !dest || !parentDriver) return 0;
    auto* out = static_cast<uint8_t*>(dest);
    if (m->zLength == 0) {
        uint64_t left = m->curroffset < m->length ? m->length - m->curroffset : 0;
        uint32_t n = uint32_t(std::min<uint64_t>(size, left));
        uint32_t got = n ? parentDriver->Read(parentFile, out, n, nullptr, nullptr) : 0;
        m->curroffset += got;
        return got;
    }
    if ((m->modeflags & kOpenWholeMember) && size >= m->length + kInPlaceSpare && size >= m->zLength)
        return ReadWhole(m, out, size, parentDriver, parentFile);
    return ReadStreamed(m, out, size, parentDriver, parentFile);
}

uint32_t BigHandler::ReadWhole(MemberFileStruct* m, uint8_t* dest, uint32_t size, DeviceDriver* parentDriver,
                               void* parentFile) {
    uint32_t zLength = uint32_t(m->zLength);
    uint32_t gap = (size - zLength) & ~3u;
    uint8_t* source = dest + gap;
    uint32_t got = parentDriver->Read(parentFile, source, zLength, nullptr, nullptr);
    m->curroffset += got;
    codec::CoilpackBuf buf;
    uint32_t result;
    if (codec::coilpack::CanDecodeInPlace(source, got, gap)) {
        result = buf.Decompress(dest, uint32_t(m->length), source, got);
    } else {
        // Output that would overtake the input it still has to read (a compressible start and
        // an incompressible end) is decoded from a copy instead of in place.
        auto* copy = static_cast<uint8_t*>(mAllocator->Alloc(got ? got : 1, kZBufTag, MEM_TEMP, 4));
        if (!copy) return 0;
        std::memcpy(copy, source, got);
        result = buf.Decompress(dest, uint32_t(m->length), copy, got);
        mAllocator->Free(copy, got ? got : 1);
    }
    return result == codec::IBufCodec::kFailed ? 0 : result;
}

uint32_t BigHandler::ReadStreamed(MemberFileStruct* m, uint8_t* dest, uint32_t size, DeviceDriver* parentDriver,
                                  void* parentFile) {
    uint64_t piece = size >= m->length ? (m->zLength + kWholePieceRounding - 1) & ~uint64_t(kWholePieceRounding - 1)
                                       : kStreamPiece;
    if (!m->inf) {
        m->inf = new (std::nothrow) codec::CoilpackInflate(mAllocator);
        if (!m->inf) return 0;
        m->tmpZbufSize = uint32_t(std::min<uint64_t>(piece, 0xFFFFF800u));
        m->tmpZbuf = static_cast<uint8_t*>(mAllocator->Alloc(m->tmpZbufSize, kZBufTag, MEM_TEMP, 4));
        if (!m->tmpZbuf) {
            DropDecompressor(m);
            return 0;
        }
    }
    piece = std::min<uint64_t>(piece, m->tmpZbufSize);
    codec::CoilpackInflate* inf = m->inf;
    uint64_t before = inf->GetOutputBytes();
    inf->SetOutputBuffer(dest, size);
    int32_t status = codec::ICodec::STREAM_OK;
    bool progressed = true;
    while (status == codec::ICodec::STREAM_OK && inf->GetOutputBytesAvailable() > 0) {
        if (inf->GetInputBytesAvailable() == 0) {
            uint32_t n = uint32_t(std::min<uint64_t>(m->zLength - std::min(m->curroffset, m->zLength), piece));
            uint32_t got = n ? parentDriver->Read(parentFile, m->tmpZbuf, n, nullptr, nullptr) : 0;
            if (got) {
                m->curroffset += got;
                inf->SetInputBuffer(m->tmpZbuf, got);
            } else if (!progressed) {
                // No input left and the last step gave nothing more: a stream cut short ends here.
                break;
            }
        }
        // Without new input a step may still hand out what its window holds.
        uint64_t had = inf->GetOutputBytes();
        status = inf->Exec(0);
        progressed = inf->GetOutputBytes() != had;
    }
    return uint32_t(inf->GetOutputBytes() - before);
}

uint64_t BigHandler::Seek(void* file, uint64_t position, int32_t, DeviceDriver* parentDriver, void* parentFile) {
    auto* m = static_cast<MemberFileStruct*>(file);
    if (!m || m->signature != OPENFILESIGNATURE) return position;
    if (position == 0 || m->zLength == 0) {
        if (parentDriver) parentDriver->Seek(parentFile, m->baseoffset + position, 0, nullptr, nullptr);
        DropDecompressor(m);
        m->curroffset = position;
    } else if (parentDriver) {
        // Compressed members are read in order: the position is where the reads have got to.
        parentDriver->Seek(parentFile, m->baseoffset + m->curroffset, 0, nullptr, nullptr);
    }
    return position;
}

uint64_t BigHandler::GetSize(void* file) {
    auto* m = static_cast<MemberFileStruct*>(file);
    return m ? m->length : 0;
}

uint64_t BigHandler::QueryLocation(void* file) {
    auto* m = static_cast<MemberFileStruct*>(file);
    return m && m->pBigfile ? m->pBigfile->location + m->baseoffset : 0;
}

void* BigHandler::FindBegin(const char* pattern, FindData* data) {
    if (!pattern || !data) return nullptr;
    if (const char* colon = std::strchr(pattern, ':')) {
        pattern = colon + 1;
        if (IsSlash(*pattern)) ++pattern;
    }
    if (std::strlen(pattern) >= sizeof(FindStruct::Pattern)) return nullptr;
    void* memory = mAllocator->Alloc(sizeof(FindStruct), kFindTag, MEM_TEMP, kRecordAlign);
    if (!memory) return nullptr;
    auto* find = new (memory) FindStruct{mBigfileList.head, -1, 0, nullptr, {}};
    std::strcpy(find->Pattern, pattern);
    CleanPath(find->Pattern);
    if (!FindNext(find, data)) {
        FindEnd(find);
        return nullptr;
    }
    return find;
}

bool BigHandler::FindNext(void* handle, FindData* data) {
    auto* find = static_cast<FindStruct*>(handle);
    if (!find || !data) return false;
    while (find->pBigFile) {
        BigFileStruct* a = find->pBigFile;
        // Hashed archives store no names, so a search finds nothing in them.
        if (a->headerformat != BFTYPE_HASH16) {
            for (;;) {
                uint64_t offset, size;
                const char* name = a->mBig.LocateEntry(nullptr, uint32_t(find->fileIndex + 1), &offset, &size,
                                                       &find->tocPtr, &find->tocIdx);
                if (!name) break;
                ++find->fileIndex;
                char clean[sizeof data->mName];
                if (std::strlen(name) >= sizeof clean) continue;  // longer than any result can hold
                std::strcpy(clean, name);
                CleanPath(clean);
                if (!SearchStringMatches(find->Pattern, clean)) continue;
                const char* base = name;
                for (const char* p = name; *p; ++p)
                    if (IsSlash(*p)) base = p + 1;
                *data = FindData{};
                std::strcpy(data->mName, base);
                data->mFlags = 1;
                data->mSize = size;
                return true;
            }
        }
        find->pBigFile = a->next;
        find->fileIndex = -1;
        find->tocIdx = 0;
        find->tocPtr = nullptr;
    }
    return false;
}

bool BigHandler::FindEnd(void* handle) {
    auto* find = static_cast<FindStruct*>(handle);
    if (!find) return false;
    mAllocator->Free(find, sizeof *find);
    return true;
}

}  // namespace zt::core
