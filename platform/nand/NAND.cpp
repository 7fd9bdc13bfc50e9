// The flash is a host folder: flash path /a/b is host path <folder>/a/b. A file opened for
// writing gets a private copy beside it (a name starting with '.', which flash paths cannot
// have); writes go there, and NANDClose makes it durable (fsync) and renames it over the file,
// so a failure or a power cut at any point leaves either the old content or the new one.

#include "platform/nand/NAND.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/nand/NANDHost.h"

namespace fs = std::filesystem;

namespace platform::nand {

namespace {

constexpr std::string_view kRewriteSuffix = ".rewrite";

struct Handle {
    bool used = false;
    const NANDFileInfo* owner = nullptr;
    std::string flashPath;
    std::string hostPath;
    std::string tempPath;   // the private copy, once the first write made it
    int fd = -1;            // the committed file, read-only
    int tempFd = -1;
    uint8_t access = 0;
    uint64_t pos = 0;
    uint64_t size = 0;           // of the content this handle sees
    uint64_t committedSize = 0;  // of the file when opened
    bool failed = false;         // a write failed: commit nothing
};

struct State {
    std::mutex lock;
    std::string folder;  // lock
    bool mounted = false;
    Limits limits;
    std::array<Handle, NAND_MAX_OPEN_FILES> handles;
    int transientCount = 0;
    int32_t transientResult = NAND_RESULT_BUSY;
    bool writeFailArmed = false;
    uint64_t writeFailBytes = 0;
    int32_t writeFailResult = 0;
    bool powerCutArmed = false;
    uint64_t powerCutBytes = 0;
    bool powerCut = false;
    bool cutAtCallArmed = false;
    uint64_t cutAtCall = 0;  // the value of `calls` whose call finds the power gone
    uint64_t calls = 0;
    std::vector<uint32_t> writes;  // lengths asked of NANDWrite
    std::vector<uint64_t> writeCalls;  // the call number of each of them
    std::set<std::string> corrupt;  // flash paths
    // The committed usage, counted again after anything that may change it (a commit, a create,
    // a delete, an open: the host may have changed files before it), not for every write.
    bool usageKnown = false;
    Usage systemUsage, homeUsage;
};

// What the medium holds now, as far as the block budgets go.
void CommittedUsage(State& s, Usage* system, Usage* home);

State& S() {
    static State s;
    return s;
}

// Host durability: on unless a test that only simulates power cuts turns it off for speed.
std::atomic<bool> sHostSync{true};
int SyncFd(int fd) { return sHostSync.load() ? ::fsync(fd) : 0; }

uint32_t BlocksOf(uint64_t size) { return uint32_t((size + NAND_BLOCK_SIZE - 1) / NAND_BLOCK_SIZE); }

bool IsPrivateName(const std::string& name) { return !name.empty() && name[0] == '.'; }

// Checks a flash path and makes it absolute (relative paths start in the home folder). Rejects
// what could leave the flash folder or clash with our private files: "." and ".." components,
// names starting with '.', empty components, over-long names, and anything but printable ASCII.
bool Normalise(const char* path, std::string* out) {
    if (!path) return false;
    size_t length = strnlen(path, NAND_MAX_PATH);
    if (length == 0 || length >= NAND_MAX_PATH) return false;
    std::string text(path, length);
    std::string result = text[0] == '/' ? std::string() : std::string(kHomeDir);
    size_t start = text[0] == '/' ? 1 : 0;
    while (start < text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(start, end - start);
        if (name.empty() || name.size() > NAND_MAX_NAME || IsPrivateName(name)) return false;
        for (char c : name)
            if (c < 0x20 || c > 0x7E || c == '\\' || c == ':') return false;
        result += '/';
        result += name;
        start = end + 1;
        if (end + 1 == text.size()) return false;  // a trailing '/'
    }
    if (result.empty()) result = "/";
    if (result.size() >= NAND_MAX_PATH) return false;
    *out = result;
    return true;
}

std::string HostPath(const State& s, const std::string& flashPath) {
    return flashPath == "/" ? s.folder : s.folder + flashPath;
}

bool InHome(const std::string& flashPath) {
    return flashPath.size() > kHomeDir.size() && flashPath.compare(0, kHomeDir.size(), kHomeDir) == 0 &&
           flashPath[kHomeDir.size()] == '/';
}

Usage Count(const std::string& hostFolder) {
    Usage u;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(hostFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsPrivateName(it->path().filename().string())) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        ++u.inodes;
        if (it->is_regular_file(ec)) u.blocks += BlocksOf(it->file_size(ec));
    }
    return u;
}

void CommittedUsage(State& s, Usage* system, Usage* home) {
    if (!s.usageKnown) {
        s.systemUsage = Count(s.folder);
        s.homeUsage = Count(HostPath(s, std::string(kHomeDir)));
        s.usageKnown = true;
    }
    *system = s.systemUsage;
    *home = s.homeUsage;
}

// Blocks that open handles will add when they commit, on top of what the medium holds now.
uint32_t PendingBlocks(const State& s, bool homeOnly) {
    uint32_t blocks = 0;
    for (const Handle& h : s.handles)
        if (h.used && h.tempFd >= 0 && !h.failed && (!homeOnly || InHome(h.flashPath)) && h.size > h.committedSize)
            blocks += BlocksOf(h.size) - BlocksOf(h.committedSize);
    return blocks;
}

// What every storage call goes through first: the medium must be there, and an injected
// transient answer comes before anything is done.
int32_t Gate(State& s) {
    ++s.calls;
    if (s.cutAtCallArmed && s.calls >= s.cutAtCall) {
        s.cutAtCallArmed = false;
        s.powerCut = true;
    }
    if (s.powerCut || !s.mounted) return NAND_RESULT_FATAL_ERROR;
    if (s.transientCount > 0) {
        --s.transientCount;
        return s.transientResult;
    }
    return NAND_RESULT_OK;
}

Handle* HandleOf(State& s, NANDFileInfo* info) {
    if (!info || info->fileDescriptor < 0 || info->fileDescriptor >= int32_t(NAND_MAX_OPEN_FILES)) return nullptr;
    Handle& h = s.handles[size_t(info->fileDescriptor)];
    return h.used && h.owner == info ? &h : nullptr;
}

void Release(Handle& h, bool keepTemp) {
    if (h.fd >= 0) ::close(h.fd);
    if (h.tempFd >= 0) ::close(h.tempFd);
    if (!h.tempPath.empty() && !keepTemp) ::unlink(h.tempPath.c_str());
    h = Handle{};
}

bool SyncFolderOf(const std::string& hostPath) {
    std::string folder = fs::path(hostPath).parent_path().string();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = SyncFd(fd) == 0;
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, const uint8_t* data, uint64_t length, uint64_t offset) {
    while (length > 0) {
        ssize_t n = ::pwrite(fd, data, size_t(length), off_t(offset));
        if (n <= 0) return false;
        data += n;
        length -= uint64_t(n);
        offset += uint64_t(n);
    }
    return true;
}

bool AllZero(const uint8_t* data, uint64_t length) {
    return length == 0 || (data[0] == 0 && std::memcmp(data, data + 1, size_t(length - 1)) == 0);
}

// Copies [from, to) of one file into the same range of another.
bool CopyRange(int in, int out, uint64_t from, uint64_t to) {
    std::array<uint8_t, 65536> buffer;
    while (from < to) {
        ssize_t n = ::pread(in, buffer.data(), size_t(std::min<uint64_t>(buffer.size(), to - from)), off_t(from));
        if (n <= 0) return false;
        if (!WriteAll(out, buffer.data(), uint64_t(n), from)) return false;
        from += uint64_t(n);
    }
    return true;
}

// The private copy that writes go to: the committed content, copied once. Only the parts that
// hold data are copied; the rest stays a hole, which reads as the zeros it was (a created file
// is mostly zero blocks, and large files are copied for every rewrite).
bool StartRewrite(Handle& h, size_t slot) {
    fs::path host(h.hostPath);
    h.tempPath = (host.parent_path() / ("." + host.filename().string() + "." + std::to_string(slot) + std::string(kRewriteSuffix))).string();
    h.tempFd = ::open(h.tempPath.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0644);
    if (h.tempFd < 0) {
        h.tempPath.clear();
        return false;
    }
    const uint64_t size = h.committedSize;
    if (::ftruncate(h.tempFd, off_t(size)) != 0) return false;
    uint64_t offset = 0;
    while (offset < size) {
        off_t data = ::lseek(h.fd, off_t(offset), SEEK_DATA);
        if (data < 0) return errno == ENXIO || CopyRange(h.fd, h.tempFd, offset, size);  // ENXIO: only a hole is left
        off_t hole = ::lseek(h.fd, data, SEEK_HOLE);
        if (hole < 0) hole = off_t(size);
        if (!CopyRange(h.fd, h.tempFd, uint64_t(data), std::min<uint64_t>(uint64_t(hole), size))) return false;
        offset = uint64_t(hole);
    }
    return true;
}

void RemoveLeftovers(const std::string& folder) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (IsPrivateName(name) && name.size() > kRewriteSuffix.size() &&
            name.compare(name.size() - kRewriteSuffix.size(), kRewriteSuffix.size(), kRewriteSuffix) == 0)
            stale.push_back(it->path());
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
}

int32_t TypeOf(const std::string& hostPath, uint8_t* type) {
    struct stat st;
    if (::lstat(hostPath.c_str(), &st) != 0) return NAND_RESULT_NOEXISTS;
    if (S_ISREG(st.st_mode)) *type = NAND_TYPE_FILE;
    else if (S_ISDIR(st.st_mode)) *type = NAND_TYPE_DIR;
    else return NAND_RESULT_NOEXISTS;  // links and devices are not flash objects
    return NAND_RESULT_OK;
}

int32_t CreateObject(const char* path, bool folder) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    s.usageKnown = false;
    std::string flashPath;
    if (!Normalise(path, &flashPath) || flashPath == "/") return NAND_RESULT_INVALID;
    std::string host = HostPath(s, flashPath);
    uint8_t type = 0;
    if (TypeOf(host, &type) == NAND_RESULT_OK) return NAND_RESULT_EXISTS;
    if (TypeOf(fs::path(host).parent_path().string(), &type) != NAND_RESULT_OK || type != NAND_TYPE_DIR)
        return NAND_RESULT_NOEXISTS;
    if (Count(s.folder).inodes + 1 > s.limits.systemInodes) return NAND_RESULT_MAXFILES;
    if (InHome(flashPath) && Count(HostPath(s, std::string(kHomeDir))).inodes + 1 > s.limits.homeInodes)
        return NAND_RESULT_MAXFILES;
    if (folder) {
        if (::mkdir(host.c_str(), 0755) != 0) return NAND_RESULT_ECC_CRIT;
    } else {
        int fd = ::open(host.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) return NAND_RESULT_ECC_CRIT;
        SyncFd(fd);
        ::close(fd);
    }
    SyncFolderOf(host);
    return NAND_RESULT_OK;
}

}  // namespace

bool Mount(const std::string& folder) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    // What open handles had written is left behind as a crash would leave it; the sweep below
    // removes it like any other leftover.
    for (Handle& h : s.handles)
        if (h.used) Release(h, true);
    s.mounted = false;
    s.folder.clear();
    s.limits = Limits{};
    s.transientCount = 0;
    s.writeFailArmed = false;
    s.powerCutArmed = false;
    s.powerCut = false;
    s.cutAtCallArmed = false;
    s.calls = 0;
    s.writes.clear();
    s.writeCalls.clear();
    s.corrupt.clear();
    s.usageKnown = false;
    if (folder.empty()) return false;
    std::error_code ec;
    fs::path root = fs::absolute(folder, ec);
    if (ec) return false;
    std::string rootText = root.lexically_normal().string();
    while (rootText.size() > 1 && rootText.back() == '/') rootText.pop_back();
    fs::create_directories(rootText + std::string(kHomeDir), ec);
    if (ec || ::access((rootText + std::string(kHomeDir)).c_str(), W_OK) != 0) return false;
    RemoveLeftovers(rootText);
    s.folder = rootText;
    s.mounted = true;
    return true;
}

void Unmount() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    for (Handle& h : s.handles)
        if (h.used) Release(h, false);
    s.mounted = false;
    s.folder.clear();
}

bool IsMounted() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().mounted;
}

const std::string& Folder() { return S().folder; }

void SetLimits(const Limits& limits) {
    std::lock_guard<std::mutex> lk(S().lock);
    S().limits = limits;
}

Limits GetLimits() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().limits;
}

Usage SystemUsage() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    return s.mounted ? Count(s.folder) : Usage{};
}

Usage HomeUsage() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    return s.mounted ? Count(HostPath(s, std::string(kHomeDir))) : Usage{};
}

void InjectTransient(int count, int32_t result) {
    std::lock_guard<std::mutex> lk(S().lock);
    S().transientCount = count;
    S().transientResult = result;
}

void InjectWriteFailure(uint64_t bytes, int32_t result) {
    std::lock_guard<std::mutex> lk(S().lock);
    S().writeFailArmed = true;
    S().writeFailBytes = bytes;
    S().writeFailResult = result;
}

void InjectPowerCut(uint64_t bytes) {
    std::lock_guard<std::mutex> lk(S().lock);
    S().powerCutArmed = true;
    S().powerCutBytes = bytes;
}

void MarkCorrupt(std::string_view path) {
    std::lock_guard<std::mutex> lk(S().lock);
    S().corrupt.insert(std::string(path));
}

void InjectPowerCutAtCall(uint64_t n) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    s.cutAtCallArmed = true;
    s.cutAtCall = s.calls + std::max<uint64_t>(n, 1);
}

void SetHostSync(bool on) { sHostSync = on; }

uint64_t CallCount() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().calls;
}

void ResetCallCount() {
    std::lock_guard<std::mutex> lk(S().lock);
    S().calls = 0;
    S().writes.clear();
    S().writeCalls.clear();
}

std::vector<uint32_t> WriteSizes() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().writes;
}

std::vector<uint64_t> WriteCalls() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().writeCalls;
}

void ClearFaults() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    s.transientCount = 0;
    s.writeFailArmed = false;
    s.powerCutArmed = false;
    s.cutAtCallArmed = false;
    s.corrupt.clear();
}

bool PowerIsCut() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().powerCut;
}

}  // namespace platform::nand

using namespace platform::nand;

int32_t NANDInit() {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    return s.mounted && !s.powerCut ? NAND_RESULT_OK : NAND_RESULT_FATAL_ERROR;
}

int32_t NANDGetHomeDir(char path[NAND_MAX_PATH]) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    if (!path) return NAND_RESULT_INVALID;
    std::memcpy(path, kHomeDir.data(), kHomeDir.size());
    path[kHomeDir.size()] = '\0';
    return NAND_RESULT_OK;
}

int32_t NANDGetCurrentDir(char path[NAND_MAX_PATH]) { return NANDGetHomeDir(path); }

int32_t NANDGetType(const char* path, uint8_t* type) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    std::string flashPath;
    if (!type || !Normalise(path, &flashPath)) return NAND_RESULT_INVALID;
    return TypeOf(HostPath(s, flashPath), type);
}

int32_t NANDCheck(uint32_t fsBlock, uint32_t inode, uint32_t* answer) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    if (!answer) return NAND_RESULT_INVALID;
    Usage system = Count(s.folder);
    Usage home = Count(HostPath(s, std::string(kHomeDir)));
    uint64_t systemBlocks = uint64_t(system.blocks) + PendingBlocks(s, false) + fsBlock;
    uint64_t homeBlocks = uint64_t(home.blocks) + PendingBlocks(s, true) + fsBlock;
    *answer = 0;
    if (homeBlocks > s.limits.homeBlocks) *answer |= NAND_CHECK_HOME_NO_SPACE;
    if (uint64_t(home.inodes) + inode > s.limits.homeInodes) *answer |= NAND_CHECK_HOME_NO_INODE;
    if (systemBlocks > s.limits.systemBlocks) *answer |= NAND_CHECK_SYS_NO_SPACE;
    if (uint64_t(system.inodes) + inode > s.limits.systemInodes) *answer |= NAND_CHECK_SYS_NO_INODE;
    return NAND_RESULT_OK;
}

int32_t NANDCreate(const char* path, uint8_t, uint8_t) { return CreateObject(path, false); }
int32_t NANDCreateDir(const char* path, uint8_t, uint8_t) { return CreateObject(path, true); }

int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t accType) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    s.usageKnown = false;
    std::string flashPath;
    if (!info || !Normalise(path, &flashPath) || accType < NAND_ACCESS_READ || accType > NAND_ACCESS_RW)
        return NAND_RESULT_INVALID;
    std::string host = HostPath(s, flashPath);
    uint8_t type = 0;
    if (int32_t r = TypeOf(host, &type)) return r;
    if (type != NAND_TYPE_FILE) return NAND_RESULT_ACCESS;
    auto slot = std::find_if(s.handles.begin(), s.handles.end(), [](const Handle& h) { return !h.used; });
    if (slot == s.handles.end()) return NAND_RESULT_MAXFD;
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return NAND_RESULT_CORRUPT;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return NAND_RESULT_CORRUPT;
    }
    Handle& h = *slot;
    h.used = true;
    h.owner = info;
    h.flashPath = flashPath;
    h.hostPath = host;
    h.fd = fd;
    h.access = accType;
    h.size = h.committedSize = uint64_t(st.st_size);
    info->fileDescriptor = int32_t(slot - s.handles.begin());
    std::memset(info->path, 0, sizeof info->path);
    std::memcpy(info->path, flashPath.data(), flashPath.size());
    info->accType = accType;
    info->stage = 1;
    return NAND_RESULT_OK;
}

int32_t NANDClose(NANDFileInfo* info) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    s.usageKnown = false;
    Handle* h = HandleOf(s, info);
    if (!h) return NAND_RESULT_INVALID;
    int32_t result = NAND_RESULT_OK;
    if (h->tempFd >= 0 && !h->failed) {
        bool ok = SyncFd(h->tempFd) == 0;
        ok = ok && ::rename(h->tempPath.c_str(), h->hostPath.c_str()) == 0;
        if (ok) {
            h->tempPath.clear();  // it is the file now
            SyncFolderOf(h->hostPath);
            s.corrupt.erase(h->flashPath);
        } else {
            result = NAND_RESULT_ECC_CRIT;
        }
    }
    Release(*h, false);
    info->fileDescriptor = -1;
    info->stage = 0;
    return result;
}

int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    Handle* h = HandleOf(s, info);
    if (!h) return NAND_RESULT_INVALID;
    int64_t base = 0;
    switch (whence) {
    case NAND_SEEK_SET: base = 0; break;
    case NAND_SEEK_CUR: base = int64_t(h->pos); break;
    case NAND_SEEK_END: base = int64_t(h->size); break;
    default: return NAND_RESULT_INVALID;
    }
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(h->size)) return NAND_RESULT_INVALID;
    h->pos = uint64_t(target);
    return int32_t(target);
}

int32_t NANDRead(NANDFileInfo* info, void* buf, uint32_t length) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    Handle* h = HandleOf(s, info);
    if (!h || (!buf && length)) return NAND_RESULT_INVALID;
    if (!(h->access & NAND_ACCESS_READ)) return NAND_RESULT_ACCESS;
    if (s.corrupt.count(h->flashPath)) return NAND_RESULT_CORRUPT;
    length = uint32_t(std::min<uint64_t>(length, std::min<uint64_t>(h->size - h->pos, INT32_MAX)));
    int fd = h->tempFd >= 0 ? h->tempFd : h->fd;
    auto* out = static_cast<uint8_t*>(buf);
    uint32_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd, out + done, length - done, off_t(h->pos + done));
        if (n < 0) return NAND_RESULT_CORRUPT;
        if (n == 0) break;
        done += uint32_t(n);
    }
    h->pos += done;
    return int32_t(done);
}

int32_t NANDWrite(NANDFileInfo* info, const void* buf, uint32_t length) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    Handle* h = HandleOf(s, info);
    if (!h || (!buf && length) || length > INT32_MAX) return NAND_RESULT_INVALID;
    if (!(h->access & NAND_ACCESS_WRITE)) return NAND_RESULT_ACCESS;
    if (h->failed) return NAND_RESULT_ECC_CRIT;
    size_t slot = size_t(h - s.handles.data());
    if (h->tempFd < 0 && !StartRewrite(*h, slot)) {
        h->failed = true;
        return NAND_RESULT_ECC_CRIT;
    }
    uint64_t newSize = std::max<uint64_t>(h->size, h->pos + length);
    uint32_t extra = BlocksOf(newSize) - BlocksOf(std::max(h->size, h->committedSize));
    if (extra > 0) {
        Usage systemUsage, homeUsage;
        CommittedUsage(s, &systemUsage, &homeUsage);
        uint64_t system = uint64_t(systemUsage.blocks) + PendingBlocks(s, false) + extra;
        uint64_t home = uint64_t(homeUsage.blocks) + PendingBlocks(s, true) + extra;
        if (system > s.limits.systemBlocks || (InHome(h->flashPath) && home > s.limits.homeBlocks)) {
            h->failed = true;
            return NAND_RESULT_MAXBLOCKS;
        }
    }
    s.writes.push_back(length);
    s.writeCalls.push_back(s.calls);
    // An armed fault lets only part of this write through.
    uint64_t allowed = length;
    int32_t stopResult = NAND_RESULT_OK;
    bool cut = false;
    if (s.powerCutArmed && s.powerCutBytes < allowed) {
        allowed = s.powerCutBytes;
        cut = true;
    }
    if (!cut && s.writeFailArmed && s.writeFailBytes < allowed) {
        allowed = s.writeFailBytes;
        stopResult = s.writeFailResult;
        s.writeFailArmed = false;
        h->failed = true;
    }
    if (s.powerCutArmed) s.powerCutBytes -= std::min(s.powerCutBytes, allowed);
    if (s.writeFailArmed) s.writeFailBytes -= std::min(s.writeFailBytes, allowed);
    // Zeros past the end only lengthen the copy (a hole reads as zeros).
    const auto* bytes = static_cast<const uint8_t*>(buf);
    const bool extendOnly = h->pos >= h->size && AllZero(bytes, allowed);
    if (extendOnly ? ::ftruncate(h->tempFd, off_t(h->pos + allowed)) != 0 : !WriteAll(h->tempFd, bytes, allowed, h->pos)) {
        h->failed = true;
        return NAND_RESULT_ECC_CRIT;
    }
    if (cut) {
        // The machine stops here: nothing more is committed or cleaned up until the next mount.
        s.powerCutArmed = false;
        s.powerCut = true;
        return NAND_RESULT_FATAL_ERROR;
    }
    h->pos += allowed;
    h->size = std::max(h->size, h->pos);
    if (h->failed) return stopResult < 0 ? stopResult : int32_t(allowed);
    return int32_t(allowed);
}

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    Handle* h = HandleOf(s, info);
    if (!h || !length) return NAND_RESULT_INVALID;
    *length = uint32_t(h->size);
    return NAND_RESULT_OK;
}

int32_t NANDDelete(const char* path) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.lock);
    if (int32_t r = Gate(s)) return r;
    s.usageKnown = false;
    std::string flashPath;
    if (!Normalise(path, &flashPath) || flashPath == "/" || flashPath == kHomeDir) return NAND_RESULT_INVALID;
    std::string host = HostPath(s, flashPath);
    uint8_t type = 0;
    if (int32_t r = TypeOf(host, &type)) return r;
    for (const Handle& h : s.handles)
        if (h.used && (h.flashPath == flashPath || h.flashPath.compare(0, flashPath.size() + 1, flashPath + "/") == 0))
            return NAND_RESULT_OPENFD;
    std::error_code ec;
    fs::remove_all(host, ec);
    if (ec) return NAND_RESULT_ECC_CRIT;
    SyncFolderOf(host);
    for (auto it = s.corrupt.begin(); it != s.corrupt.end();) {
        if (*it == flashPath || it->compare(0, flashPath.size() + 1, flashPath + "/") == 0) it = s.corrupt.erase(it);
        else ++it;
    }
    return NAND_RESULT_OK;
}

void NANDInitBanner(NANDBanner* banner, uint32_t flag, const char16_t* title, const char16_t* comment) {
    std::memset(static_cast<void*>(banner), 0, sizeof *banner);
    banner->signature = NAND_BANNER_SIGNATURE;
    banner->flag = flag;
    const char16_t* texts[2] = {title, comment};
    for (int t = 0; t < 2; ++t)
        for (uint32_t i = 0; texts[t] && i + 1 < NAND_BANNER_COMMENT_CHARS && texts[t][i]; ++i)
            banner->comment[t][i] = uint16_t(texts[t][i]);
}

void NANDSetIconSpeed(NANDBanner* banner, uint32_t n, uint16_t speed) {
    if (n >= NAND_BANNER_ICON_COUNT) return;
    uint16_t v = banner->iconSpeed;
    v = uint16_t((v & ~(3u << (2 * n))) | ((speed & 3u) << (2 * n)));
    banner->iconSpeed = v;
}

uint16_t NANDGetIconSpeed(const NANDBanner* banner, uint32_t n) {
    if (n >= NAND_BANNER_ICON_COUNT) return 0;
    return uint16_t((uint16_t(banner->iconSpeed) >> (2 * n)) & 3u);
}
