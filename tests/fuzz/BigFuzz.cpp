// Big-file archives: the header reader on the image itself, then the archive driver mounting the
// image as a file and reading every member it names, streamed and whole, through the file system.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/fuzz/FuzzSupport.h"
#include "ztbigfile/Big.h"
#include "ztbigfile/BigHandler.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/FileSystem.h"

using zt::core::Big;
using zt::core::BigHandler;
using namespace zt::core::filesys;

namespace {

constexpr uint32_t kMaxMembers = 64;       // members read per input
constexpr uint64_t kMaxRead = 1u << 20;    // bytes read per member

std::filesystem::path gDisc;

BigHandler* handler = nullptr;

BigHandler& Handler() {
    static const bool up = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvalo-fuzz-big-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        gDisc = pattern;
        platform::dvd::SetDiscRoot(gDisc.string());
        DVDInit();
        Options options;
        options.mMaxSearchLocations = 2;
        options.mMaxSearchPathLength = 256;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        Manager* m = Manager::CreateInstance(options);
        if (!m) std::abort();
        handler = new BigHandler(nullptr);
        m->RegisterDevice(handler, 1);
        m->AddSearchLocation("big:", 0);
        std::atexit([] {
            Manager::DestroyInstance();
            delete handler;
            std::error_code ec;
            std::filesystem::remove_all(gDisc, ec);
        });
        return true;
    }();
    (void)up;
    return *handler;
}

void ReadMember(const std::string& path, uint32_t mode) {
    AsyncOp open;
    open.Open(path.c_str(), mode);
    Handle* h = open.GetResultHandle();
    if (!h) return;
    std::vector<uint8_t> out(4096);
    for (uint64_t at = 0; at < kMaxRead;) {
        AsyncOp read;
        read.Read(h, out.data(), at, out.size());
        const uint64_t got = read.GetResultSize();
        if (got == 0) break;
        at += got;
    }
    AsyncOp close;
    close.Close(h);
    close.GetStatus(Qe::Thread::kTimeoutNone);
}

// The header reader alone, over an exact copy of the image.
void ReadHeader(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    Big big;
    big.SetFile(image.data(), nullptr, uint32_t(size));
    if (big.Check(size) != Big::eCheck::kOk) return;
    const uint32_t count = big.GetCount();
    char name[256];
    for (uint32_t i = 0; i < count && i < kMaxMembers; ++i) {
        uint64_t offset, length, stored, unpacked;
        uint32_t hash;
        if (big.GetType() == zt::core::BFTYPE_HASH16) {
            if (big.GetHashedEntry(i, &offset, &stored, &unpacked, &hash)) {
                int32_t index;
                (void)big.FindFileByHash(hash, &offset, &length, &stored, &index);
            }
        } else if (const char* n = big.GetName(i, name, sizeof name)) {
            (void)big.LocateEntry(n, 0, &offset, &length, nullptr, nullptr);
        }
    }
    uint32_t version;
    (void)big.GetDebugInfo(&version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    if (size > (16u << 20)) return 0;
    ReadHeader(data, size);

    BigHandler& handler = Handler();
    {
        std::ofstream file(gDisc / "f.big", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    BigHandler::BigFileStruct* archive = handler.AddArchiveFromFile("dvd:f.big", 0);
    if (!archive) return 0;
    std::vector<std::string> names;
    char name[256];
    for (uint32_t i = 0, n = archive->mBig.GetCount(); i < n && names.size() < kMaxMembers; ++i)
        if (const char* s = archive->mBig.GetName(i, name, sizeof name))
            if (std::strlen(s) < 200) names.push_back(std::string("big:f.big|") + s);
    for (const std::string& path : names) {
        ReadMember(path, 0);
        ReadMember(path, BigHandler::kOpenWholeMember);
    }
    handler.RemoveArchive(archive);
    return 0;
}
